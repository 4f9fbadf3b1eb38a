# The programs' man pages (section 1), gzipped as Debian keeps them and installed with the
# programs (component tools; ddspulse-tango's with the server, component tango). The tools' pages
# are made by help2man from their own --help, so that they never say other than the program; the
# demonstration takes no option, so its page is written (docs/man/ddspulse-demo.1.in). Each page's
# SEE ALSO lists the other programs built.
find_program(DDSPULSE_HELP2MAN help2man)
find_program(DDSPULSE_GZIP gzip)
set(ddspulse_man_dir ${PROJECT_BINARY_DIR}/man)
set(ddspulse_man_pages)
set(ddspulse_man_programs ddspulse-demo ddspulse-inspect ddspulse-load)
if(TARGET ddspulse-tango)
    list(APPEND ddspulse_man_programs ddspulse-tango)
endif()

# The roff lines of PROGRAM's SEE ALSO, into VAR: the other programs' pages.
function(ddspulse_man_see_also_lines program var)
    set(others ${ddspulse_man_programs})
    list(REMOVE_ITEM others ${program})
    list(TRANSFORM others REPLACE "-" "\\\\-")
    list(TRANSFORM others PREPEND ".BR ")
    list(TRANSFORM others APPEND " (1)")
    list(JOIN others ",\n" lines)
    set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# help2man's include file for PROGRAM: the other programs' pages under SEE ALSO.
function(ddspulse_man_see_also program file)
    ddspulse_man_see_also_lines(${program} lines)
    file(CONFIGURE OUTPUT ${file} CONTENT "[SEE ALSO]\n${lines}\n")
endfunction()

# The page of PROGRAM (a target) from its --help, with NAME's one-line SYNOPSIS; none for a
# program the configure left out (a missing package).
function(ddspulse_help2man_page program synopsis)
    if(NOT TARGET ${program})
        return()
    endif()
    set(page ${ddspulse_man_dir}/${program}.1)
    set(wrapper ${ddspulse_man_dir}/bin/${program})
    file(MAKE_DIRECTORY ${ddspulse_man_dir}/bin)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/docs/man/help_for_man.sh ${wrapper} SYMBOLIC)
    ddspulse_man_see_also(${program} ${ddspulse_man_dir}/${program}.h2m)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E env DDSPULSE_MAN_PROGRAM=$<TARGET_FILE:${program}>
                ${DDSPULSE_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
                "--name=${synopsis}" --include=${ddspulse_man_dir}/${program}.h2m
                --output=${page} ${wrapper}
        COMMAND ${DDSPULSE_GZIP} -9nf ${page}
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/docs/man/help_for_man.sh
                ${ddspulse_man_dir}/${program}.h2m
        COMMENT "Writing the man page of ${program} from its --help" VERBATIM)
    set(ddspulse_man_pages ${ddspulse_man_pages} ${page}.gz PARENT_SCOPE)
endfunction()

ddspulse_man_see_also_lines(ddspulse-demo ddspulse_demo_see_also)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/ddspulse-demo.1.in ${ddspulse_man_dir}/ddspulse-demo.1
    @ONLY)
add_custom_command(OUTPUT ${ddspulse_man_dir}/ddspulse-demo.1.gz
    COMMAND ${DDSPULSE_GZIP} -9nkf ${ddspulse_man_dir}/ddspulse-demo.1
    DEPENDS ${ddspulse_man_dir}/ddspulse-demo.1 VERBATIM)
list(APPEND ddspulse_man_pages ${ddspulse_man_dir}/ddspulse-demo.1.gz)

if(DDSPULSE_BUILD_TOOLS)
    if(DDSPULSE_HELP2MAN)
        ddspulse_help2man_page(ddspulse-load "check a program file for the DDS pulse board and load it")
        ddspulse_help2man_page(ddspulse-inspect "show what a simulator trace left in the DDS pulse board")
    else()
        ddspulse_optional_missing("the man pages of ddspulse-load and ddspulse-inspect"
            "help2man (apt-get install help2man)")
    endif()
endif()

if(TARGET ddspulse-tango)
    if(DDSPULSE_HELP2MAN)
        set(ddspulse_tools_man_pages ${ddspulse_man_pages})
        ddspulse_help2man_page(ddspulse-tango "the DDS pulse-programmer board as a Tango device server")
        set(ddspulse_tango_man_page ${ddspulse_man_dir}/ddspulse-tango.1.gz)
        set(ddspulse_man_pages ${ddspulse_tools_man_pages})
    else()
        ddspulse_optional_missing("the man page of ddspulse-tango" "help2man (apt-get install help2man)")
    endif()
endif()

add_custom_target(man_pages ALL DEPENDS ${ddspulse_man_pages} ${ddspulse_tango_man_page})
install(FILES ${ddspulse_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
if(ddspulse_tango_man_page)
    install(FILES ${ddspulse_tango_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tango)
endif()
