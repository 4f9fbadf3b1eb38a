# One end-to-end case of demo.exe with the simulator KXIODRV.dll beside it, run under the
# emulator (Wine) when there is one. Compares output bytes from files: Windows programs end
# their lines in CR LF, which a captured string would silently turn into LF.
#
# cmake -DCASE=... -DDEMO=... -DGOLDEN=... -DWORK=... [-DEMULATOR=...] -P demo_case.cmake
cmake_minimum_required(VERSION 3.25)

# "status: 0" CR LF and "status: -1" CR LF, byte by byte.
set(status_0_line "7374617475733a20300d0a")
set(status_minus_1_line "7374617475733a202d310d0a")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)

function(run_demo)
    run_program(${DEMO} ${ARGN})
    set(run_status "${run_status}" PARENT_SCOPE)
endfunction()

function(expect_output_hex expected)
    file(READ ${WORK}/out actual HEX)
    if(NOT actual STREQUAL expected)
        fail("standard output bytes ${actual}, expected ${expected}")
    endif()
endfunction()

# The message on standard error: one line, naming the variable.
function(expect_one_error_line naming)
    file(STRINGS ${WORK}/err lines)
    list(LENGTH lines count)
    if(NOT count EQUAL 1 OR NOT lines MATCHES "${naming}")
        fail("expected one line on standard error naming ${naming}, got: ${lines}")
    endif()
endfunction()

function(trace_lines out)
    file(STRINGS ${WORK}/trace.txt lines)
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

windows_path(${WORK}/trace.txt trace)

if(CASE STREQUAL "golden_trace")
    run_demo(KXIODRV_TRACE=${trace})
    file(READ ${GOLDEN} golden HEX)
    file(READ ${WORK}/trace.txt actual HEX)
    if(NOT actual STREQUAL golden)
        fail("the trace ${WORK}/trace.txt differs from the golden trace ${GOLDEN}")
    endif()
    expect_output_hex(${status_0_line})
    expect_status(0)
    expect_no_stderr()
elseif(CASE STREQUAL "exit_status")
    foreach(close IN ITEMS 0 3 255)
        run_demo(KXIODRV_CLOSE_RESULT=${close})
        expect_status(${close})
        expect_output_hex(${status_0_line})
        expect_no_stderr()
    endforeach()
    # A failed open changes nothing that follows.
    run_demo(KXIODRV_OPEN_RESULT=9 KXIODRV_CLOSE_RESULT=4 KXIODRV_TRACE=${trace})
    expect_status(4)
    expect_output_hex(${status_0_line})
    trace_lines(lines)
    list(GET lines 0 first_line)
    if(NOT first_line STREQUAL "InitMorvix -> 9")
        fail("the trace opens with '${first_line}', expected 'InitMorvix -> 9'")
    endif()
elseif(CASE STREQUAL "negative_status")
    run_demo(KXIODRV_STATUS=-1)
    expect_output_hex(${status_minus_1_line})
    expect_status(0)
elseif(CASE STREQUAL "failure_in_trace")
    # Write 41 is the first byte of the first instruction: the instruction stops there, and
    # the last instruction carries the failure value 7 as its operand (opcode word 0x000076).
    run_demo(KXIODRV_TRACE=${trace} KXIODRV_FAIL_AT=41 KXIODRV_FAIL_VALUE=7)
    expect_output_hex(${status_0_line})
    expect_status(0)
    trace_lines(lines)
    list(FILTER lines INCLUDE REGEX "^kx_outp ")
    list(LENGTH lines writes)
    if(NOT writes EQUAL 62)
        fail("${writes} writes in the trace, expected 62")
    endif()
    if(NOT "kx_outp 0x0346 0x01 -> 7" IN_LIST lines)
        fail("the failed write is not in the trace")
    endif()
    if(NOT "kx_outp 0x0346 0x76 -> 0" IN_LIST lines)
        fail("the failure value is not carried on as an operand")
    endif()
elseif(CASE STREQUAL "bad_configuration")
    # A rejected setting: the simulator says so once and refuses every call, the status read
    # included, so the demo prints -1 and CloseMorvix's -1 leaves the process with 255, its low
    # 8 bits, under Wine.
    run_demo(KXIODRV_FAIL_AT=abc)
    expect_one_error_line(KXIODRV_FAIL_AT)
    expect_output_hex(${status_minus_1_line})
    expect_status(255)
    windows_path(${WORK}/missing/trace.txt unreachable)
    run_demo(KXIODRV_TRACE=${unreachable})
    expect_one_error_line(KXIODRV_TRACE)
    expect_status(255)
elseif(CASE STREQUAL "driver_imported_at_load")
    # Alone in a folder, without KXIODRV.dll, the program does not start at all.
    file(COPY ${DEMO} DESTINATION ${WORK}/alone)
    get_filename_component(name ${DEMO} NAME)
    run_program(${WORK}/alone/${name})
    if(run_status EQUAL 0)
        fail("started without KXIODRV.dll")
    endif()
    expect_output_hex("")
else()
    fail("unknown case")
endif()
message(STATUS "PASS: ${CASE}")
