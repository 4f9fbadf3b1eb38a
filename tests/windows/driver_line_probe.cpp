// Prints the driver line of the tools for the KXIODRV.dll this program imported, as
// ddspulse-load's --version does.
#include <cstdio>

#include "kxiodrv.h"
#include "loaded_driver.h"

int main() {
    using namespace ddspulse::tools;
    std::string line = driver_line(find_loaded_driver(reinterpret_cast<const void*>(&InitMorvix)));
    std::fputs((line + "\n").c_str(), stdout);
    return 0;
}
