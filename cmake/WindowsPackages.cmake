# Windows installers of the install rules: an NSIS installer and a ZIP of the same files (cpack
# in a Windows build, or the package target). Both hold the whole install, every component, so
# whatever an install rule adds comes along. The installer takes /S (silent) and /D=FOLDER (the
# last argument, unquoted); its Uninstall.exe takes /S.
if(NOT WIN32)
    return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ddspulse_bitness 64-bit)
    set(ddspulse_system win64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
    set(ddspulse_bitness 32-bit)
    set(ddspulse_system win32)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
# The build's kind in the file name: a simulator build and a build for the maker's DLL hold
# different files, and each calling convention of a 32-bit driver needs its own build.
if(ddspulse_driver_is_makers)
    set(ddspulse_package_driver kxiodrv)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(APPEND ddspulse_package_driver "-${DDSPULSE_DRIVER_X86_CONVENTION}")
    endif()
else()
    set(ddspulse_package_driver simulator)
endif()

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME ddspulse)
set(CPACK_PACKAGE_VENDOR ddspulse)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME
    "ddspulse-${PROJECT_VERSION}-${ddspulse_system}-${ddspulse_package_driver}")
# A 64-bit and a 32-bit install side by side, each with its own folder and uninstall entry.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "ddspulse ${ddspulse_bitness}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "ddspulse ${PROJECT_VERSION} ${ddspulse_bitness}")
set(CPACK_NSIS_DISPLAY_NAME "ddspulse ${PROJECT_VERSION} (${ddspulse_bitness})")
set(CPACK_NSIS_PACKAGE_NAME "ddspulse ${PROJECT_VERSION} (${ddspulse_bitness})")
# The uninstall removes the vendor's key too, which the installer made for its own key, unless
# another install's key is still in it (the other bitness's). Its own key goes first, as the
# vendor's can only go once empty. The template has read the Start Menu folder from the
# uninstall entry by then.
# (NSIS's single quotes need no escaping through CPackConfig.cmake.)
set(ddspulse_nsis_vendor_key "Software\\\\${CPACK_PACKAGE_VENDOR}")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "  DeleteRegKey SHCTX '${ddspulse_nsis_vendor_key}\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'
  DeleteRegKey /ifempty SHCTX '${ddspulse_nsis_vendor_key}'")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

include(CPack)
