// Opening the COM port from the controller, the port dialog and the serial
// on/off switch.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "SerialTestKit.h"
#include "serial/TPortFm.h"

namespace {

const char* const kPortProblem = "There appears to be a problem accessing the COM Port";

// The controller with port 1 on a software device that records what the
// controller does to the lines.
struct PortFixture : ::testing::Test {
  // The harness makes the controller, and Fm only points to it.
  AppHarness H;
  TProjFm* Fm = nullptr;
  // Shared with the devices, so the recorded lines can still be read after the controller has
  // closed and dropped a device.
  std::vector<std::shared_ptr<DeviceRecord>> Records;

  void SetUp() override {
    // Only COM 1 is given a device, which is why activating COM 4 fails.
    H.Platform.Env["QUENZIL_COM1"] = "sim";
    Fm = &H.Create();
    // The port dialog is not offered while this timer runs, so the tests need it stopped.
    Fm->Timer1.SetEnabled(false);  // past start-up: idle
    // Each opening adds a new record, so the number of records counts how often the simulated port
    // was opened.
    Fm->Serial1.SimulatedBoard = [this](int) {
      Records.push_back(std::make_shared<DeviceRecord>());
      return std::make_unique<RecordingDevice>(Records.back());
    };
  }
  // The user types text into the port dialog and presses OK (or Cancel).
  void AnswerPortDialog(const std::string& text, bool ok = true) {
    // Captures text and ok by value, since the handler runs after this function has returned.
    H.View.OnShowModal = [this, text, ok](TForm& form) {
      // A cast to a reference throws when some other dialog is shown, which fails the test.
      auto& dlg = dynamic_cast<TPortFm&>(form);
      // The dialog must come up with the current port in it, or empty when no port was chosen yet.
      EXPECT_EQ(dlg.PortEdit.Text, Fm->Serial1.Port() < 1 ? "" : std::to_string(Fm->Serial1.Port()));
      dlg.PortEdit.Text = text;
      // Cancel leaves before the OK handler runs, so the typed text is never checked.
      if (!ok) return mrCancel;
      dlg.BitBtn1Click(H.View);
      // A refused entry leaves the result at mrNone, so the controller sees no OK.
      return dlg.ModalResult;
    };
  }
  // at throws when that opening never took place, instead of reading past the end.
  std::vector<std::string> Lines(size_t i) const { return Records.at(i)->Lines; }
};

TEST_F(PortFixture, ActivationOpensThePortAndNamesIt) {
  EXPECT_TRUE(Fm->ActivateSerialPort(1));
  EXPECT_TRUE(Fm->Serial1.Active());
  EXPECT_EQ(Fm->Ctl.ComLabel.Caption, "COM 1");
  EXPECT_TRUE(Fm->Ctl.ComLabel.ShowHint);
  EXPECT_TRUE(H.View.Messages.empty());
  // The board's line, with failures left to Active.
  EXPECT_EQ(Fm->Serial1.Baudrate(), 19200);
  EXPECT_EQ(Fm->Serial1.DataBits(), d8bit);
  EXPECT_FALSE(Fm->Serial1.CheckParity());
  EXPECT_EQ(Fm->Serial1.NotifyErrors(), neEvent);
}

TEST_F(PortFixture, FailedActivationShowsTheReasonAsDetail) {
  // COM 4 has neither a variable nor a listed device, so the reason counts 0 found.
  EXPECT_FALSE(Fm->ActivateSerialPort(4));
  ASSERT_EQ(H.View.Messages.size(), 1u);
  EXPECT_EQ(H.View.Messages[0].Text, kPortProblem);
  EXPECT_EQ(H.View.Messages[0].Type, mtError);
  EXPECT_EQ(H.View.Messages[0].Detail,
            "No serial device for COM 4 (0 found); set QUENZIL_COM4 to a device path or \"sim\"");
  EXPECT_EQ(Fm->Ctl.ComLabel.Caption, "COM x");
  EXPECT_FALSE(Fm->Ctl.ComLabel.ShowHint);
  EXPECT_GE(H.View.Repaints, 1);
}

// 0 is no port: the dialog refuses it, and the open port, its label and the
// board behind it stay as they were.
TEST_F(PortFixture, DialogEntryZeroIsRefusedAndTheOpenPortKept) {
  ASSERT_TRUE(Fm->ActivateSerialPort(1));
  AnswerPortDialog("0");
  Fm->Port1Click();
  ASSERT_EQ(H.View.Texts(), std::vector<std::string>{"Invalid port value"});
  EXPECT_EQ(H.View.Messages[0].Detail, "Ports are numbered 1 to 9.");
  EXPECT_EQ(Fm->Ctl.ComLabel.Caption, "COM 1");
  EXPECT_TRUE(Fm->Ctl.ComLabel.ShowHint);
  EXPECT_TRUE(Fm->Serial1.Active());
  EXPECT_EQ(Fm->Serial1.Port(), 1);
  EXPECT_EQ(Records.size(), 1u);  // never touched
  // Neither a running timer nor a delay: the board behind the open port was not reset.
  EXPECT_FALSE(Fm->Timer1.Enabled());
  EXPECT_TRUE(H.Platform.Delays.empty());
}

TEST_F(PortFixture, DialogEntryOfTheOpenPortReopensAndResetsTheBoard) {
  ASSERT_TRUE(Fm->ActivateSerialPort(1));
  const int repaints = H.View.Repaints;
  AnswerPortDialog("1");
  Fm->Port1Click();
  ASSERT_EQ(Records.size(), 2u);
  // The first device's whole life: opening raises both lines, closing drops both. The second
  // record belongs to the reopened port.
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"DTR+", "RTS+", "DTR-", "RTS-"}));
  EXPECT_EQ(Fm->Ctl.ComLabel.Caption, "COM 1");
  // Changing the port waits once for 500 ms, unlike the switch, which pulses the line with two
  // waits of 200 ms.
  EXPECT_EQ(H.Platform.Delays, std::vector<int>{500});
  EXPECT_TRUE(Fm->Timer1.Enabled());
  EXPECT_GT(H.View.Repaints, repaints);
}

