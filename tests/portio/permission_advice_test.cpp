// The advice for want of permission: it must lead to this driver on the board, never to a
// program that loads the simulator once it has a file capability.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "permission_advice.h"
#include "test_files.h"

namespace {

using kxiodrv_portio::DriverOrigin;

// Holds the permission advice to its exact wording for each way a program can come by the driver,
// and checks two lookups, in a loader path list and in a loader cache, against real files and
// links. The advice is written to a memory stream, whose text and size are final only once the
// stream is closed; the text is copied out before the buffer, which the caller owns, is freed. The
// lookup tests share a scratch folder, because links and ".." can only be resolved on disk.
std::string advice(unsigned base, const DriverOrigin& origin) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    kxiodrv_portio::write_permission_advice(out, base, origin);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

const std::string kHead = "KXIODRV port I/O: no permission for the board's I/O ports ";

// The bare setcap command is expected only for a driver linked in or found through the cache
// alone. LD_LIBRARY_PATH rules it out even when the cache names the driver too; a known build tree
// then gives ready commands, and no tree gives the general route.
TEST(PermissionAdvice, SaysSetcapOnlyWhereACapabilityStillFindsThisDriver) {
    const char* program = "/home/lab/build/demo/demo";
    const char* driver = "/home/lab/build/portio/libkxiodrv.so.1";
    const std::string setcap =
        "run the program as root, or give it CAP_SYS_RAWIO with: setcap "
        "cap_sys_rawio+ep /home/lab/build/demo/demo\n";
    // The order of the commands counts: the driver goes in after the program so that it ends up in
    // the simulator's place, and setcap comes last because a newly installed file carries no
    // capability.
    const std::string install_commands =
        "run the program as root, or give an installed copy of it CAP_SYS_RAWIO. A program with "
        "a file capability ignores LD_LIBRARY_PATH and $ORIGIN, so it would not load this "
        "driver (/home/lab/build/portio/libkxiodrv.so.1): install the program, put this driver "
        "in the simulator's place, refresh the loader's cache, and give the installed program "
        "the capability:\n"
        "  sudo cmake --install /home/lab/build --prefix /usr/local\n"
        "  sudo cmake --install /home/lab/build --prefix /usr/local --component portio_driver\n"
        "  sudo ldconfig\n"
        "  sudo setcap cap_sys_rawio+ep /usr/local/bin/demo\n";
    const std::string install_route =
        "run the program as root, or give it CAP_SYS_RAWIO once it finds this driver "
        "(/home/lab/build/portio/libkxiodrv.so.1) without LD_LIBRARY_PATH or $ORIGIN, which a "
        "program with a file capability ignores: install the program, and this driver in the "
        "simulator's place, where the loader's cache finds it (such as under /usr/local, then "
        "run ldconfig), and give the installed program the capability with: sudo setcap "
        "cap_sys_rawio+ep PROGRAM\n";
    // The three flags in an origin stand for: linked into the program, found through
    // LD_LIBRARY_PATH, named in the loader's cache. The last value is the build tree, or null for
    // none.
    const struct {
        const char* what;
        DriverOrigin origin;
        std::string says;
    } cases[] = {
        {"linked into the program", {program, "", true, false, false, nullptr}, setcap},
        {"from the loader's cache", {program, driver, false, false, true, nullptr}, setcap},
        {"through LD_LIBRARY_PATH from its build tree",
         {program, driver, false, true, false, "/home/lab/build"},
         install_commands},
        {"through LD_LIBRARY_PATH, also in the cache",
         {program, driver, false, true, true, "/home/lab/build"},
         install_commands},
        {"through a RUNPATH, not in the cache",
         {program, driver, false, false, false, "/home/lab/build"},
         install_commands},
        {"through LD_LIBRARY_PATH, no build tree",
         {program, driver, false, true, false, nullptr},
         install_route},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(advice(0x340, c.origin), kHead + "0x340-0x347: " + c.says) << c.what;
    }
    // The highest base there is: 0xfff8 + 7 = 0xffff, so the printed range ends exactly at the
    // last 16-bit port.
    EXPECT_EQ(advice(0xfff8, cases[0].origin), kHead + "0xfff8-0xffff: " + setcap);
}

// A scratch folder with a file in it, and a link to that folder.
class PathFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((dir_ + "/lib").c_str(), 0700), 0);
        ASSERT_EQ(symlink((dir_ + "/lib").c_str(), (dir_ + "/link").c_str()), 0);
        std::FILE* f = std::fopen((dir_ + "/lib/libkxiodrv.so.1").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Must stay declared before dir_, which is initialised from it.
    ddspulse_tests::TempFolder scratch_{"advice"};
    std::string dir_ = scratch_.path().string();
};

TEST_F(PathFixture, FindsAFolderOnTheLoaderPathHoweverItIsWritten) {
    const std::string lib = dir_ + "/lib";
    const struct {
        std::string list;
        bool found;
    } cases[] = {
        {lib, true},
        {lib + "/", true},
        {dir_ + "/link", true},
        {dir_ + "/lib/../lib", true},
        {"/nonexistent:" + lib, true},
        {"/nonexistent;" + lib, true},
        {lib + ":/nonexistent", true},
        {dir_, false},
        {"/nonexistent", false},
        {"", false},
        {":", false},  // empty entries are the current folder, which is not this one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kxiodrv_portio::folder_on_path_list(lib.c_str(), c.list.c_str()), c.found)
            << '"' << c.list << '"';
    }
    // An empty entry matches only while the current folder is the one sought, so the test moves
    // there. The working directory belongs to the whole process and has to be put back; the checks
    // in between are EXPECTs, so a failed one does not skip the way back.
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(lib.c_str()), 0);
    EXPECT_TRUE(kxiodrv_portio::folder_on_path_list(lib.c_str(), ":"));
    EXPECT_TRUE(kxiodrv_portio::folder_on_path_list(lib.c_str(), "/nonexistent::/x"));
    ASSERT_EQ(chdir(here), 0);
}

// A match needs a whole file name equal to the soname and a path that leads to this very file: the
// path through the link counts, while the same name under /usr/local/lib, a longer name or one
// that merely ends in the soname does not.
TEST_F(PathFixture, FindsTheDriverInTheLoaderCacheByItsRealPath) {
    const std::string file = dir_ + "/lib/libkxiodrv.so.1";
    static const std::string soname = "libkxiodrv.so.1";
    // A string table as the cache holds it: names and paths, each ended by NUL, among binary.
    auto cache = [](const std::string& path) {
        // Built by count, since a "\0" literal would be taken as an empty C string and add
        // nothing.
        const std::string nul(1, '\0');
        return "ld.so-1.7.0" + nul + "\x01\x02" + nul + soname + nul + path + nul + "libc.so.6" +
               nul + "/usr/lib/libc.so.6" + nul;
    };
    const struct {
        std::string cache;
        bool named;
    } cases[] = {
        {cache(file), true},
        {cache(dir_ + "/link/libkxiodrv.so.1"), true},
        {cache(dir_ + "/lib/libkxiodrv.so.1.0.0"), false},
        {cache("/usr/local/lib/libkxiodrv.so.1"), false},
        {cache(dir_ + "/lib/xlibkxiodrv.so.1"), false},
        {std::string("libkxiodrv.so.1\0", 16), false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The size is passed because the text is full of NULs and its end cannot be found by
        // looking for one.
        EXPECT_EQ(kxiodrv_portio::cache_names_file(c.cache.data(), c.cache.size(), soname.c_str(),
                                                   file.c_str()),
                  c.named)
            << c.cache;
    }
}

}  // namespace
