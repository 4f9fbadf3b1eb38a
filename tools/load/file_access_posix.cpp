/*
 * Serves the loader's file needs with POSIX calls on plain descriptors, keeping no state between
 * them. The calls that take a reason turn errno into text straight after the failure, through
 * failed (-1) or refused (false), before another call can change it. Files are identified by
 * device and inode, so a descriptor and a name can be compared. The caller owns a descriptor it
 * gets from an open and ends it with close_file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_access.h"

namespace ddspulse::load {
namespace {

FileIdentity identity_of(const struct stat& status) {
    return {static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino)};
}

int failed(std::string& why) {
    why = std::strerror(errno);
    return -1;
}

bool refused(std::string& why) {
    why = std::strerror(errno);
    return false;
}

}  // namespace

std::optional<FileIdentity> identity_of_descriptor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return identity_of(status);
}

std::optional<FileIdentity> identity_of_name(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return identity_of(status);
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a == b;
}

int open_for_reading(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? fd : failed(why);
}

int create_new_file(const std::string& path, std::string& why) {
    // O_EXCL makes the test for an existing name and the creation one step, so two processes
    // cannot both create it. The process's umask narrows 0666.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0 ? fd : failed(why);
}

// A regular file goes straight into room for its size, in as few reads as the system allows,
// with no copy; whatever it holds past that size, should it have grown, is read after.
bool read_all(int fd, std::string& bytes, std::string& why) {
    // A pipe or device gives no size: left is then 0 and the second loop does the reading.
    std::size_t left = regular_file_size(fd).value_or(0);
    std::size_t have = bytes.size();
    bytes.resize(have + left);
    while (left > 0) {
        ssize_t n = ::read(fd, &bytes[have], left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(why);
        // The file ended before its reported size; the resize below cuts off the room not filled.
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        left -= static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(why);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool write_all(int fd, std::string_view bytes, std::string& why) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(why);
        // write may take fewer bytes than offered: if 4 of 10 go, the other 6 are offered next.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool close_file(int fd, std::string& why) {
    return ::close(fd) == 0 || refused(why);
}

bool flush_to_disk(int fd, std::string& why) {
    return ::fsync(fd) == 0 || refused(why);
}

void flush_folder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool is_folder(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::size_t> regular_file_size(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(status.st_size);
}

}  // namespace ddspulse::load
