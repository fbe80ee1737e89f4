// Help opens the manual in the desktop's browser: Help > Contents at its
// first page, each dialog's Help button at the dialog's section.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDialog>
#include <QPushButton>
#include <QUrl>
#include <functional>

#include "DialogDriver.h"
#include "MainWindowHarness.h"

namespace {

// Stands in for the browser: keeps the addresses it is asked to open.
class Browser : public QObject {
  Q_OBJECT
 public:
  Browser() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~Browser() override { QDesktopServices::unsetUrlHandler("file"); }
  std::vector<QUrl> Opened;
 public slots:
  void Open(const QUrl& url) { Opened.push_back(url); }
};

}  // namespace

TEST(Help, OpensTheManualAtTheSectionOfEachDialog) {
  MainWindowHarness h;
  TProjFm& fm = *h.Fm;
  SelectShippedChip(h, "16F84A");
  h.Platform.ManualPath = h.Dir.Path + "manual/index.html";
  Browser browser;
  auto clickHelp = [&h](const char* button = "HelpButt") {
    WhenShown(h.Window.get(), [button](QDialog& d) {
      auto* help = d.findChild<QPushButton*>(button);
      ASSERT_NE(help, nullptr) << d.windowTitle().toStdString();
      help->click();
    });
  };
  struct Case {
    const char* section;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"", [&fm] { fm.Contents1Click(); }},
      {"fuses", [&] { clickHelp(), fm.FuseButtClick(); }},
      {"fuse-values", [&] { clickHelp(), fm.FuseValue1Click(); }},
      {"chip-list-editor", [&] { clickHelp(), fm.Edit1Click(); }},
      {"erase", [&] { clickHelp(), h.View.ShowModal(fm.EraseFm); }},
      {"calibration", [&] { clickHelp("BitBtn1"), h.View.ShowModal(fm.OscCalFm); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    browser.Opened.clear();
    c.open();
    ASSERT_EQ(browser.Opened.size(), 1u);
    EXPECT_EQ(browser.Opened[0].toLocalFile().toStdString(), h.Platform.ManualPath);
    EXPECT_EQ(browser.Opened[0].fragment().toStdString(), c.section);
  }
}

#include "test_help.moc"
