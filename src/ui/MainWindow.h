// The main window: shows the controller's state and forwards the user's
// actions to its handlers.
#pragma once

#include <QMainWindow>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QWidget;
class MemoryView;
class FlyWindow;
class TProjFm;
class QPoint;
class QRect;
class QSize;
struct TMenuItem;
struct TButton;
struct TLabel;

// Where the fly window opens: next to the main window, on the screen.
QPoint FlyWindowPlace(const QRect& main, const QSize& fly, const QRect& screen);

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(TProjFm& fm);
  ~MainWindow() override;

  // Show the controller's state.
  void Sync();
  // Run a handler of the controller, then show the new state.
  void Run(const std::function<void()>& handler);
  void ShowFlyWindow(bool show);
  // Cancel, when an operation runs (Esc in either window).
  void CancelOperation();

  // For tests: the action of a menu item, the button of a button.
  QAction* ActionFor(const TMenuItem& item) const;
  QPushButton* ButtonFor(const TButton& button) const;
  QLabel* LabelFor(const TLabel& label) const;
  QComboBox* ChipSelect() const { return FChipSelect; }
  MemoryView* CodeImage() const { return FCodeImage; }
  QScrollBar* CodeScroll() const { return FCodeScroll; }
  QProgressBar* ProgressBar() const { return FProgress; }
  QLabel* SocketImage() const { return FSocketImage; }
  FlyWindow* Fly() const { return FFly; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* AddAction(QMenu* menu, TMenuItem& item, const std::function<void()>& handler);
  QMenu* AddSubmenu(QMenu* menu, TMenuItem& item);
  QPushButton* AddButton(QWidget* parent, TButton& button, int x, int y, int w, const std::function<void()>& handler);
  QLabel* AddLabel(QWidget* parent, TLabel& label, int x, int y, int w, int h);
  void BuildMenus();
  void BuildControls(QWidget* client);

  TProjFm& FFm;
  std::vector<std::pair<QAction*, TMenuItem*>> FActions;
  std::vector<std::pair<QPushButton*, TButton*>> FButtons;
  std::vector<std::pair<QLabel*, TLabel*>> FLabels;
  QWidget* FButtonPanel = nullptr;
  QComboBox* FChipSelect = nullptr;
  MemoryView* FCodeImage = nullptr;
  QScrollBar* FCodeScroll = nullptr;
  QProgressBar* FProgress = nullptr;
  QLabel* FSocketImage = nullptr;
  std::string FSocketShown;
  FlyWindow* FFly = nullptr;
  bool FSyncing = false;
  int FWheelRest = 0;  // wheel turn not yet a whole notch
};
