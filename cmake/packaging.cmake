# Installing zelvora as a desktop program, and its Debian package (cpack -G DEB in the build folder).
include(GNUInstallDirs)

set(ZELVORA_APP_ID ru.zelvora.desktop)

install(TARGETS zelvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program library in a private folder, where the executable looks for it (src/CMakeLists.txt).
install(TARGETS zelvora_program LIBRARY DESTINATION ${PROGRAM_LIBRARY_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZELVORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZELVORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What Debian asks of every package: the copyright, a changelog and a manual page, the last two
# compressed with gzip -9n (no name or time stamp, so rebuilds give the same bytes).
set(ZELVORA_MAINTAINER "Zelvora <support@zelvora.ru>" CACHE STRING "The package's maintainer")
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/zelvora.1 ${packaging_out}/zelvora.1 @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
foreach(file IN ITEMS changelog zelvora.1)
  execute_process(COMMAND ${GZIP_EXECUTABLE} -9n -c ${packaging_out}/${file}
                  OUTPUT_FILE ${packaging_out}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging_out}/zelvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon in the hicolor theme, under the name the desktop entry asks for.
foreach(icon IN ITEMS "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${ZELVORA_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the local Zelvora gateway and agent")
set(CPACK_PACKAGE_VENDOR Zelvora)
set(CPACK_PACKAGE_CONTACT "${ZELVORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zelvora opens one window on the local gateway's application page, where the
user signs in and works with the agent application, with the account, tariff
and usage limits in a panel. A tray icon brings the window back, and only one
copy runs per desktop session.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# WebKit starts these to sandbox web content; dpkg-shlibdeps sees only linked libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# The tray library is opened at run time, so dpkg-shlibdeps cannot see it; without it the
# program runs with no tray icon. The spelling dictionaries are found at run time too; without
# them the program runs with no spell checking.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libayatana-appindicator3-1, hunspell-ru, hunspell-en-us")
set(CPACK_STRIP_FILES ON)
include(CPack)
