# One end-to-end case of ddspulse-load.exe and ddspulse-inspect.exe with the simulator
# KXIODRV.dll beside them, run under the emulator (Wine) when there is one. Windows programs end
# their lines in CR LF: the expected text is the Linux golden file with each LF so.
#
# cmake -DCASE=... -DLOAD=... [-DINSPECT=...] -DSOURCE_DIR=... -DWORK=... [-DEMULATOR=...]
#       -P tool_case.cmake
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

# A copy of FROM at TO with each line ended in CR LF, as a Windows editor saves it.
function(write_crlf_copy from to)
    file(READ ${from} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${to} "${text}")
endfunction()

# The file is UTF-8 throughout: iconv refuses any byte sequence that is not.
function(expect_utf8 what file)
    find_program(iconv iconv REQUIRED)
    execute_process(COMMAND ${iconv} -f UTF-8 -t UTF-8 ${file} OUTPUT_QUIET ERROR_QUIET
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        fail("${what} ${file} is not valid UTF-8")
    endif()
endfunction()

# The file holds TEXT's bytes exactly (UTF-8, as this script is written); compared as hex
# digits a byte apart, so that no match straddles two bytes.
function(expect_bytes_in what file text)
    file(READ ${file} bytes HEX)
    string(HEX "${text}" wanted)
    string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
    string(REGEX REPLACE "(..)" " \\1" wanted "${wanted}")
    string(FIND "${bytes}" "${wanted}" at)
    if(at LESS 0)
        file(READ ${file} shown)
        fail("${what} does not hold the bytes of \"${text}\": ${shown}")
    endif()
endfunction()

# run_in_cmd(argument...): a command line run by Wine's cmd.exe in WORK, so that its < and >>
# are Windows's own redirections; leaves what cmd wrote in WORK/out and WORK/err.
function(run_in_cmd)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=KXIODRV_TRACE ${EMULATOR} cmd /c ${ARGN}
        WORKING_DIRECTORY ${WORK}
        OUTPUT_FILE ${WORK}/out
        ERROR_FILE ${WORK}/err
        RESULT_VARIABLE status)
    set(run_status "${status}" PARENT_SCOPE)
endfunction()

function(expect_stderr_has text)
    file(READ ${WORK}/err err)
    string(FIND "${err}" "${text}" at)
    if(at LESS 0)
        fail("standard error [${err}] does not say \"${text}\"")
    endif()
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
    # The receipt's SHA-256 is the program file's, read by name and from standard input, with
    # its lines ended in LF or in CR LF.
    write_crlf_copy(${WORK}/demo.toml ${WORK}/demo_crlf.toml)
    foreach(program IN ITEMS demo.toml demo_crlf.toml)
        file(SHA256 ${WORK}/${program} file_sha256)
        foreach(way IN ITEMS by_name standard_input)
            file(REMOVE ${WORK}/receipt.json)
            if(way STREQUAL "by_name")
                run_program(${LOAD} ARGS --receipt receipt.json ${program})
            else()
                run_program(${LOAD} INPUT ${WORK}/${program} ARGS --receipt receipt.json -)
            endif()
            expect_status(0)
            expect_simulator_line()
            receipt_sha256(sha256)
            if(NOT sha256 STREQUAL file_sha256)
                fail("the receipt's sha256 ${sha256} (${program}, ${way}), the file's ${file_sha256}")
            endif()
        endforeach()
    endforeach()
elseif(CASE STREQUAL "inspect_golden")
    # The golden trace on standard input, redirected output a file: the golden listing and JSON
    # report, byte for byte.
    foreach(row IN ITEMS "listing;demo_listing.txt" "json;demo_report.json")
        list(GET row 0 format)
        list(GET row 1 golden)
        run_program(${INSPECT} INPUT ${golden_dir}/demo_trace.txt
                    ARGS --clock-mhz 100 --format ${format} -)
        expect_status(0)
        expect_no_stderr()
        expect_output_lines_of(${golden_dir}/${golden})
    endforeach()
    # Standard input is read in binary: a Ctrl-Z is a byte of a bad line, not the end of the
    # trace.
    string(ASCII 26 ctrl_z)
    file(READ ${golden_dir}/demo_trace.txt trace)
    file(WRITE ${WORK}/ctrl_z_trace.txt "${trace}${ctrl_z}\n")
    run_program(${INSPECT} INPUT ${WORK}/ctrl_z_trace.txt ARGS --clock-mhz 100 -)
    expect_status(2)
    expect_stderr_has("standard input:75: expected a driver call")
