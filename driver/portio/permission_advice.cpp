/*
 * Works out how this driver reached the running program and prints, when the kernel refuses the
 * ports, a way to gain permission that suits it. this_driver_origin gathers the facts first; the
 * strings in its result point into the caller's OriginPaths, which must outlive it.
 * write_permission_advice then picks one of three texts. The choice turns on whether the loader
 * would still find the driver once the program has a file capability.
 */
#include "permission_advice.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "port_base_setting.h"

namespace kxiodrv_portio {
namespace {

constexpr const char* kInstallPrefix = "/usr/local";
constexpr const char* kLoaderCache = "/etc/ld.so.cache";

// Any object of the driver: dladdr names the file that holds it.
const char kInThisDriver = 0;

// Compares resolved paths, so links, dots and trailing slashes don't matter. A path that cannot be
// resolved equals nothing, not even itself.
bool same_real_path(const char* a, const char* b) {
    char real_a[PATH_MAX];
    char real_b[PATH_MAX];
    return realpath(a, real_a) != nullptr && realpath(b, real_b) != nullptr &&
           std::strcmp(real_a, real_b) == 0;
}

// The folder part of path (everything before its last '/'), or "." without one.
void folder_of(const char* path, char* folder, std::size_t size) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::snprintf(folder, size, ".");
    } else if (slash == path) {
        // The leading slash is the only one: cutting before it would leave an empty name, so
        // /libk.so gives "/".
        std::snprintf(folder, size, "/");
    } else {
        std::snprintf(folder, size, "%.*s", static_cast<int>(slash - path), path);
    }
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// Whether the driver's object is the program itself: the program's own program headers lie in
// the same object.
bool in_program(const Dl_info& driver) {
    Dl_info program{};
    const void* headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    return dladdr(headers, &program) != 0 && program.dli_fbase == driver.dli_fbase;
}

// Maps the loader's cache read-only and searches it with cache_names_file. A cache that cannot be
// opened or mapped, or is empty, counts as not naming the driver.
bool cache_names(const char* soname, const char* file) {
    int fd = open(kLoaderCache, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool named = false;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        auto size = static_cast<std::size_t>(st.st_size);
        void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data != MAP_FAILED) {
            named = cache_names_file(static_cast<const char*>(data), size, soname, file);
            munmap(data, size);
        }
    }
    close(fd);
    return named;
}

// The build tree of the driver (the folder above its own that holds CMakeCache.txt) when the
// program lies in it too.
bool find_build_tree(const char* driver, const char* program, char* tree, std::size_t size) {
    char real_driver[PATH_MAX];
    char real_program[PATH_MAX];
    if (realpath(driver, real_driver) == nullptr || realpath(program, real_program) == nullptr) {
        return false;
    }
    char driver_folder[PATH_MAX];
    folder_of(real_driver, driver_folder, sizeof driver_folder);
    // The second cut goes one folder up: /b/driver/libk.so gives /b/driver, then /b. tree is
    // filled in even when the result is false, so callers use it only on true.
    folder_of(driver_folder, tree, size);
    char cache[PATH_MAX + 16];
    std::snprintf(cache, sizeof cache, "%s/CMakeCache.txt", tree);
    std::size_t length = std::strlen(tree);
    // The slash after the prefix keeps a tree /b/build from claiming a program in /b/build2.
    return access(cache, F_OK) == 0 && std::strncmp(real_program, tree, length) == 0 &&
           real_program[length] == '/';
}

void write_setcap_advice(std::FILE* out, const char* program) {
    std::fprintf(
        out, "run the program as root, or give it CAP_SYS_RAWIO with: setcap cap_sys_rawio+ep %s\n",
        program);
}

// Needs origin.build_tree to be set. The order of the commands matters: ldconfig can list the
// driver only once it is in place, and setcap comes last because installing the program again
// would drop its capability.
void write_install_commands(std::FILE* out, const DriverOrigin& origin) {
    std::fprintf(out,
                 "run the program as root, or give an installed copy of it CAP_SYS_RAWIO. A "
                 "program with a file capability ignores LD_LIBRARY_PATH and $ORIGIN, so it would "
                 "not load this driver (%s): install the program, put this driver in the "
                 "simulator's place, refresh the loader's cache, and give the installed program "
                 "the capability:\n",
                 origin.driver);
    std::fprintf(out, "  sudo cmake --install %s --prefix %s\n", origin.build_tree, kInstallPrefix);
    std::fprintf(out, "  sudo cmake --install %s --prefix %s --component portio_driver\n",
                 origin.build_tree, kInstallPrefix);
    std::fprintf(out, "  sudo ldconfig\n");
    std::fprintf(out, "  sudo setcap cap_sys_rawio+ep %s/bin/%s\n", kInstallPrefix,
                 base_name(origin.program));
}

