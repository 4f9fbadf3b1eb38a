#include "result_meaning.h"

#include "board_vocabulary.h"

namespace ddspulse::tools {

std::string result_meaning(int result, bool driver_is_ours) {
    std::string number = std::to_string(result);
    for (const vocabulary::ResultCode& code : vocabulary::kResultCodes) {
        if (code.value != result) continue;
        if (!driver_is_ours && (code.from & DDSPULSE_FROM_LIBRARY) == 0) {
            return number + ", the driver's own code";
        }
        return number + ": " + code.text;
    }
    return number;
}

}  // namespace ddspulse::tools
