// What KXIODRV_PORT_BASE accepts as the board's first port.
#include <gtest/gtest.h>

#include "port_base_setting.h"

namespace {

struct Accepted {
    const char* text;
    unsigned base;
};

TEST(PortBaseSetting, AcceptsDecimalAndHexUpToTheLastFullBlockOfEightPorts) {
    const Accepted cases[] = {
        {"832", 0x340},    {"0x340", 0x340},      {"0X340", 0x340},
        {"0x0340", 0x340}, {"0xAbC", 0xabc},      {"0", 0},
        {"0x0", 0},        {"65528", 0xfff8},     {"0xfff8", 0xfff8},
        {"768", 0x300},    {"0x00000300", 0x300},
    };
    for (const Accepted& c : cases) {
        unsigned base = 1;
        EXPECT_TRUE(kxiodrv_portio::parse_port_base(c.text, &base)) << c.text;
        EXPECT_EQ(base, c.base) << c.text;
    }
}

TEST(PortBaseSetting, RejectsAnythingElseAndLeavesTheBaseAlone) {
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
        unsigned base = 77;
        EXPECT_FALSE(kxiodrv_portio::parse_port_base(text, &base)) << '"' << text << '"';
        EXPECT_EQ(base, 77u) << '"' << text << '"';
    }
}

}  // namespace
