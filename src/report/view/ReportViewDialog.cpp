#include "report/view/ReportViewDialog.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "engine/host/HostServices.h"
#include "report/view/DialogFrameViewDocument.h"
#include "report/view/ReportScreenView.h"
#include "ui/QtDC.h"
#include "ui/ViewPrinting.h"

namespace {

ReportPrintTarget& PrintTarget() {
  static ReportPrintTarget target;
  return target;
}


// Dialog units of the dialog's font to pixels: a quarter of the average character width
// across, an eighth of the character height down.
QRect DialogUnits(const QWidget* dialog, int x, int y, int cx, int cy) {
  QFontMetrics metrics(dialog->font());
  int baseX = metrics.averageCharWidth();
  int baseY = metrics.height();
  return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

}  // namespace

bool CDialogFrameViewCtrl::CreateFrameView(QDialog* dialog, int controlId, int resourceId, const ViewFactory& makeView,
                                           DocumentFactory makeDocument) {
  QWidget* placeholder = dialog->findChild<QWidget*>(QString::number(controlId));
  if (!makeDocument) makeDocument = [] { return std::make_unique<CBasicDocument>(); };
  m_pTemplate = std::make_unique<CDialogFrameViewDocTemplate>(resourceId, std::move(makeDocument),
                                                               placeholder ? makeView : ViewFactory());
  m_pTemplate->SetParentDialog(dialog);
  if (placeholder) {
    placeholder->hide();
    m_pTemplate->SetFrameRect(placeholder->geometry());
  }
  return m_pTemplate->OpenDocumentFile(QString()) != nullptr;
}

CReportViewDialog::CReportViewDialog(const QString& definitionPath, QWidget* parent)
    : QDialog(parent), m_sPath(definitionPath) {
  setObjectName(QString::number(IDD_REPORT_VIEW));
  setWindowTitle("Report View");
  QFont font("MS Sans Serif");
  font.setPointSize(8);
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
  m_oFrame.CreateFrameView(this, IDC_REPORT_HOLE, IDR_REPORT_FRAME, [] { return new CReportScreenView; });
  if (QToolBar* toolbar = m_oFrame.ToolBar()) {
    QAction* print = toolbar->addAction("Print");
    print->setData(ID_FILE_PRINT);
    connect(print, &QAction::triggered, this, [this] { Print(); });
  }
  LoadReportIntoView();
}

CReportScreenView* CReportViewDialog::View() const { return static_cast<CReportScreenView*>(m_oFrame.View()); }

void CReportViewDialog::LoadReportIntoView() {
  if (CReportScreenView* view = View()) view->LoadReport(m_sPath);
}

bool CReportViewDialog::Print() {
  CReportScreenView* view = View();
  if (view == nullptr) return false;
  // A target of the caller's takes the whole job; otherwise the view prints through the
  // view-printing driver, which asks the user first.
  if (PrintTarget()) return PrintTarget()([view](CDC& dc) { view->PrintReport(&dc); });
  return hx::ui::PrintWithDialog(*view, this);
}

void CReportViewDialog::SetPrintTarget(ReportPrintTarget target) { PrintTarget() = std::move(target); }
