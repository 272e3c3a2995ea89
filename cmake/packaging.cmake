# Korvid as an installed program: the programs and libraries in lib/korvid (each finds the
# others beside it), the pages and help panels in share/korvid with links to them beside
# the program, korvid on the PATH, the desktop entry and the icons; and the Debian package.
set(KORVID_PROGRAM_DIR lib/korvid)
set(KORVID_SHARE_DIR share/korvid)

install(TARGETS korvid korvid-edit korvid-install RUNTIME DESTINATION ${KORVID_PROGRAM_DIR})
install(TARGETS platform engine LIBRARY DESTINATION ${KORVID_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/pages ${CMAKE_SOURCE_DIR}/help DESTINATION ${KORVID_SHARE_DIR})

# Relative links, so that the tree works under any prefix; the program finds its real
# folder through them, since the system reports a program's own file with links resolved.
set(LINKS ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${LINKS}/bin ${LINKS}/program)
file(CREATE_LINK ../${KORVID_PROGRAM_DIR}/korvid ${LINKS}/bin/korvid SYMBOLIC)
foreach(folder pages help)
  file(CREATE_LINK ../../${KORVID_SHARE_DIR}/${folder} ${LINKS}/program/${folder} SYMBOLIC)
endforeach()
install(FILES ${LINKS}/bin/korvid DESTINATION bin)
install(FILES ${LINKS}/program/pages ${LINKS}/program/help DESTINATION ${KORVID_PROGRAM_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/src/resources/korvid.desktop DESTINATION share/applications)
foreach(size 32 48 64 128)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/korvid.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvid)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop web browser on GTK 3 and WebKitGTK")
set(CPACK_PACKAGE_DESCRIPTION "Korvid shows web pages through WebKitGTK with a button bar, a URL bar, a status bar, a bookmark tree (the QuickList), followed links, downloads, printing and a preferences notebook.")
set(CPACK_PACKAGE_CONTACT "The Korvid developers <korvid@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# The dependencies are the Debian packages of the libraries the programs load, as
# dpkg-shlibdeps finds them; the program's own libraries lie beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
include(CPack)
