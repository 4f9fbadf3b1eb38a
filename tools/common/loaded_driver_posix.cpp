#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "loaded_driver.h"

namespace ddspulse::tools {
namespace {

// dladdr names the library as it was opened, often relative to a search folder.
std::string full_path(const char* name) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(name, nullptr), &std::free);
    return resolved ? resolved.get() : name;
}

}  // namespace

std::optional<LoadedDriver> find_loaded_driver(const void* driver_function) {
    Dl_info info{};
    if (dladdr(driver_function, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
    LoadedDriver driver;
    driver.path = full_path(info.dli_fname);
    // Only a library already loaded is asked: RTLD_NOLOAD never loads another one.
    if (void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
        driver.simulator = dlsym(library, kSimulatorIdentityFunction) != nullptr;
        driver.ours = driver.simulator || dlsym(library, kPortioIdentityFunction) != nullptr;
        dlclose(library);
    }
    return driver;
}

}  // namespace ddspulse::tools
