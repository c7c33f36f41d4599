#pragma once
// The report on screen: a scroll area that owns a report generator and shows every page
// as a child widget (CPageView) in slots 10 inches wide and 12.5 inches tall, stacked from
// the top, at the view's logical resolution. A page draws itself once, at its first paint,
// into a cached image at that resolution through the project's device context, and
// afterwards only copies the image. Before any load the scrolled area is 0 high.
//
// Printing goes through the view-printing driver: its print dialog first, then pages 1 to
// the page count (within the range the user chose), each drawn by the generator on its
// own printed page. The preview command prints too.
//
// The zoom (1 unless set) divides the slot sizes; a page keeps the image it drew first.
//
// GUI thread only. The generator draws through CDC, so the same drawing code serves the
// screen, the PDF writer and printers.
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "report/model/ReportGenerator.h"
#include "ui/CmdTarget.h"
#include "ui/ViewPrinting.h"

// The control id of the first page widget (its object name is the id as text).
constexpr int kFirstPageViewId = 1000;
// The message a host sends with a definition file's path.
constexpr int WM_REPORT_LOAD = 1571;

// Hands a print job a device, or declines (false: nothing printed).
using ReportPrintTarget = std::function<bool(const std::function<void(CDC&)>& print)>;

class CPageView : public QWidget {
 public:
  CPageView(CReportGenerator* generator, int page, QWidget* parent);
  int Page() const { return m_iPage; }
  bool HasCache() const { return !m_oCache.isNull(); }
  // Draws the page into the cache when there is none yet and shows it.
  void RenderPage();

 protected:
  void paintEvent(class QPaintEvent* event) override;

 private:
  CReportGenerator* m_pGenerator;  // not owned
  int m_iPage;
  QImage m_oCache;
};

class CReportScreenView : public QScrollArea, public IPrintableView, public CCmdTarget {
  Q_OBJECT

 public:
  explicit CReportScreenView(QWidget* parent = nullptr);
  ~CReportScreenView() override;

  CReportGenerator& Generator() { return m_oGenerator; }
  int PageCount() const { return m_iPageCount; }
  const std::vector<CPageView*>& PageViews() const { return m_vPages; }
  // The slot of page index k (from 0) in the scrolled area, at the view's resolution.
  QRect SlotRect(int k) const;
  // Prints every page through the generator on a device (a print job of its own).
  int PrintReport(CDC* dc) { return m_oGenerator.Print(dc); }
  // The print command: the print dialog, then the pages; false when nothing was printed
  // (cancelled, or the job could not start). A print target, when one is set, takes the
  // whole job instead.
  bool PrintWithDialog();
  static void SetPrintTarget(ReportPrintTarget target);

  double Zoom() const { return m_dZoom; }
  // Sets the zoom (a finite value above 0; anything else is refused with false) and
  // moves every page window to its slot.
  bool SetZoom(double zoom);

  // The driver's steps.
  bool OnPreparePrinting(CPrintInfo& info) override;
  void OnPrint(CDC& dc, CPrintInfo& info) override;
  // Print 57607 and Print Preview 57609 both print.
  bool OnCommand(unsigned id) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

 public slots:
  // Adds the file's objects as a further body section and rebuilds the page widgets; 0.
  int LoadReport(const QString& path);

 private:
  void PlacePages();

  CReportGenerator m_oGenerator;
  int m_iPixelsX = 96;
  int m_iPixelsY = 96;
  std::vector<CPageView*> m_vPages;  // children of the area widget
  int m_iPageCount = 0;
  double m_dZoom = 1.0;
};
