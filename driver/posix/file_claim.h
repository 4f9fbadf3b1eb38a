// Files that a driver keeps open while it runs: each on a descriptor above the standard
// streams, and claimed for this process alone with a record lock.
#ifndef KXIODRV_FILE_CLAIM_H
#define KXIODRV_FILE_CLAIM_H

namespace kxiodrv_files {

// open(2) with O_CLOEXEC, the descriptor moved above 2 when the system gave 0, 1 or 2 (a
// program started with a standard stream closed): what it prints never lands in the file.
// -1 with errno set on failure.
int open_above_standard_streams(const char* path, int flags, unsigned mode);

// fd itself, or, when it is 0, 1 or 2, a copy above them (O_CLOEXEC) with fd closed. -1 with
// errno set when fd was -1 or cannot be copied.
int lift_above_standard_streams(int fd);

struct RangeHolder {
    long process;  // 0 when the system does not say
    unsigned first;
    unsigned last;
};

// Claims bytes [first, first + count) of fd's file (a range of the lock, whatever the file's
// length) without waiting. 0, or EAGAIN when another open file holds one of them (*holder then
// says who, as far as known), or the errno of what failed. The claim goes with the closing of
// fd and of the copies a fork made of it, or with the process.
int claim_range(int fd, unsigned first, unsigned count, RangeHolder* holder);

// The whole file's claim: claim_range of its first byte, with the holder's process id.
int claim_file(int fd, long* holder);

}  // namespace kxiodrv_files

#endif
