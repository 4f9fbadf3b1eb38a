/*
 * Keeps the board's last known state in a four-line text file that survives a crash of the server.
 * Writing goes to a new file that is flushed and then renamed over the journal, so a reader finds
 * the old record or the new one, not a mixture. Reading accepts exactly the form that journal_text
 * writes and gives a reason for anything else. A separate lock file keeps a second server from the
 * same journal, and has to be taken before the journal is relied on.
 */
#include "journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

namespace ddspulse::tango {
namespace {

// Compared exactly on reading, so changing it makes existing journals refused.
constexpr const char* kHeading = "ddspulse-tango journal 1";
// A journal is a few lines; anything longer is not one.
constexpr std::size_t kLongestJournal = 4096;
constexpr int kNameTries = 100;

// Used in both directions, by state_name for writing and state_named for reading, so the two
// cannot drift apart. A new state needs its row here, or it would be written as idle.
constexpr std::array<std::pair<JournalState, const char*>, 4> kStateNames = {{
    {JournalState::idle, "idle"},
    {JournalState::loading, "loading"},
    {JournalState::failed, "failed"},
    {JournalState::holds, "holds"},
}};

const char* state_name(JournalState state) {
    for (const auto& [known, name] : kStateNames) {
        if (known == state) return name;
    }
    return "idle";
}

std::optional<JournalState> state_named(const std::string& name) {
    for (const auto& [known, known_name] : kStateNames) {
        if (name == known_name) return known;
    }
    return std::nullopt;
}

// Upper-case digits are refused, as is any length but 64.
bool is_sha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Accepts space to tilde, and the empty text. Control characters and bytes outside ASCII fail one
// of the two comparisons, whether char is signed or not.
bool is_plain_text(const std::string& text) {
    for (char c : text) {
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

std::string journal_text(const JournalRecord& record) {
    return std::string(kHeading) + "\nstate: " + state_name(record.state) +
           "\nsha256: " + record.sha256 + "\nloaded_at: " + record.loaded_at + "\n";
}

// The value of the line "KEY: VALUE", or nothing when the line is another.
std::optional<std::string> value_of(const std::string& line, const std::string& key) {
    // For the key state, the head is seven characters long, so "state: failed" gives "failed". A
    // line that lost its trailing space, such as "sha256:", still counts as an empty value.
    std::string head = key + ": ";
    if (line.compare(0, head.size(), head) != 0) {
        if (line == key + ":") return std::string();
        return std::nullopt;
    }
    return line.substr(head.size());
}

// Returns an empty text when the journal is accepted, and fills the record in that case alone.
std::string refusal_of(const std::string& text, JournalRecord& record) {
    std::istringstream lines(text);
    std::string heading, state_line, sha_line, loaded_line, more;
    if (!std::getline(lines, heading) || heading != kHeading)
        return "its first line is not \"" + std::string(kHeading) + "\"";
    // The last getline must fail: a fifth line, even an empty one, is refused. The newline ending
    // the fourth line does not start another.
    if (!std::getline(lines, state_line) || !std::getline(lines, sha_line) ||
        !std::getline(lines, loaded_line) || std::getline(lines, more)) {
        return "it is not four lines";
    }
    std::optional<std::string> state = value_of(state_line, "state");
    std::optional<std::string> sha = value_of(sha_line, "sha256");
    std::optional<std::string> loaded = value_of(loaded_line, "loaded_at");
    if (!state || !sha || !loaded) return "its lines are not state, sha256 and loaded_at";
    std::optional<JournalState> known = state_named(*state);
    if (!known) return "the state \"" + *state + "\" is none of idle, loading, failed, holds";
    if (!sha->empty() && !is_sha256(*sha)) return "the sha256 is not 64 lower-case hex digits";
    if (!is_plain_text(*loaded)) return "loaded_at is not plain text";
    bool holds = *known == JournalState::holds;
    // A hash must be there exactly when the state is holds. A holds without a hash compares true
    // with true, and an idle with one compares false with false: both are refused.
    if (holds == sha->empty()) return "the sha256 does not fit the state";
    record = {*known, *sha, *loaded};
    return "";
}

std::string system_error(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// A write may take fewer bytes than asked for, so the loop goes on from where the last one ended.
// An interrupted call is repeated.
bool write_all(int fd, const std::string& text, std::string& why) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = system_error("cannot write it", errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives "/a" for "/a/j", "/" for "/j", and "." for a bare "j".
std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// A journal that does not exist leaves both the record and the refusal empty, which callers must
// tell apart from a refused one.
JournalReading read_journal(const std::string& path) {
    JournalReading reading;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe. The test
    // below then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) reading.refusal = system_error("cannot open it", errno);
        if (errno == ELOOP) reading.refusal = "it is a symbolic link";
        return reading;
    }
    struct stat info {};
    std::string text;
    // Asks about the open descriptor and not the path, so the file tested is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reading.refusal = "it is not a regular file";
    } else if (static_cast<std::size_t>(info.st_size) > kLongestJournal) {
        reading.refusal = "it is longer than a journal";
    } else {
        char buffer[kLongestJournal + 1];
        ssize_t n;
        // The size is tested again here because the file may grow after fstat. With at most 4096
        // bytes held and 4097 added, the text stays within 8193.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLongestJournal) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        if (n < 0) reading.refusal = system_error("cannot read it", errno);
    }
    ::close(fd);
    if (!reading.refusal.empty()) return reading;
    JournalRecord record;
    reading.refusal = refusal_of(text, record);
    if (reading.refusal.empty()) reading.record = record;
    return reading;
}

bool write_journal(const std::string& path, const JournalRecord& record, std::string& why) {
    struct stat info {};
    // Without this test the rename would replace a link or a special file by a plain one. A path
    // that does not exist yet passes.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        why = S_ISLNK(info.st_mode) ? "it is a symbolic link" : "it is not a regular file";
        return false;
    }
    std::mt19937 random(std::random_device{}());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
        temporary = path + "." + std::to_string(random() % 100000000) + ".new";
        // O_EXCL makes the open fail when the name exists, so another's file is not overwritten. A
        // taken name leads to another try with a new number, and any other error ends the attempt.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            why = system_error("cannot create " + temporary, errno);
            return false;
        }
    }
    if (fd < 0) {
        why = "every new name tried beside it is taken";
        return false;
    }
    bool written = write_all(fd, journal_text(record), why);
    // Must come before the rename: otherwise a power cut could leave the journal's name on a file
    // whose contents had not reached the disk.
    if (written && ::fsync(fd) != 0) {
        why = system_error("cannot flush it to the disk", errno);
        written = false;
    }
    // The descriptor is closed in either case, but its error is reported just when nothing failed
    // earlier, so the first reason is kept.
    if (::close(fd) != 0 && written) {
        why = system_error("cannot close it", errno);
        written = false;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        why = system_error("cannot put it in place", errno);
        written = false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is an entry in the folder, and flushing the folder makes it last through a power
    // cut. A failure here does not change the result, as the new journal is already in place.
    int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The lock is on a file of its own because write_journal replaces the journal by a rename: a lock
// on the journal would stay with the old file. The caller must keep the descriptor open, since
// closing it ends the lock.
int lock_journal(const std::string& path, std::string& why) {
    std::string name = path + ".lock";
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    // The one failure that leaves why untouched. The caller recognises it by the value.
    if (fd < 0 && errno == ENOENT) return kNoJournalFolder;
    if (fd < 0) {
        why = errno == ELOOP ? "its lock " + name + " is a symbolic link"
                             : system_error("cannot open its lock " + name, errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "its lock " + name + " is not a regular file";
        return -1;
    }
    // LOCK_NB makes a held lock an immediate refusal instead of a wait for the other server to
    // end.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        why = errno == EWOULDBLOCK
                  ? "another server holds its lock " + name + ": one server per journal and board"
                  : system_error("cannot lock " + name, errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace ddspulse::tango
