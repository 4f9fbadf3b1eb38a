# The Python package's loading on Windows, proved without a Windows Python: the package's own
# choice, made by Linux python3 on the installed tree (python_load_plan.py), is followed by
# python_loader.exe, which loads each DLL as ctypes does and resolves every function the
# package's tables name. The package with one name in its table that no DLL exports must fail.
#
# cmake -DBUILD_DIR=... -DWORK=... -DPYTHON=python3 -DPLAN_WRITER=python_load_plan.py
#       -DLOADER=python_loader.exe -DPOINTER_BITS=64|32 -DMAKERS=ON|OFF -DSIMULATOR_DIR=folder
#       -DSIMULATOR=built KXIODRV.dll -DEMULATOR=... -P python_loader_case.cmake
cmake_minimum_required(VERSION 3.25)
set(CASE "python loader")  # names the case in wine_case.cmake's fail()
include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/installed_simulator.cmake)

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
install_into_scratch(${BUILD_DIR} ${prefix})
file(GLOB_RECURSE drivers RELATIVE ${prefix} ${prefix}/*)
list(FILTER drivers INCLUDE REGEX "(^|/)[kK][xX][iI][oO][dD][rR][vV]\\.[dD][lL][lL]$")
pick_installed_simulator("${drivers}" ${prefix} picked)

# The package as installed, its DLLs from its install record, the simulator named on purpose.
set(plan ${WORK}/plan.txt)
execute_process(COMMAND ${PYTHON} ${PLAN_WRITER} ${prefix}/python ${picked}/KXIODRV.dll
        ${POINTER_BITS} ${plan}
    ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("the package's choice on the installed tree: ${status}; ${err}")
endif()

run_program(${LOADER} ARGS ${plan})
file(READ ${WORK}/out out)
file(READ ${WORK}/err err)
if(NOT run_status EQUAL 0)
    fail("loaded as ctypes does, with ${plan}: status ${run_status}; ${err}")
endif()
foreach(module IN ITEMS KXIODRV.dll ddspulse.dll ddspulse_program.dll ddspulse_decoder.dll)
    if(NOT out MATCHES "(^|\n)[^\n]*${module}: [1-9][0-9]* functions\r?\n")
        fail("no function resolved from ${module}: ${out}")
    endif()
endforeach()

# A name no DLL exports, put at the end of the decoder library's table in a copy of the
# installed package: the plan must carry it from the table and the loader must say so.
set(bogus_python ${prefix}/bogus_python)
file(COPY ${prefix}/python/ddspulse DESTINATION ${bogus_python})
file(APPEND ${bogus_python}/ddspulse/declarations.py
    "DECODER_FUNCTIONS = DECODER_FUNCTIONS + "
    "(_function(\"ddspulse_decoder_no_such_function\", c_int, reaches_driver=False),)\n")
execute_process(COMMAND ${PYTHON} ${PLAN_WRITER} ${bogus_python} ${picked}/KXIODRV.dll
        ${POINTER_BITS} ${WORK}/bogus_plan.txt
    ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("the package's choice with a bogus name in its table: ${status}; ${err}")
endif()
run_program(${LOADER} ARGS ${WORK}/bogus_plan.txt)
file(READ ${WORK}/err bogus_err)
if(NOT run_status EQUAL 1 OR NOT bogus_err MATCHES "does not export ddspulse_decoder_no_such_function")
    fail("a name in the package's table that no DLL exports: status ${run_status}, expected 1; "
         "${bogus_err}")
endif()
message(STATUS "PASS: the installed package's DLLs loaded as ctypes does:\n${out}")
