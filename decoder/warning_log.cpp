/*
 * Collects warnings and folds repeated ones into runs. The first repeat of a run reserves an empty
 * entry in warnings_, later ones only update the run's count and bounds, and the message is put
 * into that entry when the run ends. runs_ holds the open runs and open_ maps their keys to
 * positions in it once there are many, so the two have to change together. finish() comes last: it
 * ends the open runs, sorts the entries by line and hands them over with their text.
 */
#include "warning_log.h"

#include <algorithm>

#include "ddspulse/number_rules.h"

#include "joined_text.h"
#include "port_names.h"
#include "register_map.h"
#include "write_sequences.h"

namespace ddspulse::inspect {
namespace {

std::string counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string results_text(long long least, long long most) {
    if (least == most) return "result " + std::to_string(least);
    return "results from " + std::to_string(least) + " to " + std::to_string(most);
}

}  // namespace

WarningLog::WarningLog(int port_base)
    : base_(port_base), board_ports_(port_range(port_base, kBoardPorts)) {}

void WarningLog::add(int first_line, int last_line, std::string_view message) {
    warnings_.push_back({first_line, last_line, text_.keep(message)});
}

// The result is an index, which stays right because warnings_ only grows until finish(). The
// entry's message is empty until give() or end_run() fills it.
std::size_t WarningLog::reserve(int line) {
    warnings_.push_back({line, line, {}});
    return warnings_.size() - 1;
}

void WarningLog::give(std::size_t place, int first_line, int last_line, std::string_view message) {
    warnings_[place] = {first_line, last_line, text_.keep(message)};
}

void WarningLog::end_run(Run& run) {
    // This refers to ports_, which the next call refills, so the message must be made before
    // another run is ended.
    const std::vector<int>& ports = distinct_ports(run);
    std::string_view message = run.first.kind == Repeated::OutsidePorts
                                   ? outside_ports_message(run, ports)
                                   : text_.keep(run_message(run, ports));
    warnings_[run.place] = {run.first.line, run.last_line, message};
}

void WarningLog::join(Run& run, const Repeat& r) {
    run.last_line = last_line(r);
    run.last_number = r.number;
    ++run.count;
    // Only a change of port is recorded, so a long run on one port stores nothing: 0x300, 0x300,
    // 0x301, 0x301, 0x300 leaves 0x301 and 0x300 here. distinct_ports() removes the repeats that
    // remain.
    int last_port = run.later_ports.empty() ? run.first.port : run.later_ports.back();
    if (r.port != last_port) run.later_ports.push_back(r.port);
    run.least_value = std::min(run.least_value, r.value);
    run.most_value = std::max(run.most_value, r.value);
}

void WarningLog::index_runs() {
    // Keys in runs_ are distinct, as repeat() adds a run only when none is open for its key, so
    // the size of open_ is also the position of the first run it lacks. With 9 runs and an empty
    // index all 9 go in; a tenth is then added alone.
    for (std::size_t k = open_.size(); k < runs_.size(); ++k) {
        open_.emplace(RunKey{runs_[k].first.kind, runs_[k].first.detail}, k);
    }
}

void WarningLog::end_runs() {
    for (Run& run : runs_) end_run(run);
    runs_.clear();
    // Positions left behind would lead open_run() to runs that are gone and make index_runs()
    // start too late.
    if (!open_.empty()) open_.clear();
}

void WarningLog::end_runs_other_than(Repeated kept, Repeated also_kept) {
    // Both the number of runs kept so far and the next free slot. For kept, ended, kept, the third
    // run moves to slot 1 and the erase below drops slot 2.
    std::size_t going_on = 0;
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        Run& run = runs_[k];
        if (run.first.kind != kept && run.first.kind != also_kept) {
            end_run(run);
        } else if (going_on++ != k) {
            // The count has already gone up, hence the - 1. A run already in its slot is left
            // alone, since moving it onto itself could lose its contents.
            runs_[going_on - 1] = std::move(run);
        }
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(going_on), runs_.end());
    // Kept runs may have moved, so the index is dropped whole and built again only if more than
    // kScannedRuns remain.
    if (!open_.empty()) open_.clear();
    if (runs_.size() > kScannedRuns) index_runs();
}

void WarningLog::finish(std::deque<Warning>& warnings, TextStore& text) {
    // This must precede the sort, because runs find their entries by index.
    end_runs();
    auto by_line = [](const Warning& a, const Warning& b) { return a.line < b.line; };
    if (!std::is_sorted(warnings_.begin(), warnings_.end(), by_line)) {
        // Stable, so that warnings on the same line stay in the order they were made.
        std::stable_sort(warnings_.begin(), warnings_.end(), by_line);
    }
    warnings = std::move(warnings_);
    text = std::move(text_);
}

// A trace may give this warning every two lines: it is made in one piece, with no string of
// its own for any part.
std::string_view WarningLog::outside_ports_message(const Run& run, const std::vector<int>& ports) {
    std::optional<int> start = eight_port_start(ports);
    // Another base is suggested only if the start found is not above the highest port base.
    bool other_base = start && *start <= static_cast<int>(numbers::kHighestPortBase);
    bool one = ports.size() == 1;
    // front() needs a port to be there; distinct_ports() always includes the run's first.
    HexText only_port = port_hex_text(ports.front());
    // The 0 is a filler that is never printed: the text is used only when other_base holds.
    HexText other_start = port_hex_text(start.value_or(0));
    std::string many_ports = one ? std::string() : ports_text(ports);
    auto either = [](bool first, std::string_view a, std::string_view b) { return first ? a : b; };
    // Parts that do not apply are joined as empty text. The other parts are views of the locals
    // above, which therefore have to live until this call returns.
    return text_.keep_joined(
        {DecimalText(run.count), either(run.count == 1, " write to ", " writes to "),
         either(one, "port ", ""), either(one, only_port, many_ports),
         either(one, " (not one", " (none"), " of the board's eight, ", board_ports_,
         "): not applied", either(other_base, "; a board at another base? try --port-base ", ""),
         either(other_base, other_start, "")});
}

