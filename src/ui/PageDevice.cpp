/*
 * A page device is built in two stages: OpenPdf or OpenPrinter makes the Qt device, then the
 * shared Begin sets up the page, starts painting and fills the page-creation parameters. Failure
 * at either stage returns null with a reason, and the half-built object cleans up through its
 * destructor. Afterwards NewPage moves between sheets and Finish ends the document once.
 */
#include "ui/PageDevice.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "ui/PrinterSettings.h"
#include "ui/QtDC.h"

namespace {

// Names match exactly, case included; an unknown one leaves size as it was.
bool PaperOf(const std::string& name, QPageSize& size) {
  if (name == "A4") size = QPageSize(QPageSize::A4);
  else if (name == "Letter") size = QPageSize(QPageSize::Letter);
  else if (name == "Legal") size = QPageSize(QPageSize::Legal);
  else if (name == "A3") size = QPageSize(QPageSize::A3);
  else return false;
  return true;
}

bool Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

bool CPageDevice::Begin(const CPageDeviceOptions& options, std::string* error) {
  QPageSize paper;
  if (!PaperOf(options.sPaper, paper)) return Fail(error, "unknown paper size '" + options.sPaper + "'");
  if (options.iMapMode != 1 && options.iMapMode != 8) return Fail(error, "mapping mode must be 1 or 8");
  // The settings can answer 0 as well, when there is no printer. Only 2 selects landscape below,
  // so a PDF made on a machine without printers comes out portrait.
  int orientation = options.iOrientation;
  if (orientation == 0) orientation = CPrinterSettings::Application().GetOrientation();
  // Size, margins and orientation must be set before the device context begins painting, since the
  // first page takes its layout at that moment.
  m_pDevice->setPageSize(paper);
  m_pDevice->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  m_pDevice->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  m_pDC = std::make_unique<CQtDC>(m_pDevice.get());
  if (!m_pDC->IsActive()) return Fail(error, "cannot begin painting on the device");
  m_oParams.iViewportX = 0;
  m_oParams.iViewportY = 0;
  // The extent is read back from the device, as paper, orientation and resolution decide it: A4
  // portrait at 600 dpi is about 4960 pixels wide.
  m_oParams.iWidth = m_pDC->GetDeviceCaps(HORZRES);
  m_oParams.iHeight = m_pDC->GetDeviceCaps(VERTRES);
  m_oParams.pDC = m_pDC.get();
  m_oParams.iMapMode = options.iMapMode;
  m_oParams.dScale = 1.0;
  return true;
}

std::unique_ptr<CPageDevice> CPageDevice::OpenPdf(const std::string& path, std::string* error,
                                                  const CPageDeviceOptions& options) {
  if (path.empty()) {
    Fail(error, "no PDF file name");
    return nullptr;
  }
  if (options.iResolution < 72 || options.iResolution > 2400) {
    Fail(error, "PDF resolution must lie between 72 and 2400");
    return nullptr;
  }
  std::unique_ptr<CPageDevice> device(new CPageDevice());
  auto writer = std::make_unique<QPdfWriter>(QString::fromUtf8(path.c_str()));
  writer->setResolution(options.iResolution);
  writer->setTitle(QString::fromUtf8(options.sTitle.c_str()));
  writer->setCreator(QStringLiteral("Halvex Development Studio"));
  device->m_pDevice = std::move(writer);
  std::string reason;
  if (!device->Begin(options, &reason)) {
    // Begin's general reason is recognised by its exact wording and replaced by one naming the
    // file. A change to that text must be made in Begin, here and in OpenPrinter together.
    Fail(error, reason == "cannot begin painting on the device" ? "cannot write the PDF file '" + path + "'" : reason);
    return nullptr;
  }
  return device;
}

std::unique_ptr<CPageDevice> CPageDevice::OpenPrinter(const std::string& printerName, std::string* error,
                                                      const CPageDeviceOptions& options) {
  std::string name = printerName.empty() ? CPrinterSettings::Application().GetPrinterName() : printerName;
  if (name.empty()) {
    Fail(error, "there is no default printer");
    return nullptr;
  }
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromUtf8(name.c_str()));
  if (info.isNull()) {
    Fail(error, "no printer named '" + name + "'");
    return nullptr;
  }
  std::unique_ptr<CPageDevice> device(new CPageDevice());
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  printer->setDocName(QString::fromUtf8(options.sTitle.c_str()));
  device->m_pDevice = std::move(printer);
  std::string reason;
  if (!device->Begin(options, &reason)) {
    Fail(error, reason == "cannot begin painting on the device" ? "cannot print on '" + name + "'" : reason);
    return nullptr;
  }
  return device;
}

// Finish runs while both members are alive. They are then destroyed in reverse order of
// declaration, the context before the device it paints on.
CPageDevice::~CPageDevice() { Finish(); }

CDC* CPageDevice::GetDC() { return m_pDC.get(); }

bool CPageDevice::NewPage() {
  if (m_bFinished || !m_pDC) return false;
  // EndPage merely marks the page as ended; StartPage is what asks the device for the next sheet
  // and can fail.
  m_pDC->EndPage();
  return m_pDC->StartPage() != 0;
}

bool CPageDevice::Finish() {
  if (m_bFinished) return true;
  // Set before the work, so the document is ended once: the destructor's call after an explicit
  // Finish returns at once.
  m_bFinished = true;
  if (!m_pDC) return false;
  return m_pDC->EndDoc() != 0;
}
