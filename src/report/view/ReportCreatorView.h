#pragma once
// The report designer's view: the canvas framed by two rulers and the corner box, menu 132
// and toolbar 129 at its top. Set-up reads the profile group "Application" (range-checked),
// sizes the paper from the profile, the default printer or 8 x 11 inches, and keeps the
// rulers in step with the canvas's signals. Printing draws the paper and items at the
// printer's scale through the view-printing driver. The view's keys (the shortcuts its menu
// texts show) are taken before the canvas and the main window see them, so one press acts
// once. Settings are written when the settings dialog is confirmed and when the view goes.
// GUI thread only.
#include <QPointer>

#include <map>

#include "report/view/ReportEditor.h"
#include "report/view/ReportViewDialog.h"
#include "ui/Document.h"
#include "ui/ViewPrinting.h"

class QAction;
class QMenuBar;
class QTimer;
class QToolBar;
class CHorzRuler;
class CVertRuler;
class CCornerBox;
class CEditorSettingsDialog;
class CReportCreatorDoc;

class CReportCreatorView : public CView, public IPrintableView {
  Q_OBJECT

 public:
  static constexpr int kRulerSize = 24;

  explicit CReportCreatorView(QWidget* parent = nullptr);
  ~CReportCreatorView() override;

  CReportCreatorDoc* GetReportDocument() const;
  CReportEditor* GetEditor() const { return m_pEditor; }
  CHorzRuler* GetHorzRuler() const { return m_pHorzRuler; }
  CVertRuler* GetVertRuler() const { return m_pVertRuler; }
  CCornerBox* GetCornerBox() const { return m_pCornerBox; }
  QToolBar* GetToolBar() const { return m_pToolBar; }
  QMenuBar* GetMenuBar() const { return m_pMenuBar; }
  QAction* GetAction(unsigned id) const;
  int32_t GetScreenPixelsPerInch() const { return m_iScreenPpi; }
  // The preview dialog the last "Preview Report..." opened (null before).
  CReportViewDialog* GetPreviewDialog() const { return m_pPreview.data(); }

  void OnInitialUpdate() override;
  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;
  void SaveSettings();
  void DeleteSelected();
  void DuplicateSelected();

  // Printing (IPrintableView): one page, the paper and items at the printer's scale.
  bool OnPreparePrinting(CPrintInfo& info) override;
  void OnPrint(CDC& dc, CPrintInfo& info) override;
  void OnDraw(CDC& dc);

  // Runs the settings dialog modally (tests replace it to answer the dialog).
  std::function<int(CEditorSettingsDialog&)> m_fnRunSettings;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenuAndToolBar();
  void LayoutChildren();
  void UpdateActions();
  void StartDrawing(CDiagramEntity* item);
  void OnSettings();
  void OnPreviewReport();
  void OnMeasurementChanged(int units);
  // The command of a key press, or 0 when the view has no such key.
  unsigned CommandOfKey(int key, Qt::KeyboardModifiers mods) const;

  CReportEditor* m_pEditor = nullptr;
  CHorzRuler* m_pHorzRuler = nullptr;
  CVertRuler* m_pVertRuler = nullptr;
  CCornerBox* m_pCornerBox = nullptr;
  int32_t m_iScreenPpi = 0;
  bool m_bSetUp = false;
  QMenuBar* m_pMenuBar = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QTimer* m_pUpdateTimer = nullptr;
  std::map<unsigned, QAction*> m_actions;
  QPointer<CReportViewDialog> m_pPreview;
};
