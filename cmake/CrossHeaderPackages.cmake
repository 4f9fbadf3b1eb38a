# The header-only packages of a cross build: CLI11, nlohmann-json, toml++ and RapidJSON from the
# build machine's own Debian packages, as on Linux.
#
# A cross build searches only the target's root (CMAKE_FIND_ROOT_PATH), where these packages
# are not, and the build machine's CMake package files cannot serve it as they are: they put
# all of /usr/include, the build machine's C library included, on the target's include path,
# and toml++'s names a Linux shared library. So each package's header folder under
# DDSPULSE_CROSS_HEADER_PREFIX is linked, alone, into the build folder, and the package's
# usual target is made over it; toml++ is compiled header-only.
set(DDSPULSE_CROSS_HEADER_PREFIX /usr CACHE PATH
    "Cross builds: the prefix whose include/ folder holds the header-only packages (CLI11, nlohmann-json, toml++, RapidJSON)")

set(ddspulse_cross_headers ${PROJECT_BINARY_DIR}/cross-headers/include)

# Makes TARGET over the header folder FOLDER (under the prefix's include/), if it is there, and
# sets PACKAGE_FOUND, which ddspulse_find_package reads.
function(ddspulse_cross_header_package package target folder)
    set(source ${DDSPULSE_CROSS_HEADER_PREFIX}/include/${folder})
    if(NOT IS_DIRECTORY ${source})
        return()
    endif()
    file(MAKE_DIRECTORY ${ddspulse_cross_headers})
    file(CREATE_LINK ${source} ${ddspulse_cross_headers}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${ddspulse_cross_headers}
        INTERFACE_COMPILE_DEFINITIONS "${ARGN}")
    set(${package}_FOUND TRUE PARENT_SCOPE)
endfunction()

# find_package(PACKAGE ...) unless the cross build has made the package already.
macro(ddspulse_find_package package)
    if(NOT ${package}_FOUND)
        find_package(${package} ${ARGN})
    endif()
endmacro()

if(CMAKE_CROSSCOMPILING)
    ddspulse_cross_header_package(CLI11 CLI11::CLI11 CLI)
    ddspulse_cross_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
    ddspulse_cross_header_package(tomlplusplus tomlplusplus::tomlplusplus toml++ TOML_HEADER_ONLY=1)
    ddspulse_cross_header_package(RapidJSON ddspulse_rapidjson rapidjson)
endif()
