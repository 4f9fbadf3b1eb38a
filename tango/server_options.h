// The server's own options, taken out of the command line before Tango reads the rest: where it
// listens (loopback unless told otherwise) and, without a database, the devices' properties.
#ifndef DDSPULSE_TANGO_SERVER_OPTIONS_H
#define DDSPULSE_TANGO_SERVER_OPTIONS_H

#include <map>
#include <string>
#include <vector>

namespace ddspulse::tango {

struct ServerOptions {
    std::vector<std::string> tango_arguments;  // the program's name first, then Tango's own
    std::map<std::string, std::string> properties;
    std::string refusal;  // why the command line is not accepted; empty when it is
    bool help = false;
    bool version = false;
};

// --port N, --listen ADDRESS (127.0.0.1 unless given), --property NAME=VALUE (again for each).
// Tango's -ORBendPoint is refused: --listen says on purpose where the board is reachable; so is
// -ORBconfigFile, a configuration the server would not read for an endPoint.
ServerOptions server_options(int argc, const char* const* argv);

// Why omniORB would listen elsewhere too: an ORBendPoint... variable in `environment` (NAME=VALUE
// texts, ended by nullptr) or an endPoint line in its configuration file `config_text`; empty
// when neither is.
std::string endpoint_elsewhere(const char* const* environment, const std::string& config_name,
                               const std::string& config_text);

extern const char* const kServerUsage;

}  // namespace ddspulse::tango

#endif
