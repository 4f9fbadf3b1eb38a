// A client's options for a load or a check, and the server's own command line.
#include <gtest/gtest.h>

#include "device_properties.h"
#include "request_options.h"
#include "server_options.h"

namespace {

using ddspulse::tango::load_request_of;
using ddspulse::tango::Refused;
using ddspulse::tango::server_options;

// Keys that are present override the defaults one by one. With no options at all, source falls
// back to "program", while retries and run both test false.
TEST(RequestOptions, LoadOptionsTakeSourceRetriesAndRun) {
    auto request = load_request_of(R"({"source": "demo.toml", "retries": 3, "run": true})");
    EXPECT_EQ(request.source, "demo.toml");
    EXPECT_EQ(request.retries, 3);
    EXPECT_TRUE(request.run);
    auto plain = load_request_of("");
    EXPECT_EQ(plain.source, "program");
    EXPECT_FALSE(plain.retries);
    EXPECT_FALSE(plain.run);
}

// Each entry breaks one rule: text that is not an object or not complete JSON, retries outside 0
// to 100 or not whole, a number where run needs a boolean, an empty or non-string source, and an
// unknown key. The exception has to be Refused itself, so an error from the JSON parser that
// escaped untranslated would fail here.
TEST(RequestOptions, LoadOptionsRefuseWhatTheyDoNotTake) {
    for (const char* bad :
         {"[]", "{", R"({"retries": 101})", R"({"retries": -1})", R"({"retries": 1.5})",
          R"({"run": 1})", R"({"source": ""})", R"({"source": 3})", R"({"board": {}})"}) {
        EXPECT_THROW(load_request_of(bad), Refused) << bad;
    }
}

// Options nested 10^5 deep crashed the server (its stack) when their refusal echoed them.
TEST(RequestOptions, OptionsNestedTooDeeplyAreRefusedWithoutEchoingThem) {
    // The brackets balance, so this is well-formed JSON under a key that both parsers know. The
    // refusal must therefore come from the value's depth or type, not from a syntax error or an
    // unknown key.
    std::string deep = R"({"source": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THROW(load_request_of(deep), Refused);
    EXPECT_THROW(ddspulse::tango::check_source_of(deep), Refused);
    // EXPECT_THROW discards the exception, so the call is repeated to read its message. The input
    // is over 200000 characters long, and a message under 200 cannot contain it.
    try {
        load_request_of(deep);
    } catch (const Refused& refused) {
        EXPECT_LT(refused.why.size(), 200u) << refused.why.substr(0, 200);
    }
}

// A check runs nothing, so even run, which a load accepts, counts as an unknown key here.
TEST(RequestOptions, CheckOptionsTakeOnlySource) {
    EXPECT_EQ(ddspulse::tango::check_source_of(R"({"source": "a.json"})"), "a.json");
    EXPECT_THROW(ddspulse::tango::check_source_of(R"({"run": true})"), Refused);
}

// Returns what is passed on to Tango and records a failure if the command line was refused. The
// array has no null after its last entry, unlike the argv of main, so the count alone bounds the
// parsing.
std::vector<std::string> tango_arguments(std::vector<const char*> argv) {
    auto options = server_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.refusal, "");
    return options.tango_arguments;
}

// An empty result means the command line was accepted.
std::string refusal(std::vector<const char*> argv) {
    return server_options(static_cast<int>(argv.size()), argv.data()).refusal;
}

// The server's own --port and --listen are taken out and come back as one -ORBendPoint pair at the
// end. Without a port the end point still closes with a colon, which leaves the port to the ORB.
TEST(ServerOptions, ListensOnLoopbackUnlessAnAddressIsGiven) {
    EXPECT_EQ(
        tango_arguments(
            {"ddspulse-tango", "lab", "-nodb", "-dlist", "lab/ddspulse/1", "--port", "10123"}),
        (std::vector<std::string>{"ddspulse-tango", "lab", "-nodb", "-dlist", "lab/ddspulse/1",
                                  "-ORBendPoint", "giop:tcp:127.0.0.1:10123"}));
    EXPECT_EQ(tango_arguments({"ddspulse-tango", "lab", "--listen=192.168.1.20"}).back(),
              "giop:tcp:192.168.1.20:");
}

