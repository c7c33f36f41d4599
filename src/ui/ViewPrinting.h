#pragma once
// The view printing driver: the one place that runs a view's printing steps (prepare,
// begin, prepare the context, each page, end) on a CQtDC over a QPrinter. Print asks
// the user first (QPrintDialog, behind a seam tests replace), Print Direct uses the
// application's printer (CPrinterSettings), Print Preview runs the same steps for
// QPrintPreviewDialog's pages. A job whose device cannot be opened (no printer, a file
// that cannot be written) ends with a message box, never as a silent success.
// GUI thread only.
#include <functional>

#include "gdi/DC.h"

class QPainter;
class QPrinter;
class QWidget;

// What the driver tells a view about the job, and what the view tells back.
struct CPrintInfo {
  bool m_bPreview = false;
  bool m_bDirect = false;
  bool m_bContinuePrinting = true;  // the view clears it to end the job before a page
  int m_nFromPage = 1;
  int m_nToPage = 0xFFFF;
  int m_nCurPage = 1;
  int m_nPagesPrinted = 0;
  CRect m_rectDraw;  // the page's drawable area in device pixels
};

class IPrintableView {
 public:
  virtual ~IPrintableView() = default;
  // False cancels the job before it starts.
  virtual bool OnPreparePrinting(CPrintInfo& info) { return true; }
  virtual void OnBeginPrinting(CDC& dc, CPrintInfo& info) {}
  // Before each page; may clear m_bContinuePrinting.
  virtual void OnPrepareDC(CDC& dc, CPrintInfo& info) {}
  virtual void OnPrint(CDC& dc, CPrintInfo& info) = 0;
  virtual void OnEndPrinting(CDC& dc, CPrintInfo& info) {}
};

namespace hx::ui {

// The text of the message shown when a job cannot start.
inline constexpr const char* kPrintFailedText = "Failed to start print job.";

// Runs the steps on a printer that has been set up. False (after the message box) when
// the printer cannot be opened.
bool RunPrintJob(IPrintableView& view, QPrinter& printer, CPrintInfo& info);

// The print dialog: true when the user chose to print (the printer is then set up).
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
// Installs a dialog of the caller's (null: QPrintDialog again).
void SetPrintDialogRunner(PrintDialogRunner runner);

// Print (with the dialog), Print Direct (the application's printer) and Print Preview.
// The first two return whether pages were printed.
bool PrintWithDialog(IPrintableView& view, QWidget* parent);
bool PrintDirect(IPrintableView& view, QWidget* parent);
// The preview dialog (a seam of its own: tests ask for the pages without showing it).
void PrintPreview(IPrintableView& view, QWidget* parent);
// What the preview paints on one of its printers: the same job, pages counted in info.
void PaintPreview(IPrintableView& view, QPrinter& printer, CPrintInfo& info);

}  // namespace hx::ui
