/*
 * Names sets of ports by first joining them into ranges and then either listing these or giving
 * the span that holds them. The port space is treated as a ring, so a range may start near 0xffff
 * and go on from 0x0000; its `first` stays below kPortSpace while first + count may pass it.
 */
#include "port_names.h"

#include <vector>

#include "register_map.h"

namespace ddspulse::inspect {
namespace {

struct Range {
    int first;
    int count;
};

// The ranges of consecutive ports, the one that reaches 0xffff joined to one from 0x0000.
std::vector<Range> ranges_of(const std::vector<int>& ports) {
    std::vector<Range> ranges;
    for (int port : ports) {
        // Relies on ascending ports without repeats: a port only extends the last range when it is
        // the very next one.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == port) {
            ++ranges.back().count;
        } else {
            ranges.push_back({port, 1});
        }
    }
    // Ports 0x0000, 0x0001 and 0xffff become one range of three from 0xffff. A lone range is left
    // alone, as it has no other to join.
    bool wraps = ranges.size() > 1 && ranges.front().first == 0 &&
                 ranges.back().first + ranges.back().count == kPortSpace;
    if (wraps) {
        ranges.back().count += ranges.front().count;
        ranges.erase(ranges.begin());
    }
    return ranges;
}

std::string range_text(const Range& r) {
    if (r.count == 1) return port_hex(r.first);
    return port_range(r.first, r.count);
}

// The shortest stretch of the port space, counting on past 0xffff, that holds every range:
// everything but the widest gap between two of them.
Range covering(const std::vector<Range>& ranges) {
    Range best = {ranges.front().first, kPortSpace};
    int widest_gap = -1;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const Range& here = ranges[k];
        const Range& next = ranges[(k + 1) % ranges.size()];
        // The sum is kept from going negative before the remainder is taken, since a joined range
        // may end past 0xffff. For 0x0300 and 0x0340 the gaps are 0x3f and 0xffbf; leaving out the
        // wider one gives 0x41 ports from 0x0300.
        int gap = (next.first - (here.first + here.count) + 2 * kPortSpace) % kPortSpace;
        if (gap > widest_gap) {
            widest_gap = gap;
            best = {next.first, kPortSpace - gap};
        }
    }
    return best;
}

}  // namespace

std::string port_range(int first, int count) {
    int last = first + count - 1;
    if (last < kPortSpace) return port_hex(first) + "-" + port_hex(last);
    // Either side of the wrap may be a single port, which is shown without a dash: two ports from
    // 0xffff give "0xffff and 0x0000".
    std::string low =
        last - kPortSpace == 0 ? port_hex(0) : port_hex(0) + "-" + port_hex(last - kPortSpace);
    std::string high = first == kPortSpace - 1 ? port_hex(first)
                                               : port_hex(first) + "-" + port_hex(kPortSpace - 1);
    return high + " and " + low;
}

std::string ports_text(const std::vector<int>& ports) {
    if (ports.empty()) return "no port";
    if (ports.size() == 1) return "port " + port_hex(ports.front());
    std::vector<Range> ranges = ranges_of(ports);
    constexpr std::size_t kMostRanges = 4;
    if (ranges.size() > kMostRanges) {
        Range span = covering(ranges);
        return std::to_string(ports.size()) + " ports in " + range_text(span);
    }
    std::string text = "ports ";
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        // Three ranges read "a, b and c".
        if (k > 0) text += k + 1 == ranges.size() ? " and " : ", ";
        text += range_text(ranges[k]);
    }
    return text;
}

std::optional<int> eight_port_start(const std::vector<int>& ports) {
    if (ports.empty()) return std::nullopt;
    if (ports.size() == 1) return ports.front();
    // covering() needs at least one range, which the test for no ports ensures. Ports 0x0002 and
    // 0xfffe span five ports, so the start is 0xfffe.
    Range span = covering(ranges_of(ports));
    if (span.count > kBoardPorts) return std::nullopt;
    return span.first;
}

}  // namespace ddspulse::inspect
