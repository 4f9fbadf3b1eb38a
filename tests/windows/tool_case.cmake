# One end-to-end case of ddspulse-load.exe with the simulator KXIODRV.dll beside it, run under
# the emulator (Wine) when there is one. Windows programs end their lines in CR LF: the
# expected text is the Linux golden file with each LF so.
#
# cmake -DCASE=... -DLOAD=... -DSOURCE_DIR=... -DWORK=... [-DEMULATOR=...] -P tool_case.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/wine_case.cmake)

set(golden_dir ${SOURCE_DIR}/tests/golden)
file(COPY ${SOURCE_DIR}/examples/demo.toml ${SOURCE_DIR}/examples/demo.json
     ${golden_dir}/check_named.toml ${golden_dir}/check_unnamed.toml DESTINATION ${WORK})

function(expect_same_bytes what actual_file expected_file)
    file(READ ${actual_file} actual HEX)
    file(READ ${expected_file} expected HEX)
    if(NOT actual STREQUAL expected)
        fail("${what} ${actual_file} differs from ${expected_file}")
    endif()
endfunction()

# Standard error is the one line a load on the simulator gives: the KXIODRV.dll beside the tool,
# by its full path, named as the simulator.
function(expect_simulator_line)
    get_filename_component(folder ${LOAD} DIRECTORY)
    windows_path(${folder}/KXIODRV.dll driver)
    set(expected "ddspulse-load: driver: ${driver} (the board simulator: no board is driven)\r\n")
    string(HEX "${expected}" expected_hex)
    file(READ ${WORK}/err err HEX)
    if(NOT err STREQUAL expected_hex)
        file(READ ${WORK}/err text)
        fail("standard error [${text}], expected [${expected}] (compared byte by byte)")
    endif()
endfunction()

# Standard output is the text of FILE, each line ended in CR LF. Compared as bytes: a file read
# as text loses its CRs.
function(expect_output_lines_of file)
    file(READ ${file} expected)
    string(REPLACE "\n" "\r\n" expected "${expected}")
    get_filename_component(name ${file} NAME)
    file(WRITE ${WORK}/expected_${name} "${expected}")
    expect_same_bytes("standard output" ${WORK}/out ${WORK}/expected_${name})
endfunction()

# The "sha256" of the receipt in WORK/receipt.json.
function(receipt_sha256 out)
    file(READ ${WORK}/receipt.json receipt)
    string(JSON sha256 ERROR_VARIABLE error GET "${receipt}" sha256)
    if(error)
        fail("the receipt has no sha256: ${error}\n${receipt}")
    endif()
    set(${out} "${sha256}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "check")
    # The dry run of a program read from standard input: the listing and the JSON report.
    foreach(row IN ITEMS "check_named.toml;listing;check_named_listing.txt"
                         "check_named.toml;json;check_named_report.json"
                         "check_unnamed.toml;listing;check_unnamed_listing.txt"
                         "check_unnamed.toml;json;check_unnamed_report.json")
        list(GET row 0 program)
        list(GET row 1 format)
        list(GET row 2 golden)
        run_program(${LOAD} INPUT ${WORK}/${program} ARGS --check --format ${format} -)
        expect_status(0)
        expect_no_stderr()
        expect_output_lines_of(${golden_dir}/${golden})
        if(EXISTS ${WORK}/trace.txt)
            fail("the dry run of ${program} opened the driver")
        endif()
    endforeach()
elseif(CASE STREQUAL "load_golden_trace")
    foreach(program IN ITEMS demo.toml demo.json)
        file(REMOVE ${WORK}/trace.txt)
        run_program(${LOAD} KXIODRV_TRACE=trace.txt ARGS ${program})
        expect_status(0)
        expect_simulator_line()
        file(READ ${WORK}/out out HEX)
        if(NOT out STREQUAL "7374617475733a20300d0a")
            fail("standard output bytes ${out} after loading ${program}, expected status: 0")
        endif()
        expect_same_bytes("the trace of ${program}" ${WORK}/trace.txt ${golden_dir}/demo_trace.txt)
    endforeach()
elseif(CASE STREQUAL "receipt_sha256")
    # The receipt's SHA-256 is the program file's, read by name and from standard input.
    file(SHA256 ${WORK}/demo.toml file_sha256)
    foreach(way IN ITEMS by_name standard_input)
        file(REMOVE ${WORK}/receipt.json)
        if(way STREQUAL "by_name")
            run_program(${LOAD} ARGS --receipt receipt.json demo.toml)
        else()
            run_program(${LOAD} INPUT ${WORK}/demo.toml ARGS --receipt receipt.json -)
        endif()
        expect_status(0)
        expect_simulator_line()
        receipt_sha256(sha256)
        if(NOT sha256 STREQUAL file_sha256)
            fail("the receipt's sha256 ${sha256} (${way}), the file's ${file_sha256}")
        endif()
    endforeach()
else()
    fail("unknown case")
endif()
message(STATUS "PASS: ${CASE}")
