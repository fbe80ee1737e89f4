/*
 * Builds the main window's menus and controls and ties each to a state record in the controller's
 * Ctl. User actions go through Run, which calls a controller handler and then Sync, and Sync
 * copies the whole state back to the widgets. The widgets thus decide nothing themselves, and a
 * handler only has to change the records. FActions, FButtons and FLabels hold the pairs that Sync
 * walks, so the records must stay at their addresses while the window lives. The fly window is
 * created and refreshed here as well.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QWheelEvent>
#include <algorithm>

#include "app/TProjFm.h"
#include "image/CodeLines.h"
#include "ui/FlyWindow.h"
#include "ui/MemoryView.h"
#include "ui/SocketPicture.h"
#include "ui/WheelGuard.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// One notch of a mouse wheel, in the units of QWheelEvent::angleDelta.
constexpr int kWheelNotch = 120;

// A label that forwards double clicks (the port label).
class ClickLabel : public QLabel {
 public:
  std::function<void()> OnDoubleClick;
  using QLabel::QLabel;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    // Without a handler the double click does nothing; BuildControls sets one for the port label
    // alone.
    if (OnDoubleClick && isEnabled()) OnDoubleClick();
  }
};

}  // namespace

QPoint FlyWindowPlace(const QRect& main, const QSize& fly, const QRect& screen) {
  // Beside the main window's top right corner, else beside its left edge,
  // and always whole on the screen.
  int x = main.right() + 1;
  // QRect::right() is the last pixel inside, hence the + 1. With a main window 632 wide at 1200, a
  // fly window 200 wide and a screen from 0 to 1919, x is 1832; 2032 is past 1920, so x becomes
  // 1200 - 200 = 1000.
  if (x + fly.width() > screen.right() + 1) x = main.left() - fly.width();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A fly window wider than the screen then starts at the screen's left edge.
  x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - fly.width()));
  const int y = std::clamp(main.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - fly.height()));
  return {x, y};
}

MainWindow::MainWindow(TProjFm& fm) : FFm(fm) {
  // The program ends through this window's close alone: while it is hidden
  // behind the fly window, the last message box closing must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  client->setFixedSize(632, 384);
  setCentralWidget(client);
  // The menus, the controls and the fly window must all exist before the Sync at the end, which
  // uses them without null checks.
  BuildMenus();
  BuildControls(client);
  FFly = new FlyWindow(fm, *this);
  // Esc works as Cancel while an operation runs.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { CancelOperation(); });
  // The layout holds the window at its size hint, so it grows to take in the menu and status bars
  // around the fixed client area and cannot be resized by the user.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  Sync();
}

// The fly window is created without being given a Qt parent here, so it is deleted by hand.
MainWindow::~MainWindow() { delete FFly; }

// Adds a menu entry and pairs it with its record. Enabled, Visible and Checked are not read here;
// the Sync that ends the constructor applies them.
QAction* MainWindow::AddAction(QMenu* menu, TMenuItem& item, const std::function<void()>& handler) {
  QAction* action = menu->addAction(Q(item.Caption));
  if (!item.ShortCut.empty()) action->setShortcut(QKeySequence(Q(item.ShortCut)));
  // The handler is captured by value because the argument is usually a temporary that is gone
  // after this call. triggered is not emitted by setChecked, so Sync can set check marks without
  // running handlers.
  connect(action, &QAction::triggered, this, [this, handler] { Run(handler); });
  FActions.emplace_back(action, &item);
  return action;
}

// A null menu puts the new one on the menu bar. The submenu's own action is registered, so Sync
// can rename, disable or hide it like an ordinary entry.
QMenu* MainWindow::AddSubmenu(QMenu* menu, TMenuItem& item) {
  QMenu* sub = menu ? menu->addMenu(Q(item.Caption)) : menuBar()->addMenu(Q(item.Caption));
  FActions.emplace_back(sub->menuAction(), &item);
  return sub;
}

// fm is itself a reference, so the lambdas that capture it by reference refer to the controller
// and stay valid after this function returns. Loop counters are captured by value for the opposite
// reason: they are gone by the time an item is clicked.
void MainWindow::BuildMenus() {
  TMainControls& c = FFm.Ctl;
  TProjFm& fm = FFm;

  QMenu* file = AddSubmenu(nullptr, c.File1);
  AddAction(file, c.Load1, [&fm] { fm.LoadButtClick(); });
  AddAction(file, c.Save1, [&fm] { fm.SaveButtClick(); });
  AddAction(file, c.Merge1, [&fm] { fm.Merge1Click(); });
  AddAction(file, c.Refresh1, [&fm] { fm.Refresh1Click(); });
  AddAction(file, c.Clear1, [&fm] { fm.Clear1Click(); });
  file->addSeparator();
  QMenu* models = AddSubmenu(file, c.ProgrammerModel1);
  // One model at a time: radio items.
  auto* modelGroup = new QActionGroup(models);
  // A click on the model already checked leaves it checked. Which one is marked after a click
  // comes from the records, through Sync.
  modelGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (int type = 0; type < 6; ++type) {
    QAction* model = AddAction(models, c.ModelItems[type], [&fm, type] { fm.ProgrammerModelClick(type); });
    model->setCheckable(true);
    modelGroup->addAction(model);
  }
  models->addSeparator();
  QMenu* polarity = AddSubmenu(models, c.ResetPolarity1);
  // The two polarity items are in no action group, so their marks depend on the Checked fields of
  // the records alone.
  AddAction(polarity, c.Positive1, [&fm] { fm.Positive1Click(); })->setCheckable(true);
  AddAction(polarity, c.Negative1, [&fm] { fm.Negative1Click(); })->setCheckable(true);
  AddAction(file, c.Port1, [&fm] { fm.Port1Click(); });
  AddAction(file, c.SerialOff1, [&fm] { fm.SerialOff1Click(); });
  file->addSeparator();
  QMenu* recent = AddSubmenu(file, c.RecentFiles1);
  for (int i = 0; i < 4; ++i) AddAction(recent, c.RecentFile1[i], [&fm, i] { fm.RecentFileClick(i); });
  QMenu* mplab = AddSubmenu(file, c.Mplab1);
  AddAction(mplab, c.Start1, [&fm] { fm.Start1Click(); });
  AddAction(mplab, c.Path1, [&fm] { fm.Path1Click(); })->setCheckable(true);
  file->addSeparator();
  AddAction(file, c.Exit1, [&fm] { fm.Exit1Click(); });
  AddAction(file, c.DevList1, [&fm] { fm.DevList1Click(); });

  QMenu* programmer = AddSubmenu(nullptr, c.Programmer1);
  AddAction(programmer, c.Program1, [&fm] { fm.ProgButtClick(); });
  AddAction(programmer, c.Read1, [&fm] { fm.ReadButtClick(); });
  AddAction(programmer, c.Verify1, [&fm] { fm.VerfButtClick(); });
  AddAction(programmer, c.Blank1, [&fm] { fm.BlankButtClick(); });
  AddAction(programmer, c.Oscal1, [&fm] { fm.OscalButtClick(); });
  AddAction(programmer, c.Cancel1, [] {});
  QMenu* debug = AddSubmenu(programmer, c.DebugVector1);
  AddAction(debug, c.ReadDebug, [&fm] { fm.ReadDebugClick(); });
  AddAction(debug, c.WriteDebug, [&fm] { fm.WriteDebugClick(); });
  programmer->addSeparator();
  AddAction(programmer, c.Reset1, [&fm] { fm.Reset1Click(); });

  QMenu* options = AddSubmenu(nullptr, c.Options1);
  AddAction(options, c.EditHEXCode1, [&fm] { fm.EditHEXCode1Click(); });
  AddAction(options, c.Edit1, [&fm] { fm.Edit1Click(); });
  AddAction(options, c.FuseValue1, [&fm] { fm.FuseValue1Click(); });
  AddAction(options, c.ReadCalibrationWords1, [&fm] { fm.ReadCalibrationWords1Click(); });
  AddAction(options, c.ReadChipID1, [&fm] { fm.ReadChipID1Click(); });
  options->addSeparator();
  AddAction(options, c.IgnoreBlankCheck1, [&fm] { fm.IgnoreBlankCheck1Click(); })->setCheckable(true);
  AddAction(options, c.VerifyAll1, [&fm] { fm.VerifyAll1Click(); })->setCheckable(true);
  AddAction(options, c.FlyWindow1, [&fm] { fm.FlyWindow1Click(); });
  AddAction(options, c.AutoUpdateFiles1, [&fm] { fm.AutoUpdateFiles1Click(); })->setCheckable(true);
  AddAction(options, c.ICSPMode1, [&fm] { fm.ICSPMode1Click(); })->setCheckable(true);
  AddAction(options, c.AutoProgram, [&fm] { fm.AutoProgramClick(); })->setCheckable(true);
  AddAction(options, c.Production1, [&fm] { fm.Production1Click(); });
  QMenu* cal = AddSubmenu(options, c.CalProgramOptions1);
  AddAction(cal, c.ErrorMessage1, [&fm] { fm.ErrorMessage1Click(); })->setCheckable(true);
  AddAction(cal, c.InsertOriginalIntoFile1, [&fm] { fm.InsertOriginalIntoFile1Click(); })->setCheckable(true);
  AddAction(cal, c.InsertFileIntoOriginal1, [&fm] { fm.InsertFileIntoOriginal1Click(); })->setCheckable(true);
  AddAction(options, c.EepLineMode, [&fm] { fm.EepLineModeClick(); })->setCheckable(true);

  QMenu* help = AddSubmenu(nullptr, c.Help1);
  AddAction(help, c.Contents1, [&fm] { fm.Contents1Click(); });
  AddAction(help, c.About1, [&fm] { fm.About1Click(); });
  AddAction(help, c.Version1, [&fm] { fm.Version1Click(); });
}

// Works like AddAction: the button's click runs the handler through Run, and the pair lets Sync
// keep caption, state and hint current. x and y are relative to the parent.
QPushButton* MainWindow::AddButton(QWidget* parent, TButton& button, int x, int y, int w,
                                   const std::function<void()>& handler) {
  auto* b = new QPushButton(Q(button.Caption), parent);
  b->setGeometry(x, y, w, 25);
  connect(b, &QPushButton::clicked, this, [this, handler] { Run(handler); });
  FButtons.emplace_back(b, &button);
  return b;
}

// Creates each label as a ClickLabel, though it returns a QLabel; BuildControls relies on that for
// the port label. The text stays empty until Sync.
QLabel* MainWindow::AddLabel(QWidget* parent, TLabel& label, int x, int y, int w, int h) {
  auto* l = new ClickLabel(parent);
  l->setGeometry(x, y, w, h);
  FLabels.emplace_back(l, &label);
  return l;
}

// Lays the controls out at fixed positions within the 632 by 384 client area. Values, ranges and
// label texts are left to Sync.
void MainWindow::BuildControls(QWidget* client) {
  TMainControls& c = FFm.Ctl;
  TProjFm& fm = FFm;
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);

  // Memory view and its scroll bar.
  auto* panel2 = new QWidget(client);
  panel2->setGeometry(8, 8, 438, 231);
  FCodeImage = new MemoryView(fm, panel2);
  FCodeImage->setGeometry(0, 0, 438, 231);
  FCodeImage->setFont(mono);
  FCodeImage->setToolTip(Q(c.CodeImage.Hint));
  connect(FCodeImage, &MemoryView::doubleClicked, this, [this] { Run([this] { FFm.CodeImageDblClick(); }); });
  FCodeScroll = new QScrollBar(Qt::Vertical, client);
  FCodeScroll->setGeometry(446, 8, 17, 231);
  // A click in the trough pages the view by what it shows.
  FCodeScroll->setPageStep(kCodeViewRows);
  connect(FCodeScroll, &QScrollBar::valueChanged, this, [this](int value) {
    // Sync sets the range and value of this bar, which can emit valueChanged. Without the test,
    // that would run the handler and start another Sync inside the first.
    if (FSyncing) return;
    Run([this, value] {
      // The position is stored first, so that the handler and the repaint both see the new one.
      FFm.Ctl.CodeScroll.Position = value;
      FFm.CodeScrollChange();
    });
  });
  // Keys pressed in the view become slider actions on the bar, so they end in the same
  // valueChanged handler as a drag of the bar.
  connect(FCodeImage, &MemoryView::scrollRequested, FCodeScroll, &QScrollBar::triggerAction);
  // Both widgets send their events through eventFilter, which handles the wheel for either and the
  // focus changes for the bar only.
  FCodeScroll->installEventFilter(this);
  FCodeImage->installEventFilter(this);

  // Status line.
  auto* com = static_cast<ClickLabel*>(AddLabel(client, c.ComLabel, 8, 246, 48, 18));
  com->OnDoubleClick = [this] { Run([this] { FFm.Port1Click(); }); };
  com->setFont(mono);
  AddLabel(client, c.ICSPLabel, 58, 246, 30, 18)->setFont(mono);
  // Room for the count of chips done: "Auto 99".
  AddLabel(client, c.AutoLabel, 90, 246, 46, 18)->setFont(mono);
  AddLabel(client, c.StatusLabel, 136, 246, 190, 18)->setFont(mono);
  // The client area has no room left: the checksums and the chip counts go
  // into a status bar below it.
  QLabel* checksum = AddLabel(statusBar(), c.ChecksumLabel, 0, 0, 0, 0);
  checksum->setFont(mono);
  // The stretch of 1 gives the checksums the spare width; the permanent widget with the counts
  // stays at the right end.
  statusBar()->addWidget(checksum, 1);
  QLabel* counts = AddLabel(statusBar(), c.CountLabel, 0, 0, 0, 0);
  counts->setFont(mono);
  statusBar()->addPermanentWidget(counts);
  statusBar()->setSizeGripEnabled(false);
  FProgress = new QProgressBar(client);
  FProgress->setGeometry(328, 248, 135, 14);
  FProgress->setTextVisible(false);

  // Right column: socket picture, chip selector, Cancel, clock.
  FSocketImage = new QLabel(client);
  FSocketImage->setGeometry(497, 4, kSocketPictureWidth, kSocketPictureHeight);
  AddLabel(client, c.ChipSelectLabel, 480, 274, 140, 16)->setAlignment(Qt::AlignCenter);
  FChipSelect = new QComboBox(client);
  FChipSelect->setGeometry(480, 292, 140, 24);
  FChipSelect->setMaxVisibleItems(9);
  // A chip change empties the image: the wheel never makes one in passing.
  IgnoreWheel(FChipSelect);
  // activated comes only from a choice by the user, not from the setCurrentIndex in Sync. It also
  // comes when the same chip is chosen again, so ChipSelectChange runs then too.
  connect(FChipSelect, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    Run([this, index] {
      FFm.Ctl.ChipSelect.ItemIndex = index;
      FFm.ChipSelectChange();
    });
  });
  // Cancel sits on the client area, not on the button panel, so it stays usable when Sync disables
  // the panel as a whole.
  AddButton(client, c.CanButt, 505, 322, 90, [&fm] { fm.CanButtClick(); });
  AddLabel(client, c.TimeLabel, 480, 356, 140, 18)->setAlignment(Qt::AlignCenter);

  // Button panel.
  FButtonPanel = new QWidget(client);
  FButtonPanel->setGeometry(8, 272, 455, 106);
  AddButton(FButtonPanel, c.LoadButt, 0, 8, 108, [&fm] { fm.LoadButtClick(); });
  AddButton(FButtonPanel, c.MergeButt, 116, 8, 108, [&fm] { fm.Merge1Click(); });
  AddButton(FButtonPanel, c.RefreshButt, 232, 8, 108, [&fm] { fm.Refresh1Click(); });
  AddButton(FButtonPanel, c.SaveButt, 347, 8, 108, [&fm] { fm.SaveButtClick(); });
  // Six buttons of 70 at a pitch of 77 fill the panel exactly: 5 * 77 + 70 = 455.
  AddButton(FButtonPanel, c.ProgButt, 0, 44, 70, [&fm] { fm.ProgButtClick(); });
  AddButton(FButtonPanel, c.VerfButt, 77, 44, 70, [&fm] { fm.VerfButtClick(); });
  AddButton(FButtonPanel, c.ReadButt, 154, 44, 70, [&fm] { fm.ReadButtClick(); });
  AddButton(FButtonPanel, c.BlankButt, 231, 44, 70, [&fm] { fm.BlankButtClick(); });
  AddButton(FButtonPanel, c.OscalButt, 308, 44, 70, [&fm] { fm.OscalButtClick(); });
  AddButton(FButtonPanel, c.FuseButt, 385, 44, 70, [&fm] { fm.FuseButtClick(); });
}

void MainWindow::CancelOperation() {
  // When idle this does nothing, so Esc reaches the controller only while there is something to
  // cancel.
  if (FFm.OperationRunning()) Run([this] { FFm.CanButtClick(); });
}

// The handler must finish before Sync reads the state. If it throws, Sync is skipped and the
// widgets keep showing the old state.
void MainWindow::Run(const std::function<void()>& handler) {
  handler();
  Sync();
}

void MainWindow::Sync() {
  // A plain flag, not a counter: a Sync nested in this one would clear it early and let the scroll
  // bar's signal through for the rest.
  FSyncing = true;
  const TMainControls& c = FFm.Ctl;
  // The desktop's mark of unsaved changes follows the file names.
  setWindowTitle(Q(c.Caption) + (FFm.Image.FDataChanged ? " *" : ""));
  for (auto& [action, item] : FActions) {
    action->setText(Q(item->Caption));
    action->setEnabled(item->Enabled);
    action->setVisible(item->Visible);
    // An entry created as plain becomes checkable the first time its record is checked. It stays
    // so, which lets a later Sync remove the mark again.
    if (action->isCheckable() || item->Checked) {
      action->setCheckable(true);
      action->setChecked(item->Checked);
    }
  }
  for (auto& [button, state] : FButtons) {
    button->setText(Q(state->Caption));
    button->setEnabled(state->Enabled);
    button->setVisible(state->Visible);
    button->setToolTip(Q(state->Hint));
  }
  for (auto& [label, state] : FLabels) {
    label->setText(Q(state->Caption));
    label->setEnabled(state->Enabled);
    label->setVisible(state->Visible);
    // Labels show their hint only when the record asks for it, while the buttons above always show
    // theirs.
    label->setToolTip(state->ShowHint ? Q(state->Hint) : QString());
  }
  FButtonPanel->setEnabled(c.ButtonPanelEnabled);

  QStringList items;
  for (const std::string& item : c.ChipSelect.Items) items << Q(item);
  QStringList shown;
  for (int i = 0; i < FChipSelect->count(); ++i) shown << FChipSelect->itemText(i);
  {
    QSignalBlocker block(FChipSelect);
    // The list is refilled only when its texts differ from those shown, as Sync runs after each
    // handler and usually finds them unchanged. The blocker keeps the box silent during the refill
    // and the selection.
    if (items != shown) {
      FChipSelect->clear();
      FChipSelect->addItems(items);
    }
    // Set on each Sync, also without a refill, so the box returns to the controller's chip if the
    // handler did not accept the user's choice.
    FChipSelect->setCurrentIndex(c.ChipSelect.ItemIndex);
  }
  FChipSelect->setEnabled(c.ChipSelect.Enabled);

  // Range before value, here and for the scroll bar: QProgressBar ignores a value outside its
  // range, and a scroll bar cuts it to the range, so the old range could spoil the new position.
  FProgress->setRange(c.ProgressBar1.Min, c.ProgressBar1.Max);
  FProgress->setValue(c.ProgressBar1.Position);
  FCodeScroll->setRange(c.CodeScroll.Min, c.CodeScroll.Max);
  FCodeScroll->setValue(c.CodeScroll.Position);
  // The view reads the controller when it paints, so a repaint request is enough.
  FCodeImage->update();

  // The picture is drawn again only when its name changes. The null test makes sure the first Sync
  // draws one even if the names already match.
  if (FSocketShown != c.SocketPicture || FSocketImage->pixmap().isNull()) {
    FSocketShown = c.SocketPicture;
    FSocketImage->setPixmap(QPixmap::fromImage(SocketPicture(c.SocketPicture)));
  }
  FFly->Sync();
  FSyncing = false;
}

void MainWindow::ShowFlyWindow(bool show) {
  // Refreshed first, so the window shows the current state and its size is up to date before it is
  // placed.
  FFly->Sync();
  if (show) {
    FFly->move(FlyWindowPlace(frameGeometry(), FFly->frameGeometry().size(), screen()->availableGeometry()));
    FFly->show();
    // raise puts it above other windows, and activateWindow asks for the keyboard, so its keys
    // work at once.
    FFly->raise();
    FFly->activateWindow();
  } else {
    FFly->hide();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // FClosed is tested first, so CloseButtClick is not called again once the controller is closed.
  // When it returns false, the close is refused and the window stays.
  if (FFm.FClosed || FFm.CloseButtClick()) {
    // The fly window is a window of its own and would stay on the screen. hide sends it no close
    // event, so its closeEvent does not run.
    FFly->hide();
    event->accept();
  } else {
    event->ignore();
  }
  // Needed after a refusal too, since CloseButtClick may have changed the state.
  Sync();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The focus handlers are called directly, not through Run, so no Sync follows, and the event
  // still goes on to the bar.
  if (watched == FCodeScroll && event->type() == QEvent::FocusIn) FFm.CodeScrollEnter();
  if (watched == FCodeScroll && event->type() == QEvent::FocusOut) FFm.CodeScrollExit();
  if (event->type() == QEvent::Wheel) {
    // Over the view or its scroll bar: one line per notch. Fine wheels and
    // touchpads send parts of a notch, which add up.
    FWheelRest += static_cast<QWheelEvent*>(event)->angleDelta().y();
    Run([this] {
      for (; FWheelRest >= kWheelNotch; FWheelRest -= kWheelNotch) FFm.FormMouseWheel(kWheelNotch);
      for (; FWheelRest <= -kWheelNotch; FWheelRest += kWheelNotch) FFm.FormMouseWheel(-kWheelNotch);
    });
    // The event stops here, or the scroll bar would also scroll by its own rule.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Matches by address, so the argument must be the controller's own record and not a copy. Returns
// null when no entry was built for it.
QAction* MainWindow::ActionFor(const TMenuItem& item) const {
  for (auto& [action, state] : FActions)
    if (state == &item) return action;
  return nullptr;
}

// Covers the buttons made by AddButton, again by address; null for others.
QPushButton* MainWindow::ButtonFor(const TButton& button) const {
  for (auto& [b, state] : FButtons)
    if (state == &button) return b;
  return nullptr;
}

// Covers the labels made by AddLabel. The socket picture is not among them and has its own
// accessor.
QLabel* MainWindow::LabelFor(const TLabel& label) const {
  for (auto& [l, state] : FLabels)
    if (state == &label) return l;
  return nullptr;
}
