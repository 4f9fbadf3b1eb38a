# What the Windows end-to-end cases share: paths as a Windows program sees them, running a
# program under the emulator (Wine) with its output in files, and the checks on a run.
# The including script sets WORK, CASE and EMULATOR.

# "status: 0" CR LF and "status: -1" CR LF, byte by byte.
set(status_0_line "7374617475733a20300d0a")
set(status_minus_1_line "7374617475733a202d310d0a")

# A path as the program sees it: under Wine, drive Z: is the Linux root.
function(windows_path path out)
    if(EMULATOR)
        string(REPLACE "/" "\\" path "Z:${path}")
    else()
        file(TO_NATIVE_PATH "${path}" path)
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# run_program(PROGRAM [VAR=value...] [INPUT file] [ARGS argument...])
# Runs PROGRAM in WORK with the given settings and no other KXIODRV_* variable, standard input
# from INPUT (else none); leaves standard output and error in WORK/out and WORK/err and the
# exit status in run_status.
function(run_program program)
    cmake_parse_arguments(run "" "INPUT" "ARGS" ${ARGN})
    set(input "")
    if(run_INPUT)
        set(input INPUT_FILE ${run_INPUT})
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=KXIODRV_TRACE --unset=KXIODRV_FAIL_AT
            --unset=KXIODRV_FAIL_VALUE --unset=KXIODRV_FAIL_STICKY --unset=KXIODRV_STATUS
            --unset=KXIODRV_OPEN_RESULT --unset=KXIODRV_CLOSE_RESULT --unset=KXIODRV_LENIENT
            --unset=KXIODRV_PORT_BASE ${run_UNPARSED_ARGUMENTS}
            ${EMULATOR} ${program} ${run_ARGS}
        WORKING_DIRECTORY ${WORK}
        ${input}
        OUTPUT_FILE ${WORK}/out
        ERROR_FILE ${WORK}/err
        RESULT_VARIABLE status)
    set(run_status "${status}" PARENT_SCOPE)
endfunction()

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "FAIL (${CASE}): ${text}")
endfunction()

function(expect_status expected)
    if(NOT run_status STREQUAL "${expected}")
        fail("exit status ${run_status}, expected ${expected}")
    endif()
endfunction()

function(expect_no_stderr)
    file(READ ${WORK}/err err)
    if(NOT err STREQUAL "")
        fail("unexpected standard error: ${err}")
    endif()
endfunction()
