# A part left out for want of packages is named with everything it needs, whether the caller
# gave that text whole or in quoted pieces, on the configure's output and in left-out.txt.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P left_out_message.cmake
set(ENV{CI} "")
set(PROJECT_BINARY_DIR ${WORK_DIR})
include(${SOURCE_DIR}/cmake/OptionalPackages.cmake)

set(cases
    "whole|needs x (apt-get install x)"
    "in pieces|needs toml++ and |libcrypto (apt-get install |libssl-dev)")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" arguments "${case}")
    list(POP_FRONT arguments what)
    file(WRITE ${WORK_DIR}/left-out.txt "")
    ddspulse_optional_missing("${what}" ${arguments})
    string(JOIN "" needs ${arguments})
    file(READ ${WORK_DIR}/left-out.txt written)
    if(NOT written STREQUAL "${what}: they need ${needs}\n")
        message(FATAL_ERROR "left-out.txt for \"${what}\" holds [${written}], not the whole text "
                            "[${what}: they need ${needs}]")
    endif()
endforeach()
