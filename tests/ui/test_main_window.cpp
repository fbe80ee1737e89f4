// The main window builds with every control and menu item of the controller,
// shows the controller's state, and is pictured for the README.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "DialogDriver.h"
#include "MainWindowHarness.h"
#include "ui/FlyWindow.h"
#include "ui/MemoryView.h"

namespace {

// Checks the real main window against the controller behind it: captions, shortcuts, hints, state,
// wheel and key handling, message boxes and the fly window's place. Tests reach a widget by
// handing the controller's control to ActionFor, ButtonFor or LabelFor. A change made directly in
// the controller shows only after Sync, while triggering an action changes the controller at once.
// Message boxes block, so their callbacks are queued with WhenShown before the call. Tests that
// depend on focus or shortcuts use ActiveWindow, which puts the window on screen and makes it
// active first.
struct MenuCase {
  // A pointer to member, so the table holds no address of a particular window. Each row is applied
  // to the harness's controls with c.*mc.Item.
  TMenuItem TMainControls::*Item;
  const char* Caption;
  const char* ShortCut;
  bool Checked;
  bool Enabled;
};

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(MainWindow, EveryMenuItemHasItsCaptionShortcutAndInitialState) {
  MainWindowHarness h;
  TMainControls& c = h.Fm->Ctl;
  // Each row is the state right after construction, so the defaults are fixed here too: positive
  // reset polarity, automatic file update and inserting the original into the file start checked,
  // and the two debug read and write items start disabled. A changed default has to be changed in
  // this table as well.
  const MenuCase cases[] = {
      {&TMainControls::File1, "&File", "", false, true},
      {&TMainControls::Load1, "&Load", "Ctrl+L", false, true},
      {&TMainControls::Save1, "&Save", "Ctrl+S", false, true},
      {&TMainControls::Merge1, "&Merge", "Ctrl+M", false, true},
      {&TMainControls::Refresh1, "&Refresh", "Ctrl+R", false, true},
      {&TMainControls::Clear1, "&Clear", "", false, true},
      {&TMainControls::ProgrammerModel1, "Progr&ammer", "", false, true},
      {&TMainControls::ResetPolarity1, "Reset Polarity", "", false, true},
      {&TMainControls::Positive1, "&Positive", "", true, true},
      {&TMainControls::Negative1, "&Negative", "", false, true},
      {&TMainControls::Port1, "&Port", "", false, true},
      {&TMainControls::SerialOff1, "Turn Serial &Off", "Ctrl+O", false, true},
      {&TMainControls::RecentFiles1, "Recent &Files", "", false, true},
      {&TMainControls::Mplab1, "MPLA&B\u00ae", "", false, true},
      {&TMainControls::Start1, "&Start", "", false, true},
      {&TMainControls::Path1, "&Path", "", false, true},
      {&TMainControls::Exit1, "E&xit", "Ctrl+Q", false, true},
      {&TMainControls::Programmer1, "&Programmer", "", false, true},
      {&TMainControls::Program1, "&Program", "F9", false, true},
      {&TMainControls::Read1, "&Read", "F10", false, true},
      {&TMainControls::Verify1, "&Verify", "F11", false, true},
      {&TMainControls::Blank1, "&Blank", "F12", false, true},
      {&TMainControls::Oscal1, "&OSCAL", "F5", false, true},
      {&TMainControls::Cancel1, "&Cancel", "", false, true},
      {&TMainControls::DebugVector1, "&Debug Vector", "", false, true},
      {&TMainControls::ReadDebug, "&Read", "", false, false},
      {&TMainControls::WriteDebug, "&Write", "", false, false},
      {&TMainControls::Reset1, "Rese&t Programmer", "Ctrl+X", false, true},
      {&TMainControls::Options1, "&Options", "", false, true},
      {&TMainControls::EditHEXCode1, "Edit HE&X Code", "Ctrl+H", false, true},
      {&TMainControls::Edit1, "&Edit Chip List", "", false, true},
      {&TMainControls::FuseValue1, "&Fuse Value", "", false, true},
      {&TMainControls::ReadCalibrationWords1, "Calibration &Word(s)", "", false, true},
      {&TMainControls::ReadChipID1, "Read Chip &Info", "", false, true},
      {&TMainControls::IgnoreBlankCheck1, "Ignore &Blank Check", "", false, true},
      {&TMainControls::VerifyAll1, "&Verify the whole chip after programming", "", false, true},
      {&TMainControls::FlyWindow1, "Fl&y Window", "Ctrl+F", false, true},
      {&TMainControls::AutoUpdateFiles1, "&Auto Update Files", "", true, true},
      {&TMainControls::ICSPMode1, "I&CSP Mode", "", false, true},
      {&TMainControls::AutoProgram, "Auto &Program", "", false, true},
      {&TMainControls::CalProgramOptions1, "Cal Program &Options", "", false, true},
      {&TMainControls::ErrorMessage1, "&Message Prompt", "", false, true},
      {&TMainControls::InsertOriginalIntoFile1, "Insert &Original Into File", "", true, true},
      {&TMainControls::InsertFileIntoOriginal1, "&Use File", "", false, true},
      {&TMainControls::EepLineMode, "EEPROM Override", "", false, true},
      {&TMainControls::Help1, "&Help", "", false, true},
      {&TMainControls::Contents1, "&Contents", "F1", false, true},
      {&TMainControls::About1, "&About", "", false, true},
      {&TMainControls::Version1, "&Protocol", "", false, true},
  };
  for (const MenuCase& mc : cases) {
    SCOPED_TRACE(mc.Caption);
    QAction* action = h.Window->ActionFor(c.*mc.Item);
    // Stops the test before the pointer is used. The trace set above names the row by its caption.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(Text(action->text()), mc.Caption);
    EXPECT_EQ(Text(action->shortcut().toString()), mc.ShortCut);
    EXPECT_EQ(action->isChecked(), mc.Checked);
    EXPECT_EQ(action->isEnabled(), mc.Enabled);
    EXPECT_TRUE(action->isVisible());
  }
  // The six board models, then the device list item nobody can reach.
  const char* const models[] = {"&Vorna", "&Qelta-A", "Q&uenzil", "&Dravik", "&Zumel", "&Harvo"};
  // The position in the list of names is also the index into ModelItems, so the two have to keep
  // the same order.
  for (int type = 0; type < 6; ++type) {
    QAction* action = h.Window->ActionFor(c.ModelItems[type]);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(Text(action->text()), models[type]);
    EXPECT_TRUE(action->isCheckable());
    // Radio items: one model at a time.
    ASSERT_NE(action->actionGroup(), nullptr);
    // Exclusive means that checking one model unchecks the others, and that clicking the checked
    // one does not clear it.
    EXPECT_EQ(action->actionGroup()->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
  }
  // Only the existence of the recent file entries is checked, as their captions depend on the
  // files opened.
  for (const TMenuItem& recent : c.RecentFile1) ASSERT_NE(h.Window->ActionFor(recent), nullptr);
  QAction* devList = h.Window->ActionFor(c.DevList1);
  ASSERT_NE(devList, nullptr);
  EXPECT_EQ(Text(devList->text()), "Dev List");
  EXPECT_FALSE(devList->isVisible());
  // The menu bar holds the four menus in order.
  QList<QAction*> top = h.Window->menuBar()->actions();
  // The size is asserted first because the lines below index up to top[3].
  ASSERT_EQ(top.size(), 4);
  EXPECT_EQ(Text(top[0]->text()), "&File");
  EXPECT_EQ(Text(top[3]->text()), "&Help");
}

TEST(MainWindow, ControlsCarryTheirCaptionsAndHints) {
  MainWindowHarness h;
  TMainControls& c = h.Fm->Ctl;
  // This is the area below the menu bar. The height of the bar depends on the style and font, so
  // the size of the whole window is not compared.
  EXPECT_EQ(h.Window->centralWidget()->size(), QSize(632, 384));
  // The controls are held by pointer because ButtonFor has to be given the controller's own
  // object, not a copy of it.
  const std::pair<TButton*, const char*> buttons[] = {
      {&c.LoadButt, "&Load"},    {&c.MergeButt, "Merge"},  {&c.RefreshButt, "Refresh"}, {&c.SaveButt, "&Save"},
      {&c.ProgButt, "Pro&gram"}, {&c.VerfButt, "&Verify"}, {&c.ReadButt, "&Read"},      {&c.BlankButt, "&Blank"},
      {&c.OscalButt, "&CALIB"},  {&c.FuseButt, "Fuses"},   {&c.CanButt, "Ca&ncel"}};
  for (auto& [button, caption] : buttons) {
    QPushButton* b = h.Window->ButtonFor(*button);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Text(b->text()), caption);
  }
  EXPECT_EQ(Text(h.Window->LabelFor(c.StatusLabel)->text()), "Ready");
  EXPECT_EQ(Text(h.Window->LabelFor(c.ComLabel)->text()), "COM x");
  // The port label's hint shows only while it names an open port.
  EXPECT_EQ(Text(h.Window->LabelFor(c.ComLabel)->toolTip()), "");
  EXPECT_EQ(Text(h.Window->LabelFor(c.ChipSelectLabel)->text()), "Chip Selector");
  EXPECT_EQ(h.Window->ChipSelect()->maxVisibleItems(), 9);
}

TEST(MainWindow, ReflectsTheControllersState) {
  MainWindowHarness h;
  TMainControls& c = h.Fm->Ctl;
  // These assignments go straight to the controller's fields, and the widgets keep their old state
  // until Sync below. Adding a control to the window means adding it to what Sync copies.
  c.StatusLabel.Caption = "Reading ROM...";
  c.ChipSelect.Items = {"16F84A", "16F628A"};
  c.ChipSelect.ItemIndex = 1;
  c.ChipSelect.Enabled = false;
  c.ProgressBar1.Position = 40;
  c.Program1.Enabled = false;
  c.Caption = "Quenzil    Re.1.30  <blink.hex>";
  h.Window->Sync();
  EXPECT_EQ(Text(h.Window->LabelFor(c.StatusLabel)->text()), "Reading ROM...");
  EXPECT_EQ(h.Window->ChipSelect()->count(), 2);
  EXPECT_EQ(Text(h.Window->ChipSelect()->currentText()), "16F628A");
  EXPECT_FALSE(h.Window->ChipSelect()->isEnabled());
  EXPECT_FALSE(h.Window->ActionFor(c.Program1)->isEnabled());
  EXPECT_EQ(Text(h.Window->windowTitle()), "Quenzil    Re.1.30  <blink.hex>");
  // The desktop's mark of unsaved changes, after the file names.
  h.Fm->Image.FDataChanged = true;
  // The star is added by the window during Sync. The controller's Caption stays without it, so
  // code that compares captions need not strip it.
  h.Window->Sync();
  EXPECT_EQ(Text(h.Window->windowTitle()), "Quenzil    Re.1.30  <blink.hex> *");
}

TEST(MainWindow, MenuActionsReachTheController) {
  MainWindowHarness h;
  TMainControls& c = h.Fm->Ctl;
  // Triggering stands for a user's click. No Sync follows, so both the controller's flag and the
  // action's check mark must be right when trigger returns.
  h.Window->ActionFor(c.IgnoreBlankCheck1)->trigger();
  EXPECT_TRUE(c.IgnoreBlankCheck1.Checked);
  EXPECT_TRUE(h.Window->ActionFor(c.IgnoreBlankCheck1)->isChecked());
  // This item starts checked, so one trigger turns it off, unlike the two others here.
  h.Window->ActionFor(c.AutoUpdateFiles1)->trigger();
  EXPECT_FALSE(c.AutoUpdateFiles1.Checked);
  h.Window->ActionFor(c.VerifyAll1)->trigger();
  EXPECT_TRUE(c.VerifyAll1.Checked);
  EXPECT_TRUE(h.Window->ActionFor(c.VerifyAll1)->isChecked());
  // Follows the flag one step further, into the options that OperationOptions builds for a chip
  // operation.
  EXPECT_TRUE(h.Fm->OperationOptions().VerifyAll);
}

TEST(MainWindow, Screenshot) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  // A chip from the shipped list with a small program loaded, as a user sees it.
  std::filesystem::copy_file(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", h.Dir.Path + "chipinfo.cid");
  fm.SetProgramVersion(1, false);
  ASSERT_TRUE(fm.CheckAndLoadChipData());
  fm.Ctl.ChipSelect.ItemIndex = fm.FindChipCBText("16F628A");
  // FindChipCBText gives -1 when the name is not in the list, and going on would select no chip.
  ASSERT_NE(fm.Ctl.ChipSelect.ItemIndex, -1);
  fm.PreSelectChip();
  std::string program;
  const char* const records[] = {":100000008316860183128601860A06200428FF30A3", ":08001000A000A00B0A28080063",
                                 ":02400E00503F21", ":104200004C00450044002000480065006C006C0034", ":00000001FF"};
  // The Intel HEX records are kept without line ends in the table and joined here with CR LF. The
  // last one is the end-of-file record.
  for (const char* r : records) program += std::string(r) + "\r\n";
  ASSERT_TRUE(fm.DoLoadProcedure(false, h.Dir.Write("blink.hex", program)));
  // No board is attached in this test, so the labels a connected user would see are set by hand.
  // They have to be set before Sync to be in the picture.
  fm.Ctl.ComLabel.Caption = "COM 1";
  fm.Ctl.StatusLabel.Caption = "Qelta-A board connected";
  fm.Ctl.TimeLabel.Caption = "12:00:00";
  h.Window->Sync();
  h.Window->show();
  QPixmap picture = h.Window->grab();
  EXPECT_FALSE(picture.isNull());
  // Saving does not create directories, so the path is made first. The picture is written into the
  // source tree, so each run of this test replaces the one kept there.
  QDir().mkpath(QUENZIL_SOURCE_DIR "/docs/screenshots");
  EXPECT_TRUE(picture.save(QUENZIL_SOURCE_DIR "/docs/screenshots/main-window.png"));
}

// A file name or a quoted line that looks like markup is shown as written.
TEST(MainWindow, MessagesShowNamesAsTextNotMarkup) {
  MainWindowHarness h;
  WhenShown(h.Window.get(), [](QDialog& box) {
    // These are the object names Qt gives the labels inside a message box. The second label is
    // created only when there is informative text, which is why the call below passes a detail
    // line as its last argument.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
      auto* label = box.findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
    }
  });
  h.View.MessageDlg("File not found\r\r/tmp/<b>A</b>.HEX", mtError, mbOK, "<img src=\"/tmp/x.png\">: gone");
}

