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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VENDOR Zelvora)
set(CPACK_PACKAGE_CONTACT "Zelvora <maintainers@zelvora.local>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tray library is opened at run time, so dpkg-shlibdeps cannot see it; without it the
# program runs with no tray icon.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libayatana-appindicator3-1)
set(CPACK_STRIP_FILES ON)
include(CPack)
