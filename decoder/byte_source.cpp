/*
 * Takes stream bytes straight from the stream's buffer, leaving its state flags alone, and words
 * file errors from error_.
 */
#include "byte_source.h"

#include <cstring>

namespace ddspulse::inspect {

long StreamBytes::read(char* into, std::size_t most) {
    return static_cast<long>(in_.rdbuf()->sgetn(into, static_cast<std::streamsize>(most)));
}

std::string FileBytes::failure() const {
    return std::strerror(error_);
}

std::optional<FileId> FileBytes::identity() const {
    return file_identity_of(fd_);
}

}  // namespace ddspulse::inspect
