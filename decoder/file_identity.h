// Which file a name or an open file is, however it is reached: the same device and inode (on
// Windows, volume serial number and file index) for a second name, a hard link or a symbolic
// link to it. Only regular files are told apart: a device such as /dev/null (NUL), a console
// or a pipe may be read and written at once.
#ifndef DDSPULSE_INSPECT_FILE_IDENTITY_H
#define DDSPULSE_INSPECT_FILE_IDENTITY_H

#include <optional>
#include <string>

namespace ddspulse::inspect {

struct FileId {
    unsigned long long device;
    unsigned long long inode;
    bool regular;
    // The same regular file.
    bool same_file(const FileId& other) const {
        return regular && other.regular && device == other.device && inode == other.inode;
    }
};

// The file a path names, following symbolic links; nothing when there is none.
std::optional<FileId> file_identity(const std::string& path);
// The file an open descriptor reads or writes; nothing for a descriptor that is not open.
std::optional<FileId> file_identity_of(int fd);

}  // namespace ddspulse::inspect

#endif
