# Debian packages of the install rules (cmake --workflow --preset deb, or cpack -G DEB in a build
# configured with CMAKE_INSTALL_PREFIX=/usr). One package per install component:
#   libddspulse1            runtime: libddspulse.so.1, libddspulse_program.so.1,
#                           libddspulse_decoder.so.1, the simulator
#   ddspulse-portio-driver  portio: the port-I/O driver, in the simulator's place (a diversion)
#   libddspulse-dev         dev: headers, the static library, the CMake and pkg-config files
#   ddspulse-tools          tools: ddspulse-demo, ddspulse-inspect, ddspulse-load, their man pages
#   python3-ddspulse        python: the Python package (architecture all)
#   ddspulse-tango          tango: the Tango device server, its man page and systemd unit
# Each carries what lintian asks of a package: a copyright file, a changelog, and the loader's
# cache refreshed by a trigger. Descriptions: a synopsis line, then lines of at most 79 columns.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ddspulse)
# Each package's description starts with its own synopsis line; none is put before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(DDSPULSE_PACKAGE_MAINTAINER "the ddspulse developers <ddspulse@example.org>" CACHE STRING
    "The Maintainer field of the Debian packages: a name and a mail address")
set(CPACK_PACKAGE_CONTACT "${DDSPULSE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DDSPULSE_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The project's own libraries, which no installed package provides yet, are found here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PROJECT_BINARY_DIR}/board ${PROJECT_BINARY_DIR}/driver ${PROJECT_BINARY_DIR}/program
    ${PROJECT_BINARY_DIR}/decoder)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Between the project's packages: the exact version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(ddspulse_package_dir ${PROJECT_BINARY_DIR}/debian)
