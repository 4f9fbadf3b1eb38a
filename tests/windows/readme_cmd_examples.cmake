# The README's cmd examples for the simulator and the board, run as written in cmd.exe under
# the emulator (Wine), with C:\lab and C:\Maker\Driver moved into this test's own folder. The
# simulator stands in for the maker's DLL in its folder of its own.
#
# cmake -DREADME=... -DDEMO=... -DSIMULATOR=... -DGOLDEN=... -DWORK=... -DEMULATOR=... -P
#     readme_cmd_examples.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/lab/sim ${WORK}/lab/board ${WORK}/Maker/Driver)
file(COPY ${DEMO} ${SIMULATOR} DESTINATION ${WORK}/lab/sim)
file(COPY ${DEMO} DESTINATION ${WORK}/lab/board)
string(REPLACE "/" "\\" windows_work "Z:${WORK}")

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "FAIL (README's cmd examples): ${text}")
endfunction()

# The README's ```bat block whose first line is FIRST_LINE, as a batch file NAME in WORK.
function(write_block first_line name)
    file(READ ${README} readme)
    string(FIND "${readme}" "```bat\n${first_line}\n" start)
    if(start EQUAL -1)
        fail("README.md has no cmd example beginning \"${first_line}\"")
    endif()
    math(EXPR start "${start} + 7")
    string(SUBSTRING "${readme}" ${start} -1 block)
    string(FIND "${block}" "```" end)
    string(SUBSTRING "${block}" 0 ${end} block)
    string(REPLACE "C:\\lab" "${windows_work}\\lab" block "${block}")
    string(REPLACE "C:\\Maker" "${windows_work}\\Maker" block "${block}")
    string(REPLACE "\n" "\r\n" block "@echo off\n${block}")
    file(WRITE ${WORK}/${name} "${block}")
endfunction()

# Runs batch file NAME in cmd.exe; its standard output in OUT, with CR LF as LF.
function(run_block name out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=KXIODRV_TRACE ${EMULATOR} cmd /c
            "${windows_work}\\${name}"
        OUTPUT_FILE ${WORK}/${name}.out
        RESULT_VARIABLE status)
    file(READ ${WORK}/${name}.out output)
    string(REPLACE "\r\n" "\n" output "${output}")
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

write_block("cd /d C:\\lab\\sim" sim.bat)
write_block("cd /d C:\\lab\\board" board.bat)

run_block(sim.bat output)
file(READ ${GOLDEN} golden)
if(NOT EXISTS ${WORK}/lab/trace.txt)
    fail("the simulator example wrote no trace, its output:\n${output}")
endif()
file(READ ${WORK}/lab/trace.txt trace)
if(NOT trace STREQUAL golden)
    fail("the simulator example's trace differs from ${GOLDEN}:\n${trace}")
endif()
if(NOT output STREQUAL "status: 0\n0\n${golden}")
    fail("the simulator example printed:\n${output}")
endif()

# The board example with the driver DLL in the folder its PATH line names, then without it.
foreach(case IN ITEMS "driver_on_path;status: 0\n0\n" "no_driver;-1073741515\n")
    list(GET case 0 name)
    list(GET case 1 expected)
    if(name STREQUAL "driver_on_path")
        file(COPY ${SIMULATOR} DESTINATION ${WORK}/Maker/Driver)
    else()
        file(REMOVE ${WORK}/Maker/Driver/KXIODRV.dll)
    endif()
    run_block(board.bat output)
    if(NOT output STREQUAL expected)
        fail("the board example (${name}) printed:\n${output}\nexpected:\n${expected}")
    endif()
endforeach()
