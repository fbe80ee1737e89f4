// The memory view: paints sixteen of the controller's display lines.
#pragma once

#include <QAbstractSlider>
#include <QWidget>

class TProjFm;

class MemoryView : public QWidget {
  Q_OBJECT
 public:
  MemoryView(TProjFm& fm, QWidget* parent);

  // The scroll bar's move for a key pressed in the view, or SliderNoAction.
  static QAbstractSlider::SliderAction ScrollActionFor(int key, Qt::KeyboardModifiers modifiers);

 signals:
  void doubleClicked();
  // A key asks the scroll bar to move.
  void scrollRequested(QAbstractSlider::SliderAction action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TProjFm& FFm;
};