set(ddspulse_debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
# Dated when configured, or at SOURCE_DATE_EPOCH where that is set.
string(TIMESTAMP ddspulse_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${ddspulse_debian_dir}/changelog.in ${ddspulse_package_dir}/changelog @ONLY)
execute_process(COMMAND ${DDSPULSE_GZIP} -9nkf ${ddspulse_package_dir}/changelog
    COMMAND_ERROR_IS_FATAL ANY)
# The copyright file's notice and licence are LICENSE's: its title, a blank line, the notice, a
# blank line, then the licence, which a copyright file indents, with "." for a blank line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ddspulse_license_text)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" ddspulse_copyright "${ddspulse_license_text}")
set(ddspulse_copyright "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" ddspulse_license_text "${ddspulse_license_text}")
string(STRIP "${ddspulse_license_text}" ddspulse_license_text)
string(REPLACE "\n\n" "\n.\n" ddspulse_license_text "${ddspulse_license_text}")
string(REPLACE "\n" "\n " ddspulse_license_text " ${ddspulse_license_text}")
configure_file(${ddspulse_debian_dir}/copyright.in ${ddspulse_package_dir}/copyright @ONLY)

# PACKAGE's /usr/share/doc files and its lintian overrides (cmake/debian/PACKAGE.lintian-overrides,
# where there is one), for the packages only: cmake --install leaves them out.
function(ddspulse_package_files component package)
    set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
    install(FILES ${ddspulse_package_dir}/copyright ${ddspulse_package_dir}/changelog.gz
        DESTINATION ${doc} COMPONENT ${component} EXCLUDE_FROM_ALL)
    set(overrides ${ddspulse_debian_dir}/${package}.lintian-overrides)
    if(EXISTS ${overrides})
        configure_file(${overrides} ${ddspulse_package_dir}/${package}.lintian-overrides @ONLY)
        install(FILES ${ddspulse_package_dir}/${package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
    endif()
endfunction()

set(CPACK_COMPONENTS_ALL runtime portio dev tools)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libddspulse1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "DDS pulse-programmer board: shared libraries and simulator
The libraries that drive a DDS pulse-programmer board through its eight I/O
ports, and the simulator that stands in for the board:
 - libddspulse.so.1, the board access library: frequency and phase registers,
   the pulse program's instructions, the board's status;
 - libddspulse_program.so.1, the program library: reads a whole program from a
   TOML or JSON file, checks it, loads it and writes a receipt of the load;
 - libddspulse_decoder.so.1, the trace decoder: reads a trace back into what
   the board holds, as a listing, a JSON report or a timing diagram;
 - libkxiodrv.so.1, the board simulator, under the board maker's driver name:
   it drives no board and writes a trace of every driver call.
Install ddspulse-portio-driver to drive the real board instead.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${ddspulse_debian_dir}/triggers)
ddspulse_package_files(runtime libddspulse1)

set(CPACK_DEBIAN_PORTIO_PACKAGE_NAME ddspulse-portio-driver)
set(CPACK_DEBIAN_PORTIO_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_PORTIO_DEPENDS runtime)
set(CPACK_COMPONENT_PORTIO_DESCRIPTION "DDS pulse-programmer board: port-I/O driver for the real board
The driver that writes to the board's eight I/O ports on x86 Linux. Installed,
it takes the simulator's place as libkxiodrv.so.1 (the simulator's file is
diverted), so that every program linked with libddspulse.so.1 drives the
board; the ports need root or the CAP_SYS_RAWIO capability. Removing the
package brings the simulator back.")
# Out of the way under a name that ldconfig never reads (not lib*), so that it leaves the soname
# link to the port-I/O driver.
set(ddspulse_simulator_file ${CMAKE_INSTALL_FULL_LIBDIR}/libkxiodrv.so.${PROJECT_VERSION})
set(ddspulse_simulator_diverted ${CMAKE_INSTALL_FULL_LIBDIR}/kxiodrv-simulator.so.${PROJECT_VERSION})
foreach(script IN ITEMS preinst postrm)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/portio-${script}.in
                   ${ddspulse_package_dir}/portio/${script} @ONLY)
endforeach()
set(CPACK_DEBIAN_PORTIO_PACKAGE_CONTROL_EXTRA
    ${ddspulse_package_dir}/portio/preinst ${ddspulse_package_dir}/portio/postrm
    ${ddspulse_debian_dir}/triggers)
ddspulse_package_files(portio ${CPACK_DEBIAN_PORTIO_PACKAGE_NAME})

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libddspulse-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "DDS pulse-programmer board: development files
What a C or C++ program needs to drive the board with libddspulse: the C
headers (ddspulse/board.h, the program and decoder interfaces, the driver's
kxiodrv.h), the static library, the link-time names of the shared libraries,
the CMake package for find_package(ddspulse) and the pkg-config file
ddspulse.pc.")
ddspulse_package_files(dev ${CPACK_DEBIAN_DEV_PACKAGE_NAME})

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ddspulse-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "DDS pulse-programmer board: command-line programs
The board's programs for the shell, each with a man page:
 - ddspulse-load checks a whole program for the board from a TOML or JSON
   file, shows what the board would hold, loads it and writes a receipt;
 - ddspulse-inspect reads a simulator trace and shows what the board holds
   after it: a listing, a JSON report, a timing diagram or a program file;
 - ddspulse-demo loads a fixed demonstration configuration and prints the
   board's status.
ddspulse-load and ddspulse-demo drive the board through libkxiodrv.so.1: the
simulator, or the port-I/O driver where ddspulse-portio-driver is installed.")
ddspulse_package_files(tools ${CPACK_DEBIAN_TOOLS_PACKAGE_NAME})

if(DDSPULSE_PYTHON_VERSION)
    list(APPEND CPACK_COMPONENTS_ALL python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-ddspulse)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
    # Every function goes through the three libraries of libddspulse1 (with ctypes); none runs a
    # program, so the tools are only suggested.
    set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
    # The oldest Python is the package's own requires-python (python/pyproject.toml).
    file(STRINGS ${PROJECT_SOURCE_DIR}/python/pyproject.toml ddspulse_requires_python
        REGEX "^requires-python *= *\">=[0-9.]+\"$")
    string(REGEX REPLACE ".*>=([0-9.]+).*" "\\1" ddspulse_requires_python
        "${ddspulse_requires_python}")
    if(NOT ddspulse_requires_python MATCHES "^[0-9]+\\.[0-9]+$")
        message(FATAL_ERROR "python/pyproject.toml gives no requires-python = \">=X.Y\"")
    endif()
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${ddspulse_requires_python})")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS ${CPACK_DEBIAN_TOOLS_PACKAGE_NAME})
    set(CPACK_COMPONENT_PYTHON_DESCRIPTION "DDS pulse-programmer board: Python 3 package
import ddspulse: the board library's functions for a Python program, whole
programs read from TOML or JSON files, checked and loaded with a receipt, and
simulator traces read back with their timing diagrams. It loads the libraries
of libddspulse1 and needs no other program.")
    ddspulse_package_files(python ${CPACK_DEBIAN_PYTHON_PACKAGE_NAME})
    foreach(script IN ITEMS postinst prerm)
        configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/python-${script}.in
                       ${ddspulse_package_dir}/python/${script} @ONLY)
    endforeach()
    set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
        ${ddspulse_package_dir}/python/postinst ${ddspulse_package_dir}/python/prerm)
endif()

# ddspulse-tango (component tango): the Tango device server ddspulse-tango and its systemd unit
# ddspulse-tango@.service, installed off: nothing starts it until it is enabled.
if(TARGET ddspulse-tango)
    list(APPEND CPACK_COMPONENTS_ALL tango)
    set(CPACK_DEBIAN_TANGO_PACKAGE_NAME ddspulse-tango)
    set(CPACK_DEBIAN_TANGO_PACKAGE_SECTION science)
    set(CPACK_COMPONENT_TANGO_DEPENDS runtime)
    set(CPACK_COMPONENT_TANGO_DESCRIPTION "DDS pulse-programmer board: Tango device server
ddspulse-tango puts one board on the lab network as a Tango device: any Tango
client (PyTango, Taurus, jive) checks, loads, runs, halts and watches it, with
the same checks, receipts and bus writes as ddspulse-load. It listens on
127.0.0.1 unless told otherwise, and runs with or without a Tango database.
Its systemd unit, ddspulse-tango@.service, is installed off: nothing starts
the server until the unit is enabled.")
    ddspulse_package_files(tango ${CPACK_DEBIAN_TANGO_PACKAGE_NAME})
endif()

include(CPack)
