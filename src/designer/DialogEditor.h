#pragma once
// The form designer's canvas: the design canvas with the paper painted like a dialog (a
// raised button-face frame whatever the paper colour) and the grid as one pixel at every
// intersection. Closing it empties the Workspace's property tree, whose notifiers point
// into items this canvas shows. GUI thread only.
#include "designer/DiagramEditor.h"

class CDialogEditor : public CDiagramEditor {
 public:
  CDialogEditor() = default;
  ~CDialogEditor() override;

  void DrawBackground(CDC* dc, CRect rect, double zoom) override;
  void DrawGrid(CDC* dc, CRect rect, double zoom) override;
};

namespace hx {
// Empties the shared property tree (when there is one) and repaints it.
void ClearSharedPropertyTree();
}  // namespace hx
