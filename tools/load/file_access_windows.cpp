/*
 * Serves the loader's file needs on Windows through C runtime descriptors, with Win32 handles
 * where the runtime cannot answer. Files are identified by volume serial number and file index,
 * read from a handle that comes either from a descriptor or from a name opened just for the
 * question. Opens pass _O_BINARY, without which the runtime would translate line ends and change
 * the bytes. Failures of the runtime's calls leave their reason in errno, which failed and refused
 * turn into text at once.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ddspulse/utf8_paths.h"
#include "file_access.h"

namespace ddspulse::load {
namespace {

std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002. The cast comes
    // before the shift, as a 32-bit value cannot be shifted by 32.
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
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
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

std::optional<FileIdentity> identity_of_name(const std::string& path) {
    // Access 0 asks for no reading or writing, just enough to query the file. Backup semantics let
    // a folder be opened, and the reparse point flag opens a link itself instead of its target.
    HANDLE handle = paths::create_file(
        path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    std::optional<FileIdentity> identity = identity_of_handle(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return identity;
}

// The name as Windows takes it: full, and without the dots and spaces it drops at the end.
std::wstring full_name(const std::filesystem::path& name) {
    // With no buffer the call returns the room needed, the closing null included; the second call
    // returns the length without it. A second result of units or more means the name no longer
    // fits, and the name is used as given.
    DWORD units = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (units == 0) return name.native();
    std::wstring full(units, L'\0');
    DWORD written = GetFullPathNameW(name.c_str(), units, full.data(), nullptr);
    if (written == 0 || written >= units) return name.native();
    full.resize(written);
    return full;
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::wstring full_a = full_name(a);
    std::wstring full_b = full_name(b);
    return CompareStringOrdinal(full_a.c_str(), -1, full_b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

int open_for_reading(const std::string& path, std::string& why) {
    int fd = paths::open_file(path, _O_RDONLY | _O_BINARY);
    if (fd >= 0) return fd;
    // The C runtime opens no folder: it refuses one as access denied.
    std::error_code ignored;
    if (errno == EACCES && std::filesystem::is_directory(paths::file_path(path), ignored)) {
        why = "it is a folder";
        return -1;
    }
    return failed(why);
}

// _O_EXCL refuses any existing name, a link included.
int create_new_file(const std::string& path, std::string& why) {
    int fd =
        paths::open_file(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0 ? fd : failed(why);
}

bool read_all(int fd, std::string& bytes, std::string& why) {
    bytes.reserve(bytes.size() + regular_file_size(fd).value_or(0));
    char buffer[65536];
    for (;;) {
        int n = _read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) return refused(why);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool write_all(int fd, std::string_view bytes, std::string& why) {
    while (!bytes.empty()) {
        // _write counts in unsigned and returns int, so large data goes in pieces: 150000 bytes
        // are offered as 65536, 65536 and 18928 when each is taken whole.
        unsigned chunk = bytes.size() > 65536 ? 65536u : static_cast<unsigned>(bytes.size());
        int n = _write(fd, bytes.data(), chunk);
        if (n < 0) return refused(why);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool close_file(int fd, std::string& why) {
    return _close(fd) == 0 || refused(why);
}

bool flush_to_disk(int fd, std::string& why) {
    return _commit(fd) == 0 || refused(why);
}

// Windows has no way to flush a folder's names through a descriptor.
void flush_folder(const std::string&) {}

bool is_folder(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}

std::optional<std::size_t> regular_file_size(int fd) {
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
        status.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(status.st_size);
}

}  // namespace ddspulse::load
