// Which socket picture the main window shows.
#pragma once

#include <string>

// The picture name for a selected chip: the board's ICSP connector in ICSP
// mode or for a chip without socket (code 0), else the chip in the socket;
// empty (a black picture) for an unknown socket code.
std::string SocketPictureName(bool icspMode, int socketImage, int boardType);

// The empty socket.
inline const std::string kBlankSocketPicture = "sockets";
