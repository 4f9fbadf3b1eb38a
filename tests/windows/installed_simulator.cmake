# The install an install test starts from (install_into_scratch), and the simulator it runs its
# programs with, picked on purpose: a build for the
# maker's KXIODRV.dll must have installed no driver (the built simulator is copied to WORK/picked);
# a simulator build only the one in its own folder under ROOT. DRIVERS: the driver DLLs installed,
# relative to ROOT. The including script sets MAKERS, SIMULATOR, SIMULATOR_DIR and WORK, and
# defines fail().
function(pick_installed_simulator drivers root out)
    if(MAKERS)
        if(drivers)
            fail("a build for the maker's KXIODRV.dll installs a driver: ${drivers}")
        endif()
        file(COPY ${SIMULATOR} DESTINATION ${WORK}/picked)
        set(${out} ${WORK}/picked PARENT_SCOPE)
    else()
        if(NOT drivers STREQUAL "${SIMULATOR_DIR}/KXIODRV.dll")
            fail("drivers installed: [${drivers}], expected only ${SIMULATOR_DIR}/KXIODRV.dll")
        endif()
        set(${out} ${root}/${SIMULATOR_DIR} PARENT_SCOPE)
    endif()
endfunction()

# Installs BUILD_DIR into an empty PREFIX.
function(install_into_scratch build_dir prefix)
    file(REMOVE_RECURSE ${prefix})
    file(MAKE_DIRECTORY ${prefix})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build_dir} --prefix ${prefix}
        OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        fail("cmake --install ${build_dir} failed: ${status}")
    endif()
endfunction()
