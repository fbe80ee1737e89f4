# Installed layout: the programs in bin/, the shipped chip list and the manual
# in share/quenzil/, the desktop entry, icon, AppStream metadata and manual
# pages in their standard places; `cpack -G DEB` makes a Debian package whose
# dependencies come from the binaries.
include(GNUInstallDirs)

# The manual beside the program in the build tree too, so Help works there.
# The manual shows the program's icon.
set(QUENZIL_ICON ${CMAKE_SOURCE_DIR}/data/desktop/quenzil.svg)
file(GLOB QUENZIL_MANUAL_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/manual/index.html
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/docs/manual ${CMAKE_BINARY_DIR}/manual
  COMMAND ${CMAKE_COMMAND} -E copy ${QUENZIL_ICON} ${CMAKE_BINARY_DIR}/manual/
  DEPENDS ${QUENZIL_MANUAL_FILES} ${QUENZIL_ICON}
  COMMENT "Copying the manual")
add_custom_target(quenzil_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/manual/index.html)
add_dependencies(quenzil quenzil_manual)

set(QUENZIL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quenzil)
install(TARGETS quenzil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quenzil-cli)
  install(TARGETS quenzil-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES data/chipinfo.cid DESTINATION ${QUENZIL_DATA_DIR})
install(DIRECTORY docs/manual DESTINATION ${QUENZIL_DATA_DIR})
install(FILES ${QUENZIL_ICON} DESTINATION ${QUENZIL_DATA_DIR}/manual)
install(FILES data/desktop/org.quenzil.Quenzil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUENZIL_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/desktop/org.quenzil.Quenzil.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
file(GLOB QUENZIL_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
install(FILES ${QUENZIL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(QUENZIL_TESTS)
  add_test(NAME installed_program
           COMMAND ${CMAKE_SOURCE_DIR}/tests/installed_program.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
endif()

set(CPACK_PACKAGE_NAME quenzil)
set(CPACK_PACKAGE_VENDOR "Quenzil")
set(CPACK_PACKAGE_CONTACT "Quenzil developers <quenzil@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program PIC microcontrollers with a programmer board")
set(CPACK_PACKAGE_DESCRIPTION "Quenzil drives PIC microcontroller programmer boards on a serial port.
Select a chip, load Intel HEX files and program, read, verify, blank-check
or erase chips; edit the configuration words by name.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries: the windowing plugins, without which no window opens,
# and the opener that shows the manual in the browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_STRIP_FILES ON)
include(CPack)
