// A descriptor of the standard streams, as each system lets a tool ask for and fill it.
#ifndef DDSPULSE_TOOLS_STANDARD_STREAM_DESCRIPTORS_H
#define DDSPULSE_TOOLS_STANDARD_STREAM_DESCRIPTORS_H

namespace ddspulse::tools {

bool descriptor_is_closed(int fd);

// Opens the null device onto fd: dup2 makes sure of the number, whichever one open() takes.
void occupy_with_null(int fd);

}  // namespace ddspulse::tools

#endif
