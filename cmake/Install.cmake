# Installed layout: the programs in bin/, the shipped chip list in
# share/quenzil/, the manual, changelog and copyright in share/doc/quenzil/,
# the desktop entry, icon, MIME type, AppStream metadata and compressed manual
# pages in their standard places. Two components, two Debian packages from
# `cpack -G DEB` (tools/package.sh builds them hardened), each depending on
# the libraries its own binaries use:
#   cli  quenzil-cli: the command line, the chip list and its manual page; no Qt
#   gui  quenzil: the window program and what the desktop shows of it, the
#        manual; it needs quenzil-cli of the same version for the chip list.
include(GNUInstallDirs)

# Who answers for the package: its control file, changelog and copyright name them.
set(QUENZIL_MAINTAINER "Quenzil developers <developers@quenzil.org>")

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
if(QUENZIL_GUI)
  add_custom_target(quenzil_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/manual/index.html)
  add_dependencies(quenzil quenzil_manual)
endif()

# Manual pages, changelog and copyright as Debian ships them: the first two
# compressed with gzip -9n, so that the same input gives the same bytes.
set(QUENZIL_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/package-docs)
configure_file(data/debian/changelog.in ${QUENZIL_PACKAGE_DOCS}/changelog @ONLY)
configure_file(data/debian/copyright.in ${QUENZIL_PACKAGE_DOCS}/copyright @ONLY)
file(GLOB QUENZIL_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
set(QUENZIL_COMPRESSED_DOCS)
foreach(doc ${QUENZIL_MAN_PAGES} ${QUENZIL_PACKAGE_DOCS}/changelog)
  get_filename_component(doc_name ${doc} NAME)
  set(compressed ${QUENZIL_PACKAGE_DOCS}/gz/${doc_name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${doc} ${QUENZIL_PACKAGE_DOCS}/gz/${doc_name}
    COMMAND gzip -9nf ${QUENZIL_PACKAGE_DOCS}/gz/${doc_name}
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND QUENZIL_COMPRESSED_DOCS ${compressed})
endforeach()
add_custom_target(quenzil_compressed_docs ALL DEPENDS ${QUENZIL_COMPRESSED_DOCS})

set(QUENZIL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quenzil)
# Each package keeps its changelog and copyright in a folder of its own name.
set(QUENZIL_CLI_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quenzil-cli)
set(QUENZIL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quenzil)
set(QUENZIL_PACKAGE_DOC_FILES ${QUENZIL_PACKAGE_DOCS}/gz/changelog.gz ${QUENZIL_PACKAGE_DOCS}/copyright)
# A stripped install (the package's) drops the compiler's notes as Debian's
# own packages do.
function(quenzil_install_program program component)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "set(QUENZIL_STRIP \"${CMAKE_STRIP}\")
    set(QUENZIL_PROGRAM \"${CMAKE_INSTALL_BINDIR}/${program}\")" COMPONENT ${component})
  install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND "${QUENZIL_STRIP}" --remove-section=.comment --remove-section=.note
                              "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUENZIL_PROGRAM}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ]] COMPONENT ${component})
endfunction()

quenzil_install_program(quenzil-cli cli)
install(FILES data/chipinfo.cid DESTINATION ${QUENZIL_DATA_DIR} COMPONENT cli)
install(FILES ${QUENZIL_PACKAGE_DOCS}/gz/quenzil-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${QUENZIL_PACKAGE_DOC_FILES} DESTINATION ${QUENZIL_CLI_DOC_DIR} COMPONENT cli)

if(QUENZIL_GUI)
  quenzil_install_program(quenzil gui)
  install(DIRECTORY docs/manual DESTINATION ${QUENZIL_DOC_DIR} COMPONENT gui)
  install(FILES ${QUENZIL_ICON} DESTINATION ${QUENZIL_DOC_DIR}/manual COMPONENT gui)
  install(FILES ${QUENZIL_PACKAGE_DOC_FILES} DESTINATION ${QUENZIL_DOC_DIR} COMPONENT gui)
  # Lists the manual in the system's documentation index (read from /usr only).
  install(FILES data/debian/quenzil-manual.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
          RENAME quenzil.quenzil-manual COMPONENT gui)
  install(FILES data/desktop/org.quenzil.Quenzil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT gui)
  install(FILES ${QUENZIL_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES data/desktop/quenzil.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT gui)
  install(FILES data/desktop/org.quenzil.Quenzil.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT gui)
  install(FILES ${QUENZIL_PACKAGE_DOCS}/gz/quenzil.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
endif()

if(QUENZIL_TESTS AND QUENZIL_GUI)
  add_test(NAME installed_program
           COMMAND ${CMAKE_SOURCE_DIR}/tests/installed_program.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  # The packages as Debian checks them, from a hardened release build of their
  # own that takes both cores for a few minutes.
  add_test(NAME debian_package
           COMMAND ${CMAKE_SOURCE_DIR}/tests/debian_package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/package)
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 PROCESSORS 2 TIMEOUT 2400)
endif()

set(CPACK_PACKAGE_NAME quenzil)
set(CPACK_PACKAGE_VENDOR "Quenzil")
set(CPACK_PACKAGE_CONTACT "${QUENZIL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(QUENZIL_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each description's first line is its summary.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME quenzil-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "program PIC microcontrollers with a programmer board (command line)
quenzil-cli drives PIC microcontroller programmer boards on a serial port
from scripts, makefiles and production benches, without a display: program,
read, verify, blank-check or erase chips from Intel HEX files, several boards
at once. It ships the chip list that both Quenzil programs use.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME quenzil)
set(CPACK_DEBIAN_GUI_DESCRIPTION "program PIC microcontrollers with a programmer board
Quenzil drives PIC microcontroller programmer boards on a serial port.
Select a chip, load Intel HEX files and program, read, verify, blank-check
or erase chips; edit the configuration words by name.")
# The window program reads the chip list its command line ships.
set(CPACK_COMPONENT_GUI_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Beyond the libraries: the windowing plugins, without which no window opens.
# Help hands the manual to Qt, which uses xdg-open when it is there and looks
# for a browser itself when it is not, so the opener is only suggested.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS xdg-utils)
set(CPACK_STRIP_FILES ON)
include(CPack)
