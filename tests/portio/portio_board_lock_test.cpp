// One process at a time holds a board: another process's InitMorvix is refused, naming the
// holder, and the lock file is only ever a regular file that the driver never writes.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "portio_fixture.h"
#include "test_files.h"

namespace {

using fake_port_bus::AccessRequest;
using Requests = std::vector<AccessRequest>;

std::string lock_folder() {
    return fake_port_bus::own_lock_folder() + "/kxiodrv";
}

std::string lock_file() {
    return lock_folder() + "/ports.lock";
}

using ddspulse_tests::read_file;

// Another process that opens the driver, says so, and holds the board until told how to let
// go of it.
class BoardHolder {
  public:
    enum class LetGo { close, exit_unclosed, killed };

    BoardHolder() {
        if (pipe(ready_) != 0 || pipe(go_) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) hold();
        close(ready_[1]);
        close(go_[0]);
        char opened = 0;
        opened_ = read(ready_[0], &opened, 1) == 1 && opened == 0;
    }

    ~BoardHolder() {
        if (pid_ > 0) let_go(LetGo::killed);
    }

    bool opened() const { return opened_; }
    pid_t pid() const { return pid_; }

    // Returns once the holder has ended.
    void let_go(LetGo how) {
        if (how == LetGo::killed) {
            kill(pid_, SIGKILL);
        } else {
            char order = how == LetGo::close ? 'c' : 'x';
            if (write(go_[1], &order, 1) != 1) kill(pid_, SIGKILL);
        }
        close(go_[1]);
        close(ready_[0]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    [[noreturn]] void hold() {
        char opened = static_cast<char>(InitMorvix());
        if (write(ready_[1], &opened, 1) != 1) _exit(1);
        char order = 0;
        if (read(go_[0], &order, 1) == 1 && order == 'c') CloseMorvix();
        _exit(0);
    }

    int ready_[2];
    int go_[2];
    pid_t pid_;
    bool opened_ = false;
};

TEST_F(PortIoDriverTest, AnotherProcessHoldingTheBoardIsNamedAndTheBoardIsFreeOnceItLetsGo) {
    const struct {
        const char* what;
        BoardHolder::LetGo how;
    } cases[] = {
        {"closed", BoardHolder::LetGo::close},
        {"exited without closing", BoardHolder::LetGo::exit_unclosed},
        {"killed", BoardHolder::LetGo::killed},
    };
    for (const auto& c : cases) {
        BoardHolder holder;
        ASSERT_TRUE(holder.opened()) << c.what;
        fake_port_bus::reset();
        std::string err;
        EXPECT_EQ(open_capturing_stderr(&err), KXIODRV_PORTIO_BOARD_HELD) << c.what;
        EXPECT_EQ(err, "KXIODRV port I/O: the board at I/O ports 0x340-0x347 is held by process " +
                           std::to_string(holder.pid()) + " (lock file " + lock_file() +
                           "): one process at a time drives a board\n")
            << c.what;
        EXPECT_EQ(fake_port_bus::access_requests(), (Requests{{0x340, 8, true}, {0x340, 8, false}}))
            << c.what << ": the ports given back";
        EXPECT_EQ(kx_outp(0x340, 0x11), KXIODRV_PORTIO_NOT_OPEN) << c.what;
        EXPECT_TRUE(bus_untouched()) << c.what;

        holder.let_go(c.how);
        EXPECT_EQ(InitMorvix(), 0) << c.what << ": the board is free";
        EXPECT_EQ(CloseMorvix(), 0);
    }
}

// Two boards meet wherever one of their ports does: a board at 0x304 shares four ports with
// one at 0x300, and bytes to those ports would reach both.
TEST_F(PortIoDriverTest, BoardsAtOtherPortsAreHeldApart) {
    const struct {
        const char* held;
        const char* wanted;
        int result;
        const char* message;  // after "KXIODRV port I/O: "; the holder and lock file follow
        const char* one;      // what one process at a time drives
    } cases[] = {
        {"0x300", "0x308", 0, nullptr, nullptr},
        {"0x308", "0x300", 0, nullptr, nullptr},
        {"0x300", "0x304", KXIODRV_PORTIO_BOARD_HELD,
         "the I/O ports 0x304-0x30b overlap the board at I/O ports 0x300-0x307, held by ", "port"},
        {"0x304", "0x300", KXIODRV_PORTIO_BOARD_HELD,
         "the I/O ports 0x300-0x307 overlap the board at I/O ports 0x304-0x30b, held by ", "port"},
        {"0x300", "0x307", KXIODRV_PORTIO_BOARD_HELD,
         "the I/O ports 0x307-0x30e overlap the board at I/O ports 0x300-0x307, held by ", "port"},
        {"0x0", "0x0", KXIODRV_PORTIO_BOARD_HELD, "the board at I/O ports 0x0-0x7 is held by ",
         "board"},
        {"0xfff8", "0xfff0", 0, nullptr, nullptr},
        {"0xfff8", "0xfff1", KXIODRV_PORTIO_BOARD_HELD,
         "the I/O ports 0xfff1-0xfff8 overlap the board at I/O ports 0xfff8-0xffff, held by ",
         "port"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.held) + " held, " + c.wanted + " wanted";
        setenv("KXIODRV_PORT_BASE", c.held, 1);
        BoardHolder holder;
        ASSERT_TRUE(holder.opened()) << what;
        setenv("KXIODRV_PORT_BASE", c.wanted, 1);
        std::string err;
        EXPECT_EQ(open_capturing_stderr(&err), c.result) << what;
        if (c.message == nullptr) {
            EXPECT_EQ(err, "") << what;
            EXPECT_EQ(CloseMorvix(), 0) << what;
        } else {
            EXPECT_EQ(err, std::string("KXIODRV port I/O: ") + c.message + "process " +
                               std::to_string(holder.pid()) + " (lock file " + lock_file() +
                               "): one process at a time drives a " + c.one + "\n")
                << what;
            EXPECT_EQ(kx_outp(static_cast<PortAddress>(std::strtoul(c.wanted, nullptr, 0)), 1),
                      KXIODRV_PORTIO_NOT_OPEN)
                << what;
        }
    }
    EXPECT_TRUE(bus_untouched());
}

// What someone may have left at the lock folder's or file's path before the driver runs.
struct LockPaths {
    std::string folder = lock_folder();
    std::string file = lock_file();
    std::string victim = fake_port_bus::own_lock_folder() + "/victim";
    std::string victim_folder = fake_port_bus::own_lock_folder() + "/victim-folder";
};

constexpr uid_t kOtherUser = 65534;

std::string user_called(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return "uid " + std::to_string(uid) +
           (entry != nullptr ? std::string(" (") + entry->pw_name + ")" : "");
}

std::string not_used_owner(uid_t uid) {
    return "belongs to " + user_called(uid) +
           ": only one that belongs to root or to this program's user (uid " +
           std::to_string(geteuid()) + ") is used";
}

void make_file(const std::string& path, mode_t mode) {
    std::ofstream(path) << "left by someone\n";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void make_folder(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void give_away(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0);
}

// The type, mode, owner and text of what is at path, to see that the driver left it alone.
std::string state_of(const std::string& path) {
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0) return "nothing";
    return std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
           (S_ISREG(info.st_mode) ? read_file(path) : "");
}

// Whatever is found where the lock folder or file goes, the driver uses only a folder and a
// regular file that belong to root or to its own user and that not every user may write; it
// never follows a link, never writes a file and never changes what it finds.
TEST_F(PortIoDriverTest, OnlyARegularFileInAFolderOfRootOrTheUserIsTheBoardsLock) {
    enum class Where { folder, file };
    const LockPaths paths;
    const struct {
        const char* what;
        void (*place)(const LockPaths& p);
        bool needs_root;    // to give a file to another user
        Where where;        // the refusal names the folder or the file
        std::string fault;  // "": opened
    } cases[] = {
        {"nothing", [](const LockPaths&) {}, false, Where::file, ""},
        {"a folder and lock file from an earlier run, with text",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             make_file(p.file, 0644);
         },
         false, Where::file, ""},
        {"a lock file its group may write",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             make_file(p.file, 0664);
         },
         false, Where::file, ""},
        {"a lock file every user may write",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             make_file(p.file, 0666);
         },
         false, Where::file, "can be written by every user (mode 0666): it is not used"},
        {"a lock file of another user's, for no one else",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             make_file(p.file, 0600);
             give_away(p.file);
         },
         true, Where::file, not_used_owner(kOtherUser)},
        {"a symbolic link to another file",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             std::filesystem::create_symlink(p.victim, p.file);
         },
         false, Where::file, "is a symbolic link"},
        {"a dangling symbolic link",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             std::filesystem::create_symlink("/nonexistent/kxiodrv-lock", p.file);
         },
         false, Where::file, "is a symbolic link"},
        {"a folder for the file",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             make_folder(p.file, 0755);
         },
         false, Where::file, "cannot be opened (Is a directory)"},
        {"a FIFO for the file",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             ASSERT_EQ(mkfifo(p.file.c_str(), 0666), 0);
         },
         false, Where::file, "is not a regular file"},
        {"a folder every user may write in",
         [](const LockPaths& p) { make_folder(p.folder, 01777); }, false, Where::folder,
         "can be written by every user (mode 1777): it is not used"},
        {"a folder of another user's",
         [](const LockPaths& p) {
             make_folder(p.folder, 0755);
             give_away(p.folder);
         },
         true, Where::folder, not_used_owner(kOtherUser)},
        {"a symbolic link to another folder",
         [](const LockPaths& p) { std::filesystem::create_symlink(p.victim_folder, p.folder); },
         false, Where::folder, "is a symbolic link"},
        {"a file for the folder", [](const LockPaths& p) { make_file(p.folder, 0644); }, false,
         Where::folder, "is not a folder"},
        {"a FIFO for the folder",
         [](const LockPaths& p) { ASSERT_EQ(mkfifo(p.folder.c_str(), 0666), 0); }, false,
         Where::folder, "is not a folder"},
    };
    std::string skipped;
    for (const auto& c : cases) {
        if (c.needs_root && geteuid() != 0) {
            skipped += std::string(" ") + c.what + ";";
            continue;
        }
        std::filesystem::remove_all(paths.folder);
        std::filesystem::remove_all(paths.victim_folder);
        std::ofstream(paths.victim) << "the user's file\n";
        std::filesystem::create_directory(paths.victim_folder);
        c.place(paths);
        const std::string folder_before = state_of(paths.folder);
        const std::string file_before = state_of(paths.file);

        std::string err;
        if (c.fault.empty()) {
            EXPECT_EQ(open_capturing_stderr(&err), 0) << c.what;
            EXPECT_EQ(err, "") << c.what;
            EXPECT_EQ(CloseMorvix(), 0) << c.what;
        } else {
            EXPECT_EQ(open_capturing_stderr(&err), KXIODRV_PORTIO_BOARD_HELD) << c.what;
            const bool folder = c.where == Where::folder;
            EXPECT_EQ(err, std::string("KXIODRV port I/O: cannot claim the board at I/O ports "
                                       "0x340-0x347: its lock ") +
                               (folder ? "folder " + paths.folder : "file " + paths.file) + " " +
                               c.fault + "\n")
                << c.what;
            EXPECT_EQ(state_of(paths.folder), folder_before) << c.what << ": left alone";
            EXPECT_EQ(state_of(paths.file), file_before) << c.what << ": left alone";
        }
        if (file_before != "nothing" && S_ISREG(std::stoul(file_before))) {
            EXPECT_EQ(read_file(paths.file), "left by someone\n")
                << c.what << ": the lock file is never written";
        }
        EXPECT_EQ(read_file(paths.victim), "the user's file\n") << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(paths.victim_folder)) << c.what;
        EXPECT_TRUE(bus_untouched()) << c.what;
    }
    std::filesystem::remove_all(paths.folder);
    if (!skipped.empty()) GTEST_SKIP() << "not root, so these were not tried:" << skipped;
}

