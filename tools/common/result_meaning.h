// A result of the driver or the board library in words, for the tools' messages.
#ifndef DDSPULSE_TOOLS_RESULT_MEANING_H
#define DDSPULSE_TOOLS_RESULT_MEANING_H

#include <string>

namespace ddspulse::tools {

// "-8: the board is held by another process ...": a result with its meaning. The drivers' codes
// have that meaning only from our own drivers (the simulator, the port-I/O driver); from
// another one, such as the maker's DLL, "-3, the driver's own code". The library's own codes
// keep their meaning, from another driver as one of two that the number can be; a result that is
// none of the codes (an injected failure) stands alone, from any driver.
std::string result_meaning(int result, bool driver_is_ours);

}  // namespace ddspulse::tools

#endif
