/*
 * Checks that the metrics provider reports failure and leaves the horizontal resolution at 0 when
 * the settings name no usable printer, with those settings kept in an INI file in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "report/view/ReportPrinterMetrics.h"
#include "ui/PrinterSettings.h"

namespace {

// Both lambdas capture by value, since the settings object may call them after the arguments are
// gone.
CPrinterSettings MakeSettings(const QString& folder, const QString& printer) {
  return CPrinterSettings(
      [folder] { return std::make_unique<QSettings>(folder + "/p.ini", QSettings::IniFormat); },
      [printer] { return printer; });
}

TEST(ReportPrinterMetrics, NoPrinterGivesNoMetrics) {
  QTemporaryDir dir;
  const struct {
    const char* printer;
  } cases[] = {{""}, {"no such printer here"}};
  for (const auto& c : cases) {
    CPrinterSettings settings = MakeSettings(dir.path(), c.printer);
    CQtReportPrinterMetrics provider(&settings);
    hx::ReportPrinterMetrics metrics;
    EXPECT_FALSE(provider.GetDefaultPrinter(metrics)) << c.printer;
    EXPECT_EQ(metrics.iPixelsPerInchX, 0);
  }
}

}  // namespace
