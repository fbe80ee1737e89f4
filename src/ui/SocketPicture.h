// The socket pictures: where the chip goes in the board's socket, or the
// ICSP connector.
#pragma once

#include <QImage>
#include <QStringList>
#include <string>

constexpr int kSocketPictureWidth = 114;
constexpr int kSocketPictureHeight = 266;

// The picture of that name, 114 x 266; black for an unknown name.
QImage SocketPicture(const std::string& name);

// The names of all twelve pictures.
QStringList SocketPictureNames();