// A run of many ports is sorted by marking each in a map of the whole port space, which costs
// the same however they came.
const std::vector<int>& WarningLog::distinct_ports(const Run& run) {
    // Fewer recorded ports than this are sorted directly, the rest go through the map; both ways
    // give the same ascending list without duplicates.
    constexpr std::size_t kSortedOnes = 4096;
    ports_.clear();
    if (run.later_ports.size() < kSortedOnes) {
        ports_.assign(run.later_ports.begin(), run.later_ports.end());
        ports_.push_back(run.first.port);
        std::sort(ports_.begin(), ports_.end());
        ports_.erase(std::unique(ports_.begin(), ports_.end()), ports_.end());
        return ports_;
    }
    // Ports index this map unchecked, so each must lie from 0 to kPortSpace - 1.
    std::vector<bool> seen(kPortSpace);
    seen[static_cast<std::size_t>(run.first.port)] = true;
    for (int port : run.later_ports) seen[static_cast<std::size_t>(port)] = true;
    for (int port = 0; port < kPortSpace; ++port) {
        if (seen[static_cast<std::size_t>(port)]) ports_.push_back(port);
    }
    return ports_;
}

std::string WarningLog::run_message(Run& run, const std::vector<int>& ports) {
    const Repeat& first = run.first;
    switch (first.kind) {
        // Handled ahead of the test for a run of one, because this sentence is built from the
        // count in either case and run.single is not used.
        case Repeated::StrayData:
            return counted(run.count, "write", "writes") + " to DATA with no load open, " +
                   (first.detail == 0
                        ? "before any load is opened"
                        : "after the load ended at line " + std::to_string(first.detail)) +
                   ": not applied";
        default:
            break;
    }
    // The text is moved out, so a run's message can be made only once.
    if (run.count == 1) return std::move(run.single);
    // Only the first and last numbers are kept: this is a span, and not every number in it need
    // have had a warning.
    std::string numbers = std::to_string(first.number) + " to " + std::to_string(run.last_number);
    std::string n = std::to_string(run.count);
    std::string where = ports.size() == 1 ? register_label(first.port, base_) : ports_text(ports);
    switch (first.kind) {
        case Repeated::FailedWrite:
            return n + " writes to " + where + " failed with " +
                   results_text(run.least_value, run.most_value) + ": not applied";
        // Several writes can fail within one word: first and last number 7 give "word 7" and "it",
        // while 7 and 9 give "words 7 to 9" and "them".
        case Repeated::FailedMidWord:
            return n + " writes to " + where + " failed with " +
                   results_text(run.least_value, run.most_value) + " in the middle of " +
                   (first.number == run.last_number ? "word " + std::to_string(first.number)
                                                    : "words " + numbers) +
                   " of " + memory_name(static_cast<Memory>(first.detail)) +
                   ": not applied; the bytes that follow complete " +
                   (first.number == run.last_number ? "it" : "them") +
                   " out of step with the words sent";
        case Repeated::NotAByte:
            return n + " values written to " + where + " are not bytes (0 to 255): not applied";
        case Repeated::UnusedOffset:
            return n + " writes to port " + port_hex(first.port) + ", " + kUnusedOffsetName +
                   ", which the board does not use: not applied";
        case Repeated::OutsideSequence:
            return n + " writes to " + where +
                   " are not part of a load opening, the run sequence or a halt: not followed";
        case Repeated::ExtraBankWord:
            return "words " + numbers + " for " + memory_name(static_cast<Memory>(first.detail)) +
                   ", " + bank_size_rule() + ": not applied";
        case Repeated::UnwrittenOpcode:
            return n + " instructions, from " + numbers + ", have opcode " +
                   std::to_string(first.detail) + ", which the library never writes (" +
                   written_opcodes_rule() + ")";
        case Repeated::OtherStatusPort:
            return n + " status reads of " + ports_text(ports) +
                   ", not the board's status register " + port_hex(base_);
        // The detail is part of a run's key, so refused statuses and those above 255 never share a
        // run and one cause holds for all its reads.
        case Repeated::StatusNotAByte:
            return n + " status reads at " + ports_text(ports) + " returned " +
                   (run.least_value == run.most_value
                        ? std::to_string(run.least_value)
                        : "values from " + std::to_string(run.least_value) + " to " +
                              std::to_string(run.most_value)) +
                   ", which are not bytes (0 to 255): " +
                   (first.detail == 0 ? "the driver refused the reads" : "no driver returns them");
        case Repeated::BadOpening:
            return n + " load openings fit no memory (" + openings_that_fit() +
                   "); the board was reset each time and no load is open";
        case Repeated::CutShortSequence:
            return n + (first.detail == 0 ? " load openings" : " run sequences") +
                   " were cut short by failed writes (" +
                   results_text(run.least_value, run.most_value) +
                   "); the board was reset each time and no load is open";
        case Repeated::ShortCount:
            return n + " instructions, from " + numbers + ", have length counts below " +
                   least_count_rule();
        // StrayData and OutsidePorts get their messages earlier. A new kind without a case here
        // would show its first message alone and lose the count.
        default:
            return std::move(run.single);
    }
}

}  // namespace ddspulse::inspect
