#include "ui/MemoryView.h"

#include <QFontDatabase>
#include <QPainter>

#include "app/TProjFm.h"
#include "image/CodeLines.h"

namespace {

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
}

void MemoryView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const TCodePicture picture = BuildCodePicture(FFm.FCodeLines, FFm.Ctl.CodeScroll.Position);
  if (!picture.Gutter) return;
  painter.fillRect(0, 0, kCodeGutterWidth, height(), Rgb(kCodeSilver));
  painter.setPen(Rgb(kCodeWhite));
  painter.drawLine(kCodeGutterWidth, 0, kCodeGutterWidth, height());
  painter.setPen(Rgb(kCodeGrey));
  painter.drawLine(kCodeGutterWidth + 1, 0, kCodeGutterWidth + 1, height());

  const QFontMetrics metrics(font());
  for (const TCodeText& t : picture.Texts) {
    const QString text = QString::fromLatin1(t.Text.data(), static_cast<qsizetype>(t.Text.size()));
    painter.fillRect(t.X, t.Y, metrics.horizontalAdvance(text), metrics.height(), Rgb(t.Background));
    painter.setPen(Rgb(t.Colour));
    painter.drawText(t.X, t.Y + metrics.ascent(), text);
  }
}

void MemoryView::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }
