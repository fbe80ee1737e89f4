// The socket pictures, drawn in code: the board's 40-pin socket with the chip
// at its place, or the wiring of the board's ICSP connector.
#include "ui/SocketPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace {

constexpr int W = kSocketPictureWidth, H = kSocketPictureHeight;

// The socket: 20 rows of contacts, counted from the top of the left column.
constexpr int RowTop = 14, RowPitch = 12;
constexpr int SocketLeft = 30, SocketRight = 108;
constexpr int LeftContact = 34, RightContact = 96, ContactWidth = 8, ContactHeight = 6;

const QColor Teal(0, 128, 128);
const QColor SocketBody(0, 88, 88);
const QColor Contact(208, 208, 200);
const QColor ChipBlack(16, 16, 16);
const QColor PinGrey(168, 168, 168);
const QColor Pin1Yellow(255, 224, 0);
const QColor Purple(96, 32, 128);
const QColor ConnectorGrey(150, 150, 150);

int RowCentre(int row) { return RowTop + row * RowPitch + RowPitch / 2; }

QFont LabelFont(int pixels) {
  QFont f("DejaVu Sans");
  f.setPixelSize(pixels);
  f.setBold(true);
  return f;
}

void DrawSocket(QPainter& p) {
  p.fillRect(0, 0, W, H, Teal);
  p.setPen(QPen(QColor(0, 60, 60), 1));
  p.setBrush(SocketBody);
  p.drawRoundedRect(SocketLeft, RowTop - 8, SocketRight - SocketLeft, 20 * RowPitch + 16, 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(Contact);
  for (int row = 0; row < 20; ++row) {
    int y = RowCentre(row) - ContactHeight / 2;
    p.drawRect(LeftContact, y, ContactWidth, ContactHeight);
    p.drawRect(RightContact, y, ContactWidth, ContactHeight);
  }
}

// A DIP chip of `pins` pins with pin 1 in socket row firstRow; wide chips
// span the whole socket, narrow ones its middle.
void DrawChip(QPainter& p, int pins, int firstRow, bool wide, int socketPin) {
  const int rows = pins / 2;
  const int top = RowCentre(firstRow) - RowPitch / 2 + 1;
  const int bottom = RowCentre(firstRow + rows - 1) + RowPitch / 2 - 1;
  const int left = wide ? LeftContact + ContactWidth + 2 : 50;
  const int right = wide ? RightContact - 2 : 80;

  p.setPen(Qt::NoPen);
  p.setBrush(PinGrey);
  for (int r = 0; r < rows; ++r) {
    int y = RowCentre(firstRow + r) - 2;
    p.drawRect(LeftContact + 2, y, left - LeftContact - 2, 4);
    p.drawRect(right, y, RightContact + ContactWidth - 2 - right, 4);
  }
  p.setBrush(ChipBlack);
  p.drawRect(left, top, right - left, bottom - top);
  // The notch marks the end with pin 1.
  p.setBrush(SocketBody);
  const int mid = (left + right) / 2;
  p.drawChord(mid - 6, top - 6, 12, 12, 180 * 16, 180 * 16);
  // Pin 1.
  p.setBrush(Pin1Yellow);
  p.drawEllipse(QPoint(left + 6, RowCentre(firstRow)), 3, 3);

  // The arrow from the left edge to socket pin `socketPin`, with its number.
  const int y = RowCentre(firstRow);
  p.setPen(QPen(Pin1Yellow, 2));
  p.drawLine(2, y, LeftContact - 5, y);
  QPainterPath head;
  head.moveTo(LeftContact - 1, y);
  head.lineTo(LeftContact - 8, y - 4);
  head.lineTo(LeftContact - 8, y + 4);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.fillPath(head, Pin1Yellow);
  p.setPen(Qt::white);
  p.setFont(LabelFont(11));
  p.drawText(QRect(0, y - 16, LeftContact - 6, 13), Qt::AlignLeft | Qt::AlignBottom, QString::number(socketPin));
}

struct Wire {
  const char* Label;
  QColor Colour;
};

// The ICSP connector on the left, one coloured wire per pin with its label.
void DrawIcsp(QPainter& p, const std::vector<Wire>& wires) {
  p.fillRect(0, 0, W, H, Purple);
  p.setPen(Qt::white);
  p.setFont(LabelFont(14));
  p.drawText(QRect(0, 8, W, 20), Qt::AlignCenter, "ICSP");

  const int pitch = 34;
  const int first = 58;
  const int count = static_cast<int>(wires.size());
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(ConnectorGrey);
  p.drawRect(8, first - pitch / 2, 18, count * pitch);
  p.setFont(LabelFont(12));
  for (int i = 0; i < count; ++i) {
    const int y = first + i * pitch;
    // A light edge keeps dark wires visible on the purple ground.
    p.setPen(QPen(QColor(220, 220, 220), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(20, y, W - 4, y);
    p.setPen(QPen(wires[i].Colour, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(20, y, W - 4, y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPoint(17, y), 4, 4);
    p.setPen(Qt::white);
    p.drawText(QRect(32, y - 19, W - 34, 15), Qt::AlignLeft | Qt::AlignBottom, wires[i].Label);
  }
}

struct ChipPlace {
  const char* Name;
  int Pins;
  int SocketPin;
  bool Wide;
};

const ChipPlace kChips[] = {
    {"pin811", 8, 11, false}, {"pin813", 8, 13, false}, {"pin1411", 14, 11, false}, {"pin1413", 14, 13, false},
    {"pin18", 18, 2, false},  {"pin28n", 28, 1, false}, {"pin28w", 28, 1, true},    {"pin40", 40, 1, true},
};

}  // namespace

QImage SocketPicture(const std::string& name) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (name == "sockets") {
    DrawSocket(p);
  } else if (name == "icsp") {
    DrawIcsp(p, {{"VPP1", Qt::white},
                 {"LOW", QColor(40, 90, 255)},
                 {"DAT", QColor(0, 176, 0)},
                 {"CLK", QColor(224, 0, 0)},
                 {"VCC", Qt::black},
                 {"GND", QColor(255, 224, 0)}});
  } else if (name == "icspvorna") {
    DrawIcsp(p, {{"GND", QColor(0, 0, 139)},
                 {"VCC", QColor(0, 176, 0)},
                 {"CLK", QColor(224, 0, 0)},
                 {"DAT", Qt::black},
                 {"VPP", QColor(255, 224, 0)}});
  } else if (name == "icspharvo") {
    DrawIcsp(p, {{"VPP", QColor(224, 0, 0)},
                 {"GND", QColor(255, 224, 0)},
                 {"VCC", Qt::black},
                 {"CLK", Qt::white},
                 {"DAT", QColor(0, 176, 0)}});
  } else {
    for (const ChipPlace& chip : kChips) {
      if (name != chip.Name) continue;
      DrawSocket(p);
      DrawChip(p, chip.Pins, chip.SocketPin - 1, chip.Wide, chip.SocketPin);
    }
  }
  return image;
}

QStringList SocketPictureNames() {
  return {"sockets", "pin811", "pin813", "pin1411", "pin1413",   "pin18",
          "pin28n",  "pin28w", "pin40",  "icsp",    "icspvorna", "icspharvo"};
}
