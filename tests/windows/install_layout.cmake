# Installs the build into a scratch prefix and checks that no program there loads the simulator
# unasked: no driver DLL beside any program, the simulator's KXIODRV.dll only in its own folder,
# and none at all in a build for the maker's DLL. Then runs the installed demo.exe: alone it
# does not start; with the simulator put on the DLL search path on purpose it writes the
# golden trace. Last, the README's C example built against the install through ddspulse.pc
# runs with that simulator and writes the right bytes.
#
# cmake -DBUILD_DIR=... -DWORK=... -DOBJDUMP=... -DMAKERS=ON|OFF -DSIMULATOR_DIR=folder
#       -DSIMULATOR=built KXIODRV.dll -DGOLDEN=... -DCC=C compiler -DPKG_CONFIG=pkg-config
#       -DCONSUMER=consumer.c -DDATA_PORT_BYTES=its bytes [-DEMULATOR=...] -P install_layout.cmake
cmake_minimum_required(VERSION 3.25)
set(CASE "install layout")  # names the case in wine_case.cmake's fail()
include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/installed_simulator.cmake)

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
install_into_scratch(${BUILD_DIR} ${prefix})
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)

# A driver is a DLL named KXIODRV.dll or one that exports the driver's functions, by any name.
function(is_driver file out)
    get_filename_component(name ${file} NAME)
    string(TOLOWER "${name}" name)
    set(driver OFF)
    if(name STREQUAL "kxiodrv.dll")
        set(driver ON)
    elseif(name MATCHES "\\.dll$")
        execute_process(COMMAND ${OBJDUMP} -p ${prefix}/${file} OUTPUT_VARIABLE dump
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            fail("${OBJDUMP} -p ${file} failed: ${status}")
        endif()
        if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(\t[^\n]*\n)*\t\\[ *[0-9]+\\] _?InitMorvix(@0)?\n")
            set(driver ON)
        endif()
    endif()
    set(${out} ${driver} PARENT_SCOPE)
endfunction()

set(program_folders "")
set(drivers "")
foreach(file IN LISTS installed)
    get_filename_component(folder ${file} DIRECTORY)
    if(file MATCHES "\\.[eE][xX][eE]$")
        list(APPEND program_folders "${folder}")
    endif()
    is_driver(${file} driver)
    if(driver)
        list(APPEND drivers ${file})
    endif()
endforeach()
if(NOT "bin/demo.exe" IN_LIST installed)
    fail("no bin/demo.exe installed; installed: ${installed}")
endif()

foreach(driver IN LISTS drivers)
    get_filename_component(folder ${driver} DIRECTORY)
    if(folder IN_LIST program_folders)
        fail("${driver} is installed beside the programs in ${folder}/")
    endif()
endforeach()
pick_installed_simulator("${drivers}" ${prefix} picked)

# Installed as is, demo.exe finds no KXIODRV.dll and does not start.
set(demo ${prefix}/bin/demo.exe)
windows_path(${WORK}/trace.txt trace)
run_program(${demo} KXIODRV_TRACE=${trace})
file(READ ${WORK}/out out)
if(run_status EQUAL 0 OR NOT out STREQUAL "" OR EXISTS ${WORK}/trace.txt)
    fail("the installed demo.exe ran without a driver picked: status ${run_status}, "
         "output '${out}'")
endif()

# The simulator's folder put on the DLL search path, as a user picks it.
windows_path(${picked} picked_path)
if(EMULATOR)
    set(search_path "WINEPATH=${picked_path}")
else()
    set(search_path --modify "PATH=path_list_prepend:${picked_path}")
endif()
run_program(${demo} ${search_path} KXIODRV_TRACE=${trace})
if(NOT run_status EQUAL 0)
    file(READ ${WORK}/err err)
    fail("the installed demo.exe with ${search_path}: status ${run_status}; ${err}")
endif()
file(READ ${GOLDEN} golden HEX)
file(READ ${WORK}/trace.txt actual HEX)
if(NOT actual STREQUAL golden)
    fail("the installed demo.exe's trace ${WORK}/trace.txt differs from ${GOLDEN}")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ddspulse OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("${PKG_CONFIG} --cflags --libs ddspulse failed: ${status}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror ${CONSUMER} ${flags}
        -o ${WORK}/consumer.exe
    ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("the C example does not build with ddspulse.pc's flags ${flags}: ${err}")
endif()
file(REMOVE ${WORK}/trace.txt)
run_program(${WORK}/consumer.exe ${search_path} KXIODRV_TRACE=${trace})
file(READ ${WORK}/out out HEX)
if(NOT run_status EQUAL 0 OR NOT out STREQUAL status_0_line)
    file(READ ${WORK}/err err)
    fail("the C example: status ${run_status}, output bytes ${out}; ${err}")
endif()
file(STRINGS ${WORK}/trace.txt writes REGEX "^kx_outp 0x0346 ")
list(TRANSFORM writes REPLACE "^kx_outp 0x0346 (0x[0-9a-f][0-9a-f]) .*$" "\\1")
string(JOIN " " data ${writes})
file(STRINGS ${DATA_PORT_BYTES} expected REGEX "^0x")
if(NOT data STREQUAL expected)
    fail("the C example wrote [${data}] to the data port, expected [${expected}]")
endif()
message(STATUS "PASS: installed drivers [${drivers}]; with the simulator picked, the golden "
               "trace, and the C example built against the install wrote the right bytes")
