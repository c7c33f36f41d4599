#pragma once
// A print device for scripts: a PDF file or a printer, with the device context and the
// page-creation parameters a host hands the engine (the machine's page-creation field
// points at GetPageCreateParams()). The command-line host's --pdf FILE and --printer NAME
// open one of these.
//
// The parameters describe the printable area in device pixels: origin (0, 0), its width
// and height, the mapping mode of the options and scale 1.0.
#include <memory>
#include <string>

#include "runtime/print/VMPageCreateParams.h"

class CDC;
class CQtDC;
class QPagedPaintDevice;

struct CPageDeviceOptions {
  // The paper: "A4", "Letter", "Legal" or "A3".
  std::string sPaper = "A4";
  // 1 portrait, 2 landscape, 0 as the application's default printer settings say.
  int iOrientation = 0;
  // Device pixels per inch of a PDF (printers keep their own).
  int iResolution = 600;
  // MM_TEXT (1): page units are device pixels; MM_ANISOTROPIC (8): thousandths of the page.
  int iMapMode = 1;
  std::string sTitle = "Tarvel";
};

class CPageDevice {
 public:
  // A PDF file written when the device finishes. null with a reason when the file cannot
  // be written or the options are refused.
  static std::unique_ptr<CPageDevice> OpenPdf(const std::string& path, std::string* error,
                                              const CPageDeviceOptions& options = CPageDeviceOptions());
  // A print job on a named printer (empty: the application's default printer). null with
  // a reason when there is no such printer or it cannot print.
  static std::unique_ptr<CPageDevice> OpenPrinter(const std::string& printerName, std::string* error,
                                                  const CPageDeviceOptions& options = CPageDeviceOptions());
  ~CPageDevice();

  VMPageCreateParams* GetPageCreateParams() { return &m_oParams; }
  CDC* GetDC();
  // Ends the page and starts the next one.
  bool NewPage();
  // Ends the document: the PDF is complete, the job goes to the printer. Done by the
  // destructor too; further drawing is lost.
  bool Finish();

 private:
  CPageDevice() = default;
  bool Begin(const CPageDeviceOptions& options, std::string* error);

  std::unique_ptr<QPagedPaintDevice> m_pDevice;
  std::unique_ptr<CQtDC> m_pDC;
  VMPageCreateParams m_oParams;
  bool m_bFinished = false;
};
