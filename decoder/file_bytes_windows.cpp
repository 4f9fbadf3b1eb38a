#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "byte_source.h"
#include "ddspulse/utf8_paths.h"

namespace ddspulse::inspect {

FileBytes::~FileBytes() {
    if (fd_ >= 0 && owned_) ::_close(fd_);
}

std::optional<std::string> FileBytes::open(const std::string& path) {
    // Binary: the C runtime's text mode would take the CRs out of a trace's lines.
    fd_ = paths::open_file(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) {
        int error = errno;
        // The C runtime opens no folder: it refuses one as access denied.
        std::error_code ignored;
        if (error == EACCES && std::filesystem::is_directory(paths::file_path(path), ignored)) {
            return std::string("is a directory");
        }
        return std::string(std::strerror(error));
    }
    struct _stat64 status {};
    if (::_fstat64(fd_, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR) {
        return std::string("is a directory");
    }
    return std::nullopt;
}

long FileBytes::read(char* into, std::size_t most) {
    unsigned int count = most > INT_MAX ? INT_MAX : static_cast<unsigned int>(most);
    int n = ::_read(fd_, into, count);
    if (n >= 0) return n;
    error_ = errno;
    return -1;
}

}  // namespace ddspulse::inspect
