/*
 * Paints the memory listing and turns double clicks and navigation keys into signals. It keeps no
 * text or position of its own: each paint builds the picture from the controller's code lines and
 * scroll position, so the owner calls update() after a change. Scrolling is only requested; the
 * receiver of scrollRequested moves the position, and the next paint shows it.
 */
#include "ui/MemoryView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>

#include "app/TProjFm.h"
#include "image/CodeLines.h"

namespace {

// Takes red from the high byte: 0xFF8000 gives 255, 128, 0.
QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

MemoryView::MemoryView(TProjFm& fm, QWidget* parent) : QWidget(parent), FFm(fm) {
  setFixedSize(kCodeViewWidth, kCodeViewHeight);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPixelSize(11);
  setFont(mono);
  // Painted whole on every update, so nothing below needs drawing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click takes the keyboard, so the arrows and page keys scroll the view
  // and no longer reach the chip selector.
  setFocusPolicy(Qt::StrongFocus);
}

void MemoryView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const TCodePicture picture = BuildCodePicture(FFm.FCodeLines, FFm.Ctl.CodeScroll.Position);
  // Without a gutter nothing more is drawn and the view stays plain white.
  if (!picture.Gutter) return;
  painter.fillRect(0, 0, kCodeGutterWidth, height(), Rgb(kCodeSilver));
  painter.setPen(Rgb(kCodeWhite));
  // A white line and a grey one beside it form the gutter's edge.
  painter.drawLine(kCodeGutterWidth, 0, kCodeGutterWidth, height());
  painter.setPen(Rgb(kCodeGrey));
  painter.drawLine(kCodeGutterWidth + 1, 0, kCodeGutterWidth + 1, height());

  const QFontMetrics metrics(font());
  for (const TCodeText& t : picture.Texts) {
    // Latin-1 maps each byte to one character, so any byte value gives exactly one and the columns
    // keep their places.
    const QString text = QString::fromLatin1(t.Text.data(), static_cast<qsizetype>(t.Text.size()));
    painter.fillRect(t.X, t.Y, metrics.horizontalAdvance(text), metrics.height(), Rgb(t.Background));
    painter.setPen(Rgb(t.Colour));
    // drawText expects the baseline while t.Y is the top of the row, hence the ascent.
    painter.drawText(t.X, t.Y + metrics.ascent(), text);
  }
}

void MemoryView::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

QAbstractSlider::SliderAction MemoryView::ScrollActionFor(int key, Qt::KeyboardModifiers modifiers) {
  // Ctrl and the keypad flag make no difference, so Ctrl+Home acts as Home. Shift, Alt or Meta
  // rule the key out.
  if (modifiers & ~(Qt::ControlModifier | Qt::KeypadModifier)) return QAbstractSlider::SliderNoAction;
  switch (key) {
    case Qt::Key_Up:
      return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Down:
      return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
      return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
      return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
      return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
      return QAbstractSlider::SliderToMaximum;
    default:
      return QAbstractSlider::SliderNoAction;
  }
}

void MemoryView::keyPressEvent(QKeyEvent* event) {
  const QAbstractSlider::SliderAction action = ScrollActionFor(event->key(), event->modifiers());
  if (action == QAbstractSlider::SliderNoAction) {
    // The base class ignores the event, which lets other keys travel on to the parent widgets.
    QWidget::keyPressEvent(event);
    return;
  }
  emit scrollRequested(action);
}
