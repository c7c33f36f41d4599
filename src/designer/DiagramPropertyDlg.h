#pragma once
// The base of the designers' per-item property dialogs (the form controls' button and edit
// dialogs, the report items' dialogs). A dialog edits one bound item, shown modeless next to
// the canvas, and repaints its redraw window (the canvas) after a change it applies.
//
// Lifecycle: the dialog object is constructed without a window; the first Create builds
// its controls (OnInitDialog) and makes the given parent its redraw window. Afterwards it
// is only shown and hidden, never rebuilt, so values are reloaded by SetValues each time.
//
// Ownership: the item (or its holder) owns the dialog and deletes it. The dialog therefore
// never takes a Qt parent, which would delete it a second time when the canvas closes
// first; it stays above the canvas's window as a transient window instead, and it holds
// the redraw window through a guard, so a closed canvas is simply not repainted.
//
// GUI thread only.
#include <QDialog>
#include <QPointer>
#include <QRect>

#include <cstdint>

#include "designer/model/DesignHooks.h"

class CDiagramEntity;

class CDiagramPropertyDlg : public QDialog, public IDiagramPropertyDialog {
 public:
  // A dialog of the template; no item, no redraw window, no window yet. The parent is
  // only where the dialog will stand.
  explicit CDiagramPropertyDlg(uint32_t templateId, QWidget* parent = nullptr);
  ~CDiagramPropertyDlg() override;

  void SetEntity(CDiagramEntity* entity) override { m_pEntity = entity; }
  CDiagramEntity* GetEntity() const { return m_pEntity; }
  uint32_t GetTemplateId() const { return m_uTemplateId; }

  // Builds the window once (later calls only rebind the redraw window); the parent, a
  // QWidget, becomes the redraw window. True when the window exists afterwards.
  bool Create(uint32_t templateId, QWidget* parent);
  bool Create(uint32_t templateId, void* parentWindow) override {
    return Create(templateId, static_cast<QWidget*>(parentWindow));
  }
  bool HasWindow() const override { return m_bCreated; }
  void ShowWindow(bool show) override;
  void SetFocus() override;

  virtual QWidget* GetRedrawWindow() const { return m_pRedrawWindow.data(); }
  virtual void SetRedrawWindow(QWidget* window) { m_pRedrawWindow = window; }
  // Repaints the redraw window at once; nothing without one.
  virtual void Redraw();
  // Fills the controls from the bound item.
  void SetValues() override = 0;

  // Dialog units of the dialog's font in pixels: a quarter of the average character width
  // across, an eighth of the character height down.
  static QRect DialogUnits(const QWidget* dialog, int x, int y, int cx, int cy);

 protected:
  // Builds the template's controls; called once, by the first Create.
  virtual bool OnInitDialog() { return true; }

 private:
  CDiagramEntity* m_pEntity = nullptr;
  QPointer<QWidget> m_pRedrawWindow;
  QPointer<QWidget> m_pAnchor;
  uint32_t m_uTemplateId;
  bool m_bCreated = false;
};
