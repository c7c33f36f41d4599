#pragma once
// The report on screen: a scroll area that owns a report generator and shows every page
// as a child widget (CPageView) in slots 10 inches wide and 12.5 inches tall, stacked from
// the top, at the view's logical resolution. A page draws itself once, at its first paint,
// into a cached image at that resolution through the project's device context, and
// afterwards only copies the image. Before any load the scrolled area is 0 high.
//
// GUI thread only. The generator draws through CDC, so the same drawing code serves the
// screen, the PDF writer and printers.
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <vector>

#include "report/model/ReportGenerator.h"
#include "ui/ViewPrinting.h"

// The control id of the first page widget (its object name is the id as text).
constexpr int kFirstPageViewId = 1000;
// The message a host sends with a definition file's path.
constexpr int WM_REPORT_LOAD = 1571;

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

class CReportScreenView : public QScrollArea, public IPrintableView {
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
  // Printing through the view-printing driver: pages 1 to the pagination's count, each
  // drawn by the generator.
  bool OnPreparePrinting(CPrintInfo& info) override;
  void OnPrint(CDC& dc, CPrintInfo& info) override;

 public slots:
  // Adds the file's objects as a further body section and rebuilds the page widgets; 0.
  int LoadReport(const QString& path);

 private:
  CReportGenerator m_oGenerator;
  int m_iPixelsX = 96;
  int m_iPixelsY = 96;
  std::vector<CPageView*> m_vPages;  // children of the area widget
  int m_iPageCount = 0;
  double m_dZoom = 1.0;
};
