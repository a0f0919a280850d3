# A module of the program's own, loaded on first use: it shows only its entry, the static
# libraries it takes in stay hidden inside it, and it is built and installed where the program
# looks for it.
function(trevian_loadable_module target)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/trevian/modules)
    target_link_libraries(${target} PRIVATE trevian_build_flags)
    target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL LINKER:--no-undefined)
    # What marks the entry shown: hidden visibility leaves a DLL's export table empty, so there it
    # is exported outright.
    if(WIN32)
        target_compile_definitions(${target} PRIVATE "TREVIAN_MODULE_ENTRY=__declspec(dllexport)")
    else()
        target_compile_definitions(${target} PRIVATE
            "TREVIAN_MODULE_ENTRY=__attribute__((visibility(\"default\")))")
    endif()
    install(TARGETS ${target} LIBRARY DESTINATION lib/trevian/modules)
endfunction()
