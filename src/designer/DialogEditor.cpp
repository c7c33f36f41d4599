/*
 * Paints the form canvas's paper and pixel grid, and clears the shared property tree when the
 * canvas is destroyed.
 */
#include "designer/DialogEditor.h"

#include "designer/model/DesignMath.h"
#include "designer/model/StdGrfx.h"
#include "proptree/OptionTree.h"
#include "ui/FormFacade.h"

namespace hx {
void ClearSharedPropertyTree() {
  auto* tree = qobject_cast<COptionTree*>(hx::ui::SharedPropertyTree());
  // Null when there is no tree or the widget is of another type.
  if (tree == nullptr) return;
  tree->DeleteAllItems();
  tree->Invalidate(true);
}
}  // namespace hx

CDialogEditor::~CDialogEditor() { hx::ClearSharedPropertyTree(); }

void CDialogEditor::DrawBackground(CDC* dc, CRect rect, double) { StdGrfx::DrawRaisedFrame(dc, rect); }

void CDialogEditor::DrawGrid(CDC* dc, CRect rect, double zoom) {
  dc->SelectStockObject(BLACK_PEN);
  const CSize grid = GetGridSize();
  // Keeps the divisions below from dividing by zero.
  if (grid.cx <= 0 || grid.cy <= 0) return;
  const CSize paper = GetVirtualSize();
  const COLORREF color = GetGridColor();
  // Both ends count: paper 100 wide with grid 8 gives columns 0 to 12, the last at x = 144 for
  // zoom 1.5.
  for (int32_t i = 0; i <= paper.cx / grid.cx; ++i) {
    const int32_t x = hx::RoundToInt(i * grid.cx * zoom);
    for (int32_t j = 0; j <= paper.cy / grid.cy; ++j) {
      dc->SetPixel(x, hx::RoundToInt(j * grid.cy * zoom), color);
    }
  }
}