elseif(CASE STREQUAL "inspect_round_trip")
    # program -> load -> trace -> inspect --format program: the golden program file, which loads
    # the same words again, and whose dry run (read with its CR LF) is the LF file's.
    run_program(${LOAD} KXIODRV_TRACE=trace.txt ARGS demo.toml)
    expect_status(0)
    run_program(${INSPECT} INPUT ${WORK}/trace.txt ARGS --clock-mhz 100 --format program -)
    expect_status(0)
    expect_no_stderr()
    expect_output_lines_of(${golden_dir}/demo_program.toml)
    file(RENAME ${WORK}/out ${WORK}/round_trip.toml)
    run_program(${LOAD} KXIODRV_TRACE=round_trip_trace.txt ARGS round_trip.toml)
    expect_status(0)
    expect_same_bytes("the trace of the program inspect wrote" ${WORK}/round_trip_trace.txt
                      ${golden_dir}/demo_trace.txt)
    foreach(program IN ITEMS ${golden_dir}/demo_program.toml ${WORK}/round_trip.toml)
        get_filename_component(name ${program} NAME)
        run_program(${LOAD} INPUT ${program} ARGS --check -)
        expect_status(0)
        file(RENAME ${WORK}/out ${WORK}/check_${name}.txt)
    endforeach()
    expect_same_bytes("the dry run of the program inspect wrote" ${WORK}/check_round_trip.toml.txt
                      ${WORK}/check_demo_program.toml.txt)
elseif(CASE STREQUAL "output_is_trace")
    # Every way of naming the trace as an output is refused, and the trace left as it was; the
    # null device and another file are written. (Wine's cmd.exe cannot send standard output
    # into the file it reads standard input from: it reports a sharing violation itself.)
    file(COPY ${golden_dir}/demo_trace.txt DESTINATION ${WORK})
    file(RENAME ${WORK}/demo_trace.txt ${WORK}/trace.txt)
    file(CREATE_LINK ${WORK}/trace.txt ${WORK}/hard_link.txt)
    windows_path(${INSPECT} inspect)
    set(refusals
        "trace.txt >> trace.txt"
        "trace.txt >> hard_link.txt"
        "--svg trace.txt trace.txt"
        "--svg TRACE.TXT trace.txt"
        "--svg hard_link.txt trace.txt")
    foreach(arguments IN LISTS refusals)
        separate_arguments(command UNIX_COMMAND "${arguments}")
        run_in_cmd(${inspect} ${command})
        set(shown "ddspulse-inspect ${arguments}")
        if(run_status STREQUAL "0")
            fail("${shown} was not refused")
        endif()
        expect_stderr_has("is the trace file itself")
        expect_same_bytes("after ${shown}, the trace" ${WORK}/trace.txt ${golden_dir}/demo_trace.txt)
    endforeach()
    # Files that already exist on the trace's volume, so that each has an identity of its own
    # that must differ from the trace's.
    file(WRITE ${WORK}/other.txt "")
    file(WRITE ${WORK}/other.svg "")
    foreach(arguments IN ITEMS "trace.txt > NUL" "trace.txt > other.txt" "trace.txt >> other.txt"
                               "--svg other.svg trace.txt")
        separate_arguments(command UNIX_COMMAND "${arguments}")
        run_in_cmd(${inspect} ${command})
        if(NOT run_status STREQUAL "0")
            file(READ ${WORK}/err err)
            fail("ddspulse-inspect ${arguments}: exit status ${run_status}: ${err}")
        endif()
    endforeach()
    file(SIZE ${WORK}/other.txt other_size)
    file(SIZE ${WORK}/other.svg svg_size)
    if(other_size EQUAL 0 OR svg_size EQUAL 0)
        fail("the report (${other_size} bytes) or the diagram (${svg_size} bytes) was not written")
    endif()
