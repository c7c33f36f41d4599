/*
 * Builds the preview window in its constructor: font and size first, then the OK button and the
 * placeholder, then the hosted frame with its screen view, and last the report itself. Loading and
 * printing are passed on to that view and do nothing when there is none.
 */
#include "report/view/ReportViewDialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "report/view/ReportScreenView.h"

namespace {

// Dialog units of the dialog's font to pixels: a quarter of the average character width
// across, an eighth of the character height down.
QRect DialogUnits(const QWidget* dialog, int x, int y, int cx, int cy) {
  QFontMetrics metrics(dialog->font());
  int baseX = metrics.averageCharWidth();
  int baseY = metrics.height();
  // Multiplying before dividing keeps the fraction until the end: with an average width of 5, 558
  // units give 2790 / 4 = 697 pixels.
  return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

}  // namespace

CReportViewDialog::CReportViewDialog(const QString& definitionPath, QWidget* parent)
    : QDialog(parent), m_sPath(definitionPath) {
  setObjectName(QString::number(IDD_REPORT_VIEW));
  setWindowTitle("Report View");
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  // Must precede the DialogUnits calls, which measure the dialog's current font.
  setFont(font);
  resize(DialogUnits(this, 0, 0, 558, 449).size());
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  ok->setGeometry(DialogUnits(this, 501, 7, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* hole = new QLabel("IDC_REPORT_HOLE", this);
  hole->setObjectName(QString::number(IDC_REPORT_HOLE));
  hole->setGeometry(DialogUnits(this, 7, 23, 544, 419));
  hole->hide();
  // The placeholder must already exist under its id and have its geometry here.
  m_oFrame.CreateFrameView(this, IDC_REPORT_HOLE, IDR_REPORT_FRAME, [] { return new CReportScreenView; });
  LoadReportIntoView();
}

// The cast relies on the factory given to CreateFrameView, which makes nothing but
// CReportScreenView.
CReportScreenView* CReportViewDialog::View() const { return static_cast<CReportScreenView*>(m_oFrame.View()); }

void CReportViewDialog::LoadReportIntoView() {
  if (CReportScreenView* view = View()) view->LoadReport(m_sPath);
}

bool CReportViewDialog::Print() {
  CReportScreenView* view = View();
  return view != nullptr && view->PrintWithDialog();
}

void CReportViewDialog::SetPrintTarget(ReportPrintTarget target) { CReportScreenView::SetPrintTarget(std::move(target)); }
