// What the driver tells a user who lacks permission for the board's ports: advice that leads
// to this driver on the board, and never to a program that loads the simulator in its place.
//
// The kernel grants ports to root or to a program with CAP_SYS_RAWIO. A program given that as
// a file capability runs in the loader's secure mode, which ignores LD_LIBRARY_PATH and
// $ORIGIN in a RUNPATH: "setcap" on it helps only when the loader finds this driver without
// them, otherwise it silently loads whatever libkxiodrv.so.1 it finds instead.
#ifndef KXIODRV_PORTIO_PERMISSION_ADVICE_H
#define KXIODRV_PORTIO_PERMISSION_ADVICE_H

#include <climits>
#include <cstddef>
#include <cstdio>

namespace kxiodrv_portio {

// How the running program came by this driver.
struct DriverOrigin {
    const char* program;        // the program's path
    const char* driver;         // the driver's file as the loader found it
    bool linked_in;             // the driver is part of the program itself
    bool through_library_path;  // its folder is on LD_LIBRARY_PATH
    bool in_loader_cache;       // the loader's cache names its file
    // The build tree that holds both the driver and the program, or nullptr.
    const char* build_tree;
};

// Writes the advice for the eight ports from base: the program's own setcap command when a
// capability leads it to this driver, else how to install it so that one does.
void write_permission_advice(std::FILE* out, unsigned base, const DriverOrigin& origin);

// Whether the folder dir is one of the entries of a loader path list (entries separated by
// ':' or ';', an empty entry meaning the current folder), compared as real paths.
bool folder_on_path_list(const char* dir, const char* path_list);

// Whether the loader's cache, size bytes at cache, names a file called soname whose real path
// is file (an already resolved path).
bool cache_names_file(const char* cache, std::size_t size, const char* soname, const char* file);

// This process's DriverOrigin; its paths are kept in paths.
struct OriginPaths {
    char program[PATH_MAX];
    char driver[PATH_MAX];
    char build_tree[PATH_MAX];
};
DriverOrigin this_driver_origin(OriginPaths* paths);

}  // namespace kxiodrv_portio

#endif
