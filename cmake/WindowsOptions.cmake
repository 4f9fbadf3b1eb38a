# How a Windows build meets the driver DLL.

option(DDSPULSE_DRIVER_FROM_DEF
    "Link the demo against an import library made from driver/KXIODRV.def (the maker's KXIODRV.dll) instead of the simulator"
    OFF)
# A build for the maker's DLL: its programs run with the maker's KXIODRV.dll, and it installs no
# simulator, which a program would load in the maker's DLL's place.
set(ddspulse_driver_is_makers OFF)
if(WIN32 AND DDSPULSE_DRIVER_FROM_DEF)
    set(ddspulse_driver_is_makers ON)
endif()
# Where a Windows install puts the simulator's KXIODRV.dll: a folder of its own, never beside
# the programs, so that a user picks it on purpose (PATH, or a copy beside a program).
set(ddspulse_simulator_install_dir simulator)

# 32-bit x86 only. The maker's DLL is taken to export plain, undecorated cdecl names.
set(DDSPULSE_DRIVER_X86_CONVENTION cdecl CACHE STRING
    "32-bit Windows: the driver's calling convention and import names: cdecl (kx_outp), stdcall (kx_outp) or stdcall-decorated (kx_outp@8)")
set_property(CACHE DDSPULSE_DRIVER_X86_CONVENTION PROPERTY STRINGS cdecl stdcall stdcall-decorated)
if(NOT DDSPULSE_DRIVER_X86_CONVENTION MATCHES "^(cdecl|stdcall|stdcall-decorated)$")
    message(FATAL_ERROR "DDSPULSE_DRIVER_X86_CONVENTION: expected cdecl, stdcall or stdcall-decorated")
endif()

set(ddspulse_driver_stdcall OFF)
set(ddspulse_driver_plain_stdcall OFF)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT DDSPULSE_DRIVER_X86_CONVENTION STREQUAL "cdecl")
    set(ddspulse_driver_stdcall ON)
    if(DDSPULSE_DRIVER_X86_CONVENTION STREQUAL "stdcall")
        set(ddspulse_driver_plain_stdcall ON)
    endif()
endif()

if(WIN32)
    # Every program beside the DLLs it loads: Windows looks for KXIODRV.dll in the program's
    # own folder first.
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    # The C and C++ runtimes linked in with MSVC too (MinGW: -static in its toolchain file).
    set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()
