#include <io.h>
#include <windows.h>

#include "ddspulse/utf8_paths.h"
#include "file_identity.h"

namespace ddspulse::inspect {
namespace {

// A file on a disk by its volume's serial number and its index there, which every name and
// hard link of it share; a device, a console or a pipe is told apart from no other file.
std::optional<FileId> id_of(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    if (GetFileType(handle) != FILE_TYPE_DISK) return FileId{0, 0, false};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
}

}  // namespace

std::optional<FileId> file_identity(const std::string& path) {
    // No access asked: the file is only looked at, even one that another program holds open.
    HANDLE handle =
        paths::create_file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    std::optional<FileId> id = id_of(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return id;
}

std::optional<FileId> file_identity_of(int fd) {
    if (fd < 0) return std::nullopt;
    return id_of(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

}  // namespace ddspulse::inspect
