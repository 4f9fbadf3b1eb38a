/*
 * Tells which command sequence stands at the front of the calls: a run, a load opening or a halt.
 * match() chooses the steps to expect by the second write, counts how many were applied in order,
 * and reports a full match, a cut by a failed write, or else a halt. It only peeks, so taking the
 * matched calls is left to the caller, who gets their number in the result.
 */
#include "write_sequences.h"

#include <array>

#include "register_map.h"

namespace ddspulse::inspect {
namespace {

template <std::size_t N>
std::vector<WriteSequences::Step> steps_of(const std::array<layout::RegisterWrite, N>& writes) {
    // The braces pick the constructor from two iterators, so an array of three writes gives three
    // steps.
    return {writes.begin(), writes.end()};
}

}  // namespace

const std::string& openings_that_fit() {
    static const std::string text = [] {
        auto text_of = [](int number) { return std::to_string(number); };
        // The load address is the last write of the instruction memory's opening; the text gives
        // this one address for all memories.
        int address = layout::begin_load_writes(TARGET_INSTRUCTIONS).back().value;
        return "word size " + text_of(layout::kInstructionWordBytes) + " with target " +
               text_of(TARGET_INSTRUCTIONS) + ", " + text_of(layout::kRegisterWordBytes) +
               " with targets " + text_of(TARGET_FREQUENCY) + " to " + text_of(TARGET_PHASE_B) +
               ", address " + text_of(address);
    }();
    return text;
}

std::size_t WriteSequences::applied_prefix(const std::vector<Step>& steps) const {
    std::size_t n = 0;
    while (n < steps.size() && calls_.peek(n) != nullptr) {
        const TraceCall& call = *calls_.peek(n);
        const Step& step = steps[n];
        // Only a result of 0 counts as applied. Where a step takes any byte, a value outside 0 to
        // 255 still ends the prefix.
        bool matches = call.kind == CallKind::PortWrite && call.result == 0 &&
                       port_offset(call.port, base_) == step.offset &&
                       (step.value == kAnyByte ? call.value >= 0 && call.value <= 0xFF
                                               : call.value == step.value);
        if (!matches) break;
        ++n;
    }
    return n;
}

// The value is not compared: a failed write to the expected register is enough. The end of the
// calls is not a failure.
bool WriteSequences::fails_at(std::size_t k, const Step& step) const {
    const TraceCall* next = calls_.peek(k);
    if (next == nullptr) return false;
    const TraceCall& call = *next;
    return call.kind == CallKind::PortWrite && call.result != 0 &&
           port_offset(call.port, base_) == step.offset;
}

SequenceMatch WriteSequences::match() const {
    static const std::vector<Step> kRunSteps = steps_of(layout::kRunWrites);
    // The opening's writes after the reset carry the memory's values, read by opening().
    static const std::vector<Step> kOpeningSteps = [] {
        std::vector<Step> steps = steps_of(layout::begin_load_writes(TARGET_INSTRUCTIONS));
        for (std::size_t k = 1; k < steps.size(); ++k) steps[k].value = kAnyByte;
        return steps;
    }();

    // The run sequence is told from an opening by its second write, written or failed.
    const layout::RegisterWrite& told_by = layout::kRunWrites[1];
    const TraceCall* second = calls_.peek(1);
    // The result is left out on purpose of the match: if the run's second write fails, n is 1 and
    // the cut is still reported as a run sequence.
    bool run_like = second != nullptr && second->kind == CallKind::PortWrite &&
                    port_offset(second->port, base_) == told_by.offset &&
                    second->value == told_by.value;
    const std::vector<Step>& steps = run_like ? kRunSteps : kOpeningSteps;
    std::size_t n = applied_prefix(steps);
    if (n == steps.size()) {
        return run_like ? SequenceMatch{SequenceKind::Run, n, Memory::Instructions, {}, true, 0}
                        : opening();
    }
    // A full match has already returned, so steps[n] exists. With n at 0 not even the first write
    // was applied, and nothing was cut short.
    if (n >= 1 && fails_at(n, steps[n])) {
        const TraceCall& failed = *calls_.peek(n);
        std::string what = run_like ? "run sequence" : "load opening";
        return {SequenceKind::CutShort,
                n + 1,
                Memory::Instructions,
                what + " cut short by the failed write at line " + std::to_string(failed.line) +
                    " (result " + std::to_string(failed.result) + ")",
                run_like,
                failed.result};
    }
    // The halt's own writes are not compared here, so the caller must already have seen them at
    // the front.
    return {SequenceKind::Halt, layout::kHaltWrites.size(), Memory::Instructions, {}, false, 0};
}

SequenceMatch WriteSequences::opening() const {
    layout::BeginLoadWrites written{};
    for (std::size_t k = 0; k < written.size(); ++k) {
        // Called once all opening steps have matched, so peek() gives a call for each.
        const TraceCall& call = *calls_.peek(k);
        written[k] = {port_offset(call.port, base_), call.value};
    }
    int target = layout::opened_target(written);
    if (target >= 0) {
        return {
            SequenceKind::LoadOpening, written.size(), static_cast<Memory>(target), {}, false, 0};
    }
    // Memory::Instructions only fills the field here; the values that were written are in the
    // message.
    return {SequenceKind::BadOpening,
            written.size(),
            Memory::Instructions,
            "load opening with word size " + std::to_string(written[1].value) + ", target " +
                std::to_string(written[2].value) + " and load address " +
                std::to_string(written[3].value) + " fits no memory (" + openings_that_fit() + ")",
            false,
            0};
}

}  // namespace ddspulse::inspect
