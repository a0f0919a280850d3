# Runs at install time, after the programs and the modules are in place: copies beside them every
# DLL that they, the Qt plugins and the libraries loaded by name at run time import, found by
# objdump in the folders the build took them from, then Qt's plugins and Russian translations
# and the qt.conf that points Qt at them. A DLL found in none of those folders must be one of
# Windows' own (Wine has each of them), or the install fails rather than ship a program that
# cannot start.
#
# Set by the install rule: TREVIAN_DEPLOY_FOLDERS (where the DLLs are looked for),
# TREVIAN_DEPLOY_PLUGINS (the Qt plugin folder), TREVIAN_DEPLOY_PLUGIN_KINDS,
# TREVIAN_DEPLOY_PLATFORM (the one platform plugin the program uses), TREVIAN_DEPLOY_LOADED (DLLs
# the programs load by name), TREVIAN_DEPLOY_TRANSLATIONS (the .qm files), TREVIAN_DEPLOY_SYSTEM
# (Wine's folder of Windows' own DLLs), TREVIAN_DEPLOY_OBJDUMP, TREVIAN_DEPLOY_STRIP,
# TREVIAN_DEPLOY_STAMP (the built program, whose time the stripped files are stamped with).

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(bin "${root}/bin")

# Qt's plugins of the kinds a widgets program loads, whatever the toolchain's Qt has of them.
set(plugins "")
foreach(kind IN LISTS TREVIAN_DEPLOY_PLUGIN_KINDS)
    if(kind STREQUAL "platforms")
        set(pattern "${TREVIAN_DEPLOY_PLATFORM}.dll")
    else()
        set(pattern "*.dll")
    endif()
    file(GLOB found "${TREVIAN_DEPLOY_PLUGINS}/${kind}/${pattern}")
    if(kind STREQUAL "platforms" AND NOT found)
        message(FATAL_ERROR "no ${TREVIAN_DEPLOY_PLATFORM}.dll in ${TREVIAN_DEPLOY_PLUGINS}/platforms")
    endif()
    foreach(plugin IN LISTS found)
        file(INSTALL "${plugin}" DESTINATION "${root}/plugins/${kind}")
        get_filename_component(name "${plugin}" NAME)
        list(APPEND plugins "${root}/plugins/${kind}/${name}")
    endforeach()
endforeach()

set(loaded "")
foreach(name IN LISTS TREVIAN_DEPLOY_LOADED)
    find_file(library "${name}" PATHS ${TREVIAN_DEPLOY_FOLDERS} NO_DEFAULT_PATH NO_CACHE)
    if(NOT library)
        message(FATAL_ERROR "${name}, which the programs load at run time, is in none of: "
                            "${TREVIAN_DEPLOY_FOLDERS}")
    endif()
    list(APPEND loaded "${library}")
    unset(library)
endforeach()

# Every DLL of the folders by its name in lower case: Windows matches imports in any case, the
# build machine's file system does not.
foreach(folder IN LISTS TREVIAN_DEPLOY_FOLDERS)
    file(GLOB candidates "${folder}/*.dll")
    foreach(candidate IN LISTS candidates)
        get_filename_component(name "${candidate}" NAME)
        string(TOLOWER "${name}" lower)
        if(NOT DEFINED "dll_${lower}")
            set("dll_${lower}" "${candidate}")
        endif()
    endforeach()
endforeach()

# The imports of the programs, the modules, the plugins and the loaded libraries, and theirs in
# turn, from objdump's table of each file.
file(GLOB programs "${bin}/*.exe")
file(GLOB modules "${root}/lib/trevian/modules/*.dll")
set(pending ${programs} ${modules} ${plugins} ${loaded})
set(seen "")
set(deployed "")
while(pending)
    list(POP_FRONT pending binary)
    execute_process(COMMAND "${TREVIAN_DEPLOY_OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE table
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${table}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" name "${import}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" lower)
        if(lower IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${lower}")
        if(DEFINED "dll_${lower}")
            list(APPEND deployed "${dll_${lower}}")
            list(APPEND pending "${dll_${lower}}")
        elseif(NOT lower MATCHES "^(api|ext)-ms-" AND NOT EXISTS "${TREVIAN_DEPLOY_SYSTEM}/${lower}")
            # Windows resolves the API sets itself; every other DLL of its own is a file of Wine's.
            get_filename_component(importer "${binary}" NAME)
            message(FATAL_ERROR "${name}, which ${importer} imports, is neither in "
                                "${TREVIAN_DEPLOY_FOLDERS} nor one of Windows' own")
        endif()
    endforeach()
endwhile()
foreach(library IN LISTS deployed loaded)
    get_filename_component(name "${library}" NAME)
    if(NOT EXISTS "${bin}/${name}")
        file(INSTALL "${library}" DESTINATION "${bin}")
    endif()
endforeach()

file(INSTALL ${TREVIAN_DEPLOY_TRANSLATIONS} DESTINATION "${root}/translations")
# Prefix is the folder above bin/; the other paths are under it. Without this file Qt would look
# where its own build was installed.
file(WRITE "${bin}/qt.conf" "[Paths]\r\nPrefix = ..\r\nPlugins = plugins\r\nTranslations = translations\r\n")

if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE binaries "${root}/*.exe" "${root}/*.dll")
    # strip stamps a PE file with the time it writes it, unless told a time: the program's link
    # time for all, so that two packages of one build hold the same bytes.
    file(TIMESTAMP "${TREVIAN_DEPLOY_STAMP}" stamp "%s" UTC)
    foreach(binary IN LISTS binaries)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${stamp}
                                "${TREVIAN_DEPLOY_STRIP}" --strip-unneeded "${binary}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
cmake_policy(POP)
