// Whatever is at the receipt's name, or at the names beside it, ddspulse-load harms no file: it
// refuses, before the driver is opened, a receipt that is not a regular file or a new name, or
// that is the program itself; it writes the receipt through a new file of its own, and leaves
// no such file behind.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <nlohmann/json.hpp>

#include "load_test_support.h"

namespace load_test {
namespace {

namespace fs = std::filesystem;

const std::string kDemo = std::string(DDSPULSE_EXAMPLES_DIR) + "/demo.toml";
constexpr const char* kVictimText = "the user's data\n";

// Expects a status from symlink_status: one from status() has followed the link and can't say
// "link". What matches no test, a socket for instance, also counts as "file".
const char* kind_of(const fs::file_status& status) {
    if (fs::is_symlink(status)) return "link";
    if (fs::is_directory(status)) return "folder";
    if (fs::is_fifo(status)) return "fifo";
    if (fs::is_character_file(status)) return "device";
    return "file";
}

class ReceiptSafetyTest : public LoadTest {
  protected:
    // The scratch folder's names, each with what it is.
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string() + " " +
                            kind_of(fs::symlink_status(entry.path())));
        }
        // A directory iterator gives no fixed order, so both sides of the comparison are sorted.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One row of the table below. The arguments `prepare` returns must end with the receipt and then
// the program, because the test picks both by counting from the end; options such as --run go
// before them.
struct SafetyCase {
    const char* what;
    // Makes the scratch folder's files; returns the arguments of the load.
    std::vector<std::string> (*prepare)(const fs::path& dir);
    int status;
    // Matched as a part of standard error, after DIR and RECEIPT are replaced by the scratch
    // folder and the receipt argument. It also selects the checks: text means a refusal, "" a
    // completed load.
    const char* says;  // on standard error; "" when nothing is said
    // The folder's names after the run (the trace and the tool's streams left out).
    std::vector<std::string> after;
    std::vector<std::string> env = {};  // more settings of the run; DIR is the scratch folder
};

// 250 + 5 = 255 bytes, the usual limit for one name on Linux, so a temporary name made by adding
// to it would not fit. It stands before kCases, whose initializer copies it.
const std::string kLongestName = std::string(250, 'r') + ".json";

fs::path put(const fs::path& dir, const char* name, const std::string& text) {
    write_file(dir / name, text);
    return dir / name;
}

const SafetyCase kCases[] = {
    {"a link at the old temporary name",
     [](const fs::path& dir) -> std::vector<std::string> {
         put(dir, "victim", kVictimText);
         // Opening this name for writing would follow the link and overwrite the victim.
         fs::create_symlink(dir / "victim", dir / "r.json.partial");
         return {"--receipt", (dir / "r.json").string(), kDemo};
     },
     0,
     "",
     {"r.json file", "r.json.partial link", "victim file"}},
    {"a link as the receipt",
     [](const fs::path& dir) -> std::vector<std::string> {
         put(dir, "victim", kVictimText);
         fs::create_symlink(dir / "victim", dir / "r.json");
         return {"--receipt", (dir / "r.json").string(), kDemo};
     },
     2,
     "the receipt \"DIR/r.json\" is a symbolic link; nothing was written and the driver was not "
     "opened",
     {"r.json link", "victim file"}},
    {"a FIFO as the receipt",
     [](const fs::path& dir) -> std::vector<std::string> {
         // EXPECT, not ASSERT: a failed ASSERT returns no value, which this lambda must do. Nobody
         // reads the FIFO, so a plain blocking open for writing would hang.
         EXPECT_EQ(mkfifo((dir / "r.json").c_str(), 0600), 0);
         return {"--receipt", (dir / "r.json").string(), kDemo};
     },
     2,
     "the receipt \"DIR/r.json\" is a FIFO;",
     {"r.json fifo"}},
    // A device of its own where one can be made (as root, who could also replace /dev/null).
    {"a device as the receipt",
     [](const fs::path& dir) -> std::vector<std::string> {
         // Device 1, 3 is the null device on Linux. Without the privilege for mknod the case falls
         // back to /dev/null, and the test then expects an empty folder.
         bool made = mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         return {"--receipt", made ? (dir / "null").string() : "/dev/null", kDemo};
     },
     2,
     "the receipt \"RECEIPT\" is a device;",
     {"null device"}},
    {"a folder as the receipt",
     [](const fs::path& dir) -> std::vector<std::string> {
         fs::create_directory(dir / "rdir");
         return {"--run", "--receipt", (dir / "rdir").string(), kDemo};
     },
     2,
     "the receipt \"DIR/rdir\" is a folder;",
     {"rdir folder"}},
    {"the program's own name",
     [](const fs::path& dir) -> std::vector<std::string> {
         // A copy in the scratch folder, so the shared demo file is not the one at risk.
         std::string program = put(dir, "x.toml", read_file(kDemo)).string();
         return {"--receipt", program, program};
     },
     2,
     "the receipt \"DIR/x.toml\" is the program itself;",
     {"x.toml file"}},
    {"a hard link to the program, named otherwise",
     [](const fs::path& dir) -> std::vector<std::string> {
         put(dir, "x.toml", read_file(kDemo));
         fs::create_hard_link(dir / "x.toml", dir / "same.json");
         // The names differ and the program's path has an extra "." in it, so comparing path texts
         // would not find that both are one file.
         return {"--receipt", (dir / "same.json").string(), (dir / "." / "x.toml").string()};
     },
     2,
     "the receipt \"DIR/same.json\" is the program itself;",
     {"same.json file", "x.toml file"}},
    {"the program, read from standard input",
     [](const fs::path& dir) -> std::vector<std::string> {
         // run() feeds "in" to the tool and keeps one that exists. The program argument is "-",
         // which gives no path to compare with the receipt. "in" is dropped from the listing,
         // hence the empty list of names.
         put(dir, "in", read_file(kDemo));
         return {"--receipt", (dir / "in").string(), "-"};
     },
     2,
     "the receipt \"DIR/in\" is the program itself;",
     {}},
    {"a program named as the receipt's old temporary file",
     [](const fs::path& dir) -> std::vector<std::string> {
         // The receipt's name already holds a regular file, which the load may replace; the
         // program beside it must keep its bytes.
         put(dir, "x.toml", kVictimText);
         std::string program = put(dir, "x.toml.partial", read_file(kDemo)).string();
         return {"--receipt", (dir / "x.toml").string(), program};
     },
     0,
     "",
     {"x.toml file", "x.toml.partial file"}},
    {"the simulator's trace, not made yet",
     [](const fs::path& dir) -> std::vector<std::string> {
         // run() names this file in KXIODRV_TRACE and removes it before the start, so there is no
         // file yet to compare, only a name.
         return {"--receipt", (dir / "trace.txt").string(), kDemo};
     },
     2,
     "the receipt \"DIR/trace.txt\" is the board simulator's trace file;",
     {}},
    {"the simulator's trace, by another name",
     [](const fs::path& dir) -> std::vector<std::string> {
         put(dir, "victim", kVictimText);
         // The case's own KXIODRV_TRACE overrides the one from run(), making the trace and the
         // receipt two names of one existing file.
         fs::create_hard_link(dir / "victim", dir / "r.json");
         return {"--receipt", (dir / "r.json").string(), kDemo};
     },
     2,
     "the receipt \"DIR/r.json\" is the board simulator's trace file;",
     {"r.json file", "victim file"},
     {"KXIODRV_TRACE=DIR/victim"}},
    {"an empty name",
     [](const fs::path&) -> std::vector<std::string> {
         return {"--receipt", "", kDemo};
     },
     2,
     "--receipt: the receipt needs a file name",
     {}},
    {"the longest name a folder takes",
     [](const fs::path& dir) -> std::vector<std::string> {
         return {"--receipt", (dir / kLongestName).string(), kDemo};
     },
     0,
     "",
     {kLongestName + " file"}},
    {"a folder that is not there",
     [](const fs::path& dir) -> std::vector<std::string> {
         return {"--receipt", (dir / "no" / "r.json").string(), kDemo};
     },
     2,
     "cannot create the receipt \"DIR/no/r.json\": No such file or directory;",
     {}},
};

// Each search starts again from the front, so the inserted text must not contain the placeholder
// it replaces. DIR is done first: "DIR/r.json" with the folder /tmp/a gives "/tmp/a/r.json".
std::string with_names(std::string text, const fs::path& dir, const std::string& receipt) {
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) {
        text.replace(at, 3, dir.string());
    }
    for (std::size_t at; (at = text.find("RECEIPT")) != std::string::npos;) {
        text.replace(at, 7, receipt);
    }
    return text;
}

