#include "ui/MemoryView.h"

#include <QPainter>

#include "app/TProjFm.h"

MemoryView::MemoryView(TProjFm& fm, QWidget* parent) : QWidget(parent), FFm(fm) {}

void MemoryView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

void MemoryView::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }
