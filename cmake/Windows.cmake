# The Windows build made on Linux: its programs and tests run under Wine, through a wrapper that
# CMake calls for every program it runs (test discovery, ctest).
find_program(TREVIAN_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(TREVIAN_WINESERVER wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
set(TREVIAN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

# Where the DLLs are: the compiler's runtime, the libraries of the toolchain prefix, the build's
# own; as Windows names (Wine shows the Linux root as drive Z:).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE trevian_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(TREVIAN_COMPILER_RUNTIME ${trevian_libstdcxx} DIRECTORY)
set(TREVIAN_THREAD_RUNTIME /usr/${TREVIAN_MINGW_TRIPLE}/lib)
set(TREVIAN_RUNTIME_FOLDERS ${TREVIAN_COMPILER_RUNTIME} ${TREVIAN_THREAD_RUNTIME}
    ${TREVIAN_WINDOWS_PREFIX}/bin ${CMAKE_BINARY_DIR}/bin)
set(TREVIAN_WINE_PATH "")
foreach(folder IN LISTS TREVIAN_RUNTIME_FOLDERS)
    string(REPLACE "/" "\\" folder "Z:${folder}")
    string(APPEND TREVIAN_WINE_PATH "${folder};")
endforeach()
# The offscreen platform of the window tests reads its fonts from one folder, the one that
# QT_QPA_FONTDIR names: the build machine's Liberation and DejaVu faces (those the Linux tests find
# through fontconfig), linked into a folder of the build.
set(TREVIAN_WINE_FONTS ${CMAKE_BINARY_DIR}/fonts)
file(GLOB trevian_fonts /usr/share/fonts/truetype/liberation2/*.ttf
    /usr/share/fonts/truetype/dejavu/*.ttf)
if(NOT trevian_fonts)
    message(FATAL_ERROR "No Liberation or DejaVu fonts for the window tests (fonts-liberation2, "
        "fonts-dejavu-core)")
endif()
file(REMOVE_RECURSE ${TREVIAN_WINE_FONTS})
file(MAKE_DIRECTORY ${TREVIAN_WINE_FONTS})
foreach(font IN LISTS trevian_fonts)
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK ${font} ${TREVIAN_WINE_FONTS}/${name} SYMBOLIC)
endforeach()
string(REPLACE "/" "\\" TREVIAN_WINE_FONT_FOLDER "Z:${TREVIAN_WINE_FONTS}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# The programs, the modules and Qt's plugins where Qt and the loaders look for them.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

