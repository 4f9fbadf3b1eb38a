// Sets of ports as messages name them, in the 16-bit port space where 0xffff is followed by
// 0x0000: "port 0x0350", "ports 0x0300-0x0307", "ports 0xfffc-0xffff and 0x0000-0x0003".
#ifndef DDSPULSE_INSPECT_PORT_NAMES_H
#define DDSPULSE_INSPECT_PORT_NAMES_H

#include <optional>
#include <string>
#include <vector>

namespace ddspulse::inspect {

constexpr int kPortSpace = 0x10000;  // the ports 0x0000 to 0xffff

// `count` ports from `first` on: "0x0340-0x0347", or two ranges where they pass 0xffff.
std::string port_range(int first, int count);

// "port 0x0350", or "ports " and up to four ranges, or how many ports and the span they lie in.
// `ports` in ascending order, each once.
std::string ports_text(const std::vector<int>& ports);

// The first of eight consecutive ports that hold every one of `ports`, counting on past 0xffff
// to 0x0000; nothing when they do not fit in eight.
std::optional<int> eight_port_start(const std::vector<int>& ports);

}  // namespace ddspulse::inspect

#endif
