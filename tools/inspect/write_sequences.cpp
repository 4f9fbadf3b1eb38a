/*
 * Recognises which command a group of port writes forms by comparing the upcoming calls with fixed
 * lists of steps. match() picks the list, counts how many steps were applied, and reports a run, a
 * load opening, a sequence cut short by a failed write, or a plain halt. The calls are only looked
 * at through peek, and the result says how many of them belong to the sequence.
 */
#include "write_sequences.h"

#include "register_map.h"

namespace ddspulse::inspect {
namespace {

// The range test comes first, so only a known target is cast to Memory. Word size 4 with target 2
// passes, 10 with target 2 does not.
bool valid_opening(int word_size, int target, int load_address) {
    if (target < TARGET_INSTRUCTIONS || target > TARGET_PHASE_B || load_address != 0) return false;
    return word_size == word_bytes(static_cast<Memory>(target));
}

}  // namespace

// Counts the leading steps that the calls carry out in order and with result 0, stopping at the
// first mismatch or at the end of the calls.
std::size_t WriteSequences::applied_prefix(const std::vector<Step>& steps) const {
    std::size_t n = 0;
    while (n < steps.size() && calls_.peek(n) != nullptr) {
        const TraceCall& call = *calls_.peek(n);
        const Step& step = steps[n];
        bool matches = call.kind == CallKind::PortWrite && call.result == 0 &&
                       port_offset(call.port, base_) == step.offset &&
                       (step.value == kAnyByte ? call.value >= 0 && call.value <= 0xFF
                                               : call.value == step.value);
        if (!matches) break;
        ++n;
    }
    return n;
}

// The value is not compared: a failed write to the step's port is enough.
bool WriteSequences::fails_at(std::size_t k, const Step& step) const {
    const TraceCall* next = calls_.peek(k);
    if (next == nullptr) return false;
    const TraceCall& call = *next;
    return call.kind == CallKind::PortWrite && call.result != 0 &&
           port_offset(call.port, base_) == step.offset;
}

SequenceMatch WriteSequences::match() const {
    static const std::vector<Step> kRunSteps = {{REG_RESET, 0},     {REG_WORD_BYTES, 0xFF},
                                                {REG_TARGET, 0xFF}, {REG_LOAD_ADDRESS, 0xFF},
                                                {REG_LOAD_END, 0},  {REG_RUN, 0}};
    static const std::vector<Step> kOpeningSteps = {{REG_RESET, 0},
                                                    {REG_WORD_BYTES, kAnyByte},
                                                    {REG_TARGET, kAnyByte},
                                                    {REG_LOAD_ADDRESS, kAnyByte}};

    // The run sequence is told from an opening by its word size of 0xFF, written or failed.
    const TraceCall* second = calls_.peek(1);
    // This has to be settled first, since kAnyByte also accepts 0xFF and the start of a run would
    // pass for an opening.
    bool run_like = second != nullptr && second->kind == CallKind::PortWrite &&
                    port_offset(second->port, base_) == REG_WORD_BYTES && second->value == 0xFF;
    const std::vector<Step>& steps = run_like ? kRunSteps : kOpeningSteps;
    std::size_t n = applied_prefix(steps);
    if (n == steps.size()) {
        return run_like ? SequenceMatch{SequenceKind::Run, n, Memory::Instructions, {}} : opening();
    }
    // n is below the list's size here, so steps[n] exists. The failed write is counted as well: if
    // reset and word size succeed and the target fails, n is 2 and the length 3.
    if (n >= 1 && fails_at(n, steps[n])) {
        const TraceCall& failed = *calls_.peek(n);
        std::string what = run_like ? "run sequence" : "load opening";
        return {SequenceKind::CutShort, n + 1, Memory::Instructions,
                what + " cut short by the failed write at line " + std::to_string(failed.line) +
                    " (result " + std::to_string(failed.result) + ")"};
    }
    // What remains is a single call, however many later steps had matched.
    return {SequenceKind::Halt, 1, Memory::Instructions, {}};
}

// Called only after all four opening steps have matched, so these peeks are not null and the
// values are bytes.
SequenceMatch WriteSequences::opening() const {
    int word_size = calls_.peek(1)->value;
    int target = calls_.peek(2)->value;
    int load_address = calls_.peek(3)->value;
    if (valid_opening(word_size, target, load_address)) {
        return {SequenceKind::LoadOpening, 4, static_cast<Memory>(target), {}};
    }
    return {SequenceKind::BadOpening, 4, Memory::Instructions,
            "load opening with word size " + std::to_string(word_size) + ", target " +
                std::to_string(target) + " and load address " + std::to_string(load_address) +
                " fits no memory (word size 10 with target 0, 4 with targets 1 to 3, address 0)"};
}

}  // namespace ddspulse::inspect