// For a driver with no known build tree: the steps are described rather than spelled out, and
// PROGRAM is left for the reader to fill in.
void write_install_route(std::FILE* out, const DriverOrigin& origin) {
    std::fprintf(out,
                 "run the program as root, or give it CAP_SYS_RAWIO once it finds this driver "
                 "(%s) without LD_LIBRARY_PATH or $ORIGIN, which a program with a file "
                 "capability ignores: install the program, and this driver in the simulator's "
                 "place, where the loader's cache finds it (such as under %s, then run "
                 "ldconfig), and give the installed program the capability with: sudo setcap "
                 "cap_sys_rawio+ep PROGRAM\n",
                 origin.driver, kInstallPrefix);
}

}  // namespace

void write_permission_advice(std::FILE* out, unsigned base, const DriverOrigin& origin) {
    std::fprintf(out, "KXIODRV port I/O: no permission for the board's I/O ports 0x%x-0x%x: ", base,
                 base + kBoardPorts - 1);
    // setcap alone is enough only if the driver will still be found afterwards. A driver whose
    // folder is on LD_LIBRARY_PATH gets the longer advice even when the cache names it too.
    if (origin.linked_in || (!origin.through_library_path && origin.in_loader_cache)) {
        write_setcap_advice(out, origin.program);
    } else if (origin.build_tree != nullptr) {
        write_install_commands(out, origin);
    } else {
        write_install_route(out, origin);
    }
}

// Tries the entries in turn, split at ':' or ';'. For "/a::/b" these are /a, the current folder
// and /b.
bool folder_on_path_list(const char* dir, const char* path_list) {
    if (path_list[0] == '\0') return false;  // the loader takes an empty list as no list
    const char* entry = path_list;
    while (true) {
        std::size_t length = std::strcspn(entry, ":;");
        char folder[PATH_MAX] = ".";  // an empty entry
        if (length > 0)
            std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(length), entry);
        // An entry too long for the buffer was cut short and might name a different folder, so it
        // is skipped.
        if (length < sizeof folder && same_real_path(folder, dir)) return true;
        if (entry[length] == '\0') return false;
        entry += length + 1;
    }
}

// file must already be a resolved path, since it is compared as text. Bytes after the last NUL are
// never looked at.
bool cache_names_file(const char* cache, std::size_t size, const char* soname, const char* file) {
    // The cache's string table holds each library's full path, NUL-terminated.
    std::size_t name_length = std::strlen(soname);
    for (std::size_t end = 0; end < size; ++end) {
        if (cache[end] != '\0') continue;
        std::size_t start = end;
        while (start > 0 && cache[start - 1] != '\0') --start;
        std::size_t length = end - start;
        const char* path = cache + start;
        // With soname libk.so (7) and /usr/lib/libk.so (16), index 8 must be a slash and the name
        // starts at 9. The length test comes first, as it keeps the unsigned index from wrapping.
        if (length > name_length && path[0] == '/' && path[length - name_length - 1] == '/' &&
            std::memcmp(path + length - name_length, soname, name_length) == 0) {
            char real[PATH_MAX];
            // The cached path may be a link to the driver. One with the right name that leads
            // elsewhere doesn't end the search.
            if (realpath(path, real) != nullptr && std::strcmp(real, file) == 0) return true;
        }
    }
    return false;
}

DriverOrigin this_driver_origin(OriginPaths* paths) {
    DriverOrigin origin{paths->program, paths->driver, true, false, false, nullptr};
    // readlink adds no terminating NUL: one byte is kept free for it.
    ssize_t length = readlink("/proc/self/exe", paths->program, sizeof paths->program - 1);
    if (length <= 0) length = std::snprintf(paths->program, sizeof paths->program, "PROGRAM");
    paths->program[length] = '\0';
    paths->driver[0] = '\0';

    Dl_info info{};
    if (dladdr(&kInThisDriver, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0' || in_program(info)) {
        return origin;  // linked into the program: no loader between them
    }
    origin.linked_in = false;
    std::snprintf(paths->driver, sizeof paths->driver, "%s", info.dli_fname);
    char folder[PATH_MAX];
    folder_of(paths->driver, folder, sizeof folder);
    const char* library_path = std::getenv("LD_LIBRARY_PATH");
    origin.through_library_path =
        library_path != nullptr && folder_on_path_list(folder, library_path);
    char real_driver[PATH_MAX];
    // Searches by the name the driver was loaded under, as the resolved file may be called
    // something else.
    origin.in_loader_cache = realpath(paths->driver, real_driver) != nullptr &&
                             cache_names(base_name(paths->driver), real_driver);
    if (find_build_tree(paths->driver, paths->program, paths->build_tree,
                        sizeof paths->build_tree)) {
        origin.build_tree = paths->build_tree;
    }
    return origin;
}

}  // namespace kxiodrv_portio
