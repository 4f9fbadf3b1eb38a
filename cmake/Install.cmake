# cmake --install: the libraries with their headers, the simulator, the demo and a package config
# for find_package(ddspulse). Each file belongs to one component, which is one Debian package
# (cmake/Packages.cmake): runtime (the shared libraries and the simulator), dev (headers, the
# static library, the CMake and pkg-config files, the link-time names), tools (the programs);
# portio (driver/portio) and python (python/) are set where their files are.
include(CMakePackageConfigHelpers)

set(ddspulse_exported ddspulse_vocabulary ddspulse_headers ddspulse_board ddspulse_board_shared)
if(TARGET ddspulse_program_shared)
    list(APPEND ddspulse_exported ddspulse_program_shared)
endif()
if(TARGET ddspulse_decoder_shared)
    list(APPEND ddspulse_exported ddspulse_decoder_shared)
endif()
install(TARGETS ${ddspulse_exported} EXPORT ddspulseTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
# The simulator where no program loads it unasked. Windows loads the KXIODRV.dll beside a program
# before the maker's on the search path, so its copy goes to a folder of its own, and a build for
# the maker's DLL installs none. On Linux it is libkxiodrv.so.1 in lib/, which the port-I/O driver
# replaces on purpose (driver/portio).
if(NOT ddspulse_driver_is_makers)
    install(TARGETS kxiodrv EXPORT ddspulseTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${ddspulse_simulator_install_dir} COMPONENT runtime)
endif()
# kxiodrv.h beside board.h, which includes it by its plain name.
install(TARGETS kxiodrv_interface EXPORT ddspulseTargets
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ddspulse COMPONENT dev)
install(TARGETS demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
# The example programs come with the Windows installer, in a folder of their own.
if(WIN32)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples COMPONENT examples)
endif()

set(ddspulse_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ddspulse)
install(EXPORT ddspulseTargets NAMESPACE ddspulse:: DESTINATION ${ddspulse_config_dir}
    COMPONENT dev)
configure_package_config_file(cmake/ddspulseConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfig.cmake INSTALL_DESTINATION ${ddspulse_config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfigVersion.cmake DESTINATION ${ddspulse_config_dir}
    COMPONENT dev)

# ddspulse.pc for pkg-config, beside the CMake package. Its prefix is found from the file's
# own place, so that the copy installed with cmake --install --prefix DIR is right for DIR.
function(ddspulse_pc_path var dir)
    if(IS_ABSOLUTE "${dir}")
        set(${var} "${dir}" PARENT_SCOPE)
    else()
        set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
set(ddspulse_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${ddspulse_pc_dir}")
    set(ddspulse_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH ddspulse_pc_up "/${ddspulse_pc_dir}" "/")
    string(REGEX REPLACE "/$" "" ddspulse_pc_up "${ddspulse_pc_up}")
    set(ddspulse_pc_prefix "\${pcfiledir}/${ddspulse_pc_up}")
endif()
ddspulse_pc_path(ddspulse_pc_libdir "${CMAKE_INSTALL_LIBDIR}")
ddspulse_pc_path(ddspulse_pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
# A program's own calls to a 32-bit stdcall driver need kxiodrv.h told so, as the library was.
set(ddspulse_pc_driver_cflags "")
if(ddspulse_driver_stdcall)
    set(ddspulse_pc_driver_cflags " -DKXIODRV_STDCALL")
endif()
configure_file(cmake/ddspulse.pc.in ${CMAKE_CURRENT_BINARY_DIR}/ddspulse.pc.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ddspulse.pc
    INPUT ${CMAKE_CURRENT_BINARY_DIR}/ddspulse.pc.in)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ddspulse.pc DESTINATION ${ddspulse_pc_dir} COMPONENT dev)
