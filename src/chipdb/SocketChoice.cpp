#include "chipdb/SocketChoice.h"

std::string SocketPictureName(bool icspMode, int socketImage, int boardType) {
  if (icspMode || socketImage == 0) {
    if (boardType == 0) return "icspvorna";
    if (boardType == 5) return "icspharvo";
    return "icsp";
  }
  // Board type 1 seats 8- and 14-pin chips at socket pin 11, the others at 13.
  const bool pin11 = boardType == 1;
  switch (socketImage) {
    case 1:
      return pin11 ? "pin811" : "pin813";
    case 2:
      return "pin18";
    case 3:
      return "pin28n";
    case 4:
      return "pin28w";
    case 5:
      return "pin40";
    case 8:
      return pin11 ? "pin1411" : "pin1413";
    default:
      return {};
  }
}
