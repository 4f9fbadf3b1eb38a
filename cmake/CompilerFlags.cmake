# Flags for every target of the project.
#
# Words must come out bit-exact on every compiler and target: no fused
# multiply-add contraction, no fast-math, and SSE2 arithmetic on 32-bit x86
# so that no intermediate is held in x87's 80-bit format.

set(ddspulse_gnu_like "$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>")
set(ddspulse_msvc "$<COMPILE_LANG_AND_ID:CXX,MSVC>")

add_compile_options(
    "$<${ddspulse_gnu_like}:-ffp-contract=off;-Wall;-Wextra;-Wpedantic>"
    "$<${ddspulse_msvc}:/fp:precise;/W4>")

# CMAKE_SYSTEM_PROCESSOR names the host's processor in some 32-bit builds on a 64-bit host.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI].86|x86|X86|x86_64|AMD64)$")
    add_compile_options("$<${ddspulse_gnu_like}:-msse2;-mfpmath=sse>")
endif()

# The board library is held to a stricter standard: no silent narrowing.
add_library(ddspulse_library_warnings INTERFACE)
target_compile_options(ddspulse_library_warnings INTERFACE
    "$<${ddspulse_gnu_like}:-Wconversion;-Wsign-conversion>")

# A program or library names only the shared libraries it uses. Debian's g++ does this by
# default and clang++ does not: without it, a clang build of the demonstration and of the
# simulator would load the C++ runtime at start-up without using it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_link_options("$<$<LINK_LANG_AND_ID:CXX,GNU,Clang>:LINKER:--as-needed>"
                     "$<$<LINK_LANG_AND_ID:C,GNU,Clang>:LINKER:--as-needed>")
endif()
