/*
 * Finds the loaded module that holds a given driver function and reports its path and identity.
 * The module handle comes first, then its path, and a failure at either step yields nothing. The
 * identity comes from the names the module exports.
 */
#include <windows.h>

#include <vector>

#include "loaded_driver.h"

namespace ddspulse::tools {
namespace {

std::string utf8(const std::wstring& wide) {
    // The first call only measures. The length passed in leaves out the terminating null, so the
    // size counts the text's bytes alone.
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0], size,
                            nullptr, nullptr);
    }
    return text;
}

// The module's full path; long paths grow the buffer until it holds the whole name.
std::wstring module_path(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        // A name that does not fit fills the buffer and returns its size, so only a smaller length
        // is whole: 260 characters become 520 and the call is repeated.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::optional<LoadedDriver> find_loaded_driver(const void* driver_function) {
    // The module holding the function the program called, whatever name it was loaded by.
    HMODULE module = nullptr;
    // The flags make the name argument an address and leave the reference count alone, so nothing
    // has to be freed.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(driver_function), &module)) {
        module = GetModuleHandleW(L"KXIODRV.dll");
    }
    if (module == nullptr) return std::nullopt;
    std::wstring path = module_path(module);
    if (path.empty()) return std::nullopt;
    LoadedDriver driver;
    driver.path = utf8(path);
    driver.simulator = GetProcAddress(module, kSimulatorIdentityFunction) != nullptr;
    driver.ours = driver.simulator || GetProcAddress(module, kPortioIdentityFunction) != nullptr;
    return driver;
}

}  // namespace ddspulse::tools
