# The Windows installer end to end: builds the NSIS installer and the ZIP with cpack, installs
# silently (/S /D=...) into a scratch folder, checks that the install holds the ZIP's files and
# the uninstaller, runs the installed demo.exe with the simulator's folder put on the DLL search
# path on purpose (golden trace), uninstalls silently and checks that no file is left.
#
# cmake -DCPACK=cpack -DBUILD_DIR=... -DWORK=... -DMAKERS=ON|OFF -DSIMULATOR_DIR=folder
#       -DSIMULATOR=built KXIODRV.dll -DGOLDEN=... [-DEMULATOR=...] -P installer.cmake
cmake_minimum_required(VERSION 3.25)
set(CASE "installer")  # names the case in wine_case.cmake's fail()
include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/installed_simulator.cmake)

# The files under FOLDER, relative to it, sorted.
function(files_under folder out)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    list(SORT files)
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Runs a Windows program with arguments under the emulator; its exit status in run_status.
function(run_windows_program program)
    execute_process(COMMAND ${EMULATOR} ${program} ${ARGN}
        WORKING_DIRECTORY ${WORK}
        OUTPUT_FILE ${WORK}/out
        ERROR_FILE ${WORK}/err
        RESULT_VARIABLE status)
    set(run_status "${status}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The registry keys the installer writes (CMake's NSIS template): the install's own key under
# the vendor's, and the uninstall entry; under HKLM for an administrator, else HKCU. The
# installer is a 32-bit program, so both views are looked in.
include(${BUILD_DIR}/CPackConfig.cmake)
set(vendor_key "Software\\${CPACK_PACKAGE_VENDOR}")
set(registry_keys "${vendor_key}\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}"
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")

# `reg query` of KEY (ROOT\\path) in both registry views: the subkeys' and values' lines of
# each view that has the key, in OUT; empty when neither has it.
function(registry_query key out)
    set(found "")
    foreach(view IN ITEMS 32 64)
        execute_process(COMMAND ${EMULATOR} reg query ${key} /reg:${view}
            OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE status)
        if(status EQUAL 0)
            string(APPEND found "${key} (/reg:${view}):\n${listing}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Which of the installer's keys are in the registry, in OUT.
function(installer_keys out)
    set(present "")
    foreach(root IN ITEMS HKLM HKCU)
        foreach(key IN LISTS registry_keys)
            registry_query("${root}\\${key}" found)
            if(found)
                list(APPEND present "${found}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${present}" PARENT_SCOPE)
endfunction()

installer_keys(keys_before)
if(keys_before)
    fail("the installer's registry keys are there before it ran: ${keys_before}")
endif()

set(packages ${WORK}/packages)
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${packages}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("cpack failed: ${status}; ${out}")
endif()
file(GLOB installer ${packages}/*.exe)
file(GLOB zip ${packages}/*.zip)
list(LENGTH installer installers)
list(LENGTH zip zips)
if(NOT installers EQUAL 1 OR NOT zips EQUAL 1)
    fail("expected one installer and one ZIP in ${packages}, found [${installer}] [${zip}]")
endif()

# The ZIP holds one folder named as the package.
set(unpacked ${WORK}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("the ZIP ${zip} does not unpack: ${status}")
endif()
get_filename_component(package_name ${zip} NAME_WLE)
files_under(${unpacked}/${package_name} zip_files)

set(installed ${WORK}/installed)
windows_path(${installed} installed_path)
run_windows_program(${installer} /S /D=${installed_path})
if(NOT run_status EQUAL 0)
    fail("the silent install ${installer} /S /D=${installed_path}: status ${run_status}")
endif()
files_under(${installed} installed_files)
installer_keys(keys_installed)
list(LENGTH keys_installed keys_written)
if(NOT keys_written EQUAL 2)
    fail("the install wrote [${keys_installed}], expected its own key and the uninstall entry, "
         "once each, of [${registry_keys}]")
endif()
set(expected ${zip_files} Uninstall.exe)
list(SORT expected)
if(NOT installed_files STREQUAL expected)
    fail("the install holds [${installed_files}], the ZIP and the uninstaller [${expected}]")
endif()

foreach(file IN ITEMS bin/demo.exe bin/ddspulse.dll include/ddspulse/board.h
                      include/ddspulse/kxiodrv.h examples/demo.toml python/ddspulse/__init__.py
                      python/ddspulse/_installed.py python/examples/demo.py)
    if(NOT file IN_LIST installed_files)
        fail("${file} is not installed; installed: ${installed_files}")
    endif()
endforeach()
set(import_libraries ${installed_files})
list(FILTER import_libraries INCLUDE REGEX "^lib/(lib)?KXIODRV(\\.dll\\.a|\\.lib)$")
if(NOT import_libraries)
    fail("no import library of KXIODRV.dll in lib/; installed: ${installed_files}")
endif()
set(drivers ${installed_files})
list(FILTER drivers INCLUDE REGEX "(^|/)[kK][xX][iI][oO][dD][rR][vV]\\.[dD][lL][lL]$")
pick_installed_simulator("${drivers}" ${installed} picked)

windows_path(${picked} picked_path)
windows_path(${WORK}/trace.txt trace)
if(EMULATOR)
    set(search_path "WINEPATH=${picked_path}")
else()
    set(search_path --modify "PATH=path_list_prepend:${picked_path}")
endif()
run_program(${installed}/bin/demo.exe ${search_path} KXIODRV_TRACE=${trace})
file(READ ${WORK}/out out HEX)
if(NOT run_status EQUAL 0 OR NOT out STREQUAL status_0_line)
    file(READ ${WORK}/err err)
    fail("the installed demo.exe with ${search_path}: status ${run_status}, output bytes "
         "${out}; ${err}")
endif()
file(READ ${GOLDEN} golden HEX)
file(READ ${WORK}/trace.txt actual HEX)
if(NOT actual STREQUAL golden)
    fail("the installed demo.exe's trace ${WORK}/trace.txt differs from ${GOLDEN}")
endif()

# The installed ddspulse-load checks the installed example, then loads it into the simulator
# picked the same way: the demo's trace again.
if(EXISTS ${installed}/bin/ddspulse-load.exe)
    windows_path(${installed}/examples/demo.toml example)
    run_program(${installed}/bin/ddspulse-load.exe ${search_path} ARGS --check ${example})
    if(NOT run_status EQUAL 0)
        file(READ ${WORK}/err err)
        fail("the installed ddspulse-load --check ${example}: status ${run_status}; ${err}")
    endif()
    file(REMOVE ${WORK}/trace.txt)
    run_program(${installed}/bin/ddspulse-load.exe ${search_path} KXIODRV_TRACE=${trace}
        ARGS ${example})
    file(READ ${WORK}/out out HEX)
    if(NOT run_status EQUAL 0 OR NOT out STREQUAL status_0_line)
        file(READ ${WORK}/err err)
        fail("the installed ddspulse-load ${example}: status ${run_status}, output bytes "
             "${out}; ${err}")
    endif()
    file(READ ${WORK}/trace.txt actual HEX)
    if(NOT actual STREQUAL golden)
        fail("the installed ddspulse-load's trace ${WORK}/trace.txt differs from ${GOLDEN}")
    endif()
endif()

# The uninstaller runs a copy of itself from the temporary folder and returns at once; the copy
# removes the files: given two minutes at most, for a loaded machine.
run_windows_program(${installed}/Uninstall.exe /S)
if(NOT run_status EQUAL 0)
    fail("the silent uninstall: status ${run_status}")
endif()
foreach(second RANGE 120)
    files_under(${installed} left)
    if(NOT left)
        break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
endforeach()
if(left)
    fail("files left in the install folder after the silent uninstall: ${left}")
endif()
# The vendor's key may stay only while it holds another install's key (the other bitness's).
foreach(second RANGE 20)
    installer_keys(keys_left)
    foreach(root IN ITEMS HKLM HKCU)
        registry_query("${root}\\${vendor_key}" vendor)
        if(vendor AND NOT vendor MATCHES "\n[^\n]*\\\\${CPACK_PACKAGE_VENDOR}\\\\[^\n]")
            list(APPEND keys_left "${vendor}")
        endif()
    endforeach()
    if(NOT keys_left)
        break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
endforeach()
if(keys_left)
    fail("registry keys left after the silent uninstall: ${keys_left}")
endif()
message(STATUS "PASS: installer and ZIP with [${installed_files}]; the installed demo.exe wrote "
               "the golden trace with the simulator picked; nothing left after the uninstall")
