/*
 * Asks the system for a file's status, by name or by descriptor, and reduces it to device, inode
 * and whether the file is regular; a failed call gives nothing.
 */
#include "file_identity.h"

#include <sys/stat.h>

namespace ddspulse::inspect {
namespace {

FileId id_of(const struct stat& status) {
    return {static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino), S_ISREG(status.st_mode)};
}

}  // namespace

std::optional<FileId> file_identity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return id_of(status);
}

std::optional<FileId> file_identity_of(int fd) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    return id_of(status);
}

}  // namespace ddspulse::inspect
