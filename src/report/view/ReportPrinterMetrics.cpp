/*
 * Asks Qt for the named printer's resolution and page layout and turns them into pixel measures,
 * writing to the caller's metrics only once every check has passed, so a false result leaves them
 * unchanged.
 */
#include "report/view/ReportPrinterMetrics.h"

#include <QPageLayout>
#include <QPrinter>

#include "ui/PrinterSettings.h"

bool CQtReportPrinterMetrics::GetDefaultPrinter(hx::ReportPrinterMetrics& metrics) const {
  CPrinterSettings& settings = m_pSettings != nullptr ? *m_pSettings : CPrinterSettings::Application();
  const std::string name = settings.GetPrinterName();
  if (name.empty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(QString::fromStdString(name));
  // An unknown name leaves Qt on its PDF fallback, which is no printer.
  if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat ||
      printer.printerName() != QString::fromStdString(name)) {
    return false;
  }
  const int dpi = printer.resolution();
  if (dpi <= 0) return false;
  // Both rectangles are in pixels at the same resolution, which serves for both axes. The
  // printable one starts at the margins, so its left and top are the offsets from the paper's
  // edge.
  const QRect paper = printer.pageLayout().fullRectPixels(dpi);
  const QRect printable = printer.pageLayout().paintRectPixels(dpi);
  metrics.iPixelsPerInchX = metrics.iPixelsPerInchY = dpi;
  metrics.iPaperWidth = paper.width();
  metrics.iPaperHeight = paper.height();
  metrics.iPrintableWidth = printable.width();
  metrics.iPrintableHeight = printable.height();
  metrics.iOffsetX = printable.left();
  metrics.iOffsetY = printable.top();
  return true;
}
