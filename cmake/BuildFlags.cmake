# The compiler flags of the tree, on one INTERFACE target instead of directory-wide options. Every
# target that compiles code links it, one line each:
#
#     target_link_libraries(<target> PRIVATE trevian_build_flags)
#
# A static library passes the link options (the sanitizer runtimes) on to whatever links it; the
# warnings stay with the code that asked for them. trevian_check_build_flags() names any target
# that was left out.

add_library(trevian_build_flags INTERFACE)
target_compile_options(trevian_build_flags INTERFACE -Wall -Wextra -Wpedantic)
# A section for each function, so that the program's start-up code can be placed together
# (app/CMakeLists.txt).
target_compile_options(trevian_build_flags INTERFACE -ffunction-sections)
if(TREVIAN_WERROR)
    target_compile_options(trevian_build_flags INTERFACE -Werror)
endif()
if(TREVIAN_SANITIZE)
    target_compile_options(trevian_build_flags INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(trevian_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(TREVIAN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TREVIAN_FUZZ needs clang's libFuzzer: configure with CXX=clang++")
    endif()
    # Coverage feedback for the fuzzer in everything it calls, with the sanitizers as the
    # detectors of memory faults and undefined behaviour.
    target_compile_options(trevian_build_flags INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_link_options(trevian_build_flags INTERFACE -fsanitize=address,undefined)
endif()

function(trevian_collect_targets directory result)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        trevian_collect_targets(${subdirectory} nested)
        list(APPEND targets ${nested})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Call at the end of the top level, once every folder has been added.
function(trevian_check_build_flags)
    trevian_collect_targets(${PROJECT_SOURCE_DIR} targets)
    set(missing "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(NOT "trevian_build_flags" IN_LIST libraries)
                list(APPEND missing ${target})
            endif()
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        set(text "These targets do not link trevian_build_flags, so they build without the tree's "
                 "warnings and sanitizers: ${missing}. Add "
                 "target_link_libraries(<target> PRIVATE trevian_build_flags) to each.")
        string(JOIN "" text ${text})
        if(TREVIAN_WERROR)
            message(FATAL_ERROR "${text}")
        endif()
        message(WARNING "${text}")
    endif()
endfunction()
