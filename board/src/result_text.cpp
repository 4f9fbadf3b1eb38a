// The meaning of a result code, for programs that print one.
#include "board_vocabulary.h"
#include "ddspulse/board.h"

extern "C" const char* ddspulse_result_text(int code) {
    return ddspulse::vocabulary::result_text(code);
}
