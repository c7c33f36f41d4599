// Page orientation through the application's default printer settings, on a PDF device:
// a script that turns the page to landscape gets its next pages in landscape.
#include <gtest/gtest.h>

#include <QSettings>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "../../runtime/print/PrintTestSupport.h"
#include "gdi/DC.h"
#include "runtime/print/PrinterOrientation.h"
#include "runtime/print/VMPage.h"
#include "ui/PageDevice.h"
#include "ui/PrinterSettings.h"
#include "ui/QtHostServices.h"

// Prints a two-page Letter PDF, asking for landscape while the first page is current, and checks
// the result twice: in device pixels while printing, then in the finished file through pdfinfo.
// The printer functions reach the settings object through the registered host, so the host is
// registered before the device opens and unregistered after it is gone.
extern char** environ;

TEST(PageOrientation, LandscapeTakesEffectOnTheNextPage) {
  TempDir dir;
  const QString ini = QString::fromStdString(dir.Path("printer.ini"));
  // The settings live in an INI file inside the temporary directory, so the test does not touch
  // the user's own.
  CPrinterSettings settings([ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); },
                            [] { return QStringLiteral("Office"); });
  CQtHostServices host(&settings);
  host.Register();

  const std::string pdf = dir.Path("turned.pdf");
  {
    CPageDeviceOptions options;
    options.sPaper = "Letter";
    options.iOrientation = 1;
    std::string error;
    auto device = CPageDevice::OpenPdf(pdf, &error, options);
    ASSERT_NE(device, nullptr) << error;
    CDC* dc = device->GetDC();
    EXPECT_TRUE(dc->IsPrinting());
    EXPECT_EQ(GetPrinterOrientation(dc), DMORIENT_PORTRAIT);
    EXPECT_EQ(GetDefaultPrinterName(), "Office");
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 5100);  // 8.5 inches at 600 dpi
    EXPECT_TRUE(SetPrinterOrientation(dc, DMORIENT_LANDSCAPE));
    EXPECT_EQ(settings.GetOrientation(), DMORIENT_LANDSCAPE);
    ASSERT_TRUE(device->NewPage());
    // At 600 dpi, 11 x 600 = 6600 across and 8.5 x 600 = 5100 down.
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 6600);
    EXPECT_EQ(dc->GetDeviceCaps(VERTRES), 5100);
    // A page made now is landscape: 11 inches wide, a quarter inch offset.
    VMPage* page = new VMPage(0, 0, 6600, 5100, dc, MM_TEXT, 1.0);
    EXPECT_EQ(page->GetPrinterOrientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(page->GetState().iHorzOffset, 150);
    page->PrintText(1.0, 1.0, kPageStyleSingleLine, 12, "%s", "Wide");
    // The page draws through the device's DC, so it is released before the device finishes.
    page->Release();
    EXPECT_TRUE(device->Finish());
  }
  host.Unregister();

  // pdfinfo tells each page's size in points.
  const std::string out = dir.Path("info.txt");
  std::vector<std::string> args = {"pdfinfo", "-f", "1", "-l", "2", pdf};
  std::vector<char*> argv;
  // These pointers refer into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  // The call returns an error number directly, zero meaning success.
  ASSERT_EQ(posix_spawnp(&pid, "pdfinfo", &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit status has meaning only after a normal exit, hence the order.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::stringstream info;
  info << std::ifstream(out).rdbuf();
  // 8.5 x 72 = 612 and 11 x 72 = 792; page 2 must swap them.
  EXPECT_TRUE(std::regex_search(info.str(), std::regex(R"(Page\s+1 size:\s+612 x 792)"))) << info.str();
  EXPECT_TRUE(std::regex_search(info.str(), std::regex(R"(Page\s+2 size:\s+792 x 612)"))) << info.str();
}
