#pragma once
// The base of the report item property dialogs, and the seams they ask the desktop
// through. On the designers' dialog base (modeless, window built at the first showing and
// afterwards only shown and hidden, owned by its item, canvas repainted after a change),
// it adds the caption, OK and Cancel as the report dialogs handle them, and the snapshot
// every writing OK takes first. GUI thread only.
#include <cstdint>
#include <functional>

#include "designer/DiagramPropertyDlg.h"
#include "report/model/ReportItemValues.h"

class CReportPropertyDlg : public CDiagramPropertyDlg {
  Q_OBJECT

 public:
  CReportPropertyDlg(uint32_t templateId, const char* caption);
  ~CReportPropertyDlg() override;

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  bool OnInitDialog() override = 0;
  virtual void OnOK() = 0;
  // Hides the dialog; nothing is written.
  virtual void OnCancel() { hide(); }
  // Before an OK writes: the container keeps the state to undo to and is marked modified,
  // so closing after property edits asks to save.
  void PrepareWrite();
  // Writes are done: hide and repaint the canvas.
  void FinishWrite();
};

namespace hx::report {

// Shows (makes the window the first time, fills it, focuses it) or hides the property
// dialog of a report item; false when the item has none.
bool ShowReportItemDialog(CDiagramEntity& item, QWidget* parent, bool show);

// The font chooser: the font and its colour; true on OK. Tests put a fake in its place.
using ReportFontChooser = std::function<bool(QWidget* parent, FontValues& font)>;
void SetReportFontChooser(ReportFontChooser chooser);  // empty: the real one
bool ChooseReportFont(QWidget* parent, FontValues& font);

// Registers the seven dialog makers with the items (again: replaces them).
void RegisterReportItemDialogs();
// The same the first time only (the report view calls it).
void RegisterReportItemDialogsOnce();

}  // namespace hx::report