// Enter does not say Yes to a question whose Yes erases a chip, known by
// what the question is, whatever its words; other questions keep Yes first.
// Every box is wide enough for its title.
TEST(MainWindow, EraseQuestionsDefaultToNoAndTitlesFit) {
  MainWindowHarness h;
  struct Case {
    TQuestion question;
    const char* text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    TModalResult enter;  // what Enter answers
  };
  // The pairs that matter are those where words and kind disagree. The NotBlank question that only
  // says "program this chip" still answers No, while the Other question that speaks of erasing
  // comments answers Yes. A choice made by searching the text would fail on both.
  const Case cases[] = {
      {TQuestion::EraseChip, "This will totally erase the chip.\r\rDo you wish to continue?", mtConfirmation, mbYesNo,
       mrNo},
      {TQuestion::NotBlank, "ROM = Not Erased\r\rContinue to erase and program this chip?", mtConfirmation, mbYesNo,
       mrNo},
      {TQuestion::NotBlank, "ROM = Not Erased\r\rContinue to program this chip?", mtConfirmation, mbYesNo, mrNo},
      // During automatic programming, where Cancel stops the run.
      {TQuestion::NotBlank, "ROM = Not Erased\r\rContinue to erase and program this chip?", mtConfirmation,
       mbYesNoCancel, mrNo},
      {TQuestion::Other, "Do you want to erase the chip list's comments?", mtConfirmation, mbYesNo, mrYes},
      {TQuestion::Other, "Auto File Update is enabled.\r\rDo you want to un-check this feature?", mtInformation,
       mbYesNo, mrYes},
      {TQuestion::Other, "Nothing to program", mtInformation, mbOK, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WhenShown(h.Window.get(), [](QDialog& box) {
      // The title must fit with 160 pixels to spare, as the title bar also holds buttons and
      // margins. With a title 200 pixels wide, the box must be at least 360 wide.
      EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160)
          << box.width() << " " << box.fontMetrics().horizontalAdvance(box.windowTitle());
      // Return presses whichever button is the default, so the result of Ask shows which one that
      // was. It also closes the box, which lets Ask return.
      QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(h.View.Ask(c.question, c.text, c.type, c.buttons), c.enter);
  }
}

TEST(MainWindow, ClockShowsTheTimeWithSeconds) {
  // No harness is used here, so the application object is created explicitly before the platform
  // class is used.
  EnsureQApplication();
  QtPlatform platform;
  const std::string time = platform.LongTimeString();
  // h:mm:ss in some form, without a time zone name.
  EXPECT_EQ(std::count(time.begin(), time.end(), ':'), 2) << time;
  EXPECT_EQ(time.find("UTC"), std::string::npos) << time;
}

TEST(MainWindow, ButtonsCarryTheirHints) {
  MainWindowHarness h;
  TMainControls& c = h.Fm->Ctl;
  // Only buttons that have a hint are listed. The text comes from the controls themselves, with no
  // Sync in between.
  const std::pair<TButton*, const char*> hints[] = {{&c.LoadButt, "Load a file"},
                                                    {&c.MergeButt, "Merge HEX files"},
                                                    {&c.RefreshButt, "Reload HEX Files"},
                                                    {&c.SaveButt, "Save a file"},
                                                    {&c.OscalButt, "Set/Read OSCAL"}};
  for (auto& [button, hint] : hints) EXPECT_EQ(Text(h.Window->ButtonFor(*button)->toolTip()), hint);
  EXPECT_EQ(Text(h.Window->CodeImage()->toolTip()), "Double click to edit");
}

namespace {

// The window on screen and active, the shipped chip list loaded and 16F84A
// selected.
struct ActiveWindow : MainWindowHarness {
  // The order counts: the list file must be in the harness's directory before it is loaded, the
  // list loaded before the chip is looked up, and the widgets synced before the window is shown.
  ActiveWindow() {
    std::filesystem::copy_file(QUENZIL_SOURCE_DIR "/data/chipinfo.cid", Dir.Path + "chipinfo.cid");
    Fm->FStartupPending = false;
    Fm->SetProgramVersion(1, false);
    // EXPECT is used because the ASSERT macros return from the function, which does not compile in
    // a constructor. A failed load is therefore recorded and the constructor goes on.
    EXPECT_TRUE(Fm->CheckAndLoadChipData());
    Fm->Ctl.ChipSelect.ItemIndex = Fm->FindChipCBText("16F84A");
    Fm->PreSelectChip();
    Window->Sync();
    ShowActive();
  }
};

}  // namespace

// A wheel turned over the selector picks no chip, whether or not the
// keyboard is there (it stays there after a pick): a chip change empties the
// image.
TEST(MainWindow, WheelNeverChangesTheChip) {
  ActiveWindow h;
  TProjFm& fm = *h.Fm;
  QComboBox* select = h.Window->ChipSelect();
  const int chosen = fm.Ctl.ChipSelect.ItemIndex;
  // The value 5 is a marker. Picking a chip, even the same one again, could leave the index right
  // but would lose these words.
  fm.Image.FRomData.assign(fm.Chip.FRomSize, 5);
  // Moves the keyboard to the memory view, so the first turn meets a selector without focus. The
  // check after it makes sure that the wheel does not pull the focus over either.
  h.Window->CodeImage()->setFocus(Qt::MouseFocusReason);
  SendWheel(select, -120);
  EXPECT_FALSE(select->hasFocus());
  select->setFocus(Qt::TabFocusReason);
  SendWheel(select, -120);
  // With the turn before and after it, the sum is -120 - 240 + 120 = -240. The turns do not cancel
  // out, so a selector that followed them could not pass by returning to its start that way.
  SendWheel(select, -240);
  SendWheel(select, 120);
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, chosen);
  EXPECT_EQ(select->currentIndex(), chosen);
  EXPECT_EQ(fm.FSelectedChip, chosen);
  EXPECT_EQ(fm.Image.FRomData[0], 5);
}

// F1 and Ctrl+Q beside the menus' own keys; the fly window opens beside the
// main window and Esc brings the main window back.
TEST(MainWindow, DesktopKeysAndTheFlyWindow) {
  ActiveWindow h;
  TProjFm& fm = *h.Fm;
  // The spy records only signals sent after it is connected, so it is made before the key is
  // pressed.
  QSignalSpy help(h.Window->ActionFor(fm.Ctl.Contents1), &QAction::triggered);
  {
    // No manual beside a test's program: the help says so in a box.
    TMessageBoxAnswerer answer;
    QTest::keyClick(h.Window.get(), Qt::Key_F1);
  }
  EXPECT_EQ(help.count(), 1);
  // The help box took the activation, and shortcuts work only in the active window. Activation is
  // asynchronous, so the test waits for it before sending the next key.
  h.Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.Window.get()));
  QTest::keyClick(h.Window.get(), Qt::Key_F, Qt::ControlModifier);
  FlyWindow* fly = h.Window->Fly();
  ASSERT_TRUE(fly->isVisible());
  EXPECT_FALSE(h.Window->isVisible());
  const QRect main = h.Window->frameGeometry();
  const QRect screen = h.Window->screen()->availableGeometry();
  // Beside means no shared column on either side. The comparisons are strict because right() of a
  // QRect is its last column inside, not the one after it.
  EXPECT_TRUE(fly->frameGeometry().left() > main.right() || fly->frameGeometry().right() < main.left());
  EXPECT_EQ(fly->frameGeometry().top(), main.top());
  EXPECT_TRUE(screen.contains(fly->frameGeometry()));

  QTest::keyClick(fly, Qt::Key_Escape);
  EXPECT_FALSE(fly->isVisible());
  // Esc must also reach the controller. If only the widget were hidden, the controller would still
  // take the fly window to be open.
  EXPECT_FALSE(fm.FlyForm.Visible);
  EXPECT_TRUE(h.Window->isVisible());

  h.Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.Window.get()));
  QTest::keyClick(h.Window.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(fm.FClosed);
}

