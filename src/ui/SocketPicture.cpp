#include "ui/SocketPicture.h"

#include <QPainter>

QImage SocketPicture(const std::string&) {
  QImage image(kSocketPictureWidth, kSocketPictureHeight, QImage::Format_RGB32);
  image.fill(QColor(0xC0, 0xC0, 0xC0));
  return image;
}
