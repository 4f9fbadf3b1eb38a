// What the port-I/O driver accepts in KXIODRV_PORT_BASE as the board's first port: the project's
// one port-base rule, read from the environment as InitMorvix reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "number_spellings.h"
#include "port_base_setting.h"

namespace {

// Sets KXIODRV_PORT_BASE, has the driver's reader read it, and checks three things together:
// whether it was accepted, the base it left and what it printed to stderr. An accepted setting
// must print nothing, and a refused one must print the full message and leave the base as it was.
// The variable is shared by the whole process, so each reading removes it again.
struct Reading {
    bool accepted;
    unsigned base;
    std::string err;
};

Reading read_setting(const char* text) {
    setenv("KXIODRV_PORT_BASE", text, 1);
    // 77 is a marker that none of the accepted cases below yields, so a base still at 77 shows
    // that the reader did not write to it.
    Reading r{false, 77, ""};
    ::testing::internal::CaptureStderr();
    r.accepted = kxiodrv_portio::read_port_base(&r.base);
    r.err = ::testing::internal::GetCapturedStderr();
    unsetenv("KXIODRV_PORT_BASE");
    return r;
}

std::string rejection(const char* text) {
    return std::string("KXIODRV port I/O: KXIODRV_PORT_BASE=\"") + text +
           "\" is not accepted; expected the board's first port, 0 to 65528 in decimal or 0x0 "
           "to 0xfff8 in hex\n";
}

struct Accepted {
    const char* text;
    unsigned base;
};

// A board takes eight ports, so the last base is 65528 (0xfff8): 65528 + 7 = 65535, the highest
// port. Leading zeros are accepted after 0x only.
TEST(PortBaseSetting, AcceptsDecimalAndHexUpToTheLastFullBlockOfEightPorts) {
    const Accepted cases[] = {
        {"832", 0x340},    {"0x340", 0x340},      {"0X340", 0x340},
        {"0x0340", 0x340}, {"0xAbC", 0xabc},      {"0", 0},
        {"0x0", 0},        {"65528", 0xfff8},     {"0xfff8", 0xfff8},
        {"768", 0x300},    {"0x00000300", 0x300},
    };
    for (const Accepted& c : cases) {
        Reading r = read_setting(c.text);
        EXPECT_TRUE(r.accepted) << c.text;
        EXPECT_EQ(r.base, c.base) << c.text;
        EXPECT_EQ(r.err, "") << c.text;
    }
}

// 65529 would need port 65536. 4294968128 and 0x100000340 are both 2^32 + 832, which would pass as
// 0x340 if cut to 32 bits. "0340" is refused rather than read as octal (224) or decimal.
TEST(PortBaseSetting, RejectsAnythingElseSaysSoAndLeavesTheBaseAlone) {
    const char* const cases[] = {
        "",
        "0x",
        "abc",
        "340h",
        "0x34g",
        "-832",
        "+832",
        " 832",
        "832 ",
        "8 32",
        "0340",
        "00",
        "3.4e2",
        "65529",
        "0xfff9",
        "0x10000",
        "70000",
        "4294968128",
        "99999999999999999999999",
        "0x100000340",
        "0b1101",
        "0x-340",
    };
    for (const char* text : cases) {
        Reading r = read_setting(text);
        EXPECT_FALSE(r.accepted) << '"' << text << '"';
        EXPECT_EQ(r.base, 77u) << '"' << text << '"';
        EXPECT_EQ(r.err, rejection(text));
    }
}

// The spellings every place that reads a port base is held to.
TEST(PortBaseSetting, ReadsTheProjectsPortBaseSpellingsAlike) {
    for (const ddspulse_tests::PortBaseSpelling& s : ddspulse_tests::kPortBaseSpellings) {
        Reading r = read_setting(s.text);
        EXPECT_EQ(r.accepted, s.accepted) << '"' << s.text << '"';
        // The table's base counts only for accepted spellings; for the others the marker must
        // survive.
        EXPECT_EQ(r.base, s.accepted ? s.base : 77u) << '"' << s.text << '"';
        EXPECT_EQ(r.err, s.accepted ? "" : rejection(s.text)) << '"' << s.text << '"';
    }
}

// Does not go through read_setting, which always sets the variable.
TEST(PortBaseSetting, UnsetMeans0x340) {
    unsetenv("KXIODRV_PORT_BASE");
    unsigned base = 77;
    EXPECT_TRUE(kxiodrv_portio::read_port_base(&base));
    EXPECT_EQ(base, 0x340u);
}

}  // namespace
