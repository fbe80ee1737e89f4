// The memory view widget paints the controller's lines at the scroll position.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QScrollBar>
#include <QTest>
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
  fm.Chip.FRomBlank = 0x3FFF;
  fm.Image.FRomData = TRomWords(64, 16383);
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

namespace {

// The window on screen and active, with 400 ROM words (51 lines, maximum 35)
// in the view and the keyboard in the chip selector, as after start-up.
struct ShownWindow : MainWindowHarness {
  ShownWindow() {
    Fm->Image.FRomData = TRomWords(400, 0);
    Fm->CreateCodeData();
    Window->Sync();
    ShowActive();
    Window->ChipSelect()->setFocus(Qt::TabFocusReason);
  }
  int Position() const {
    EXPECT_EQ(Window->CodeScroll()->value(), Fm->Ctl.CodeScroll.Position);
    return Fm->Ctl.CodeScroll.Position;
  }
};

}  // namespace

// The wheel scrolls what is under the pointer, one line a notch, wherever
// the keyboard is.
TEST(MemoryViewWidget, WheelScrollsTheViewUnderThePointer) {
  ShownWindow h;
  ASSERT_EQ(h.Window->CodeScroll()->maximum(), 35);
  ASSERT_TRUE(h.Window->ChipSelect()->hasFocus());
  SendWheel(h.Window->CodeImage(), -120);
  EXPECT_EQ(h.Position(), 1);
  SendWheel(h.Window->CodeScroll(), -120);
  EXPECT_EQ(h.Position(), 2);
  SendWheel(h.Window->CodeImage(), 120);
  EXPECT_EQ(h.Position(), 1);
  // A fine wheel or touchpad: parts of a notch add up to one line.
  for (int i = 0; i < 3; ++i) SendWheel(h.Window->CodeImage(), -40);
  EXPECT_EQ(h.Position(), 2);
  SendWheel(h.Window->CodeImage(), -40);
  EXPECT_EQ(h.Position(), 2);
  EXPECT_TRUE(h.Window->ChipSelect()->hasFocus());
  // Moving the scroll bar moves the view.
  h.Window->CodeScroll()->setValue(30);
  EXPECT_EQ(h.Position(), 30);
}

TEST(MemoryViewWidget, AClickInTheTroughPagesTheView) {
  ShownWindow h;
  QScrollBar* bar = h.Window->CodeScroll();
  const QPoint nearBottom(bar->width() / 2, bar->height() - 25);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, nearBottom);
  EXPECT_EQ(h.Position(), 16);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, nearBottom);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, nearBottom);
  EXPECT_EQ(h.Position(), 35);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 25));
  EXPECT_EQ(h.Position(), 19);
}

// A click gives the view the keyboard; its keys scroll it and no longer reach
// the chip selector.
TEST(MemoryViewWidget, AClickGivesTheViewTheKeysThatScrollIt) {
  ShownWindow h;
  h.Fm->Ctl.ChipSelect.Items = {"16F84A", "16F628A"};
  h.Fm->Ctl.ChipSelect.ItemIndex = 0;
  h.Window->Sync();
  QTest::mouseClick(h.Window->CodeImage(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  ASSERT_EQ(QApplication::focusWidget(), h.Window->CodeImage());
  struct Step {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Position;
  };
  const Step steps[] = {{Qt::Key_Down, Qt::NoModifier, 1},      {Qt::Key_PageDown, Qt::NoModifier, 17},
                        {Qt::Key_Up, Qt::NoModifier, 16},       {Qt::Key_End, Qt::ControlModifier, 35},
                        {Qt::Key_PageDown, Qt::NoModifier, 35}, {Qt::Key_PageUp, Qt::NoModifier, 19},
                        {Qt::Key_Home, Qt::ControlModifier, 0}, {Qt::Key_Up, Qt::NoModifier, 0}};
  for (const Step& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.Key, step.Modifiers);
    EXPECT_EQ(h.Position(), step.Position) << QKeySequence(step.Key | step.Modifiers).toString().toStdString();
  }
  EXPECT_EQ(h.Fm->Ctl.ChipSelect.ItemIndex, 0);
  EXPECT_EQ(h.Window->ChipSelect()->currentIndex(), 0);
}
