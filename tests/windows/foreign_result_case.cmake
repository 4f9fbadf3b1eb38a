# ddspulse-load.exe beside a KXIODRV.dll, in a folder of their own: with the stand-in, which is
# not ours and refuses to open with -3, the tool prints the number as the driver's own code;
# with the simulator made to refuse the same way, it gives -3 our meaning.
#
# cmake -DLOAD=... -DDRIVER=... -DOURS=ON|OFF -DPROGRAM=demo.toml -DWORK=... [-DEMULATOR=...]
#       -P foreign_result_case.cmake
cmake_minimum_required(VERSION 3.25)
set(CASE "result meaning")  # names the case in wine_case.cmake's fail()
include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${LOAD} ${WORK}/ddspulse-load.exe)
file(COPY_FILE ${DRIVER} ${WORK}/KXIODRV.dll)
windows_path(${PROGRAM} program)
run_program(${WORK}/ddspulse-load.exe KXIODRV_OPEN_RESULT=-3 ARGS ${program})
if(OURS)
    string(CONCAT expected "ddspulse-load: the driver did not open (result -3: no permission "
                           "for the ports (neither root nor CAP_SYS_RAWIO)): nothing was loaded\r\n")
else()
    string(CONCAT expected "ddspulse-load: the driver did not open (result -3, the driver's own "
                           "code): nothing was loaded\r\n")
endif()
# The last line of standard error (after the simulator's line, from the simulator), compared
# as bytes: read as text, its CR would be lost.
file(READ ${WORK}/err err_hex HEX)
string(HEX "${expected}" expected_hex)
string(LENGTH "${err_hex}" err_length)
string(LENGTH "${expected_hex}" expected_length)
math(EXPR start "${err_length} - ${expected_length}")
set(last_line "")
if(start GREATER_EQUAL 0)
    string(SUBSTRING "${err_hex}" ${start} -1 last_line)
endif()
if(NOT run_status EQUAL 1 OR NOT last_line STREQUAL expected_hex)
    file(READ ${WORK}/err err)
    fail("status ${run_status}, standard error [${err}]; expected status 1 and [${expected}]")
endif()
message(STATUS "PASS: ${expected}")
