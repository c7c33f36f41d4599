#pragma once
// The base of the report item property dialogs, and the seams they ask the desktop
// through. A dialog edits one bound item, modeless; its window is built at the first
// showing and afterwards only shown and hidden, so SetValues reloads it each time. The item
// owns the dialog, so the dialog takes no Qt parent (the canvas closing first would delete
// it twice); it holds its redraw window (the canvas) through a guard. GUI thread only.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "designer/model/DesignHooks.h"
#include "report/model/ReportItemValues.h"

class CDiagramEntity;

class CReportPropertyDlg : public QDialog, public IDiagramPropertyDialog {
  Q_OBJECT

 public:
  CReportPropertyDlg(uint32_t templateId, const char* caption);
  ~CReportPropertyDlg() override;

  void SetEntity(CDiagramEntity* entity) override { m_pEntity = entity; }
  CDiagramEntity* GetEntity() const { return m_pEntity; }
  uint32_t GetTemplateId() const { return m_uTemplateId; }

  // Builds the controls once; the parent becomes the redraw window. True when the window
  // exists afterwards.
  bool Create(uint32_t templateId, QWidget* parent);
  bool HasWindow() const { return m_bCreated; }
  void ShowWindow(bool show);
  QWidget* GetRedrawWindow() const { return m_pRedrawWindow.data(); }
  void SetRedrawWindow(QWidget* window) { m_pRedrawWindow = window; }
  // Repaints the redraw window now; nothing without one.
  void Redraw();

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  virtual bool OnInitDialog() = 0;
  virtual void OnOK() = 0;
  // Hides the dialog; nothing is written.
  virtual void OnCancel() { hide(); }
  // Before an OK writes: the container keeps the state to undo to and is marked modified,
  // so closing after property edits asks to save.
  void PrepareWrite();
  // Writes are done: hide and repaint the canvas.
  void FinishWrite();

 private:
  CDiagramEntity* m_pEntity = nullptr;
  QPointer<QWidget> m_pRedrawWindow;
  uint32_t m_uTemplateId;
  bool m_bCreated = false;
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