TEST(ServerOptions, RefusesAnEndPointOfItsOwnAndANoDatabaseServerWithoutAPort) {
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "-ORBendPoint", "giop:tcp::10000"}), "");
    // A configuration file of its own may say "endPoint = giop:tcp:0.0.0.0:" (every address).
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "-ORBconfigFile", "/tmp/omniORB.cfg"}), "");
    // These arguments are accepted above once --port is added. Without a database clients cannot
    // look the server up, so its port has to be known beforehand.
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "-nodb", "-dlist", "lab/ddspulse/1"}), "");
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "--port", "0"}), "");
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "--port"}), "");
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "--listen", "1.2.3.4:99"}), "");
    EXPECT_NE(refusal({"ddspulse-tango", "lab", "--property", "=1"}), "");
}

// Both spellings work, as two arguments or joined by an equals sign. In the joined form the first
// equals sign ends the option and the next one ends the property's name.
TEST(ServerOptions, PropertiesAreCollected) {
    const char* argv[] = {"ddspulse-tango", "lab", "--property", "Retries=2",
                          "--property=JournalFile=/tmp/j"};
    auto options = server_options(5, argv);
    EXPECT_EQ(options.properties.at("Retries"), "2");
    EXPECT_EQ(options.properties.at("JournalFile"), "/tmp/j");
}

// Property values arrive as text and leave typed. 125.5 has an exact binary form, so comparing the
// doubles for equality is sound.
TEST(DeviceProperties, TakeTheBoardsSettings) {
    auto settings = ddspulse::tango::settings_of({{"PortBase", "0x300"},
                                                  {"ClockMHz", "125.5"},
                                                  {"Retries", "2"},
                                                  {"Driver", "board"},
                                                  {"JournalFile", "/var/lib/j"}});
    EXPECT_EQ(settings.port_base, 0x300);
    EXPECT_EQ(settings.clock_mhz, 125.5);
    EXPECT_EQ(settings.retries, 2);
    EXPECT_EQ(settings.driver, ddspulse::tango::DriverWanted::board);
    EXPECT_EQ(settings.journal_path, "/var/lib/j");
}

// The board's commands reach up to seven ports above the base, and 0xfff9 + 7 = 0x10000 no longer
// fits in 16 bits. 0340 could mean 340 or octal 224, and nan fails every ordered comparison, so a
// plain "is it too small" test would let it through.
TEST(DeviceProperties, RefuseWhatTheBoardCannotBe) {
    for (auto [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"PortBase", "0xfff9"},
                                                          {"PortBase", "-1"},
                                                          {"PortBase", "0340"},
                                                          {"ClockMHz", "0"},
                                                          {"ClockMHz", "-100"},
                                                          {"ClockMHz", "nan"},
                                                          {"Retries", "101"},
                                                          {"Retries", "x"},
                                                          {"Driver", "portio"},
                                                          {"Clock", "100"}}) {
        EXPECT_THROW(ddspulse::tango::settings_of({{name, value}}), Refused) << name << value;
    }
}

// The environment is an array ended by a null pointer, and the last argument is the configuration
// file's text, not its path. ORBtraceLevel shows that other ORB settings are left alone, and the
// final case that a comment line and indentation do not hide an endPoint entry.
TEST(ServerOptions, AnEndPointOfOmniOrbsOwnIsFound) {
    const char* plain[] = {"PATH=/usr/bin", "ORBtraceLevel=1", nullptr};
    EXPECT_EQ(ddspulse::tango::endpoint_elsewhere(plain, "omniORB.cfg", "traceLevel = 1\n"), "");
    const char* endpoint[] = {"PATH=/usr/bin", "ORBendPoint=giop:tcp::10000", nullptr};
    EXPECT_NE(ddspulse::tango::endpoint_elsewhere(endpoint, "omniORB.cfg", ""), "");
    const char* numbered[] = {"ORBendPointPublish=giop:tcp::1", nullptr};
    EXPECT_NE(ddspulse::tango::endpoint_elsewhere(numbered, "omniORB.cfg", ""), "");
    EXPECT_NE(ddspulse::tango::endpoint_elsewhere(plain, "omniORB.cfg",
                                                  "# a comment\n  endPoint = giop:tcp::10000\n"),
              "");
}

// -nodb without a port is refused on its own, so it proves that asking for help or the version
// takes precedence over that check.
TEST(ServerOptions, HelpAndVersionNeedNothingElse) {
    const char* help[] = {"ddspulse-tango", "--help", "-nodb"};
    EXPECT_TRUE(server_options(3, help).help);
    const char* version[] = {"ddspulse-tango", "--version", "-nodb"};
    auto options = server_options(3, version);
    EXPECT_TRUE(options.version);
    EXPECT_EQ(options.refusal, "");
}

}  // namespace