TEST_F(ReceiptSafetyTest, NoFileIsHarmedWhateverTheReceiptNames) {
    for (const SafetyCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture and so one folder. Emptying it also removes the last case's
        // "in", which would otherwise be fed to the next run.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::vector<std::string> args = c.prepare(dir_);
        // Read after prepare, which may have just made the program, and before the run, to be
        // compared at the end.
        std::string program_before =
            args.back() == "-" ? read_file(dir_ / "in") : read_file(args.back());
        std::vector<std::string> env;
        for (const std::string& setting : c.env) env.push_back(with_names(setting, dir_, ""));
        ToolRun run = load(args, env);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (*c.says) {
            // The receipt is the last argument but one: with --run, --receipt, a path and the
            // program, size 4 gives index 2.
            EXPECT_NE(run.err.find(with_names(c.says, dir_, args[args.size() - 2])),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.trace, "") << "the driver was opened";
        } else {
            // Equality, not a search: a successful load may say nothing beyond the simulator's
            // notice.
            EXPECT_EQ(run.err, simulator_load_warning());
            EXPECT_NE(run.trace, "");
        }
        std::vector<std::string> after = listing();
        // These come from run() and the simulator, not from the case. Any other leftover, such as
        // a temporary file, stays in the list and fails the comparison.
        for (const char* tool_file : {"err file", "in file", "out file", "trace.txt file"}) {
            after.erase(std::remove(after.begin(), after.end(), tool_file), after.end());
        }
        std::vector<std::string> expected = c.after;
        if (args[args.size() - 2] == "/dev/null") expected.clear();
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
        if (fs::exists(dir_ / "victim")) {
            EXPECT_EQ(read_file(dir_ / "victim"), kVictimText);
        }
        std::string program_after =
            args.back() == "-" ? read_file(dir_ / "in") : read_file(args.back());
        EXPECT_EQ(program_after, program_before) << "the program changed";
        if (c.status == 0) {
            // Parsing fails on a receipt cut short, so this checks that it is whole as well as
            // that it reports success.
            nlohmann::json receipt = nlohmann::json::parse(read_file(args[args.size() - 2]));
            EXPECT_EQ(receipt["ok"], true);
        }
    }
}

// A receipt whose name is in place before its bytes are on the disk can be found empty after
// a power cut: its file is flushed before the rename, and its folder after.
TEST_F(ReceiptSafetyTest, TheReceiptReachesTheDiskBeforeItsName) {
    fs::path log = dir_ / "sync.log";
    // The settings reach only the tool, since env sets them for the program it starts.
    // verify_asan_link_order=0 keeps an AddressSanitizer build from stopping because a preloaded
    // library comes ahead of its runtime; detect_leaks=0 turns the leak check off.
    ToolRun run = load(
        {"--receipt", (dir_ / "r.json").string(), kDemo},
        {std::string("LD_PRELOAD=") + DDSPULSE_SYNC_RECORDER, "DDSPULSE_SYNC_LOG=" + log.string(),
         "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole log is compared, so a missing, repeated or reordered step fails, as does another
    // recorded one.
    EXPECT_EQ(read_file(log), "fsync file\nrename\nfsync folder\n");
}

}  // namespace
}  // namespace load_test
