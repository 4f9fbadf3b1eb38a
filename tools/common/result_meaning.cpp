#include "result_meaning.h"

#include "board_vocabulary.h"

namespace ddspulse::tools {

std::string result_meaning(int result, bool driver_is_ours) {
    std::string number = std::to_string(result);
    for (const vocabulary::ResultCode& code : vocabulary::kResultCodes) {
        if (code.value != result) continue;
        if (!driver_is_ours) {
            // The library hands the driver's results on as they are, so from another driver a
            // code the library also returns could be either's.
            if ((code.from & DDSPULSE_FROM_LIBRARY) == 0) return number + ", the driver's own code";
            return number + ", the driver's own code or the board library's (" + code.text + ")";
        }
        return number + ": " + code.text;
    }
    return number;
}

}  // namespace ddspulse::tools
