// ddspulse-tango: the board as a Tango device, for every client of the lab network.
#include <tango.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ddspulse/board.h"
#include "device_class.h"
#include "device_properties.h"
#include "server_options.h"

// Tango calls this while server_init runs. The DeviceClass made here then supplies the commands,
// attributes and devices.
void Tango::DServer::class_factory() {
    add_class(ddspulse::tango::DeviceClass::init("DdsPulse"));
}

extern char** environ;

namespace {

// omniORB's configuration file: OMNIORB_CONFIG names it, else its default place.
std::string omniorb_config_name() {
    const char* named = std::getenv("OMNIORB_CONFIG");
    return named ? named : "/etc/omniORB.cfg";
}

// A file that cannot be opened gives an empty text, so a missing configuration is no error here.
std::string file_text(const std::string& name) {
    std::ifstream file(name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace ddspulse::tango;
    ServerOptions options = server_options(argc, argv);
    // Help and version are answered first, even when the options also hold a refusal.
    if (options.help) {
        std::cout << kServerUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "ddspulse-tango " << DDSPULSE_VERSION_MAJOR << "." << DDSPULSE_VERSION_MINOR
                  << "." << DDSPULSE_VERSION_PATCH << "\n";
        return 0;
    }
    if (!options.refusal.empty()) {
        std::cerr << "ddspulse-tango: " << options.refusal << "\n" << kServerUsage;
        return 2;
    }
    std::string config = omniorb_config_name();
    // Tested before Tango::Util::init, while no endpoint has been opened yet. Refusals up to here
    // exit with 2, later failures with 1.
    std::string elsewhere = endpoint_elsewhere(environ, config, file_text(config));
    if (!elsewhere.empty()) {
        std::cerr << "ddspulse-tango: " << elsewhere << "\n";
        return 2;
    }
    // Has to be set before server_init, which creates the devices.
    command_line_properties() = options.properties;
    std::vector<char*> arguments;
    // The pointers lead into the strings of options, which must stay unchanged while Tango uses
    // them.
    for (std::string& argument : options.tango_arguments) arguments.push_back(argument.data());
    // Counted before the closing null pointer is added, as argc does not include it.
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    try {
        Tango::Util* util = Tango::Util::init(count, arguments.data());
        util->server_init(false);
        // Serves requests and does not return until the server is told to stop.
        util->server_run();
        util->server_cleanup();
    } catch (const std::bad_alloc&) {
        std::cerr << "ddspulse-tango: out of memory\n";
        return 1;
    } catch (const CORBA::Exception& e) {
        Tango::Except::print_exception(e);
        return 1;
    }
    return 0;
}
