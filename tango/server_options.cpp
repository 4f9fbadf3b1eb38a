/*
 * Splits the command line into the server's own options and the arguments left for Tango, and
 * finds settings that would open a second listening endpoint. Problems are returned as text, with
 * an empty text meaning none, so the caller decides how to report them. The address and port
 * gathered here become the one -ORBendPoint argument added at the end, which is why endpoints
 * given by argument, environment or configuration file are turned down.
 */
#include "server_options.h"

#include <cctype>
#include <sstream>

#include "ddspulse/number_rules.h"

namespace ddspulse::tango {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr long long kHighestTcpPort = 65535;

// Accepts both "--port=5" and "--port 5"; in the second form k moves on to the value, so the
// caller's loop does not read it again as an argument. "--portal" matches neither form and returns
// false. When the value is missing the result is still true, with refusal set, as the argument was
// this option.
bool is_option(const std::string& given, const char* name, std::string& value, int& k, int argc,
               const char* const* argv, std::string& refusal) {
    std::string head = std::string(name) + "=";
    if (given.compare(0, head.size(), head) == 0) {
        value = given.substr(head.size());
        return true;
    }
    if (given != name) return false;
    if (k + 1 >= argc) {
        refusal = std::string(name) + " needs a value";
        return true;
    }
    value = argv[++k];
    return true;
}

// The casts to unsigned char are needed because tolower is undefined for a negative char, which a
// byte above 127 can be.
bool starts_without_case(const std::string& text, const std::string& head) {
    if (text.size() < head.size()) return false;
    for (std::size_t k = 0; k < head.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(text[k])) !=
            std::tolower(static_cast<unsigned char>(head[k]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string endpoint_elsewhere(const char* const* environment, const std::string& config_name,
                               const std::string& config_text) {
    // A null environment is taken as an empty one. The test is on the beginning of the text, so
    // longer names that start with ORBendPoint are reported as well.
    for (const char* const* variable = environment; variable && *variable; ++variable) {
        if (starts_without_case(*variable, "ORBendPoint")) {
            return std::string("the environment's ") + *variable +
                   " would make the server listen there too: unset it, and give --listen";
        }
    }
    std::istringstream lines(config_text);
    for (std::string line; std::getline(lines, line);) {
        // Leading blanks are skipped before the comparison, so an indented endPoint line is found,
        // while "# endPoint" is not, as it starts with another character.
        std::size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && starts_without_case(line.substr(start), "endPoint")) {
            return "omniORB's configuration " + config_name + " says \"" + line.substr(start) +
                   "\", which would make the server listen there too: remove it, and give "
                   "--listen";
        }
    }
    return "";
}

const char* const kServerUsage =
    "Usage: ddspulse-tango INSTANCE [--port N] [--listen ADDRESS] [--property NAME=VALUE]... "
    "[Tango's options, e.g. -nodb -dlist lab/ddspulse/1]\n"
    "Serves the board as the device of the Tango class DdsPulse: Check, Load, Run, Halt and\n"
    "ReadStatus, with the checks, receipts and bus writes of ddspulse-load.\n\n"
    "  --port N          the TCP port clients reach the device on (needed with -nodb)\n"
    "  --listen ADDRESS  the address to listen on, 127.0.0.1 unless given: any other makes the\n"
    "                    board reachable from that network, and every client there can load it\n"
    "  --property NAME=VALUE  a device property (PortBase, ClockMHz, Retries, Driver,\n"
    "                    JournalFile) where the Tango database gives none\n"
    "  --version         the server's version\n";

ServerOptions server_options(int argc, const char* const* argv) {
    ServerOptions options;
    // Tango reads this list like an argv, so the program's name has to stay first, even when argc
    // is 0.
    options.tango_arguments.push_back(argc > 0 ? argv[0] : "ddspulse-tango");
    std::string port, address = kLoopback, value;
    bool without_database = false;
    // Stops after the first argument that sets a refusal; the ones behind it are not looked at.
    for (int k = 1; k < argc && options.refusal.empty(); ++k) {
        std::string given = argv[k];
        if (given == "--help" || given == "-h") {
            options.help = true;
        } else if (given == "--version") {
            options.version = true;
        } else if (is_option(given, "--port", value, k, argc, argv, options.refusal)) {
            long long number = 0;
            if (!numbers::parse_whole_number(value.c_str(), 1, kHighestTcpPort, &number)) {
                options.refusal = "--port \"" + value + "\": expected a TCP port, 1 to 65535";
            }
            port = value;
        } else if (is_option(given, "--listen", value, k, argc, argv, options.refusal)) {
            // The address is placed between colons in "giop:tcp:ADDRESS:PORT", so a colon inside
            // it would shift the port. This also rules out IPv6 addresses in number form.
            if (value.empty() || value.find_first_of(": \t/") != std::string::npos) {
                options.refusal = "--listen \"" + value +
                                  "\": expected an address such as "
                                  "192.168.1.20 or a host name";
            }
            address = value;
        } else if (is_option(given, "--property", value, k, argc, argv, options.refusal)) {
            // Split at the first equals sign, so "JournalFile=/a=b" gives the value "/a=b".
            // "Driver=" is accepted with an empty value, and a name given twice keeps the last
            // one.
            std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                options.refusal = "--property \"" + value + "\": expected NAME=VALUE";
            } else {
                options.properties[value.substr(0, equals)] = value.substr(equals + 1);
            }
        } else if (given.rfind("-ORBendPoint", 0) == 0 || given.rfind("-ORBendpoint", 0) == 0) {
            options.refusal = given +
                              ": the server listens where --listen and --port say "
                              "(127.0.0.1 unless --listen gives another address)";
        } else if (given.rfind("-ORBconfigFile", 0) == 0) {
            options.refusal = given +
                              ": omniORB's configuration is the file OMNIORB_CONFIG names "
                              "(/etc/omniORB.cfg unless set), which the server reads first for "
                              "an endPoint that would make it listen beyond --listen";
        } else {
            // -nodb is only noted and still passed on, since Tango needs it too. The instance name
            // and unknown options also pass through, in their order.
            if (given == "-nodb") without_database = true;
            options.tango_arguments.push_back(given);
        }
    }
    // Checked after the loop because --port may follow -nodb. Asking for help or the version needs
    // no port.
    if (options.refusal.empty() && !options.help && !options.version && without_database &&
        port.empty()) {
        options.refusal =
            "-nodb needs --port N: without a database clients find the device "
            "only by its port";
    }
    options.tango_arguments.push_back("-ORBendPoint");
    options.tango_arguments.push_back("giop:tcp:" + address + ":" + port);
    return options;
}

}  // namespace ddspulse::tango
