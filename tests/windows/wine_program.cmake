# How the Windows tests run a program: under the emulator (Wine) when there is one, with its
# output in files in WORK. Included by the test scripts, which set WORK and EMULATOR.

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

# Runs PROGRAM with the given VAR=value settings and no other KXIODRV_* variable; leaves
# out, err and status in WORK and the exit status in run_status.
function(run_program program)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=KXIODRV_TRACE --unset=KXIODRV_FAIL_AT
            --unset=KXIODRV_FAIL_VALUE --unset=KXIODRV_FAIL_STICKY --unset=KXIODRV_STATUS
            --unset=KXIODRV_OPEN_RESULT --unset=KXIODRV_CLOSE_RESULT --unset=KXIODRV_LENIENT
            --unset=KXIODRV_PORT_BASE ${ARGN}
            ${EMULATOR} ${program}
        WORKING_DIRECTORY ${WORK}
        OUTPUT_FILE ${WORK}/out
        ERROR_FILE ${WORK}/err
        RESULT_VARIABLE status)
    set(run_status "${status}" PARENT_SCOPE)
endfunction()
