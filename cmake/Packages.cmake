# Debian packages of the install rules (cmake --workflow --preset deb, or cpack -G DEB in a build
# configured with CMAKE_INSTALL_PREFIX=/usr). One package per install component:
#   libddspulse1            runtime: libddspulse.so.1, libddspulse_program.so.1,
#                           libddspulse_decoder.so.1, the simulator
#   ddspulse-portio-driver  portio: the port-I/O driver, in the simulator's place (a diversion)
#   libddspulse-dev         dev: headers, the static library, the CMake and pkg-config files
#   ddspulse-tools          tools: demo, ddspulse-inspect, ddspulse-load
#   python3-ddspulse        python: the Python package (architecture all)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ddspulse)
set(CPACK_PACKAGE_CONTACT "ddspulse maintainers")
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

set(CPACK_COMPONENTS_ALL runtime portio dev tools)
set(ddspulse_package_dir ${PROJECT_BINARY_DIR}/debian)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libddspulse1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION}, shared libraries and simulator
The board access library libddspulse.so.1, the program library libddspulse_program.so.1, the
trace decoder libddspulse_decoder.so.1 (traces read back and timing diagrams drawn), and the
board simulator libkxiodrv.so.1, which stands in for the board maker's driver and writes a
trace of every driver call.")

set(CPACK_DEBIAN_PORTIO_PACKAGE_NAME ddspulse-portio-driver)
set(CPACK_DEBIAN_PORTIO_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_PORTIO_DEPENDS runtime)
set(CPACK_COMPONENT_PORTIO_DESCRIPTION "${PROJECT_DESCRIPTION}, port-I/O driver for the real board
Installed, it takes the simulator's place as libkxiodrv.so.1: every program then writes to
the board's I/O ports (as root, or with CAP_SYS_RAWIO). Removing it brings the simulator back.")
# Out of the way under a name that ldconfig never reads (not lib*), so that it leaves the soname
# link to the port-I/O driver.
set(ddspulse_simulator_file ${CMAKE_INSTALL_FULL_LIBDIR}/libkxiodrv.so.${PROJECT_VERSION})
set(ddspulse_simulator_diverted ${CMAKE_INSTALL_FULL_LIBDIR}/kxiodrv-simulator.so.${PROJECT_VERSION})
foreach(script IN ITEMS preinst postrm)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/portio-${script}.in
                   ${ddspulse_package_dir}/portio/${script} @ONLY)
endforeach()
set(CPACK_DEBIAN_PORTIO_PACKAGE_CONTROL_EXTRA
    ${ddspulse_package_dir}/portio/preinst ${ddspulse_package_dir}/portio/postrm)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libddspulse-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "${PROJECT_DESCRIPTION}, development files
The C headers, the static library, the CMake package (find_package(ddspulse)) and the
pkg-config file ddspulse.pc.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ddspulse-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "${PROJECT_DESCRIPTION}, programs
demo loads a fixed configuration into the board; ddspulse-inspect shows what a simulator
trace loaded; ddspulse-load checks and loads a whole program from a TOML or JSON file.")

if(DDSPULSE_PYTHON_VERSION)
    list(APPEND CPACK_COMPONENTS_ALL python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-ddspulse)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
    set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS python3)
    set(CPACK_COMPONENT_PYTHON_DESCRIPTION "${PROJECT_DESCRIPTION}, Python package
import ddspulse: the board library's functions, whole programs checked and loaded, and traces
read back.")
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
    set(CPACK_COMPONENT_TANGO_DESCRIPTION "${PROJECT_DESCRIPTION}, Tango device server
ddspulse-tango puts one board on the lab network as a Tango device: any Tango
client (PyTango, Taurus, jive) checks, loads, runs, halts and watches it, with
the same checks, receipts and bus writes as ddspulse-load. It listens on
127.0.0.1 unless told otherwise. Its systemd unit, ddspulse-tango@.service, is
installed off.")
endif()

include(CPack)
