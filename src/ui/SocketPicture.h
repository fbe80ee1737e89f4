// The socket pictures: where the chip goes in the board's socket, or the
// ICSP connector.
#pragma once

#include <QImage>
#include <string>

constexpr int kSocketPictureWidth = 114;
constexpr int kSocketPictureHeight = 266;

// The picture of that name, 114 x 266.
QImage SocketPicture(const std::string& name);
