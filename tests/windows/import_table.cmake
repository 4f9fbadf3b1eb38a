# Reads the import (and export) tables of a Windows program or DLL with objdump -p and checks
# that it needs no DLL beyond KXIODRV.dll, the system's own (KERNEL32, the C runtime, bcrypt)
# and the given DLLs of ours, so no MinGW runtime DLL.
#
# cmake -DOBJDUMP=... -DFILE=... [-DDRIVER_IMPORTS=a,b,...] [-DEXPORTS=a,b,...]
#       [-DOUR_DLLS=a.dll,b.dll,...] -P import_table.cmake
#   DRIVER_IMPORTS: exactly the functions it must import from KXIODRV.dll; unset: none.
#   EXPORTS: exactly the names it must export; unset: not checked.
#   OUR_DLLS: exactly the DLLs of this project, KXIODRV.dll aside, it must import; unset: none.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed: ${status}")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(dll "")
set(in_exports OFF)
set(dlls "")
set(driver_imports "")
set(exports "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\tDLL Name: (.+)$")
        set(dll "${CMAKE_MATCH_1}")
        list(APPEND dlls "${dll}")
    elseif(dll STREQUAL "KXIODRV.dll" AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  (.+)$")
        list(APPEND driver_imports "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
        set(in_exports ON)
        set(dll "")
    elseif(in_exports AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
        list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
        set(dll "")
        set(in_exports OFF)
    endif()
endforeach()

set(failures "")
string(REPLACE "," ";" our_dlls "${OUR_DLLS}")
set(our_imports "")
foreach(name IN LISTS dlls)
    string(TOLOWER "${name}" lower)
    if(name IN_LIST our_dlls)
        list(APPEND our_imports "${name}")
    elseif(NOT lower MATCHES "^(kernel32\\.dll|msvcrt\\.dll|api-ms-win-crt-[a-z0-9-]+\\.dll|bcrypt\\.dll|kxiodrv\\.dll)$")
        list(APPEND failures "imports ${name}, which is neither KXIODRV.dll, nor the system's, nor ours")
    endif()
endforeach()

# Compares two comma-separated name lists, order aside.
function(expect_names what expected actual)
    string(REPLACE "," ";" expected "${expected}")
    list(SORT expected)
    list(SORT actual)
    if(NOT "${expected}" STREQUAL "${actual}")
        set(failures "${failures};${what}: [${actual}], expected [${expected}]" PARENT_SCOPE)
    endif()
endfunction()

if(DEFINED DRIVER_IMPORTS)
    expect_names("imports from KXIODRV.dll" "${DRIVER_IMPORTS}" "${driver_imports}")
elseif("KXIODRV.dll" IN_LIST dlls)
    list(APPEND failures "imports KXIODRV.dll")
endif()
expect_names("imports of our DLLs" "${OUR_DLLS}" "${our_imports}")
if(DEFINED EXPORTS)
    expect_names("exports" "${EXPORTS}" "${exports}")
endif()

list(REMOVE_ITEM failures "")
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "${FILE}:\n  ${text}")
endif()
message(STATUS "${FILE}: imports [${dlls}]; from KXIODRV.dll [${driver_imports}]")
