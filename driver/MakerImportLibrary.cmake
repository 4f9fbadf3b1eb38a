# kxiodrv_maker: the maker's KXIODRV.dll, linked through an import library made at build time
# from our own module-definition file, so that no file of the maker's is needed to build.
if(ddspulse_driver_stdcall)
    set(ddspulse_def_file ${CMAKE_CURRENT_SOURCE_DIR}/KXIODRV-stdcall.def)
else()
    set(ddspulse_def_file ${CMAKE_CURRENT_SOURCE_DIR}/KXIODRV.def)
endif()

if(MSVC)
    if(ddspulse_driver_stdcall)
        message(FATAL_ERROR "The .def route with MSVC is made for cdecl names only")
    endif()
    set(ddspulse_maker_implib ${CMAKE_CURRENT_BINARY_DIR}/maker/KXIODRV.lib)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(ddspulse_lib_machine X64)
    else()
        set(ddspulse_lib_machine X86)
    endif()
    set(ddspulse_implib_command ${CMAKE_AR} /nologo /def:${ddspulse_def_file}
        /machine:${ddspulse_lib_machine} /out:${ddspulse_maker_implib})
else()
    if(NOT CMAKE_DLLTOOL)
        message(FATAL_ERROR "dlltool is needed to make the import library of KXIODRV.dll")
    endif()
    set(ddspulse_maker_implib ${CMAKE_CURRENT_BINARY_DIR}/maker/libKXIODRV.dll.a)
    set(ddspulse_implib_command ${CMAKE_DLLTOOL} -d ${ddspulse_def_file} -D KXIODRV.dll
        -l ${ddspulse_maker_implib})
    if(ddspulse_driver_plain_stdcall)
        list(APPEND ddspulse_implib_command --kill-at)
    endif()
endif()

add_custom_command(OUTPUT ${ddspulse_maker_implib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/maker
    COMMAND ${ddspulse_implib_command}
    DEPENDS ${ddspulse_def_file}
    COMMENT "Making the import library of KXIODRV.dll from ${ddspulse_def_file}"
    VERBATIM)
add_custom_target(kxiodrv_maker_import_library DEPENDS ${ddspulse_maker_implib})

add_library(kxiodrv_maker INTERFACE)
target_link_libraries(kxiodrv_maker INTERFACE kxiodrv_interface ${ddspulse_maker_implib})
add_dependencies(kxiodrv_maker kxiodrv_maker_import_library)

# The maker's import library in place of the simulator's, so that a program built against the
# installed copy (ddspulse.pc's -lKXIODRV) imports the maker's DLL by the names it exports.
if(ddspulse_driver_is_makers)
    install(FILES ${ddspulse_maker_implib} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()