TEST_F(PortFixture, DialogIsNotOfferedWhileTimer1Runs) {
  Fm->Timer1.SetEnabled(true);
  Fm->Port1Click();
  EXPECT_TRUE(H.View.ShownDialogs.empty());
}

TEST_F(PortFixture, CancelledDialogChangesNothing) {
  ASSERT_TRUE(Fm->ActivateSerialPort(1));
  AnswerPortDialog("3", false);
  Fm->Port1Click();
  EXPECT_EQ(H.View.ShownDialogs.size(), 1u);
  // Still one record, so the open port was not closed and opened again.
  EXPECT_EQ(Records.size(), 1u);
  EXPECT_EQ(Fm->Serial1.Port(), 1);
  EXPECT_TRUE(H.View.Messages.empty());
}

TEST_F(PortFixture, SwitchOffThenOnWithTheDeviceGone) {
  ASSERT_TRUE(Fm->ActivateSerialPort(1));
  Fm->SerialOff1Click();
  EXPECT_FALSE(Fm->Serial1.Active());
  EXPECT_EQ(Fm->Ctl.SerialOff1.Caption, "Turn Serial &On");
  EXPECT_FALSE(Fm->Ctl.ComLabel.Enabled);
  EXPECT_FALSE(Fm->Ctl.ComLabel.ShowHint);

  // The variable now names a path that does not exist, so switching on fails with the system's own
  // reason.
  H.Platform.Env["QUENZIL_COM1"] = "/dev/quenzil-unplugged";
  Fm->SerialOff1Click();
  ASSERT_EQ(H.View.Texts(), std::vector<std::string>{kPortProblem});
  EXPECT_NE(H.View.Messages[0].Detail.find("/dev/quenzil-unplugged: No such file or directory"), std::string::npos);
  // The caption changes although the port did not open. The port is still inactive, and the next
  // click opens it, as the steps below show.
  EXPECT_EQ(Fm->Ctl.SerialOff1.Caption, "Turn Serial &Off");
  EXPECT_FALSE(Fm->Serial1.Active());
  EXPECT_FALSE(Fm->Timer1.Enabled());

  // Plugged in again: the next click opens it and pulses the reset line.
  H.Platform.Env["QUENZIL_COM1"] = "sim";
  Fm->SerialOff1Click();
  EXPECT_TRUE(Fm->Serial1.Active());
  EXPECT_EQ(Fm->Ctl.SerialOff1.Caption, "Turn Serial &Off");
  EXPECT_EQ(H.Platform.Delays, (std::vector<int>{200, 200}));
  // Two records for three attempts: the failed one never got as far as making a device.
  ASSERT_EQ(Records.size(), 2u);
  // After opening, DTR goes low and high again. This is the reset pulse, with a wait of 200 ms for
  // each of its two changes.
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"DTR+", "RTS+", "DTR-", "DTR+"}));
  EXPECT_TRUE(Fm->Timer1.Enabled());
  EXPECT_TRUE(Fm->Ctl.ComLabel.Enabled);
  EXPECT_TRUE(Fm->Ctl.ComLabel.ShowHint);
  EXPECT_EQ(Fm->Engine.Step(), TStep::Idle);
}

