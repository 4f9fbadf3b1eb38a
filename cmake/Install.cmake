# cmake --install: the library, its headers, the simulator, the demo and a package config
# for find_package(ddspulse).
include(CMakePackageConfigHelpers)

install(TARGETS ddspulse_board ddspulse_board_shared kxiodrv kxiodrv_interface EXPORT ddspulseTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES board/include/ddspulse/board.h driver/kxiodrv.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ddspulse)

set(ddspulse_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ddspulse)
install(EXPORT ddspulseTargets NAMESPACE ddspulse:: DESTINATION ${ddspulse_config_dir})
configure_package_config_file(cmake/ddspulseConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfig.cmake INSTALL_DESTINATION ${ddspulse_config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/ddspulseConfigVersion.cmake DESTINATION ${ddspulse_config_dir})