TEST(MainWindow, FlyWindowPlaceKeepsItBesideTheMainWindowAndOnTheScreen) {
  const QRect screen(0, 0, 1000, 700);
  const QSize fly(160, 60);
  struct Case {
    QRect Main;
    QPoint Place;
  };
  // The right edge comes first: 100 + 640 = 740, and 740 + 160 = 900 fits in 1000. For the second,
  // 940 + 160 = 1100 does not fit, so the left side is used: 300 - 160 = 140. The third has room
  // on neither side, as 970 + 160 = 1130 and -20 - 160 = -180, so it is moved to x 0 and up to 700
  // - 60 = 640, covering part of the main window.
  const Case cases[] = {
      {QRect(100, 50, 640, 420), QPoint(740, 50)},  // room on the right
      {QRect(300, 50, 640, 420), QPoint(140, 50)},  // else on the left
      {QRect(-20, 650, 990, 420), QPoint(0, 640)},  // neither: whole on the screen
  };
  for (const Case& c : cases) EXPECT_EQ(FlyWindowPlace(c.Main, fly, screen), c.Place) << c.Main.x();
}

namespace {

// The letter a caption underlines, upper case; 0 when none.
QChar Mnemonic(const QString& text) {
  // Pro&gram gives G. An ampersand at the very end has no letter after it and counts as none.
  // Upper case makes the comparison ignore case, as the Alt keys do.
  const qsizetype at = text.indexOf('&');
  return at >= 0 && at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
}

}  // namespace

