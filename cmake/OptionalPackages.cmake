# Parts of the project that need packages beyond a compiler.
#
# Without their packages they are left out with a message, so that a plain configure works
# on any machine. CI must build everything: there, or with DDSPULSE_REQUIRE_ALL=ON, a missing
# package stops the configure. Each part left out is also listed, one line each, in
# left-out.txt in the build folder, which the test suites read (scripts/suites/require.sh).
option(DDSPULSE_REQUIRE_ALL "Stop the configure when an optional part's packages are missing"
       OFF)

set(ddspulse_require_all ${DDSPULSE_REQUIRE_ALL})
if("$ENV{CI}" STREQUAL "true")
    set(ddspulse_require_all ON)
endif()

set(ddspulse_left_out_file ${PROJECT_BINARY_DIR}/left-out.txt)
file(WRITE ${ddspulse_left_out_file} "")

# what: the part left out; needs: the packages it needs and how to install them, which may be
# given as several quoted pieces that are one text.
function(ddspulse_optional_missing what needs)
    string(JOIN "" needs ${needs} ${ARGN})
    if(ddspulse_require_all)
        message(FATAL_ERROR "${what} need ${needs}, which are not installed "
                            "(DDSPULSE_REQUIRE_ALL or CI=true asks for every part)")
    endif()
    message(STATUS "Leaving out ${what}: they need ${needs}")
    file(APPEND ${ddspulse_left_out_file} "${what}: they need ${needs}\n")
endfunction()
