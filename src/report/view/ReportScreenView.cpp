/*
 * Shows a paginated report as a column of page widgets and sends the same pages to a printer.
 * LoadReport fills the generator, paginates and builds one CPageView per page. Each widget keeps a
 * plain pointer to the view's generator and asks it for its own page number, counted from 1.
 * Screen painting and printing both end in the generator's DrawPage, so pagination has to come
 * before either.
 */
#include "report/view/ReportScreenView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/CommandIds.h"
#include "ui/QtDC.h"

CPageView::CPageView(CReportGenerator* generator, int page, QWidget* parent)
    : QWidget(parent), m_pGenerator(generator), m_iPage(page) {
  // Qt does not erase the background before paintEvent, so the page appears without a flash of
  // empty window.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPageView::RenderPage() {
  // A null image is the only sign that the page is still undrawn, so later calls just schedule a
  // repaint. A widget without area is left undrawn and can be tried again.
  if (m_oCache.isNull() && width() > 0 && height() > 0) {
    m_oCache = QImage(size(), QImage::Format_RGB32);
    // The image's resolution is the widget's, so the device context converts inches at it.
    const int dotsPerMeterX = qRound(logicalDpiX() / 0.0254);
    // QImage stores dots per metre and an inch is 0.0254 m: 96 dpi gives 3779.5, rounded to 3780.
    const int dotsPerMeterY = qRound(logicalDpiY() / 0.0254);
    m_oCache.setDotsPerMeterX(dotsPerMeterX);
    m_oCache.setDotsPerMeterY(dotsPerMeterY);
    m_oCache.fill(Qt::white);
    CQtDC dc(&m_oCache);
    m_pGenerator->DrawPage(&dc, m_iPage);
    dc.EndDoc();
  }
  update();
}

void CPageView::paintEvent(QPaintEvent*) {
  // Pages render at their first paint, not all at load.
  if (m_oCache.isNull()) RenderPage();
  QPainter painter(this);
  if (m_oCache.isNull()) {
    painter.fillRect(rect().adjusted(5, 5, -5, -5), Qt::white);
    return;
  }
  painter.drawImage(0, 0, m_oCache);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));  // the window border
}

CReportScreenView::CReportScreenView(QWidget* parent) : QScrollArea(parent) {
  m_iPixelsX = logicalDpiX() > 0 ? logicalDpiX() : 96;
  m_iPixelsY = logicalDpiY() > 0 ? logicalDpiY() : 96;
  auto* area = new QWidget;
  area->setAutoFillBackground(true);
  QPalette palette = area->palette();
  palette.setColor(QPalette::Window, Qt::white);
  area->setPalette(palette);
  area->resize(int(10.0 * m_iPixelsX), 0);
  setWidget(area);
  setWidgetResizable(false);
}

CReportScreenView::~CReportScreenView() = default;

// QRect takes both corners as inside, hence the -1. At 96 dpi and zoom 1, k = 1 gives top 1200 and
// bottom 2400, so the slot covers x 0 to 959 and y 1200 to 2399.
QRect CReportScreenView::SlotRect(int k) const {
  int top = int(k * 12.5 * m_iPixelsY / m_dZoom);
  int right = int(10.0 * m_iPixelsX / m_dZoom);
  int bottom = top + int(12.5 * m_iPixelsY / m_dZoom);
  return QRect(QPoint(0, top), QPoint(right - 1, bottom - 1));
}

int CReportScreenView::LoadReport(const QString& path) {
  m_oGenerator.LoadReportFile(path.toStdString());
  m_oGenerator.ClearData();
  m_iPageCount = m_oGenerator.Paginate();
  for (CPageView* page : m_vPages) delete page;
  m_vPages.clear();
  QWidget* area = widget();
  area->resize(int(10.0 * m_iPixelsX), int(m_iPageCount * m_iPixelsY * 12.5));
  for (int k = 0; k < m_iPageCount; ++k) {
    auto* page = new CPageView(&m_oGenerator, k + 1, area);
    page->setObjectName(QString::number(kFirstPageViewId + k));
    page->setGeometry(SlotRect(k));
    // A child added to a parent that is already visible stays hidden until it is shown.
    page->show();
    m_vPages.push_back(page);
  }
  area->update();
  return 0;
}

void CReportScreenView::PlacePages() {
  for (size_t k = 0; k < m_vPages.size(); ++k) {
    m_vPages[k]->setGeometry(SlotRect(int(k)));
    m_vPages[k]->RenderPage();
  }
}

bool CReportScreenView::SetZoom(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0) return false;
  m_dZoom = zoom;
  PlacePages();
  return true;
}

namespace {
ReportPrintTarget& PrintTarget() {
  // One target serves all views in the process; an empty one tests false and leaves the job to the
  // driver.
  static ReportPrintTarget target;
  return target;
}
}  // namespace

void CReportScreenView::SetPrintTarget(ReportPrintTarget target) { PrintTarget() = std::move(target); }

bool CReportScreenView::PrintWithDialog() {
  if (PrintTarget()) return PrintTarget()([this](CDC& dc) { PrintReport(&dc); });
  return hx::ui::PrintWithDialog(*this, this);
}

bool CReportScreenView::OnPreparePrinting(CPrintInfo& info) {
  // The driver has asked the user already; the pages are those the generator gives now,
  // within the range chosen. No page in it: no job is started.
  const int32_t pages = m_oGenerator.Paginate();
  if (pages < 1) return false;
  info.m_nFromPage = std::max(1, info.m_nFromPage);
  // With 5 pages, a chosen range of 3 to 9 becomes 3 to 5, while 7 to 9 becomes 7 to 5 and is
  // refused below.
  info.m_nToPage = std::min(info.m_nToPage, static_cast<int>(pages));
  return info.m_nFromPage <= info.m_nToPage;
}

void CReportScreenView::OnPrint(CDC& dc, CPrintInfo& info) { m_oGenerator.DrawPage(&dc, info.m_nCurPage); }

bool CReportScreenView::OnCommand(unsigned id) {
  if (id != CMD_FILE_PRINT && id != CMD_FILE_PRINT_PREVIEW) return false;
  PrintWithDialog();
  // True means the command was handled, even when the user cancelled the print dialog.
  return true;
}

bool CReportScreenView::OnUpdateCommand(CCmdUI& ui) {
  return ui.m_nID == CMD_FILE_PRINT || ui.m_nID == CMD_FILE_PRINT_PREVIEW;
}
