// ddspulse_result_text: the meaning of every code of the drivers and the library, and one
// fixed text for any other value.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "board_vocabulary.h"
#include "ddspulse/board.h"

namespace {

namespace v = ddspulse::vocabulary;

// Checks the text given for a result code in three ways: against the vocabulary's own table,
// against words written out here, and for values that are no code. The written words do not come
// from the table, so a text that is wrong there cannot confirm itself.
TEST(ResultText, EachCodeGivesItsOwnMeaning) {
    for (const v::ResultCode& code : v::kResultCodes) {
        SCOPED_TRACE(code.symbol);
        ASSERT_NE(ddspulse_result_text(code.value), nullptr);
        EXPECT_STREQ(ddspulse_result_text(code.value), code.text);
    }
}

TEST(ResultText, TheCodesBoardProgramsMeetReadAsTheyMean) {
    struct Case {
        int code;
        const char* words;
    };
    const Case cases[] = {
        {0, "done"},
        {KXIODRV_PORTIO_NOT_OPEN, "the driver is not open"},
        {KXIODRV_PORTIO_NO_PERMISSION, "no permission for the ports"},
        {KXIODRV_PORTIO_BOARD_HELD, "the board is held by another process"},
        {BOARD_ERR_INVALID_ARGUMENT, "an argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The words need only occur somewhere in the text, so the rest of it can be reworded
        // freely.
        EXPECT_NE(std::strstr(ddspulse_result_text(c.code), c.words), nullptr)
            << ddspulse_result_text(c.code);
    }
}

TEST(ResultText, AnyOtherValueGetsTheUnknownText) {
    // -98 and -100 are the neighbours of -99, BOARD_ERR_INVALID_ARGUMENT.
    for (int code : {1, 255, -9, -98, -100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(ddspulse_result_text(code), DDSPULSE_UNKNOWN_RESULT_TEXT);
    }
}

}  // namespace
