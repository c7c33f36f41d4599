#pragma once
// The report preview dialog. The dialog ("Report View", 558 x 449 dialog units of its font) holds an OK button
// at the top right and a hidden placeholder (1109) that marks where the hosted frame goes;
// the hosted frame (see DialogFrameViewDocTemplate.h) carries toolbar 344 with one Print button (57607) above the report screen
// view, which shows the definition the dialog was given.
//
// The Print button prints through the view-printing driver (its print dialog, faked in
// tests); a print target of the caller's can take the whole job instead. GUI thread only.
#include <QDialog>
#include <QString>

#include "report/view/DialogFrameViewDocTemplate.h"
#include "report/view/ReportScreenView.h"

constexpr int ID_FILE_PRINT = 57607;
constexpr int IDD_REPORT_VIEW = 397;
constexpr int IDC_REPORT_HOLE = 1109;
constexpr int IDR_REPORT_FRAME = 344;

class CReportViewDialog : public QDialog {
 public:
  CReportViewDialog(const QString& definitionPath, QWidget* parent = nullptr);

  CReportScreenView* View() const;
  CDialogFrameViewCtrl& FrameControl() { return m_oFrame; }
  void LoadReportIntoView();
  // The Print button: the print dialog, then every page; false when nothing was printed.
  bool Print();

  // A target that takes every later print job of the view (null: the driver again).
  static void SetPrintTarget(ReportPrintTarget target);

 private:
  CDialogFrameViewCtrl m_oFrame;
  QString m_sPath;
};
