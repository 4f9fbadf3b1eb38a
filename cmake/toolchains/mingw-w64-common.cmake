# Shared part of the MinGW-w64 toolchain files; the including file sets ddspulse_mingw_triplet
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: the win32 one has no std::mutex, which GoogleTest needs.
set(CMAKE_C_COMPILER ${ddspulse_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ddspulse_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${ddspulse_mingw_triplet}-windres)
set(CMAKE_DLLTOOL ${ddspulse_mingw_triplet}-dlltool)
set(CMAKE_OBJDUMP ${ddspulse_mingw_triplet}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ddspulse_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtimes linked in, so that no program or DLL of ours needs libstdc++-6.dll,
# libgcc_s_*.dll or libwinpthread-1.dll beside it. -static-libgcc -static-libstdc++ alone
# would still import libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
