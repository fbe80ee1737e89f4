// The memory view: paints sixteen of the controller's display lines.
#pragma once

#include <QWidget>

class TProjFm;

class MemoryView : public QWidget {
  Q_OBJECT
 public:
  MemoryView(TProjFm& fm, QWidget* parent);

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TProjFm& FFm;
};