// True only when the button panel, the chip list and all four menus are off, so a single one left
// enabled shows up.
bool ControlsLocked(const TProjFm& fm) {
  const TMainControls& c = fm.Ctl;
  return !c.ButtonPanelEnabled && !c.ChipSelect.Enabled && !c.File1.Enabled && !c.Programmer1.Enabled &&
         !c.Options1.Enabled && !c.Help1.Enabled;
}

TEST_F(PortFixture, DialogOpensAnotherPortAndBringsTheBoardUp) {
  H.Platform.Env["QUENZIL_COM2"] = "sim";
  ASSERT_TRUE(Fm->ActivateSerialPort(1));
  Fm->Negative1Click();  // the board runs with DTR low
  Fm->Engine.ResetSerial(false);
  // The reset above has added its own delays, which would mix with those of the port change.
  H.Platform.Delays.clear();
  AnswerPortDialog("2");
  Fm->Port1Click();
  EXPECT_EQ(Fm->Serial1.Port(), 2);
  EXPECT_TRUE(Fm->Serial1.Active());
  EXPECT_EQ(Fm->Ctl.ComLabel.Caption, "COM 2");
  EXPECT_TRUE(Fm->Ctl.ComLabel.ShowHint);
  EXPECT_EQ(H.Platform.Delays, std::vector<int>{500});
  // DTR ends low, since the board was set to run that way. With the usual setting the line would
  // be raised again.
  EXPECT_EQ(Records.back()->Lines, (std::vector<std::string>{"DTR+", "RTS+", "DTR-"}));
  EXPECT_TRUE(Fm->Timer1.Enabled());
  // While the board is being brought up the user must not start anything.
  EXPECT_TRUE(ControlsLocked(*Fm));
}

// Choosing a port while the port is switched off opens it: the menu and the
// label follow.
TEST_F(PortFixture, DialogAfterSwitchingOffShowsThePortOn) {
  ASSERT_TRUE(Fm->ActivateSerialPort(1));
  Fm->SerialOff1Click();
  ASSERT_EQ(Fm->Ctl.SerialOff1.Caption, "Turn Serial &On");
  AnswerPortDialog("1");
  Fm->Port1Click();
  EXPECT_TRUE(Fm->Serial1.Active());
  EXPECT_EQ(Fm->Ctl.SerialOff1.Caption, "Turn Serial &Off");
  EXPECT_TRUE(Fm->Ctl.ComLabel.Enabled);
  EXPECT_TRUE(Fm->Ctl.ComLabel.ShowHint);
  // The next click switches it off, as the caption says.
  Fm->Timer1.SetEnabled(false);
  Fm->SerialOff1Click();
  EXPECT_FALSE(Fm->Serial1.Active());
}

TEST(PortDialog, KeyFilterPassesDigitsBackspaceAndEnterOnly) {
  ManualPlatform platform;
  TPortFm form;
  const std::string passes = "0123456789\b\r";
  for (char key : passes) {
    // The filter changes the key it is given, so it works on a copy and the original stays for the
    // comparison.
    char k = key;
    form.PortEditKeyPress(k, platform);
    EXPECT_EQ(k, key);
  }
  EXPECT_EQ(platform.Beeps, 0);
  // Six separate characters and no range: a, minus, Z, space, dot and slash. Each is swallowed by
  // setting it to 0 and beeps once.
  for (char key : std::string("a-Z ./")) {
    char k = key;
    form.PortEditKeyPress(k, platform);
    EXPECT_EQ(k, 0) << key;
  }
  EXPECT_EQ(platform.Beeps, 6);
}

TEST(PortDialog, OkRefusesAnEmptyEntry) {
  FakeView view;
  TPortFm form;
  EXPECT_EQ(form.Caption, "Serial Port Change");
  // One character is enough, since ports are numbered 1 to 9.
  EXPECT_EQ(form.PortEdit.MaxLength, 1);
  form.BitBtn1Click(view);
  EXPECT_EQ(view.Texts(), std::vector<std::string>{"Invalid port value"});
  // mrNone means that the dialog stays open, and the same form then accepts a valid entry.
  EXPECT_EQ(form.ModalResult, mrNone);
  form.PortEdit.Text = "2";
  form.BitBtn1Click(view);
  EXPECT_EQ(form.ModalResult, mrOk);
}

}  // namespace
