// The trace file on Windows: each line written before its call returns. The file is claimed
// with a lock on one byte far past any trace's end, where it keeps other writers out while the
// lines themselves stay readable to every program.
#include <windows.h>

#include <cerrno>

#include "trace_writer.h"

namespace kxiodrv_sim {
namespace {

constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kAtTheEnd = 0xFFFFFFFF;  // as both halves of an offset: append
// The longest path Windows takes, in UTF-16 units, and its UTF-8 at three bytes a unit at most.
constexpr int kMostPathUnits = 32768;
wchar_t wide_path[kMostPathUnits];
char utf8_variable[3 * kMostPathUnits];

struct TraceFile {
    HANDLE handle;
    bool on_disk;     // a file with a length to check (not a device or a pipe)
    LONGLONG length;  // bytes of lines in the file
};

const TraceFile kNoFile = {INVALID_HANDLE_VALUE, false, 0};
TraceFile trace = kNoFile;

int errno_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NO_UNICODE_TRANSLATION:
            return EILSEQ;
        case ERROR_INSUFFICIENT_BUFFER:
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

int close_with(HANDLE handle, int error) {
    CloseHandle(handle);
    return error;
}

int claim(HANDLE handle) {
    OVERLAPPED at = {};
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        return 0;
    }
    DWORD code = GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? kTraceHeld : errno_of(code);
}

// Opens path without changing it, and claims a file on disk for this process.
int open_claimed(const char* path, TraceHolder* holder) {
    holder->pid = 0;  // Windows does not say who holds a lock
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide_path, kMostPathUnits) ==
        0) {
        return errno_of(GetLastError());
    }
    HANDLE handle = CreateFileW(wide_path, GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    bool on_disk = GetFileType(handle) == FILE_TYPE_DISK;
    LARGE_INTEGER size = {};
    if (on_disk) {
        if (int error = claim(handle)) return close_with(handle, error);
        if (!GetFileSizeEx(handle, &size)) return close_with(handle, errno_of(GetLastError()));
    }
    trace = {handle, on_disk, size.QuadPart};
    return 0;
}

// 0 while the file holds its lines and nothing more.
int still_the_trace() {
    if (!trace.on_disk) return 0;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(trace.handle, &size)) return errno_of(GetLastError());
    return size.QuadPart == trace.length ? 0 : kTraceChanged;
}

}  // namespace

const char* trace_path_variable() {
    SetLastError(NO_ERROR);
    DWORD units = GetEnvironmentVariableW(L"KXIODRV_TRACE", wide_path, kMostPathUnits);
    if (units == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
    // Empty, or too long to be a path: a name no file can be created at, and said so.
    if (units == 0 || units >= static_cast<DWORD>(kMostPathUnits)) return "";
    if (WideCharToMultiByte(CP_UTF8, 0, wide_path, -1, utf8_variable, 3 * kMostPathUnits, nullptr,
                            nullptr) == 0) {
        return "";
    }
    return utf8_variable;
}

int trace_file_create(const char* path, TraceHolder* holder) {
    if (int error = open_claimed(path, holder)) return error;
    if (trace.on_disk) {
        LARGE_INTEGER start = {};
        if (!SetFilePointerEx(trace.handle, start, nullptr, FILE_BEGIN) ||
            !SetEndOfFile(trace.handle)) {
            int error = errno_of(GetLastError());
            trace_file_close();
            return error;
        }
    }
    trace.length = 0;
    return 0;
}

int trace_file_reopen(const char* path, TraceHolder* holder) {
    return open_claimed(path, holder);
}

int trace_file_append(const char* text, std::size_t length) {
    if (int error = still_the_trace()) return error;
    while (length > 0) {
        OVERLAPPED at_the_end = {};
        at_the_end.Offset = kAtTheEnd;
        at_the_end.OffsetHigh = kAtTheEnd;
        DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(trace.handle, text, chunk, &written,
                       trace.on_disk ? &at_the_end : nullptr)) {
            return errno_of(GetLastError());
        }
        if (written == 0) return EIO;
        text += written;
        length -= written;
        trace.length += written;
    }
    return 0;
}

int trace_file_close() {
    if (trace.handle == INVALID_HANDLE_VALUE) return 0;
    int error = still_the_trace();
    if (!CloseHandle(trace.handle) && error == 0) error = errno_of(GetLastError());
    trace = kNoFile;
    return error;
}

void trace_file_abandon() {
    trace_file_close();
}

bool trace_file_is_open() {
    return trace.handle != INVALID_HANDLE_VALUE;
}

}  // namespace kxiodrv_sim
