#pragma once
// The report designer's canvas: the design canvas, telling its owner about every change of
// scroll position, zoom and mouse position so the rulers and the corner box keep in step.
// The signals are emitted from inside the canvas's own call and connected directly, so the
// owner has handled them before the call returns (a pointed-at point is valid only then).
// GUI thread only.
#include <QObject>
#include <QPoint>

#include "designer/DiagramEditor.h"

class CReportEditor : public CDiagramEditor {
  Q_OBJECT

 public:
  explicit CReportEditor(QWidget* parent = nullptr);
  ~CReportEditor() override;

  void SetZoom(double zoom) override;
  void OnMouseMove(uint32_t flags, CPoint client) override;
  void SetHScroll(int32_t position) override;
  void SetVScroll(int32_t position) override;
  // A double-click shows the selected report item's own property dialog (report items keep
  // theirs; the workspace's property tree is not filled for them).
  void OnLButtonDblClk(uint32_t flags, CPoint client) override;
  // The same for the one selected item, as "Object properties" asks; false when none.
  bool ShowItemProperties();

  // The grid property dialog's measurement change goes out through here to the view.
  void SendMeasurement(int32_t units) { emit measurementChanged(units); }

 signals:
  // The position passed to the call (negative ones unchanged, though the canvas keeps 0).
  void hScrollChanged(int position);
  void vScrollChanged(int position);
  // The zoom the canvas holds after its limits, so a zoom below the minimum never reaches
  // the rulers as 0 or less.
  void zoomChanged(double zoom);
  // The editor client point while an interaction (drawing, moving, resizing, rubber
  // band) runs; tracking false and a null point while the canvas is idle.
  void mouseMoved(QPoint point, bool tracking);
  void measurementChanged(int units);
};
