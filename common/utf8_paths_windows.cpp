/*
 * Turns UTF-8 names into UTF-16 for the Windows calls that open files and read environment
 * variables, and turns UTF-16 values back into UTF-8. Opening a file or looking up a variable goes
 * through the strict conversion, which gives up on malformed bytes, while the filesystem path uses
 * a lenient one that replaces them. Conversions run twice, first to measure and then to fill.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "ddspulse/utf8_paths.h"

namespace ddspulse::paths {

std::optional<std::wstring> utf16_from_utf8(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    if (utf8.size() > INT_MAX) return std::nullopt;
    int length = static_cast<int>(utf8.size());
    // The explicit length leaves out a terminating NUL: the two bytes C3 A9 measure as one unit.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::wstring utf16(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, utf16.data(), units);
    return utf16;
}

std::filesystem::path file_path(const std::string& utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return std::filesystem::path();
    int length = static_cast<int>(utf8.size());
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, utf16.data(), units);
    return std::filesystem::path(utf16);
}

std::string utf8_from_utf16(const wchar_t* utf16) {
    // A length of -1 counts the terminating NUL, so 1 means an empty text and 0 a failure; both
    // give an empty string.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.pop_back();  // the terminating NUL
    return utf8;
}

int open_file(const std::string& path, int flags, int mode) {
    std::optional<std::wstring> name = utf16_from_utf8(path);
    if (!name) {
        errno = EILSEQ;
        return -1;
    }
    return _wopen(name->c_str(), flags, mode);
}

void* create_file(const std::string& path, unsigned long access, unsigned long share,
                  unsigned long disposition, unsigned long flags) {
    std::optional<std::wstring> name = utf16_from_utf8(path);
    if (!name) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(name->c_str(), access, share, nullptr, disposition, flags, nullptr);
}

std::optional<std::string> environment_variable(const char* name) {
    std::optional<std::wstring> wide_name = utf16_from_utf8(name);
    if (!wide_name) return std::nullopt;
    std::wstring value(256, L'\0');
    for (;;) {
        // A variable set to nothing also yields 0 units; clearing the last error keeps a stale
        // not-found code from making it look unset.
        SetLastError(NO_ERROR);
        DWORD units = GetEnvironmentVariableW(wide_name->c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
        if (units == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        // Too small: the length it needs, its terminating NUL included.
        if (units >= value.size()) {
            // A value of 256 units reports 257 here and fits on the next pass. The loop also
            // covers a variable that grows between two passes.
            value.resize(units);
            continue;
        }
        value.resize(units);
        return utf8_from_utf16(value.c_str());
    }
}

}  // namespace ddspulse::paths
