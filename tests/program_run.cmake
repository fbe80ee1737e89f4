# Runs the real program as an IDE starts it (FILE CHIP /F /Q 1) against the
# simulated board, offscreen, in a program directory of its own, and checks
# its exit status: 0 only when the chip was programmed.
#   cmake -DQUENZIL=<program> -DCHIPS=<chipinfo.cid> -DWORK=<dir> [-DFAULT=<fault>] -DEXPECT=<0|fail> -P program_run.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The program keeps pro.dat beside itself: a link of its own keeps the build tree clean.
file(CREATE_LINK ${QUENZIL} ${WORK}/quenzil COPY_ON_ERROR)
file(COPY ${CHIPS} DESTINATION ${WORK})
# -DNAME=<file> [-DDASHES=1]: the file by that name in the working folder,
# given after "--" (a desktop entry's %f) when DASHES is set.
if(NOT NAME)
  set(NAME FW.HEX)
endif()
set(FILE_ARG ${WORK}/${NAME})
if(DASHES)
  set(FILE_ARG -- ${NAME})
endif()
file(WRITE ${WORK}/${NAME} ":0800000005280000FF3F0A344F\n:02400E00F23F7F\n:00000001FF\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QUENZIL_COM1=sim QUENZIL_SIM_FAULT=${FAULT}
          ${WORK}/quenzil ${FILE_ARG} 16F84A /F /Q 1
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  TIMEOUT 60)
if(EXPECT STREQUAL "0" AND NOT status STREQUAL "0")
  message(FATAL_ERROR "expected exit status 0, got ${status}")
elseif(EXPECT STREQUAL "fail" AND (status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$"))
  message(FATAL_ERROR "expected a failing exit status, got ${status}")
endif()