// Alt with a letter reaches one thing wherever the user is: the menu bar and
// the buttons beside it share the window, each menu has its own letters.
TEST(MainWindow, MnemonicsAreUniqueWhereTheyAreSeen) {
  MainWindowHarness h;
  // One map for the menu bar and the buttons together, as both answer to Alt in the same window.
  // The buttons are added to it at the end of the test.
  std::map<QChar, QString> window;
  for (QAction* top : h.Window->menuBar()->actions()) {
    const QChar letter = Mnemonic(top->text());
    // emplace refuses a letter already present and keeps the first caption, so the failure message
    // can name both sides of the clash.
    EXPECT_TRUE(window.emplace(letter, top->text()).second) << Text(top->text()) << " / " << Text(window[letter]);
    std::map<QChar, QString> menu;
    // A named std::function, because a lambda has no name by which to call itself. Every call
    // makes its own map, so a submenu may reuse letters of its parent.
    const std::function<void(QMenu*)> walk = [&](QMenu* m) {
      std::map<QChar, QString> own;
      for (QAction* item : m->actions()) {
        const QChar c = Mnemonic(item->text());
        // Captions without a letter all give the null character and would clash with each other. A
        // hidden item cannot be reached by its letter, so it takes none.
        if (c.isNull() || !item->isVisible()) continue;
        EXPECT_TRUE(own.emplace(c, item->text()).second) << Text(item->text()) << " / " << Text(own[c]);
        if (item->menu()) walk(item->menu());
      }
    };
    walk(top->menu());
  }
  for (QPushButton* button : h.Window->centralWidget()->findChildren<QPushButton*>()) {
    const QChar letter = Mnemonic(button->text());
    // Merge, Refresh and Fuses have no letter and are skipped. The others must avoid F, P, O and H
    // of the menu bar, which is why the program button underlines its G. A new button or menu
    // needs a letter free in both places.
    if (letter.isNull()) continue;
    EXPECT_TRUE(window.emplace(letter, button->text()).second) << Text(button->text()) << " / " << Text(window[letter]);
  }
}
