// Start-up, settings, command line and shutdown of the controller.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "app/CommandLine.h"
#include "app/ProDat.h"
#include "app/TextFile.h"

TEST(Startup, FirstRunWritesSixteenDefaultLinesOnExit) {
  AppHarness h;
  TProjFm& fm = h.Start();
  EXPECT_FALSE(fm.FStartupPending);
  EXPECT_FALSE(fm.Timer1.Enabled());
  EXPECT_TRUE(fm.Timer2.Enabled());
  EXPECT_EQ(fm.FBoardType, 1);
  EXPECT_EQ(fm.Ctl.ChipSelect.ItemIndex, -1);
  ASSERT_TRUE(fm.Close());
  EXPECT_TRUE(h.View.Closed);
  EXPECT_EQ(h.Dir.Read("pro.dat"),
            "1\r\n0\r\n-1\r\n\r\nT\r\n1\r\nT\r\nF\r\n1\r\nF\r\nF\r\nnone\r\n?\r\n?\r\n?\r\n?\r\n");
}
