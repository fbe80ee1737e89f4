// The socket pictures: every one renders (saved under docs/screenshots), and
// the main window shows the selected chip's picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <filesystem>

#include "MainWindowHarness.h"
#include "ui/SocketPicture.h"

namespace {

TEST(SocketPictures, EveryPictureRendersAndIsSaved) {
  EnsureQApplication();
  const QColor teal(0, 128, 128), purple(96, 32, 128);
  QDir().mkpath(QUENZIL_SOURCE_DIR "/docs/screenshots");
  ASSERT_EQ(SocketPictureNames().size(), 12);
  for (const QString& name : SocketPictureNames()) {
    QImage image = SocketPicture(name.toStdString());
    ASSERT_EQ(image.size(), QSize(114, 266)) << name.toStdString();
    const QColor ground = name.startsWith("icsp") ? purple : teal;
    EXPECT_EQ(image.pixelColor(1, 263), ground) << name.toStdString();
    EXPECT_TRUE(image.save(QString(QUENZIL_SOURCE_DIR "/docs/screenshots/socket-%1.png").arg(name)));
  }
  // Unknown socket codes leave the picture black.
  QImage black = SocketPicture("");
  EXPECT_EQ(black.pixelColor(57, 133), QColor(Qt::black));
}

// Socket row r (from 0) at x: the chip's body is black where it sits.
QColor AtRow(const QImage& image, int row, int x = 66) { return image.pixelColor(x, 14 + row * 12 + 6); }

TEST(SocketPictures, ChipSitsAtItsPinWithAYellowPinOne) {
  struct Case {
    const char* name;
    int firstRow, rows;
  } cases[] = {{"pin811", 10, 4}, {"pin813", 12, 4}, {"pin1411", 10, 7}, {"pin1413", 12, 7},
               {"pin18", 1, 9},   {"pin28n", 0, 14}, {"pin28w", 0, 14},  {"pin40", 0, 20}};
  EnsureQApplication();
  for (const Case& c : cases) {
    QImage image = SocketPicture(c.name);
    EXPECT_EQ(AtRow(image, c.firstRow + 1), QColor(16, 16, 16)) << c.name;
    EXPECT_EQ(AtRow(image, c.firstRow + c.rows - 1), QColor(16, 16, 16)) << c.name;
    if (c.firstRow > 0) {
      EXPECT_NE(AtRow(image, c.firstRow - 1), QColor(16, 16, 16)) << c.name;
    }
    if (c.firstRow + c.rows < 20) {
      EXPECT_NE(AtRow(image, c.firstRow + c.rows), QColor(16, 16, 16)) << c.name;
    }
    // The yellow arrow points at the pin-1 row from the left edge.
    EXPECT_EQ(AtRow(image, c.firstRow, 10), QColor(255, 224, 0)) << c.name;
  }
  // Narrow chips leave the outer socket free, wide ones cover it.
  EXPECT_NE(AtRow(SocketPicture("pin28n"), 5, 46), QColor(16, 16, 16));
  EXPECT_EQ(AtRow(SocketPicture("pin28w"), 5, 46), QColor(16, 16, 16));
}

TEST(SocketPictures, MainWindowShowsTheSelectedChip) {
  MainWindowHarness h;
  std::filesystem::copy_file(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", h.Dir.Path + "chipinfo.cid",
                             std::filesystem::copy_options::overwrite_existing);
  TProjFm& fm = *h.Fm;
  fm.FStartupPending = false;
  h.Window->Run([&] {
    ASSERT_TRUE(fm.CheckAndLoadChipData());
    fm.DrawTheSocket();
  });
  const QImage blank = h.Window->SocketImage()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(blank, SocketPicture("sockets"));

  const int index = fm.FindChipCBText("16F628A");
  ASSERT_GE(index, 0);
  h.Window->Run([&] {
    fm.Ctl.ChipSelect.ItemIndex = index;
    fm.ChipSelectChange();
  });
  EXPECT_EQ(fm.Ctl.SocketPicture, "pin18");
  const QImage shown = h.Window->SocketImage()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, SocketPicture("pin18"));
  EXPECT_EQ(h.Window->ChipSelect()->currentText(), QString("16F628A"));
}

}  // namespace
