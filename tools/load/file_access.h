// What ddspulse-load needs of files beyond streams: which file a descriptor or a name is,
// a file created new and exclusively, and whole reads and writes on descriptors.
#ifndef DDSPULSE_LOAD_FILE_ACCESS_H
#define DDSPULSE_LOAD_FILE_ACCESS_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ddspulse::load {

// The same file under any of its names or hard links.
struct FileIdentity {
    unsigned long long volume;
    unsigned long long index;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};

// Nothing when the descriptor is not open or the system cannot say.
std::optional<FileIdentity> identity_of_descriptor(int fd);
// The file the name is, not what a link at that name points to; nothing when there is none.
std::optional<FileIdentity> identity_of_name(const std::string& path);

// Whether two full names name the same file to the system, where it may not exist yet: on
// Windows, whose file names ignore the case of letters and drop dots and spaces at their end,
// however each is written.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b);

// Each returns -1 or false and puts the system's reason in `why`.
int open_for_reading(const std::string& path, std::string& why);
// Creates the file: never an existing one, never through a symbolic link.
int create_new_file(const std::string& path, std::string& why);
bool read_all(int fd, std::string& bytes, std::string& why);
bool write_all(int fd, std::string_view bytes, std::string& why);
bool close_file(int fd, std::string& why);
// Waits until what was written to the file is on the disk, where the system allows.
bool flush_to_disk(int fd, std::string& why);
// The same for the names in a folder ("" for the current one); nothing said if it cannot.
void flush_folder(const std::string& folder);

// Whether the opened file is a folder.
bool is_folder(int fd);
// The size of the opened file when it is a regular one; nothing for a pipe, a device, a folder.
std::optional<std::size_t> regular_file_size(int fd);

}  // namespace ddspulse::load

#endif
