// The small file beside the server's state that says what the board was last given: read at
// start, so that a server killed in the middle of a load starts knowing the board may hold part
// of a program.
#ifndef DDSPULSE_TANGO_JOURNAL_H
#define DDSPULSE_TANGO_JOURNAL_H

#include <optional>
#include <string>

namespace ddspulse::tango {

enum class JournalState {
    idle,     // nothing known loaded: never loaded, or halted
    loading,  // a load began and its end was not recorded
    failed,   // the last load failed; the board was halted and may hold part of a program
    holds,    // the last load ended with every write made
};

struct JournalRecord {
    JournalState state = JournalState::idle;
    std::string sha256;     // of the program held, else empty
    std::string loaded_at;  // when the program held was loaded, else empty
};

struct JournalReading {
    std::optional<JournalRecord> record;  // nothing when there is no journal yet
    std::string refusal;                  // why the journal is not one: then there is no record
};

// Reads the journal at `path`, never through a symbolic link.
JournalReading read_journal(const std::string& path);

// Puts `record` at `path` whole: a new file of its own beside it, renamed over the journal.
// False, with the reason in `why`, when it could not.
bool write_journal(const std::string& path, const JournalRecord& record, std::string& why);

// Takes the lock of the journal at `path` (the file PATH.lock beside it, never through a
// symbolic link) for as long as the returned descriptor stays open: one server per journal, so
// that another's record never stands for this one's load. -1, with the reason in `why`, when
// another process holds it or it cannot be taken; kNoJournalFolder when the journal's folder does
// not exist (no journal can be written there, and every load is refused).
constexpr int kNoJournalFolder = -2;
int lock_journal(const std::string& path, std::string& why);

}  // namespace ddspulse::tango

#endif
