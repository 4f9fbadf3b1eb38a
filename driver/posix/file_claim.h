// Files that a driver keeps open while it runs: each on a descriptor above the standard
// streams, and claimed for this process alone with a record lock.
#ifndef KXIODRV_FILE_CLAIM_H
#define KXIODRV_FILE_CLAIM_H

namespace kxiodrv_files {

// open(2) with O_CLOEXEC, the descriptor moved above 2 when the system gave 0, 1 or 2 (a
// program started with a standard stream closed): what it prints never lands in the file.
// -1 with errno set on failure.
int open_above_standard_streams(const char* path, int flags, unsigned mode);

// Claims fd's file with a write lock, without waiting. 0, or EAGAIN when another process holds
// it (its process id in *holder, 0 when the system does not say), or the errno of what failed.
// The claim goes with the closing of fd (and of the copies a fork made of it), or the process.
int claim_file(int fd, long* holder);

}  // namespace kxiodrv_files

#endif
