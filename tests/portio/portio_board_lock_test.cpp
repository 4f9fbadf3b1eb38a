// One process at a time holds a board: another process's InitMorvix is refused, naming the
// holder, and the lock file is only ever a regular file that the driver never writes.
#include <fcntl.h>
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

namespace {

using fake_port_bus::AccessRequest;
using Requests = std::vector<AccessRequest>;

std::string lock_file() {
    return fake_port_bus::own_lock_folder() + "/kxiodrv-ports.lock";
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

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

// Whatever is found at the lock file's path, the driver never writes through it, never
// follows a link and never changes what it finds.
TEST_F(PortIoDriverTest, OnlyARegularFileIsTakenAsTheBoardsLockFile) {
    const std::string lock = lock_file();
    const std::string victim = fake_port_bus::own_lock_folder() + "/victim";
    const struct {
        const char* what;
        void (*place)(const std::string& lock, const std::string& victim);
        int result;
        const char* fault;  // the end of the message; nullptr: none expected
    } cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, 0, nullptr},
        {"a lock file from an earlier run, with text",
         [](const std::string& lock, const std::string&) {
             std::ofstream(lock) << "left by someone\n";
         },
         0, nullptr},
        {"a symbolic link to another file",
         [](const std::string& lock, const std::string& victim) {
             std::filesystem::create_symlink(victim, lock);
         },
         KXIODRV_PORTIO_BOARD_HELD, " is a symbolic link\n"},
        {"a dangling symbolic link",
         [](const std::string& lock, const std::string&) {
             std::filesystem::create_symlink("/nonexistent/kxiodrv-lock", lock);
         },
         KXIODRV_PORTIO_BOARD_HELD, " is a symbolic link\n"},
        {"a folder",
         [](const std::string& lock, const std::string&) {
             std::filesystem::create_directory(lock);
         },
         KXIODRV_PORTIO_BOARD_HELD, " cannot be opened (Is a directory)\n"},
        {"a FIFO",
         [](const std::string& lock, const std::string&) {
             ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
         },
         KXIODRV_PORTIO_BOARD_HELD, " is not a regular file\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(lock);
        std::ofstream(victim) << "the user's file\n";
        c.place(lock, victim);
        std::string before = std::filesystem::is_regular_file(lock) ? contents(lock) : "";

        std::string err;
        EXPECT_EQ(open_capturing_stderr(&err), c.result) << c.what;
        if (c.fault != nullptr) {
            EXPECT_EQ(err,
                      "KXIODRV port I/O: cannot claim the board at I/O ports 0x340-0x347: "
                      "its lock file " +
                          lock + c.fault)
                << c.what;
        } else {
            EXPECT_EQ(err, "") << c.what;
            EXPECT_EQ(CloseMorvix(), 0) << c.what;
        }
        EXPECT_EQ(contents(victim), "the user's file\n") << c.what;
        if (std::filesystem::is_regular_file(lock)) {
            EXPECT_EQ(contents(lock), before) << c.what << ": the lock file is never written";
        }
    }
}

TEST_F(PortIoDriverTest, AMadeLockFileCanBeLockedByEveryUser) {
    const std::string lock = lock_file();
    std::filesystem::remove(lock);
    mode_t old_mask = umask(077);
    EXPECT_EQ(InitMorvix(), 0);
    umask(old_mask);
    struct stat info = {};
    ASSERT_EQ(stat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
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
