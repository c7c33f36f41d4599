#pragma once
// The application's default printer for the report model: resolution, paper, printable
// area and offsets of the printer CPrinterSettings names; none without a printer.
#include "report/model/ReportEntities.h"

class CPrinterSettings;

class CQtReportPrinterMetrics : public hx::IReportPrinterMetrics {
 public:
  // Not owned; null: CPrinterSettings::Application().
  explicit CQtReportPrinterMetrics(CPrinterSettings* settings = nullptr) : m_pSettings(settings) {}
  bool GetDefaultPrinter(hx::ReportPrinterMetrics& metrics) const override;

 private:
  CPrinterSettings* m_pSettings;
};
