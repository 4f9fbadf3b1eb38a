/*
 * Opens a path as a descriptor for reading and hands its bytes out by plain reads; a failed open
 * comes back as text, a failed read leaves its errno in `error_`.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byte_source.h"

namespace ddspulse::inspect {

FileBytes::~FileBytes() {
    if (fd_ >= 0 && owned_) ::close(fd_);
}

std::optional<std::string> FileBytes::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return std::string(std::strerror(errno));
    struct stat status {};
    // A directory can be opened read-only here, so its mode has to be checked.
    if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) return std::string("is a directory");
    return std::nullopt;
}

long FileBytes::read(char* into, std::size_t most) {
    for (;;) {
        ssize_t n = ::read(fd_, into, most);
        if (n >= 0) return static_cast<long>(n);
        // A signal that came before any byte is no error: the read is tried again.
        if (errno != EINTR) {
            error_ = errno;
            return -1;
        }
    }
}

}  // namespace ddspulse::inspect
