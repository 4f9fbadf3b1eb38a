// File names and environment variables as every part of ddspulse takes them: UTF-8, on every
// system. Windows names files in UTF-16, so there each file is opened through its UTF-16 name
// and a variable read as UTF-16: a name outside the ANSI code page opens too.
#ifndef DDSPULSE_UTF8_PATHS_H
#define DDSPULSE_UTF8_PATHS_H

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ddspulse::paths {

#ifdef _WIN32
// The path a UTF-8 name stands for, for std::filesystem and the file streams. Never throws:
// bytes that are not UTF-8 become U+FFFD, in a name that is then not found.
std::filesystem::path file_path(const std::string& utf8);
// Nothing for bytes that are not UTF-8.
std::optional<std::wstring> utf16_from_utf8(const std::string& utf8);
// A lone surrogate, which no UTF-8 can carry, becomes U+FFFD.
std::string utf8_from_utf16(const wchar_t* utf16);
// _wopen of the name; -1 with errno set when it cannot (EILSEQ for a name that is not UTF-8).
int open_file(const std::string& path, int flags, int mode = 0);
// CreateFileW of the name: a HANDLE, INVALID_HANDLE_VALUE with the last error set when it cannot.
void* create_file(const std::string& path, unsigned long access, unsigned long share,
                  unsigned long disposition, unsigned long flags);
// Nothing when the variable is not set.
std::optional<std::string> environment_variable(const char* name);
#else
inline std::filesystem::path file_path(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}
inline std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}
#endif

}  // namespace ddspulse::paths

#endif
