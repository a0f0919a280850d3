# The Windows packages: trevian-1.0-win64-setup.exe (NSIS) and trevian-1.0-win64.zip, both of the
# tree that `cmake --install` makes:
#   bin/        Trevian.exe, trevian-batch.exe, the DLLs they import, qt.conf
#   lib/trevian/modules/   the modules the programs load on first use
#   plugins/    Qt's platform, style and image-format plugins
#   translations/   Qt's own texts in Russian
# The target `package` (or cpack --config build/windows/CPackConfig.cmake) writes both into
# build/windows/packages.

# The classic program's file name: its error boxes take their title from it.
set(CPACK_TREVIAN_PROGRAM Trevian.exe)

# Where the DLLs come from: the compiler's runtime, MinGW's, the toolchain prefix's.
set(deploy_folders ${TREVIAN_COMPILER_RUNTIME} ${TREVIAN_THREAD_RUNTIME} ${TREVIAN_WINDOWS_PREFIX}/bin)
# The program loads MPFR by this name on the first growth step (analysis/MpfrLibrary.cpp), so
# no import names it.
set(deploy_loaded libmpfr-6.dll)
# Qt's texts for its own dialogs (the file dialog, the standard buttons): Debian's, which the
# toolchain put beside its Qt. The program loads those of the user's locale, as on Linux.
find_file(TREVIAN_QT_RUSSIAN qtbase_ru.qm PATHS ${TREVIAN_WINDOWS_PREFIX}/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(TREVIAN_WINE_SYSTEM_DLLS kernel32.dll
          PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

install(CODE "
set(TREVIAN_DEPLOY_FOLDERS \"${deploy_folders}\")
set(TREVIAN_DEPLOY_PLUGINS \"${TREVIAN_WINDOWS_PREFIX}/plugins\")
set(TREVIAN_DEPLOY_PLUGIN_KINDS platforms styles imageformats iconengines)
set(TREVIAN_DEPLOY_PLATFORM qwindows)
set(TREVIAN_DEPLOY_LOADED \"${deploy_loaded}\")
set(TREVIAN_DEPLOY_TRANSLATIONS \"${TREVIAN_QT_RUSSIAN}\")
set(TREVIAN_DEPLOY_SYSTEM \"${TREVIAN_WINE_SYSTEM_DLLS}\")
set(TREVIAN_DEPLOY_OBJDUMP \"${CMAKE_OBJDUMP}\")
set(TREVIAN_DEPLOY_STRIP \"${CMAKE_STRIP}\")
set(TREVIAN_DEPLOY_STAMP \"$<TARGET_FILE:trevian>\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/Deploy.cmake)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME trevian)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Trevian team")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Тревиан")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Trevian)
set(CPACK_NSIS_PACKAGE_NAME "Тревиан")
set(CPACK_NSIS_DISPLAY_NAME "Тревиан")
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_PACKAGE_FILE_NAME trevian-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# The installer's own template, found before CMake's.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# The installer is named for what it does; the zip keeps the plain name.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PerGenerator.cmake)
include(CPack)

