#include "byte_source.h"

namespace ddspulse::inspect {

long StreamBytes::read(char* into, std::size_t most) {
    return static_cast<long>(in_.rdbuf()->sgetn(into, static_cast<std::streamsize>(most)));
}

}  // namespace ddspulse::inspect
