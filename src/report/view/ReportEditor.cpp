/*
 * Extends the diagram editor with change signals for its owner and a property dialog on
 * double-click. The zoom, scroll and mouse overrides let the base class act first, so receivers
 * hear of a state already applied.
 */
#include "report/view/ReportEditor.h"

#include "report/view/ReportPropertyDlg.h"

CReportEditor::CReportEditor(QWidget* parent) : CDiagramEditor(parent) {}

CReportEditor::~CReportEditor() = default;

void CReportEditor::SetZoom(double zoom) {
  CDiagramEditor::SetZoom(zoom);
  // Sends the zoom read back from the base class, not the one requested.
  emit zoomChanged(GetZoom());
}

void CReportEditor::OnMouseMove(uint32_t flags, CPoint client) {
  CDiagramEditor::OnMouseMove(flags, client);
  if (GetInteractMode() != MODE_NONE) emit mouseMoved(QPoint(client.x, client.y), true);
  else emit mouseMoved(QPoint(), false);
}

void CReportEditor::SetHScroll(int32_t position) {
  CDiagramEditor::SetHScroll(position);
  emit hScrollChanged(position);
}

void CReportEditor::SetVScroll(int32_t position) {
  CDiagramEditor::SetVScroll(position);
  emit vScrollChanged(position);
}

void CReportEditor::OnLButtonDblClk(uint32_t flags, CPoint client) {
  if (!ShowItemProperties()) CDiagramEditor::OnLButtonDblClk(flags, client);
}

bool CReportEditor::ShowItemProperties() {
  // With none or several items selected, false lets a double-click fall through to the base class.
  if (GetSelectCount() != 1) return false;
  CDiagramEntity* item = GetSelectedObject();
  return item != nullptr && hx::report::ShowReportItemDialog(*item, this, true);
}