// Whatever the umask, the folder is open for every user to look in and the file is for its
// owner alone to write, so that no one else can lock it.
TEST_F(PortIoDriverTest, AMadeLockFileCanBeLockedByItsOwnerAlone) {
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        std::filesystem::remove_all(lock_folder());
        mode_t old_mask = umask(mask);
        EXPECT_EQ(InitMorvix(), 0) << "umask " << mask;
        umask(old_mask);
        EXPECT_EQ(CloseMorvix(), 0);
        struct stat folder = {};
        struct stat file = {};
        ASSERT_EQ(stat(lock_folder().c_str(), &folder), 0);
        ASSERT_EQ(stat(lock_file().c_str(), &file), 0);
        EXPECT_EQ(folder.st_mode & 07777, 0755u) << "umask " << mask;
        EXPECT_EQ(file.st_mode & 07777, 0644u) << "umask " << mask;
        EXPECT_EQ(file.st_uid, geteuid());
    }
}

// A user who may not drive the board cannot hold it: root's lock file is not theirs to lock,
// even were the ports granted to them.
TEST_F(PortIoDriverTest, AnotherUserCannotLockRootsLockFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run a process as another user";
    const std::string own = fake_port_bus::own_lock_folder();
    ASSERT_EQ(chmod(own.c_str(), 0755), 0);
    ASSERT_EQ(InitMorvix(), 0);  // made by root, and held
    ASSERT_EQ(CloseMorvix(), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 2);
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(100);
        _exit(InitMorvix() == KXIODRV_PORTIO_BOARD_HELD ? 0 : 1);
    }
    close(out[1]);
    std::string err;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(own.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become uid " << kOtherUser;
    EXPECT_EQ(err,
              "KXIODRV port I/O: cannot claim the board at I/O ports 0x340-0x347: its lock file " +
                  lock_file() + " cannot be opened (Permission denied): it belongs to " +
                  user_called(0) + ", mode 0644\n");
}

// A program started with its standard streams closed: what it prints afterwards must never
// reach the lock file, nor the lock be lost when the program closes "its" stream.
TEST_F(PortIoDriverTest, TheLockFileIsNeverAStandardStream) {
    pid_t child = fork();
    if (child == 0) {
        for (int fd = 0; fd <= 2; ++fd) close(fd);
        if (InitMorvix() != 0) _exit(10);
        for (int fd = 0; fd <= 2; ++fd) {
            if (fcntl(fd, F_GETFD) != -1) _exit(11 + fd);
        }
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not opened; 11 + N: the driver holds descriptor N";
}

}  // namespace
