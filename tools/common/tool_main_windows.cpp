#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "ddspulse/utf8_paths.h"
#include "tool_main.h"

// The C runtime's own reading of the wide command line, each argument turned into UTF-8: a
// name outside the ANSI code page reaches the tool whole, and every message naming it is UTF-8.
extern "C" int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int k = 0; k < argc; ++k) arguments.push_back(ddspulse::paths::utf8_from_utf16(argv[k]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // A program or trace on standard input is read byte for byte: text mode would take out its
    // CRs, and end it at a Ctrl-Z.
    if (_get_osfhandle(0) != -1) _setmode(0, _O_BINARY);
    return ddspulse_tool_main(argc, pointers.data());
}
