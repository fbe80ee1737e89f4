// The memory view widget paints the controller's lines at the scroll position.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>

#include "AppHarness.h"
#include "MainWindowHarness.h"
#include "QtTestApp.h"
#include "ui/MemoryView.h"

namespace {

QImage Paint(MemoryView& view) {
  EnsureQApplication();
  return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool RowHas(const QImage& image, int top, int bottom, int left, int right, QRgb colour) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
  return false;
}

// Text is antialiased: look for nearly black pixels.
bool HasText(const QImage& image, int top, int bottom, int left, int right) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (qRed(image.pixel(x, y)) < 0x50 && qGreen(image.pixel(x, y)) < 0x50) return true;
  return false;
}

}  // namespace

TEST(MemoryViewWidget, EmptyImageIsWhite) {
  EnsureQApplication();
  AppHarness h;
  TProjFm& fm = h.Start();
  MemoryView view(fm, nullptr);
  QImage image = Paint(view);
  ASSERT_EQ(image.size(), QSize(438, 231));
  EXPECT_FALSE(RowHas(image, 0, 231, 0, 438, qRgb(0xC0, 0xC0, 0xC0)));
  EXPECT_FALSE(HasText(image, 0, 231, 0, 438));
}

TEST(MemoryViewWidget, PaintsGutterHeadingsAndData) {
  AppHarness h;
  TProjFm& fm = h.Start();
  fm.FRomBlank = 0x3FFF;
  fm.FRomData = TStringList(64, "16383");
  fm.CreateCodeData();
  EnsureQApplication();
  MemoryView view(fm, nullptr);
  QImage image = Paint(view);
  EXPECT_EQ(image.pixel(10, 200) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(image.pixel(42, 200) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(43, 200) & 0xFFFFFF, 0x808080u);
  // "ROM DATA" in red on the first row, data in black below it.
  EXPECT_TRUE(RowHas(image, 5, 19, 56, 200, qRgb(255, 0, 0)));
  EXPECT_FALSE(HasText(image, 5, 19, 56, 200));
  EXPECT_TRUE(HasText(image, 19, 33, 48, 400));
  EXPECT_TRUE(HasText(image, 19, 33, 0, 42));

  // Scrolled by one line the heading is gone.
  fm.Ctl.CodeScroll.Position = 1;
  image = Paint(view);
  EXPECT_FALSE(RowHas(image, 0, 231, 0, 438, qRgb(255, 0, 0)));
}

TEST(MemoryViewWidget, WheelOverTheViewScrollsOnlyWithTheScrollBarFocused) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  fm.FRomData = TStringList(400, "0");  // 51 lines
  fm.CreateCodeData();
  h.Window->Sync();
  ASSERT_EQ(h.Window->CodeScroll()->maximum(), 35);
  auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(h.Window->CodeImage(), &event);
  };
  wheel(-120);
  EXPECT_EQ(h.Window->CodeScroll()->value(), 0);
  QFocusEvent focusIn(QEvent::FocusIn);
  QApplication::sendEvent(h.Window->CodeScroll(), &focusIn);
  wheel(-120);
  wheel(-480);
  EXPECT_EQ(fm.Ctl.CodeScroll.Position, 2);
  EXPECT_EQ(h.Window->CodeScroll()->value(), 2);
  // Moving the scroll bar moves the view.
  h.Window->CodeScroll()->setValue(30);
  EXPECT_EQ(fm.Ctl.CodeScroll.Position, 30);
}
