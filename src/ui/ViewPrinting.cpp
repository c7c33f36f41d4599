/*
 * Takes a view through a print job. The dialog, direct and preview entry points each bring a
 * QPrinter and a CPrintInfo together, open a CQtDC on the printer and let RunSteps call the view's
 * hooks page by page. OnPreparePrinting comes before the context is made, so a view that refuses
 * leaves the device unopened. Driver and view share the info object: the view can narrow the page
 * range or stop the loop through it, and its page count decides what RunPrintJob returns.
 */
#include "ui/ViewPrinting.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "engine/host/HostServices.h"
#include "ui/PrinterSettings.h"
#include "ui/QtDC.h"

namespace hx::ui {
namespace {

// Empty until a runner is installed, and an empty runner makes PrintWithDialog show QPrintDialog.
PrintDialogRunner& DialogRunner() {
  static PrintDialogRunner runner;
  return runner;
}

bool RunSteps(IPrintableView& view, CQtDC& dc, QPrinter& printer, CPrintInfo& info) {
  info.m_rectDraw = CRect(0, 0, printer.width(), printer.height());
  info.m_nPagesPrinted = 0;
  view.OnBeginPrinting(dc, info);
  // The upper limit is read again before each page, so a view can shorten the job from a hook by
  // lowering m_nToPage. With the default of 0xFFFF the view has to end the job itself.
  for (int page = std::max(1, info.m_nFromPage); page <= info.m_nToPage; ++page) {
    info.m_nCurPage = page;
    info.m_bContinuePrinting = true;
    view.OnPrepareDC(dc, info);
    // From the second page on this comes before StartPage, so a view that stops here leaves no
    // blank page at the end.
    if (!info.m_bContinuePrinting) break;
    // The first page is open when the context is made.
    if (info.m_nPagesPrinted > 0) dc.StartPage();
    view.OnPrint(dc, info);
    dc.EndPage();
    ++info.m_nPagesPrinted;
  }
  view.OnEndPrinting(dc, info);
  return true;
}

}  // namespace

void SetPrintDialogRunner(PrintDialogRunner runner) { DialogRunner() = std::move(runner); }

bool RunPrintJob(IPrintableView& view, QPrinter& printer, CPrintInfo& info) {
  if (!view.OnPreparePrinting(info)) return false;
  // Only native output needs a valid printer; other formats, such as PDF, go straight on to the
  // context check below.
  if (!printer.isValid() && printer.outputFormat() == QPrinter::NativeFormat) {
    hx::Host().MessageBox(kPrintFailedText, "Halvex", hx::MB_OK | hx::MB_ICONEXCLAMATION);
    return false;
  }
  CQtDC dc(&printer);
  if (!dc.IsActive()) {
    hx::Host().MessageBox(kPrintFailedText, "Halvex", hx::MB_OK | hx::MB_ICONEXCLAMATION);
    return false;
  }
  RunSteps(view, dc, printer, info);
  dc.EndDoc();
  return info.m_nPagesPrinted > 0;
}

bool PrintWithDialog(IPrintableView& view, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  bool chosen;
  if (DialogRunner()) {
    chosen = DialogRunner()(printer, parent);
  } else {
    QPrintDialog dialog(&printer, parent);
    chosen = dialog.exec() == QDialog::Accepted;
  }
  if (!chosen) return false;
  CPrintInfo info;
  if (printer.printRange() == QPrinter::PageRange) {
    info.m_nFromPage = std::max(1, printer.fromPage());
    // QPrinter reports 0 for a limit that was not set, so a range of 3 to 0 becomes 3 to 0xFFFF.
    info.m_nToPage = printer.toPage() > 0 ? printer.toPage() : 0xFFFF;
  }
  return RunPrintJob(view, printer, info);
}

bool PrintDirect(IPrintableView& view, QWidget*) {
  QPrinter printer(QPrinter::HighResolution);
  const std::string name = CPrinterSettings::Application().GetPrinterName();
  if (!name.empty()) printer.setPrinterName(QString::fromStdString(name));
  CPrintInfo info;
  info.m_bDirect = true;
  return RunPrintJob(view, printer, info);
}

void PaintPreview(IPrintableView& view, QPrinter& printer, CPrintInfo& info) {
  info.m_bPreview = true;
  if (!view.OnPreparePrinting(info)) return;
  CQtDC dc(&printer);
  if (!dc.IsActive()) return;
  RunSteps(view, dc, printer, info);
  dc.EndDoc();
}

void PrintPreview(IPrintableView& view, QWidget* parent) {
  QPrintPreviewDialog dialog(parent);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&view](QPrinter* printer) {
    // The dialog can ask for its pages several times while it is open, so each pass starts from a
    // fresh info with the full range, not one the view narrowed last time.
    CPrintInfo info;
    PaintPreview(view, *printer, info);
  });
  dialog.exec();
}

}  // namespace hx::ui
