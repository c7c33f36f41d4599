#pragma once
// The form designer's view: a form canvas filling the view, the form commands (menu 149,
// toolbar 147, the form's keys of the accelerator table), printing, and the XML text the
// main frame's "View XML Form..." runs.
//
// Commands reach the view two ways: the main frame's router offers every command to the
// active view (OnCommand / OnUpdateCommand), and the form-only keys (Ctrl+B, Ctrl+E ...)
// are actions of the view scoped to it and its children, so another kind of view may use
// the same keys for its own commands without an ambiguous shortcut.
//
// The paper is set to 700 x 400 only for a design without a size, so a saved size comes
// back. Closing the view empties the shared property tree (through the canvas) before the
// document's items go. GUI thread only.
#include <QAction>

#include <string>
#include <vector>

#include "designer/DialogEditor.h"
#include "ui/Document.h"
#include "ui/FormFacade.h"
#include "ui/ViewPrinting.h"

class CDialogEditorDoc;
class CDialogSettings;

// Commands of the form view.
enum : unsigned {
  ID_FORM_SELECT_ALL = 2825,
  ID_FORM_SHOW_GRID = 2846,
  ID_FORM_SNAP_GRID = 2843,
  ID_FORM_SHOW_MARGIN = 2848,
  ID_FORM_SNAP_MARGIN = 2849,
  ID_FORM_SETTINGS = 2787,
  ID_FORM_LEFT_ALIGN = 2850,
  ID_FORM_RIGHT_ALIGN = 2851,
  ID_FORM_TOP_ALIGN = 2852,
  ID_FORM_BOTTOM_ALIGN = 2853,
  ID_FORM_SAME_SIZE = 2854,
  ID_FORM_UP = 2855,
  ID_FORM_DOWN = 2856,
  ID_FORM_FRONT = 2857,
  ID_FORM_BOTTOM = 2858,
  ID_FORM_PROPERTIES = 2776,
  ID_FORM_EXPORT = 2859,
  ID_FORM_ZOOM_IN = 2863,
  ID_FORM_ZOOM_OUT = 2864,
  ID_FORM_STOP_ADDING = 2884,
  ID_FORM_MULTIDRAW = 2885,
  ID_FORM_TAB_ORDER = 3034,
  ID_FORM_UNDO = 57643,
  ID_ADD_BUTTON = 2795,
  ID_ADD_STATIC = 2800,
  ID_ADD_EDIT = 2798,
  ID_ADD_CHECKBOX = 2609,
  ID_ADD_COMBOBOX = 2841,
  ID_ADD_LISTBOX = 2832,
  ID_ADD_RADIO = 2829,
  ID_ADD_DATEPICKER = 203,
  ID_ADD_GROUPBOX = 2836,
  WM_ADD_DESIGN_LINE = 1899,  // WM_USER + 875: a design line to add
};

// One command of the view: id, menu text, status text.
struct CFormCommand {
  unsigned nID;
  const char* pszText;
  const char* pszStatus;
};
// Every command the view handles, in menu order (menu 149's own popups below).
const std::vector<CFormCommand>& FormCommands();
// The add-control commands with their kind codes.
struct CAddControlCommand {
  unsigned nID;
  int nKind;
  const char* pszClass;
};
const std::vector<CAddControlCommand>& AddControlCommands();
// The zoom presets: id, text, zoom.
struct CZoomPreset {
  unsigned nID;
  const char* pszText;
  double dZoom;
};
const std::vector<CZoomPreset>& ZoomPresets();

class CDialogEditorView : public CView, public IXmlFormSource, public IPrintableView {
 public:
  explicit CDialogEditorView(QWidget* parent = nullptr);
  ~CDialogEditorView() override;

  CDialogEditorDoc* GetDocument() const;
  CDialogEditor& GetEditor() { return m_editor; }
  int GetCurrentControlKind() const { return m_nCurrentKind; }
  int GetScreenPixelsPerInch() const { return m_nScreenPixelsPerInch; }

  void OnInitialUpdate() override;
  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

  // The XML form of the design, rebuilt into the line array.
  void BuildXmlForm(int unused);
  std::vector<std::string> BuildXmlForm() override;
  // Message 1899: a control made from the design line joins the design; returns 0.
  intptr_t OnAddDesignLine(const char* line);

  // The view's action of a command (the form keys live on them), or null.
  QAction* GetAction(unsigned nID) const;
  // Runs every action's update handler (menus call it before they show).
  void UpdateActions();

  // Printing: the canvas at the printer's pixels per inch over the screen's, as integers.
  bool OnPreparePrinting(CPrintInfo& info) override;
  void OnPrint(CDC& dc, CPrintInfo& info) override;
  // The scale the view prints at on a device of that resolution.
  int PrintScale(int printerPixelsPerInch) const;

  // The settings dialog's filling and applying, split so tests can run them around it.
  void FillSettings(CDialogSettings& dlg) const;
  void ApplySettings(const CDialogSettings& dlg);
  // The dialog runner (a seam: tests answer without a modal loop). Default: DoModal.
  using SettingsRunner = std::function<int(CDialogSettings&)>;
  static void SetSettingsRunner(SettingsRunner runner);

  std::vector<std::string> m_lines;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void MakeActions();
  void AddControl(const CAddControlCommand& command);
  void OnSettings();

  CDialogEditor m_editor;
  bool m_bCanvasCreated = false;
  int m_nScreenPixelsPerInch = 96;
  int m_nCurrentKind = 0;
  std::vector<QAction*> m_actions;
};
