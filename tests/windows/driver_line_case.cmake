# The tools' driver line for the KXIODRV.dll beside a program: a copy of the probe and of DRIVER
# in WORK, run there under the emulator (Wine) when there is one. The line names that copy by
# its full path and says whether it is the simulator.
#
# cmake -DPROBE=... -DDRIVER=... -DSIMULATOR=ON|OFF -DWORK=... [-DEMULATOR=...] -P driver_line_case.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)

file(COPY_FILE ${PROBE} ${WORK}/driver_line_probe.exe)
file(COPY_FILE ${DRIVER} ${WORK}/KXIODRV.dll)
run_program(${WORK}/driver_line_probe.exe)
if(NOT run_status STREQUAL "0")
    file(READ ${WORK}/err err)
    message(FATAL_ERROR "FAIL: the probe exited with ${run_status}: ${err}")
endif()

windows_path(${WORK}/KXIODRV.dll driver_path)
if(SIMULATOR)
    set(expected "driver: ${driver_path} (the board simulator: no board is driven)\r\n")
else()
    set(expected "driver: ${driver_path} (not the simulator)\r\n")
endif()
# Compared as bytes: the line ends in CR LF, which a string comparison may not see.
file(READ ${WORK}/out actual_hex HEX)
string(HEX "${expected}" expected_hex)
if(NOT actual_hex STREQUAL expected_hex)
    file(READ ${WORK}/out actual)
    message(FATAL_ERROR "FAIL: the driver line is\n  [${actual}] (${actual_hex})\nexpected\n  "
        "[${expected}] (${expected_hex})")
endif()
message(STATUS "PASS: ${expected}")
