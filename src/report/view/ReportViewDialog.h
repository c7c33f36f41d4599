#pragma once
// The report preview dialog and the control that hosts a frame with a view inside a
// dialog. The dialog ("Report View", 558 x 449 dialog units of its font) holds an OK button
// at the top right and a hidden placeholder (1109) that marks where the hosted frame goes;
// the frame carries toolbar 344 with one Print button (57607) above the report screen
// view, which shows the definition the dialog was given.
//
// Printing goes through the view-printing driver (its print dialog first, then one page of
// the job per report page); a print target of the caller's can take the whole job
// instead. GUI thread only.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "report/view/DialogFrameViewDocTemplate.h"

class CDC;
class CReportScreenView;
class QToolBar;

constexpr int ID_FILE_PRINT = 57607;
constexpr int IDD_REPORT_VIEW = 397;
constexpr int IDC_REPORT_HOLE = 1109;
constexpr int IDR_REPORT_FRAME = 344;

// Hands a print job a device, or declines (false: nothing printed).
using ReportPrintTarget = std::function<bool(const std::function<void(CDC&)>& print)>;

class CDialogFrameViewCtrl {
 public:
  using ViewFactory = CDialogFrameViewDocTemplate::ViewFactory;
  using DocumentFactory = CDialogFrameViewDocTemplate::DocumentFactory;
  // Hides the placeholder (the dialog's child named controlId), makes a template of its own
  // whose frame goes on the placeholder's rectangle (a toolbar named resourceId above the
  // view the factory makes) and opens a new document (a CBasicDocument unless one is
  // given). False, with the message "cannot load create the frame", when there is no
  // placeholder or no view.
  bool CreateFrameView(QDialog* dialog, int controlId, int resourceId, const ViewFactory& makeView,
                       DocumentFactory makeDocument = nullptr);
  CDialogFrameViewDocTemplate* Template() const { return m_pTemplate.get(); }
  QWidget* Frame() const { return m_pTemplate ? m_pTemplate->GetFrame() : nullptr; }
  QWidget* View() const { return m_pTemplate ? m_pTemplate->GetView() : nullptr; }
  QToolBar* ToolBar() const { return m_pTemplate ? m_pTemplate->GetToolBar() : nullptr; }

 private:
  std::unique_ptr<CDialogFrameViewDocTemplate> m_pTemplate;
};

class CReportViewDialog : public QDialog {
 public:
  CReportViewDialog(const QString& definitionPath, QWidget* parent = nullptr);

  CReportScreenView* View() const;
  CDialogFrameViewCtrl& FrameControl() { return m_oFrame; }
  void LoadReportIntoView();
  // Prints every page through the print target; false when the target declines.
  bool Print();

  static void SetPrintTarget(ReportPrintTarget target);

 private:
  CDialogFrameViewCtrl m_oFrame;
  QString m_sPath;
};