elseif(CASE STREQUAL "unicode_folder")
    # A folder outside every ANSI code page: every file in it opens, and every output names it
    # in UTF-8. Wine turns this script's UTF-8 arguments into the wide command line.
    set(folder "Lab Data/Mößbauer μ 測定")
    file(MAKE_DIRECTORY "${WORK}/${folder}")
    file(COPY ${WORK}/demo.toml DESTINATION "${WORK}/${folder}")
    set(ENV{LC_ALL} C.UTF-8)

    run_program(${LOAD} ARGS --check "${folder}/demo.toml")
    expect_status(0)
    expect_utf8("the dry run's listing" ${WORK}/out)
    expect_bytes_in("the dry run's listing" ${WORK}/out "Program ${folder}/demo.toml: board at")

    run_program(${LOAD} "KXIODRV_TRACE=${folder}/trace.txt"
                ARGS --receipt "${folder}/receipt.json" "${folder}/demo.toml")
    expect_status(0)
    expect_same_bytes("the trace" "${WORK}/${folder}/trace.txt" ${golden_dir}/demo_trace.txt)
    expect_utf8("the receipt" "${WORK}/${folder}/receipt.json")
    file(READ "${WORK}/${folder}/receipt.json" receipt)
    string(JSON source GET "${receipt}" source)
    if(NOT source STREQUAL "${folder}/demo.toml")
        fail("the receipt's source is \"${source}\", expected \"${folder}/demo.toml\"")
    endif()
    string(JSON source_path GET "${receipt}" source_path)
    windows_path("${WORK}/${folder}/demo.toml" expected_path)
    if(NOT source_path STREQUAL expected_path)
        fail("the receipt's source_path is \"${source_path}\", expected \"${expected_path}\"")
    endif()

    # A receipt that would be the trace or the program is refused, the trace and the program
    # told by their UTF-16 names.
    file(SHA256 "${WORK}/${folder}/demo.toml" program_sha256)
    foreach(row IN ITEMS "trace.txt|is the board simulator's trace file"
                         "demo.toml|is the program itself")
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 receipt)
        list(GET row 1 refusal)
        run_program(${LOAD} "KXIODRV_TRACE=${folder}/trace.txt"
                    ARGS --receipt "${folder}/${receipt}" "${folder}/demo.toml")
        expect_status(2)
        expect_stderr_has("the receipt \"${folder}/${receipt}\" ${refusal}")
        expect_same_bytes("the trace" "${WORK}/${folder}/trace.txt" ${golden_dir}/demo_trace.txt)
        file(SHA256 "${WORK}/${folder}/demo.toml" sha256)
        if(NOT sha256 STREQUAL program_sha256)
            fail("--receipt ${receipt} changed the program")
        endif()
    endforeach()
    # A trace not made yet, named by the receipt with its letters in another case or with a dot
    # at its end: on Windows the same file, which the receipt would replace after the load.
    foreach(receipt IN ITEMS NEW_TRACE.TXT new_trace.txt.)
        run_program(${LOAD} "KXIODRV_TRACE=${folder}/new_trace.txt"
                    ARGS --receipt "${folder}/${receipt}" "${folder}/demo.toml")
        expect_status(2)
        expect_stderr_has("the receipt \"${folder}/${receipt}\" is the board simulator's trace file")
        if(EXISTS "${WORK}/${folder}/new_trace.txt")
            fail("--receipt ${receipt} with the trace new_trace.txt: the load went ahead")
        endif()
    endforeach()

    run_program(${INSPECT}
                ARGS --clock-mhz 100 --svg "${folder}/program.svg" "${folder}/trace.txt")
    expect_status(0)
    expect_utf8("the listing" ${WORK}/out)
    expect_bytes_in("the listing" ${WORK}/out "Trace ${folder}/trace.txt: board at")
    expect_utf8("the diagram" "${WORK}/${folder}/program.svg")
    expect_bytes_in("the diagram" "${WORK}/${folder}/program.svg" "of ${folder}/trace.txt")

    # A message names a file that is not there as it was given.
    foreach(tool IN ITEMS LOAD INSPECT)
        run_program(${${tool}} ARGS "${folder}/missing.txt")
        expect_status(2)
        expect_utf8("the message" ${WORK}/err)
        expect_bytes_in("the message" ${WORK}/err "\"${folder}/missing.txt\"")
    endforeach()
    # A folder given for the trace or the program is named as one, as on Linux.
    foreach(row IN ITEMS "INSPECT|is a directory" "LOAD|it is a folder")
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 tool)
        list(GET row 1 reason)
        run_program(${${tool}} ARGS "${folder}")
        expect_status(2)
        expect_bytes_in("the message" ${WORK}/err "\"${folder}\": ${reason}")
    endforeach()
elseif(CASE STREQUAL "crlf_line_numbers")
    # Files saved with CR LF: a mistake is reported at its own line, by name and from standard
    # input.
    file(READ ${WORK}/demo.toml program)
    string(REPLACE "clock_mhz = 100.0 " "clock_mhz = -1.0  " program "${program}")
    file(WRITE ${WORK}/mistake_lf.toml "${program}")
    write_crlf_copy(${WORK}/mistake_lf.toml ${WORK}/mistake.toml)
    run_program(${LOAD} ARGS --check mistake.toml)
    expect_status(2)
    expect_stderr_has("mistake.toml:20: board.clock_mhz: -1")
    run_program(${LOAD} INPUT ${WORK}/mistake.toml ARGS --check -)
    expect_status(2)
    expect_stderr_has("standard input:20: board.clock_mhz: -1")

    file(READ ${golden_dir}/demo_trace.txt trace)
    string(REPLACE "kx_inp 0x0340 -> 0" "kx_inp 0x0340 -> zero" trace "${trace}")
    file(WRITE ${WORK}/mistake_lf.txt "${trace}")
    write_crlf_copy(${WORK}/mistake_lf.txt ${WORK}/mistake.txt)
    run_program(${INSPECT} ARGS mistake.txt)
    expect_status(2)
    expect_stderr_has("mistake.txt:73:")
    run_program(${INSPECT} INPUT ${WORK}/mistake.txt ARGS -)
    expect_status(2)
    expect_stderr_has("standard input:73:")
else()
    fail("unknown case")
endif()
message(STATUS "PASS: ${CASE}")
