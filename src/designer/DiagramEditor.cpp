/*
 * Shows a container of diagram items on a zoomable, scrollable paper and turns mouse, key and menu
 * input into changes to them. Qt events are translated into On... handlers; a left press picks a
 * mode in m_iMode, mouse moves act on that mode and the release finishes it. Coordinates come in
 * as client pixels and are converted to paper units by scroll position and zoom. Most edits take a
 * container snapshot first, which Undo and Redo restore. Pointers kept to items must be cleared
 * before items are removed or replaced.
 */
#include "designer/DiagramEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "designer/model/DesignCodes.h"
#include "designer/model/DesignMath.h"
#include "designer/model/DiagramEntity.h"
#include "engine/host/HostServices.h"
#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "ui/QtDC.h"

using namespace hx::canvas;

namespace {
// One accumulator for the whole program, as wheel deltas of 120 a notch arrive in parts.
int32_t g_wheelAccumulator = 0;
// The pause between two panning steps; the timer is single-shot and each tick starts it again.
constexpr int kPanIntervalMs = 10;
}  // namespace

// Leaves the canvas without a container until Create or SetDiagramEntityContainer supplies one, so
// the code called from here has to cope with a null m_pObjects.
CDiagramEditor::CDiagramEditor(QWidget* parent) : QAbstractScrollArea(parent) {
  m_crBackground = hx::Host().GetSysColor(COLOR_WINDOW);
  m_crNonPaper = hx::Host().GetSysColor(COLOR_BTNSHADOW);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // Qt no longer clears the viewport before painting, so paintEvent has to fill all of it itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_panTimer.setSingleShot(true);
  m_panTimer.setInterval(kPanIntervalMs);
  connect(&m_panTimer, &QTimer::timeout, this, [this] { OnPanTick(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // The bars also report changes made by the editor itself. The flag keeps those from coming
    // back in as scrolling by the user.
    if (!m_bSyncingBars) OnHScroll(SB_THUMBTRACK, value);
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!m_bSyncingBars) OnVScroll(SB_THUMBTRACK, value);
  });
  Reset();
}

// Frees the menu, the drawing template and a container made by Create; a container given by the
// host stays the host's.
CDiagramEditor::~CDiagramEditor() {
  delete m_pPopupMenu;
  delete m_pDrawObject;
  delete m_pOwnContainer;
}

// Uses the given container or makes one of its own. A paper dimension of zero is then filled from
// the client area, or from size while the client is empty; a dimension already set is kept.
bool CDiagramEditor::Create(CDiagramEntityContainer* container, const CSize& size) {
  if (container) {
    SetDiagramEntityContainer(container);
  } else {
    auto* own = new CDiagramEntityContainer();
    SetDiagramEntityContainer(own);
    // Recorded only after the call above, which frees an older own container by this same pointer.
    // Recorded earlier, the older one would be lost.
    m_pOwnContainer = own;
  }
  if (size.cx > 0 && size.cy > 0) resize(size.cx, size.cy);
  if (m_pObjects->GetVirtualSize().cx == 0 || m_pObjects->GetVirtualSize().cy == 0) {
    CSize client(viewport()->width(), viewport()->height());
    if (client.cx <= 0 || client.cy <= 0) client = size;
    const CSize paper = m_pObjects->GetVirtualSize();
    m_pObjects->SetVirtualSize(CSize(paper.cx ? paper.cx : client.cx, paper.cy ? paper.cy : client.cy));
  }
  SetupScrollbars();
  return true;
}

// Ends any interaction and returns to zoom 1 at the top left corner. Items, grid and margins are
// left as they are.
void CDiagramEditor::Reset() {
  m_rcRubber = CRect();
  m_dZoom = 1.0;
  m_iMode = MODE_NONE;
  m_iSubMode = 0;
  m_bPaperSelected = false;
  m_ptDragOffset = CPoint();
  m_pDragAnchor = nullptr;
  m_pTarget = nullptr;
  m_bDrawing = false;
  m_ptRightClick = CPoint();
  m_ptMouseDown = CPoint();
  StopPanning();
  delete m_pDrawObject;
  m_pDrawObject = nullptr;
  // Comes after the zoom is set back, as the bars are computed from it, and before the two
  // positions, which are clamped to the bars.
  SetupScrollbars();
  SetHScroll(0);
  SetVScroll(0);
  Repaint();
}

void CDiagramEditor::New() {
  setUpdatesEnabled(false);
  // The property trees and the kept item pointers are cleared before the items themselves go.
  HideProperties(false);
  Reset();
  if (m_pObjects) m_pObjects->Clear();
  setUpdatesEnabled(true);
  Repaint();
}

void CDiagramEditor::SetDiagramEntityContainer(CDiagramEntityContainer* container) {
  // Passing the container the editor already owns keeps it; any other one, null included, frees
  // the owned container.
  if (m_pOwnContainer && m_pOwnContainer != container) {
    delete m_pOwnContainer;
    m_pOwnContainer = nullptr;
  }
  m_pObjects = container;
}

// ---- drawing

void CDiagramEditor::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  CQtDC dc(&painter);
  const CRect client(0, 0, viewport()->width(), viewport()->height());
  EraseBackground(&dc, client);
  const CSize paper = GetVirtualSize();
  // The paper in zoomed pixels plus one: a width of 400 at zoom 1.5 gives 601.
  const CRect rect(0, 0, hx::RoundToInt(paper.cx * m_dZoom) + 1, hx::RoundToInt(paper.cy * m_dZoom) + 1);
  // Shifts the drawing by the scroll position, so that everything in Draw can use zoomed paper
  // coordinates.
  dc.SetWindowOrg(GetHScroll(), GetVScroll());
  Draw(&dc, rect);
  // The rubber band is kept in client pixels, so the shift is taken off again before it is drawn.
  dc.SetWindowOrg(0, 0);
  if (m_iMode == MODE_RUBBERBANDING && (m_rcRubber.Width() != 0 || m_rcRubber.Height() != 0)) {
    CRect band = m_rcRubber;
    // Dragging up or left gives a rectangle with swapped edges; the copy is put in order while
    // m_rcRubber keeps its fixed corner.
    band.NormalizeRect();
    DrawFocusRect(dc, band);
  }
}

// Later steps paint over earlier ones: the items cover grid and margins, and the handles and the
// pan marker lie on top.
void CDiagramEditor::Draw(CDC* dc, CRect rect) {
  DrawBackground(dc, rect, m_dZoom);
  if (m_bGrid) DrawGrid(dc, rect, m_dZoom);
  if (m_bMargin) DrawMargins(dc, rect, m_dZoom);
  DrawObjects(dc, m_dZoom);
  if (m_bPaperResizable && m_bPaperSelected) DrawPaperHandles(dc);
  if (m_bPanning) DrawPanMarker(dc);
}

// Uses the caller's zoom, not the canvas zoom, and leaves out grid, margins and handles. The
// selection is cleared for it and is not restored.
void CDiagramEditor::Print(CDC* dc, CRect rect, double zoom) {
  UnselectAll();
  DrawBackground(dc, rect, zoom);
  DrawObjects(dc, zoom);
}

void CDiagramEditor::EraseBackground(CDC* dc, CRect rect) { dc->FillSolidRect(rect, m_crNonPaper); }

void CDiagramEditor::DrawBackground(CDC* dc, CRect rect, double) { dc->FillSolidRect(rect, m_crBackground); }

void CDiagramEditor::DrawGrid(CDC* dc, CRect rect, double zoom) {
  hx::canvas::DrawGrid(dc, rect, zoom, GetVirtualSize(), m_szGrid, m_iGridStyle, m_crGrid);
}

void CDiagramEditor::DrawMargins(CDC* dc, CRect rect, double zoom) {
  hx::canvas::DrawMargins(dc, rect, zoom, m_margins, m_crMargin);
}

void CDiagramEditor::DrawObjects(CDC* dc, double zoom) {
  if (!m_pObjects) return;
  // Container order is drawing order, so the last item lies on top; the hit test on a left press
  // walks the other way for that reason.
  for (CDiagramEntity* item : m_pObjects->GetData()) item->DrawZoomed(*dc, zoom);
}

void CDiagramEditor::DrawPaperHandles(CDC* dc) { hx::canvas::DrawPaperHandles(dc, GetVirtualSize(), m_dZoom, m_szHandle); }

void CDiagramEditor::DrawPanMarker(CDC* dc) {
  // The origin is a client point. Adding the scroll position cancels the shift set in paintEvent,
  // so the marker stays put while the paper moves.
  hx::canvas::DrawPanMarker(dc, CPoint(m_ptPanOrigin.x + GetHScroll(), m_ptPanOrigin.y + GetVScroll()));
}

void CDiagramEditor::Repaint() { viewport()->update(); }

// ---- settings

void CDiagramEditor::SetGridSize(int32_t cx, int32_t cy) {
  // Drawing, snapping and the key steps divide by the step: a component below 1 keeps
  // the old one.
  if (cx >= 1) m_szGrid.cx = cx;
  if (cy >= 1) m_szGrid.cy = cy;
  Repaint();
}

void CDiagramEditor::GetMargins(int32_t& l, int32_t& t, int32_t& r, int32_t& b) const {
  l = m_margins.left;
  t = m_margins.top;
  r = m_margins.right;
  b = m_margins.bottom;
}

// Switching either way drops the drawing template and ends the current mode.
void CDiagramEditor::SetMultidraw(bool multi) {
  m_bMultidraw = multi;
  m_iMode = MODE_NONE;
  m_bDrawing = false;
  delete m_pDrawObject;
  m_pDrawObject = nullptr;
  UpdateCursor();
}

void CDiagramEditor::SetZoom(double zoom) {
  // The current zoom is passed along with the limits, next to the wanted value.
  m_dZoom = ClampZoom(zoom, m_dZoom, m_dZoomMin, m_dZoomMax);
  Repaint();
}

void CDiagramEditor::SetModified(bool modified) {
  if (m_pObjects) m_pObjects->SetModified(modified);
}

bool CDiagramEditor::IsModified() const { return m_pObjects && m_pObjects->IsModified(); }

// ---- paper and items

CSize CDiagramEditor::GetVirtualSize() const {
  // A paper dimension of zero stands for the client's, and without a container the whole client
  // counts as the paper.
  const CSize client(viewport()->width(), viewport()->height());
  if (!m_pObjects) return client;
  CSize size = m_pObjects->GetVirtualSize();
  if (size.cx == 0) size.cx = client.cx;
  if (size.cy == 0) size.cy = client.cy;
  return size;
}

void CDiagramEditor::SetVirtualSize(const CSize& size) {
  if (!m_pObjects) return;
  if (size != GetVirtualSize()) {
    m_pObjects->SetVirtualSize(size);
    SetupScrollbars();
    Repaint();
  }
  // Set even when the size did not change.
  m_pObjects->SetModified(true);
}

int32_t CDiagramEditor::GetObjectCount() const { return m_pObjects ? m_pObjects->GetSize() : 0; }
CDiagramEntity* CDiagramEditor::GetObject(int32_t index) const { return m_pObjects ? m_pObjects->GetAt(index) : nullptr; }

int32_t CDiagramEditor::GetSelectCount() const {
  int32_t count = 0;
  if (m_pObjects)
    for (CDiagramEntity* item : m_pObjects->GetData()) count += item->IsSelected() ? 1 : 0;
  return count;
}

// With several items selected this is the last one in container order, the topmost as drawn. The
// align commands use it as their reference.
CDiagramEntity* CDiagramEditor::GetSelectedObject() const {
  CDiagramEntity* last = nullptr;
  if (m_pObjects)
    for (CDiagramEntity* item : m_pObjects->GetData())
      if (item->IsSelected()) last = item;
  return last;
}

// Takes no snapshot; a caller that wants the step undone takes one before.
void CDiagramEditor::AddObject(CDiagramEntity* item) {
  if (!m_pObjects) return;
  m_pObjects->Add(item);
  SetModified(true);
}

void CDiagramEditor::SelectObject(CDiagramEntity* item, bool selected) {
  if (m_pObjects) m_pObjects->Select(item, selected);
}

void CDiagramEditor::SelectAll() {
  if (!m_pObjects) return;
  m_pObjects->SelectAll();
  Repaint();
}

void CDiagramEditor::UnselectAll() {
  if (!m_pObjects) return;
  m_pObjects->UnselectAll();
  Repaint();
}

void CDiagramEditor::HideProperties(bool selectedOnly) {
  // A property tree shown for an item keeps pointers into it: it is emptied before the
  // item can leave the container.
  if (!m_pObjects) return;
  for (CDiagramEntity* item : m_pObjects->GetData())
    if (!selectedOnly || item->IsSelected()) item->BuildItemPropertyTree(this, false);
}

void CDiagramEditor::DeleteAllSelected() {
  if (!m_pObjects) return;
  // Must come before the removal, while the items can still be reached.
  HideProperties(true);
  m_pObjects->Snapshot();
  m_pObjects->RemoveAllSelected();
  // These may point at an item just removed, and the mouse handlers would go on using them.
  m_pTarget = nullptr;
  m_pDragAnchor = nullptr;
  SetModified(true);
  Repaint();
}

void CDiagramEditor::Undo() { RestoreSnapshot(&CDiagramEntityContainer::Undo); }
void CDiagramEditor::Redo() { RestoreSnapshot(&CDiagramEntityContainer::Redo); }

// Undo and Redo differ only in the container method passed in.
void CDiagramEditor::RestoreSnapshot(void (CDiagramEntityContainer::*restore)()) {
  if (!m_pObjects) return;
  // Every item is replaced by a copy from the snapshot: nothing may keep pointing at one.
  HideProperties(false);
  m_pTarget = nullptr;
  m_pDragAnchor = nullptr;
  (m_pObjects->*restore)();
  SetModified(true);
  Repaint();
}

// The editor owns the item and uses it as a template: each press in drawing mode places a clone.
// Null ends drawing. The old template is deleted first, so the item must be a different object.
void CDiagramEditor::StartDrawingObject(CDiagramEntity* item) {
  delete m_pDrawObject;
  m_pDrawObject = item;
  m_bDrawing = item != nullptr;
  m_iMode = item ? MODE_DRAWING : MODE_NONE;
  UpdateCursor();
}

void CDiagramEditor::SetInteractMode(int32_t mode, int32_t subMode) {
  m_iMode = mode;
  m_iSubMode = subMode;
  UpdateCursor();
}

// ---- scrolling

void CDiagramEditor::SetupScrollbars() {
  if (m_bInSetup) {
    // Showing or hiding a bar resized the client: the rule runs again on it.
    m_bSetupAgain = true;
    return;
  }
  // Changing a bar's visibility can call resizeEvent from within; the flag turns that nested call
  // into a request for another round.
  m_bInSetup = true;
  // A bar that appears can make the other one needed; two rounds settle any case, the
  // third is a guard.
  for (int round = 0; round < 3; ++round) {
    m_bSetupAgain = false;
    ApplyScrollbars();
    if (!m_bSetupAgain) break;
  }
  m_bInSetup = false;
}

void CDiagramEditor::ApplyScrollbars() {
  m_bars = ComputeScrollBars(CSize(viewport()->width(), viewport()->height()), GetVirtualSize(), m_dZoom);
  // Covers the range calls as well as the values, as a smaller range can move a bar and raise
  // valueChanged.
  m_bSyncingBars = true;
  setHorizontalScrollBarPolicy(m_bars.h.bVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(m_bars.v.bVisible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // The ranges are set before the values, because Qt cuts a value to the range in force.
  horizontalScrollBar()->setRange(0, m_bars.h.MaxPosition());
  horizontalScrollBar()->setPageStep(std::max(1, m_bars.h.iPage));
  verticalScrollBar()->setRange(0, m_bars.v.MaxPosition());
  verticalScrollBar()->setPageStep(std::max(1, m_bars.v.iPage));
  // A larger client or a smaller paper can leave the old position past the new end, so it is
  // clamped again.
  m_ptScroll.x = m_bars.h.Clamp(m_ptScroll.x);
  m_ptScroll.y = m_bars.v.Clamp(m_ptScroll.y);
  horizontalScrollBar()->setValue(m_ptScroll.x);
  verticalScrollBar()->setValue(m_ptScroll.y);
  m_bSyncingBars = false;
}

// Clamps to the current bar and moves the bar without a callback. It does not repaint; that is the
// caller's part.
void CDiagramEditor::SetHScroll(int32_t position) {
  m_ptScroll.x = m_bars.h.Clamp(std::max(0, position));
  m_bSyncingBars = true;
  horizontalScrollBar()->setValue(m_ptScroll.x);
  m_bSyncingBars = false;
}

void CDiagramEditor::SetVScroll(int32_t position) {
  m_ptScroll.y = m_bars.v.Clamp(std::max(0, position));
  m_bSyncingBars = true;
  verticalScrollBar()->setValue(m_ptScroll.y);
  m_bSyncingBars = false;
}

int32_t CDiagramEditor::ScrollHorizontally(int32_t delta) { return ScrollAlong(true, delta); }
int32_t CDiagramEditor::ScrollVertically(int32_t delta) { return ScrollAlong(false, delta); }

// Scrolls one axis by up to delta and returns what was really moved, which is less near an end and
// 0 when nothing can move. Dragging code needs the real amount to correct its own points.
int32_t CDiagramEditor::ScrollAlong(bool horizontal, int32_t delta) {
  const bool bar = horizontal ? m_bars.h.bVisible : m_bars.v.bVisible;
  const int32_t client = horizontal ? viewport()->width() : viewport()->height();
  const int32_t paper = horizontal ? GetVirtualSize().cx : GetVirtualSize().cy;
  // The client, measured in paper units, must be narrower than the paper.
  if (!bar || client / m_dZoom >= paper) return 0;
  const int32_t before = horizontal ? GetHScroll() : GetVScroll();
  if (horizontal) SetHScroll(before + delta);
  else SetVScroll(before + delta);
  const int32_t change = (horizontal ? GetHScroll() : GetVScroll()) - before;
  if (change != 0) Repaint();
  return change;
}

// Moves the view by 10 for each call while the pointer is outside the client, which lets a drag
// reach hidden paper. A pointer exactly on the border does not scroll.
CSize CDiagramEditor::ScrollIfOutside(const CPoint& client) {
  CSize change;
  if (client.x > viewport()->width()) change.cx = ScrollHorizontally(10);
  else if (client.x < 0) change.cx = ScrollHorizontally(-10);
  if (client.y > viewport()->height()) change.cy = ScrollVertically(10);
  else if (client.y < 0) change.cy = ScrollVertically(-10);
  return change;
}

void CDiagramEditor::OnHScroll(int32_t code, int32_t thumb) {
  // The bar's message code and thumb become a position first; SetHScroll then clamps it.
  SetHScroll(ScrollPositionFor(code, thumb, m_ptScroll.x, m_bars.h));
  Repaint();
}

void CDiagramEditor::OnVScroll(int32_t code, int32_t thumb) {
  SetVScroll(ScrollPositionFor(code, thumb, m_ptScroll.y, m_bars.v));
  Repaint();
}

void CDiagramEditor::scrollContentsBy(int, int) {
  // Positions come through OnHScroll/OnVScroll; the picture is painted anew.
}

void CDiagramEditor::OnSize() {
  SetupScrollbars();
  Repaint();
}

void CDiagramEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A resize caused by the scroll bars themselves only asks the running setup for another round.
  if (m_bInSetup) {
    m_bSetupAgain = true;
    return;
  }
  OnSize();
}

// ---- conversions, hit tests, cursors

CPoint CDiagramEditor::ScreenToVirtual(const CPoint& client) const {
  // Both directions use the same scroll position and zoom, so a point converted at one zoom must
  // not be kept for use at another.
  return ScreenToPaper(client, CPoint(GetHScroll(), GetVScroll()), m_dZoom);
}

CRect CDiagramEditor::VirtualToScreen(const CRect& paper) const {
  return PaperToScreen(paper, CPoint(GetHScroll(), GetVScroll()), m_dZoom);
}

int32_t CDiagramEditor::HitTestPaper(const CPoint& point) const {
  return hx::canvas::HitTestPaper(point, GetVirtualSize(), m_dZoom, m_szHandle);
}

CRect CDiagramEditor::GetPaperHandleRect(int32_t code) const {
  return PaperHandleRect(code, GetVirtualSize(), m_dZoom, m_szHandle);
}

// Panning comes first, then drawing, then the handles of selected items, then the paper's.
// kNoCursor means that none applies, and CursorShape shows the arrow for it.
uint32_t CDiagramEditor::GetCursor(const CPoint& client) const {
  if (m_bPanning) {
    const int32_t dx = client.x - m_ptPanOrigin.x;
    const int32_t dy = client.y - m_ptPanOrigin.y;
    // Sixteen pixels around the pan origin count as no direction on that axis: 20 right and 5 down
    // shows the horizontal cursor, 20 right and 20 down the diagonal one.
    if (dx > 16) return dy > 16 ? IDC_SIZENWSE : dy < -16 ? IDC_SIZENESW : IDC_SIZEWE;
    if (dx < -16) return dy > 16 ? IDC_SIZENESW : dy < -16 ? IDC_SIZENWSE : IDC_SIZEWE;
    return IDC_SIZENS;
  }
  if (m_bDrawing) return IDC_CROSS;
  uint32_t cursor = kNoCursor;
  if (m_pObjects) {
    for (CDiagramEntity* item : m_pObjects->GetData()) {
      if (!item->IsSelected()) continue;
      const int32_t code = item->HitTestInRect(client, VirtualToScreen(item->GetRect()));
      // Codes above 1 are handles. The loop goes on after a hit, so the topmost selected item
      // decides where handles overlap.
      if (code > 1) cursor = item->GetCursor(code);
    }
  }
  if (cursor != kNoCursor) return cursor;
  if (m_bPaperSelected) {
    const int32_t code = HitTestPaper(ScreenToVirtual(client));
    if (code > 1) return GetPaperCursor(code);
  }
  return kNoCursor;
}

Qt::CursorShape CDiagramEditor::CursorShape(uint32_t id) {
  switch (id) {
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
  }
}

void CDiagramEditor::UpdateCursor() { viewport()->setCursor(CursorShape(GetCursor(PointerPosition()))); }

CPoint CDiagramEditor::PointerPosition() const {
  // Asks for the pointer's present place, so the cursor can be updated outside a mouse event too.
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  return CPoint(p.x(), p.y());
}

// ---- snapping and restraints

int32_t CDiagramEditor::SnapX(double x) const { return Snap(x, m_szGrid.cx); }
int32_t CDiagramEditor::SnapY(double y) const { return Snap(y, m_szGrid.cy); }
double CDiagramEditor::Snapped(double v, bool horizontal) const {
  if (!m_bSnap) return v;
  return horizontal ? SnapX(v) : SnapY(v);
}

// Copies of the selected items' edges, which AdjustDelta needs to hold the whole selection within
// the restraint.
std::vector<DRect> CDiagramEditor::SelectedRects() const {
  std::vector<DRect> rects;
  if (m_pObjects)
    for (CDiagramEntity* item : m_pObjects->GetData())
      if (item->IsSelected()) rects.push_back({item->GetLeft(), item->GetTop(), item->GetRight(), item->GetBottom()});
  return rects;
}

// ---- mouse

namespace {
// Holds a dragged edge between the item's minimum and maximum size (-1: no limit), seen
// from the fixed opposite edge; direction -1 for a left or top edge, +1 for right or bottom.
void LimitEdge(double& edge, double fixed, int direction, int32_t minimum, int32_t maximum) {
  // Seen from a right edge at 100, a left edge at 90 has size -1 * (90 - 100) = 10. With a minimum
  // of 20 it is set to 100 - 20 = 80.
  const double size = direction * (edge - fixed);
  if (minimum != -1 && size < minimum) edge = fixed + direction * minimum;
  if (maximum != -1 && size > maximum) edge = fixed + direction * maximum;
}
}  // namespace

// Chooses the mode for the drag that follows. The order is: move an existing multiple selection,
// place a new item in drawing mode, grab an item or handle, grab the paper's edge, and last start
// a rubber band. The snapshot is taken before the drag changes anything, so undo returns to the
// state at the press.
void CDiagramEditor::OnLButtonDown(uint32_t flags, CPoint client) {
  StopPanning();
  setFocus();
  m_ptMouseDown = client;
  const CPoint p = ScreenToVirtual(client);
  const bool ctrl = (flags & MK_CONTROL) != 0;
  if (m_pObjects) {
    // A press on one of several selected items must keep the selection. The search for a single
    // item further down would reduce it to that one.
    if (GetSelectCount() > 1 && !ctrl) {
      for (CDiagramEntity* item : m_pObjects->GetData()) {
        if (!item->IsSelected() || item->HitTest(p) != 1) continue;
        m_iMode = MODE_MOVING;
        // The anchor is the item under the pointer; its position is what gets snapped, and the
        // others follow by the same distance.
        m_pDragAnchor = item;
        const CRect screen = VirtualToScreen(item->GetRect());
        // Kept in screen pixels from the item's corner, so the item does not jump to the pointer
        // on the first move.
        m_ptDragOffset = CPoint(client.x - screen.left, client.y - screen.top);
      }
      if (m_iMode == MODE_MOVING) m_pObjects->Snapshot();
    }
    if (m_iMode == MODE_DRAWING) {
      // Refused before the snapshot, so a press outside the allowed area leaves no undo step.
      if (OutsideRestraints(m_iRestraint, GetVirtualSize(), m_margins, p)) {
        m_iMode = MODE_NONE;
        return;
      }
      m_pObjects->Snapshot();
      UnselectAll();
      CDiagramEntity* item = m_pDrawObject->Clone();
      const int32_t x = m_bSnap ? SnapX(p.x) : p.x;
      const int32_t y = m_bSnap ? SnapY(p.y) : p.y;
      // The new item starts without size at the press point. The mode then becomes resizing by its
      // bottom right corner, so the same drag draws it.
      item->SetRectNormalized(CRect(x, y, x, y));
      SelectObject(item, true);
      AddObject(item);
      m_iMode = MODE_RESIZING;
      m_iSubMode = DEHT_BOTTOMRIGHT;
      m_pTarget = item;
      // Lets the release tell a new item that was only clicked from an old one grabbed by its
      // handle.
      m_pJustDrawn = item;
    } else if (m_iMode == MODE_NONE) {
      m_bPaperSelected = false;
      const auto& items = m_pObjects->GetData();
      // Walks from the topmost item down and stops at the first hit, so the item the user sees is
      // the one taken.
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        CDiagramEntity* item = *it;
        const int32_t code = item->HitTestInRect(client, VirtualToScreen(item->GetRect()));
        if (code == 0) continue;
        if (!ctrl) {
          UnselectAll();
          SelectObject(item, true);
          if (code == DEHT_BODY) {
            m_iMode = MODE_MOVING;
            const CRect screen = VirtualToScreen(item->GetRect());
            m_ptDragOffset = CPoint(client.x - screen.left, client.y - screen.top);
            // Counted anew, since selecting goes through the container. With one item selected the
            // move needs no anchor and uses the selected item.
            m_pDragAnchor = GetSelectCount() > 1 ? item : nullptr;
          } else {
            m_iMode = MODE_RESIZING;
            m_iSubMode = code;
            m_pTarget = item;
          }
        } else {
          // With Ctrl the press only toggles the item; the mode stays MODE_NONE and no drag
          // starts.
          SelectObject(item, !item->IsSelected());
        }
        SetModified(true);
        break;
      }
      // Only a press that starts a drag takes a snapshot; a Ctrl toggle takes none.
      if (m_iMode != MODE_NONE) m_pObjects->Snapshot();
    }
    if (GetSelectCount() == 0 && m_iMode == MODE_NONE) {
      const CSize paper = GetVirtualSize();
      // The strip lies inside the paper: with a width of 400 and a tolerance of 5 it covers x from
      // 395 to 400. Both conditions test one axis only.
      if (m_bPaperResizable && ((paper.cx - m_iEdgeTolerance <= p.x && p.x <= paper.cx) ||
                                (paper.cy - m_iEdgeTolerance <= p.y && p.y <= paper.cy))) {
        m_bPaperSelected = true;
        const int32_t code = HitTestPaper(p);
        // Codes 2 to 9 are the eight handles. A press in the strip but beside a handle selects the
        // paper and then starts a rubber band.
        if (code >= 2 && code <= 9) {
          m_iMode = MODE_BGRESIZING;
          m_iSubMode = code;
          m_pTarget = nullptr;
          m_pObjects->Snapshot();
        }
      }
      if (m_iMode == MODE_NONE) {
        m_iMode = MODE_RUBBERBANDING;
        m_rcRubber = CRect(client.x, client.y, client.x, client.y);
      }
    }
  }
  UpdateCursor();
  Repaint();
}

// Carries on the drag begun by OnLButtonDown. Positions are computed from the pointer in paper
// units, then limited, then applied, and the view scrolls if the pointer has left it.
void CDiagramEditor::OnMouseMove(uint32_t, CPoint client) {
  UpdateCursor();
  if (!m_pObjects) return;
  const CPoint p = ScreenToVirtual(client);
  switch (m_iMode) {
    case MODE_BGRESIZING: {
      // At least 1, because a paper dimension of 0 would be read as the client's size.
      const int32_t x = std::max(1, static_cast<int32_t>(Snapped(p.x, true)));
      const int32_t y = std::max(1, static_cast<int32_t>(Snapped(p.y, false)));
      CSize size = GetVirtualSize();
      // The paper's top left corner is fixed, so handles 4, 7 and 9 change the width and 5, 6 and
      // 7 the height; 2, 3 and 8 change neither.
      if (m_iSubMode == 4 || m_iSubMode == 9 || m_iSubMode == 7) size.cx = x;
      if (m_iSubMode == 5 || m_iSubMode == 6 || m_iSubMode == 7) size.cy = y;
      const CSize extent = GetObjectsExtent();
      // The paper may not shrink below its items. With an extent of 300 and a right margin of 20,
      // restraint 1 allows a width of 300 and restraint 2 one of 320.
      if (m_iRestraint == 1) {
        size.cx = std::max(size.cx, extent.cx);
        size.cy = std::max(size.cy, extent.cy);
      } else if (m_iRestraint == 2) {
        size.cx = std::max({size.cx, extent.cx + m_margins.right, m_margins.left + m_margins.right});
        size.cy = std::max({size.cy, extent.cy + m_margins.bottom, m_margins.top + m_margins.bottom});
      }
      SetVirtualSize(size);
      ScrollIfOutside(client);
      break;
    }
    case MODE_RESIZING: {
      CDiagramEntity* item = m_pTarget ? m_pTarget : GetSelectedObject();
      if (!item) break;
      double x = Snapped(p.x, true), y = Snapped(p.y, false);
      const double l = item->GetLeft(), t = item->GetTop(), r = item->GetRight(), b = item->GetBottom();
      const CSize mn = item->GetMinSize(), mx = item->GetMaxSize();
      // Codes 2, 3 and 4 run along the top, 5, 6 and 7 along the bottom, and 8 and 9 are the
      // middle of the left and right side. A corner sets two of the flags, so both of its edges
      // move.
      const bool top = m_iSubMode == 2 || m_iSubMode == 3 || m_iSubMode == 4;
      const bool bottom = m_iSubMode == 5 || m_iSubMode == 6 || m_iSubMode == 7;
      const bool left = m_iSubMode == 2 || m_iSubMode == 5 || m_iSubMode == 8;
      const bool right = m_iSubMode == 4 || m_iSubMode == 7 || m_iSubMode == 9;
      if (top) LimitEdge(y, b, -1, mn.cy, mx.cy);
      if (bottom) LimitEdge(y, t, 1, mn.cy, mx.cy);
      if (left) LimitEdge(x, r, -1, mn.cx, mx.cx);
      if (right) LimitEdge(x, l, 1, mn.cx, mx.cx);
      // Runs after the size limits, so the restraint has the last word on where the edge may go.
      AdjustPoint(m_iRestraint, GetVirtualSize(), m_margins, x, y);
      const CRect before = item->GetRect();
      item->SetRect(left ? x : l, top ? y : t, right ? x : r, bottom ? y : b);
      const CRect after = item->GetRect();
      // The other selected items get the change the dragged item really made, after all limits: if
      // its right edge moved by 8, theirs do too.
      if (after != before) {
        for (CDiagramEntity* other : m_pObjects->GetData()) {
          if (other == item || !other->IsSelected()) continue;
          other->SetRect(other->GetLeft() + (after.left - before.left), other->GetTop() + (after.top - before.top),
                         other->GetRight() + (after.right - before.right),
                         other->GetBottom() + (after.bottom - before.bottom));
        }
      }
      ScrollIfOutside(client);
      Repaint();
      break;
    }
    case MODE_MOVING: {
      // The grab offset is in pixels and becomes paper units here: 30 pixels at zoom 2 are 15
      // units.
      const int32_t ox = hx::RoundToInt(m_ptDragOffset.x / m_dZoom);
      const int32_t oy = hx::RoundToInt(m_ptDragOffset.y / m_dZoom);
      const double wantLeft = Snapped(p.x - ox, true), wantTop = Snapped(p.y - oy, false);
      if (m_pDragAnchor) {
        double dx = wantLeft - m_pDragAnchor->GetLeft(), dy = wantTop - m_pDragAnchor->GetTop();
        // The distance is cut for the whole selection at once, so no item is held back alone and
        // the items keep their places to each other.
        AdjustDelta(m_iRestraint, GetVirtualSize(), m_margins, SelectedRects(), dx, dy);
        m_pDragAnchor->SetRect(m_pDragAnchor->GetLeft() + dx, m_pDragAnchor->GetTop() + dy,
                               m_pDragAnchor->GetRight() + dx, m_pDragAnchor->GetBottom() + dy);
        for (CDiagramEntity* other : m_pObjects->GetData())
          if (other != m_pDragAnchor && other->IsSelected()) other->MoveBy(dx, dy);
      } else if (CDiagramEntity* item = GetSelectedObject()) {
        const double w = item->GetRight() - item->GetLeft(), h = item->GetBottom() - item->GetTop();
        // Width and height are taken before the move and added to the wanted corner, so moving
        // does not change the size.
        double l = wantLeft, t = wantTop, r = wantLeft + w, b = wantTop + h;
        AdjustRect(m_iRestraint, GetVirtualSize(), m_margins, l, t, r, b);
        item->SetRect(l, t, r, b);
      }
      ScrollIfOutside(client);
      Repaint();
      break;
    }
    case MODE_RUBBERBANDING: {
      // The band's fixed corner stays on the same paper point while the view scrolls.
      const CSize change = ScrollIfOutside(client);
      // If the view moved 10 to the right, the paper point under the fixed corner is now 10 pixels
      // further left on the screen.
      m_rcRubber.left -= change.cx;
      m_rcRubber.top -= change.cy;
      m_rcRubber.right = client.x;
      m_rcRubber.bottom = client.y;
      Repaint();
      break;
    }
    default: break;
  }
}

// Finishes the drag: snaps what was moved or resized, or selects what the band touches. Afterwards
// the mode is cleared, except that multiple drawing stays ready for the next item.
void CDiagramEditor::OnLButtonUp(uint32_t, CPoint client) {
  if (m_pObjects) {
    const bool moved = client != m_ptMouseDown;
    if (m_iMode == MODE_MOVING) {
      for (CDiagramEntity* item : m_pObjects->GetData()) {
        if (!item->IsSelected()) continue;
        CRect rect = item->GetRect();
        // A click without movement must not shift an item that lies off the grid.
        if (m_bSnap && moved) {
          const int32_t w = rect.Width(), h = rect.Height();
          // Only the corner is snapped; the old width and height are added back, so snapping keeps
          // the size.
          rect.left = SnapX(rect.left);
          rect.top = SnapY(rect.top);
          rect.right = rect.left + w;
          rect.bottom = rect.top + h;
        }
        item->SetRect(rect.left, rect.top, rect.right, rect.bottom);
      }
      SetModified(true);
    } else if (m_iMode == MODE_RESIZING) {
      // Requires both no movement and an item made by this same press, so clicking the handle of
      // an old item does not change its size.
      if (!moved && m_pJustDrawn != nullptr && m_pJustDrawn == m_pTarget) GiveClickedItemDefaultSize(m_pJustDrawn);
      if (m_bSnap && moved) {
        for (CDiagramEntity* item : m_pObjects->GetData()) {
          if (!item->IsSelected()) continue;
          CRect rect = item->GetRect();
          const int s = m_iSubMode;
          // Only the edges belonging to the dragged handle are snapped; the opposite ones stay
          // where they were, on or off the grid.
          if (s == 2 || s == 5 || s == 8) rect.left = SnapX(rect.left);
          if (s == 2 || s == 3 || s == 4) rect.top = SnapY(rect.top);
          if (s == 4 || s == 7 || s == 9) rect.right = SnapX(rect.right);
          if (s == 5 || s == 6 || s == 7) rect.bottom = SnapY(rect.bottom);
          item->SetRectNormalized(rect);
        }
      }
      SetModified(true);
    } else if (m_iMode == MODE_RUBBERBANDING) {
      UnselectAll();
      CRect rect = ScreenToPaper(m_rcRubber, CPoint(GetHScroll(), GetVScroll()), m_dZoom);
      // A band without extent becomes a square of 2 by 2 units around the point, so that the
      // intersection test has an area to work with.
      if (rect.left == rect.right && rect.top == rect.bottom) rect.InflateRect(1, 1);
      for (CDiagramEntity* item : m_pObjects->GetData())
        if (item->IntersectsRect(rect)) SelectObject(item, true);
    }
  }
  m_rcRubber = CRect();
  if (m_bMultidraw && m_bDrawing && m_pDrawObject) {
    // The template is still there, so the next press places another clone.
    m_iMode = MODE_DRAWING;
  } else {
    m_bDrawing = false;
    m_iMode = MODE_NONE;
  }
  m_iSubMode = 0;
  m_pTarget = nullptr;
  m_pJustDrawn = nullptr;
  UpdateCursor();
  Repaint();
}

void CDiagramEditor::GiveClickedItemDefaultSize(CDiagramEntity* item) {
  // A click without a drag would leave a control of its minimum size, too small to see or
  // grab; it gets a usable size instead, never below its own minimum.
  const CRect rect = item->GetRect();
  const CSize minimum = item->GetMinSize();
  const int32_t width = std::max<int32_t>(kClickedItemWidth, minimum.cx);
  const int32_t height = std::max<int32_t>(kClickedItemHeight, minimum.cy);
  item->SetRect(rect.left, rect.top, rect.left + width, rect.top + height);
}

void CDiagramEditor::OnLButtonDblClk(uint32_t, CPoint) {
  // The double click itself selects nothing; it relies on the press before it having done so.
  if (CDiagramEntity* item = GetSelectedObject()) item->BuildItemPropertyTree(this, true);
}

void CDiagramEditor::OnRButtonDown(uint32_t, CPoint client) {
  StopPanning();
  if (m_pObjects) {
    const CPoint p = ScreenToVirtual(client);
    // Remembered in paper units for the menu's "paste at" command, which runs after the pointer
    // has moved on to the menu.
    m_ptRightClick = p;
    for (CDiagramEntity* item : m_pObjects->GetData()) {
      // Goes through all items from the bottom up, so where unselected items overlap the topmost
      // ends up selected. A hit on a selected item keeps a multiple selection.
      if (item->HitTest(p) == DEHT_BODY && !item->IsSelected()) {
        UnselectAll();
        SelectObject(item, true);
      }
    }
    Repaint();
  }
  // A right press also ends drawing mode, multiple drawing included.
  m_iMode = MODE_NONE;
  m_bDrawing = false;
}

void CDiagramEditor::OnRButtonUp(uint32_t, CPoint client) {
  const QPoint global = viewport()->mapToGlobal(QPoint(client.x, client.y));
  // An item's own menu needs exactly one selected item under the pointer; otherwise the canvas
  // menu is shown.
  CDiagramEntity* item = GetSelectCount() == 1 ? GetSelectedObject() : nullptr;
  if (item && item->HitTest(ScreenToVirtual(client)) == DEHT_BODY) {
    item->TrackContextMenu(global.x(), global.y(), this);
  } else {
    ShowPopup(global.x(), global.y());
  }
}

// The middle button switches panning on and off by its press. Without a visible bar there is
// nowhere to pan to, so it does not start.
void CDiagramEditor::OnMButtonDown(uint32_t, CPoint client) {
  if (m_bPanning) {
    StopPanning();
  } else if (m_bars.h.bVisible || m_bars.v.bVisible) {
    m_ptPanOrigin = client;
    m_bPanning = true;
    m_panTimer.start();
  }
  Repaint();
}

// One panning step: the further the pointer is from the origin, the faster the view moves. A
// distance of 40 gives 40 / 16 = 2 for each tick, and less than 16 gives 0.
void CDiagramEditor::OnPanTick() {
  m_panTimer.stop();
  if (!m_bPanning) return;
  const CPoint cursor = PointerPosition();
  SetHScroll(GetHScroll() + (cursor.x - m_ptPanOrigin.x) / 16);
  SetVScroll(GetVScroll() + (cursor.y - m_ptPanOrigin.y) / 16);
  Repaint();
  // Started again only after the step is done, so ticks cannot pile up when painting is slow.
  m_panTimer.start();
}

// Called at the start of presses, keys and focus loss, so it returns early and without a repaint
// when no panning is on.
void CDiagramEditor::StopPanning() {
  if (!m_bPanning) return;
  m_bPanning = false;
  m_panTimer.stop();
  Repaint();
}

bool CDiagramEditor::OnMouseWheel(uint32_t, int32_t delta, CPoint) {
  if (m_iWheelMode == 1) {
    // A negative delta enlarges and a positive one reduces; SetZoom keeps the limits.
    SetZoom(delta < 0 ? m_dZoom + m_dZoomStep : m_dZoom - m_dZoomStep);
    return true;
  }
  g_wheelAccumulator += delta;
  // Whole notches only. Two deltas of 60 give 0 and then 1, since the rest is carried over until
  // it makes a full 120.
  const int32_t lines = g_wheelAccumulator / 120;
  if (m_bars.v.bVisible && m_bars.v.iMax != 0) {
    SetVScroll(GetVScroll() - lines);
    g_wheelAccumulator -= lines * 120;
    Repaint();
  }
  return true;
}

// ---- keys

void CDiagramEditor::OnKeyDown(int key, bool shift, bool ctrl, bool keypad) {
  StopPanning();
  // An empty mask turns every key off, but panning has been stopped by then.
  if (m_uKeys == 0) return;
  if (m_pObjects) {
    // The step for each axis comes from the zoom, the snap setting and that axis's grid size.
    const double xStep = KeyStep(m_dZoom, m_bSnap, m_szGrid.cx);
    const double yStep = KeyStep(m_dZoom, m_bSnap, m_szGrid.cy);
    double dx = 0, dy = 0;
    bool arrow = true;
    switch (key) {
      case Qt::Key_Down: dy = yStep; break;
      case Qt::Key_Up: dy = -yStep; break;
      case Qt::Key_Left: dx = -xStep; break;
      case Qt::Key_Right: dx = xStep; break;
      default: arrow = false;
    }
    if (arrow && (m_uKeys & KEY_ARROW) && IsAnyObjectSelected()) {
      // With Shift the arrows move only the right and bottom edges and so change the size; without
      // it the whole item moves.
      if (shift) {
        m_pObjects->Snapshot();
        AdjustDelta(m_iRestraint, GetVirtualSize(), m_margins, SelectedRects(), dx, dy);
        for (CDiagramEntity* item : m_pObjects->GetData()) {
          if (!item->IsSelected()) continue;
          item->SetRect(item->GetLeft(), item->GetTop(), Snapped(item->GetRight() + dx, true),
                        Snapped(item->GetBottom() + dy, false));
        }
      } else {
        AdjustDelta(m_iRestraint, GetVirtualSize(), m_margins, SelectedRects(), dx, dy);
        // Taken before the loop, so one key press is one undo step however many items it moves.
        m_pObjects->Snapshot();
        for (CDiagramEntity* item : m_pObjects->GetData()) {
          if (!item->IsSelected()) continue;
          const double w = item->GetRight() - item->GetLeft(), h = item->GetBottom() - item->GetTop();
          double l = Snapped(item->GetLeft() + dx, true), t = Snapped(item->GetTop() + dy, false);
          double r = l + w, b = t + h;
          // Snapping can push an item past the limit that AdjustDelta kept, so each rectangle is
          // checked once more.
          AdjustRect(m_iRestraint, GetVirtualSize(), m_margins, l, t, r, b);
          item->SetRect(hx::RoundToInt(l), hx::RoundToInt(t), hx::RoundToInt(r), hx::RoundToInt(b));
        }
      }
      SetModified(true);
      Repaint();
    } else if (key == Qt::Key_Delete && (m_uKeys & KEY_DELETE)) {
      if (shift) {
        Cut();
      } else {
        DeleteAllSelected();
      }
    } else if (key == Qt::Key_Insert && (m_uKeys & KEY_INSERT)) {
      if (shift) {
        Paste();
      } else {
        Duplicate();
      }
    } else if (ctrl && (m_uKeys & KEY_CTRL) && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      ShowProperties();
    } else if (ctrl && (m_uKeys & KEY_CTRL) && key == Qt::Key_A) {
      SelectAll();
    } else if (ctrl && (m_uKeys & KEY_CTRL) && key == Qt::Key_X) {
      Cut();
    } else if (ctrl && (m_uKeys & KEY_CTRL) && key == Qt::Key_V) {
      Paste();
    } else if (ctrl && (m_uKeys & KEY_CTRL) && key == Qt::Key_C) {
      Copy();
    } else if (ctrl && (m_uKeys & KEY_CTRL) && key == Qt::Key_Z) {
      Undo();
    } else if (ctrl && (m_uKeys & KEY_CTRL) && key == Qt::Key_Y) {
      Redo();
    } else if (ctrl && (m_uKeys & KEY_PGUPDOWN) && key == Qt::Key_PageDown) {
      // The Ctrl forms of the page keys are tested before the plain ones, which do not look at
      // Ctrl and would otherwise take them.
      Bottom();
    } else if (ctrl && (m_uKeys & KEY_PGUPDOWN) && key == Qt::Key_PageUp) {
      Front();
    } else if ((m_uKeys & KEY_PGUPDOWN) && key == Qt::Key_PageDown) {
      Down();
    } else if ((m_uKeys & KEY_PGUPDOWN) && key == Qt::Key_PageUp) {
      Up();
    }
    // After any key, handled or not, the canvas repaints.
    Repaint();
  }
  if (key == Qt::Key_Escape && (m_uKeys & KEY_ESCAPE)) {
    // Works without a container as well. It ends the mode but does not undo what a drag has
    // already changed.
    m_iMode = MODE_NONE;
    m_bDrawing = false;
    UpdateCursor();
  } else if (keypad && key == Qt::Key_Plus && (m_uKeys & KEY_PLUSMINUS)) {
    SetZoom(m_dZoom + m_dZoomStep);
  } else if (keypad && key == Qt::Key_Minus && (m_uKeys & KEY_PLUSMINUS)) {
    SetZoom(m_dZoom - m_dZoomStep);
  }
}

// ---- Qt events: each only calls a handler

namespace {
// Builds the button and key mask the handlers expect from Qt's two separate sets.
uint32_t FlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  uint32_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (mods & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}
CPoint ClientOf(const QMouseEvent* e) { return CPoint(e->position().toPoint().x(), e->position().toPoint().y()); }
}  // namespace

void CDiagramEditor::mousePressEvent(QMouseEvent* e) {
  const uint32_t flags = FlagsOf(e->buttons(), e->modifiers());
  if (e->button() == Qt::LeftButton) OnLButtonDown(flags, ClientOf(e));
  else if (e->button() == Qt::RightButton) OnRButtonDown(flags, ClientOf(e));
  else if (e->button() == Qt::MiddleButton) OnMButtonDown(flags, ClientOf(e));
}

void CDiagramEditor::mouseReleaseEvent(QMouseEvent* e) {
  const uint32_t flags = FlagsOf(e->buttons(), e->modifiers());
  // The middle button's release is ignored, so panning goes on after the click until something
  // stops it.
  if (e->button() == Qt::LeftButton) OnLButtonUp(flags, ClientOf(e));
  else if (e->button() == Qt::RightButton) OnRButtonUp(flags, ClientOf(e));
}

void CDiagramEditor::mouseDoubleClickEvent(QMouseEvent* e) {
  // Not the press handler again: a double click is press, release, double click, release.
  if (e->button() == Qt::LeftButton) OnLButtonDblClk(FlagsOf(e->buttons(), e->modifiers()), ClientOf(e));
}

void CDiagramEditor::mouseMoveEvent(QMouseEvent* e) { OnMouseMove(FlagsOf(e->buttons(), e->modifiers()), ClientOf(e)); }

void CDiagramEditor::wheelEvent(QWheelEvent* e) {
  const QPoint p = e->position().toPoint();
  // Passes Qt's vertical angle on as it is; a usual notch is 120, the unit OnMouseWheel divides
  // by.
  OnMouseWheel(FlagsOf(e->buttons(), e->modifiers()), e->angleDelta().y(), CPoint(p.x(), p.y()));
  e->accept();
}

void CDiagramEditor::keyPressEvent(QKeyEvent* e) {
  OnKeyDown(e->key(), (e->modifiers() & Qt::ShiftModifier) != 0, (e->modifiers() & Qt::ControlModifier) != 0,
            (e->modifiers() & Qt::KeypadModifier) != 0);
  // Accepted whether or not a command used the key, so it does not travel on to a parent widget.
  e->accept();
}

void CDiagramEditor::focusOutEvent(QFocusEvent* e) {
  // Without the focus no key could end the panning, so it ends here.
  StopPanning();
  QAbstractScrollArea::focusOutEvent(e);
}

bool CDiagramEditor::focusNextPrevChild(bool) { return false; }  // Tab stays in the canvas

bool CDiagramEditor::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Keys the canvas acts on are taken here, so a window shortcut on the same key does
    // not act a second time.
    auto* key = static_cast<QKeyEvent*>(e);
    switch (key->key()) {
      case Qt::Key_Delete: case Qt::Key_Escape: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left:
      case Qt::Key_Right: case Qt::Key_Tab: case Qt::Key_Insert: case Qt::Key_PageUp:
      case Qt::Key_PageDown: e->accept(); return true;
      case Qt::Key_A: case Qt::Key_X: case Qt::Key_V: case Qt::Key_C: case Qt::Key_Z: case Qt::Key_Y:
      case Qt::Key_Return: case Qt::Key_Enter:
        // The letters and Return are claimed only with Ctrl; without it they stay free for the
        // window's own shortcuts.
        if (key->modifiers() & Qt::ControlModifier) {
          e->accept();
          return true;
        }
        break;
      default: break;
    }
  }
  return QAbstractScrollArea::event(e);
}

// ---- commands

namespace {
DRect RectOf(const CDiagramEntity* item) {
  return {item->GetLeft(), item->GetTop(), item->GetRight(), item->GetBottom()};
}
}  // namespace

// Removes every item, selected or not, as one undo step.
void CDiagramEditor::DeleteAll() {
  if (!m_pObjects) return;
  HideProperties(false);
  m_pObjects->Snapshot();
  m_pObjects->RemoveAll();
  m_pTarget = nullptr;
  m_pDragAnchor = nullptr;
  Repaint();
}

// Gives each selected item the rectangle that place computes from its own edges and the
// reference's. At least two items must be selected.
void CDiagramEditor::AlignSelected(DRect (*place)(const DRect& own, const DRect& reference)) {
  if (!m_pObjects || GetSelectCount() < 2) return;
  m_pObjects->Snapshot();
  // A copy of the edges, not a reference to the item: the reference item passes through the loop
  // too, and the others must still see its starting position.
  const DRect reference = RectOf(GetSelectedObject());
  for (CDiagramEntity* item : m_pObjects->GetData()) {
    if (!item->IsSelected()) continue;
    const DRect r = place(RectOf(item), reference);
    item->SetRect(r.left, r.top, r.right, r.bottom);
  }
  SetModified(true);
  Repaint();
}

void CDiagramEditor::LeftAlignSelected() {
  // An item from 10 to 40 with a reference left edge of 100 becomes 100 to 130: the width of 30
  // stays.
  AlignSelected([](const DRect& o, const DRect& R) { return DRect{R.left, o.top, R.left + (o.right - o.left), o.bottom}; });
}
void CDiagramEditor::RightAlignSelected() {
  // The same item with a reference right edge of 200 becomes 170 to 200.
  AlignSelected([](const DRect& o, const DRect& R) { return DRect{R.right - (o.right - o.left), o.top, R.right, o.bottom}; });
}
void CDiagramEditor::TopAlignSelected() {
  AlignSelected([](const DRect& o, const DRect& R) { return DRect{o.left, R.top, o.right, R.top + (o.bottom - o.top)}; });
}
void CDiagramEditor::BottomAlignSelected() {
  AlignSelected([](const DRect& o, const DRect& R) { return DRect{o.left, R.bottom - (o.bottom - o.top), o.right, R.bottom}; });
}
void CDiagramEditor::MakeSameSizeSelected() {
  AlignSelected([](const DRect& o, const DRect& R) {
    // The top left corner stays, and the size is copied from the reference.
    return DRect{o.left, o.top, o.left + (R.right - R.left), o.top + (R.bottom - R.top)};
  });
}

// Runs a container command on the selected item, and only when exactly one is selected. The flag
// says whether the step should first be recorded for undo.
void CDiagramEditor::SingleItemCommand(void (CDiagramEntityContainer::*command)(CDiagramEntity*), bool snapshot) {
  if (!m_pObjects || GetSelectCount() != 1) return;
  if (snapshot) m_pObjects->Snapshot();
  (m_pObjects->*command)(GetSelectedObject());
  Repaint();
}

void CDiagramEditor::Duplicate() {
  if (!m_pObjects || GetSelectCount() != 1) return;
  // Fetched before the command, as the selection may be different afterwards and it is this item
  // that has to be deselected.
  CDiagramEntity* original = GetSelectedObject();
  SingleItemCommand(&CDiagramEntityContainer::Duplicate, true);
  original->Select(false);
}
// The four order commands take no snapshot, so they add no undo step of their own.
void CDiagramEditor::Up() { SingleItemCommand(&CDiagramEntityContainer::Up, false); }
void CDiagramEditor::Down() { SingleItemCommand(&CDiagramEntityContainer::Down, false); }
void CDiagramEditor::Front() { SingleItemCommand(&CDiagramEntityContainer::Front, false); }
void CDiagramEditor::Bottom() { SingleItemCommand(&CDiagramEntityContainer::Bottom, false); }

void CDiagramEditor::ShowProperties() {
  if (m_pObjects && GetSelectCount() == 1) GetSelectedObject()->BuildItemPropertyTree(this, true);
}

void CDiagramEditor::Group() {
  if (!m_pObjects) return;
  // Painting is held back until the container is consistent again, and one repaint then shows the
  // result.
  setUpdatesEnabled(false);
  m_pObjects->Snapshot();
  m_pObjects->Group();
  setUpdatesEnabled(true);
  Repaint();
}

void CDiagramEditor::Ungroup() {
  if (!m_pObjects) return;
  setUpdatesEnabled(false);
  m_pObjects->Snapshot();
  m_pObjects->Ungroup();
  setUpdatesEnabled(true);
  Repaint();
}

void CDiagramEditor::Cut() {
  if (!m_pObjects) return;
  HideProperties(true);
  m_pObjects->Snapshot();
  // The copy has to be made while the items are still in the container.
  m_pObjects->CopyAllSelected();
  DeleteAllSelected();
}

void CDiagramEditor::Copy() {
  if (!m_pObjects) return;
  m_pObjects->Snapshot();
  m_pObjects->CopyAllSelected();
}

void CDiagramEditor::Paste() {
  if (!m_pObjects) return;
  setUpdatesEnabled(false);
  m_pObjects->Snapshot();
  // The old selection is dropped before the pasted items arrive.
  UnselectAll();
  m_pObjects->Paste();
  setUpdatesEnabled(true);
  Repaint();
}

void CDiagramEditor::PasteAt(const CPoint& point) {
  if (!m_pObjects) return;
  UnselectAll();
  m_pObjects->PasteAt(point);
  Repaint();
}

bool CDiagramEditor::OnUpdatePaste() const { return m_pObjects && m_pObjects->ObjectsInPaste() != 0; }

void CDiagramEditor::OnObjectCommand(uint32_t command) {
  if (!m_pObjects) return;
  // Before an item can be cut away, its shown properties go.
  if (command == CMD_CUT) HideProperties(true);
  m_pObjects->Snapshot();
  // Copying, showing properties and selecting a group do not change the items, so the container is
  // told not to count them as a modification.
  const bool modifies = command != CMD_COPY && command != CMD_PROPERTIES && command != CMD_SELECT_GROUP;
  m_pObjects->SendMessageToObjects(command, true, nullptr, this, modifies);
  // The command may have removed items, so neither pointer can be trusted to be valid.
  m_pTarget = nullptr;
  m_pDragAnchor = nullptr;
  Repaint();
}

// The editor's own commands are handled by name; ids from 100 to 200 go on to the items, and any
// other id is ignored.
void CDiagramEditor::OnCommand(uint32_t id) {
  switch (id) {
    case CMD_EDIT_CUT: Cut(); return;
    case CMD_EDIT_COPY: Copy(); return;
    case CMD_EDIT_PASTE: Paste(); return;
    case ID_EDIT_GROUP: Group(); return;
    case ID_EDIT_UNGROUP: Ungroup(); return;
    case ID_EDIT_PASTE_AT: PasteAt(m_ptRightClick); return;
    default:
      if (id >= 100 && id <= 200) OnObjectCommand(id);
  }
}

// Writes the header line first and then one line for each item in container order, which is also
// the drawing order. The lines are appended, so the caller's vector is not cleared. The modified
// flag is reset once they are written.
void CDiagramEditor::Save(std::vector<std::string>& lines) {
  if (!m_pObjects) return;
  lines.push_back(m_pObjects->GetHeaderLine());
  SaveObjects(lines);
  SetModified(false);
}

void CDiagramEditor::SaveObjects(std::vector<std::string>& lines) {
  if (!m_pObjects) return;
  for (CDiagramEntity* item : m_pObjects->GetData()) lines.push_back(item->GetLine());
}

bool CDiagramEditor::LoadHeader(const std::string& line) { return m_pObjects && m_pObjects->ParseHeaderLine(line); }

void CDiagramEditor::SetPopupMenu(CDiagramMenu* menu) {
  // The editor owns the menu. Setting the same one again must not delete it.
  if (menu != m_pPopupMenu) delete m_pPopupMenu;
  m_pPopupMenu = menu;
}

void CDiagramEditor::ShowPopup(int32_t x, int32_t y) {
  // A plain menu is made on first use when the host has set none; the destructor frees it.
  if (!m_pPopupMenu) m_pPopupMenu = new CDiagramMenu();
  const uint32_t id = MenuPresenter().Track(m_pPopupMenu->GetPopupMenu(*this), x, y, this);
  // Zero means the menu was closed without a choice.
  if (id != 0) OnCommand(id);
}

// ---- fitting and centring

CSize CDiagramEditor::GetObjectsExtent() const {
  // Starts at zero, so items wholly at negative coordinates do not make the extent negative.
  double right = 0, bottom = 0;
  if (m_pObjects)
    for (CDiagramEntity* item : m_pObjects->GetData()) {
      // Both edges are compared, so an item with swapped left and right is still covered.
      right = std::max({right, item->GetLeft(), item->GetRight()});
      bottom = std::max({bottom, item->GetTop(), item->GetBottom()});
    }
  return CSize(hx::RoundToInt(right), hx::RoundToInt(bottom));
}

void CDiagramEditor::ZoomToFit() {
  setUpdatesEnabled(false);
  if (m_pObjects)
    ZoomToFitArea(m_pObjects->GetStartPoint(), CSize(viewport()->width(), viewport()->height()));
  setUpdatesEnabled(true);
  Repaint();
}

// Chooses the zoom at which the area from start to the items' far edges fits into size, with a
// handle's width to spare all round. With start 100, extent 500 and handles of 8, the width is 400
// + 16 = 416, and a client of 832 allows zoom 2. The smaller of the two axis values is used.
// Returns false, with the zoom unchanged, when there are no items or the area is flat.
bool CDiagramEditor::ZoomToFitArea(const CPoint& start, const CSize& size) {
  if (!m_pObjects || m_pObjects->GetSize() == 0) return false;
  const CSize extent = GetObjectsExtent();
  CSize total(extent.cx - start.x, extent.cy - start.y);
  if (total.cx == 0 || total.cy == 0) return false;
  total.cx += 2 * m_szHandle.cx;
  total.cy += 2 * m_szHandle.cy;
  // An empty client gives zoom 0, which the clamp turns into the minimum.
  SetZoom(std::min(static_cast<double>(size.cx) / total.cx, static_cast<double>(size.cy) / total.cy));
  if (m_bars.h.bVisible) {
    // Starts one handle before the area: at zoom 2 with the values above the position is 2 * (100
    // - 8) = 184.
    SetHScroll(hx::RoundToInt(m_dZoom * (start.x - m_szHandle.cx)));
    SetVScroll(hx::RoundToInt(m_dZoom * (start.y - m_szHandle.cy)));
  }
  return true;
}

void CDiagramEditor::CenterRect(const CPoint& start, const CSize& total) {
  const CSize client(viewport()->width(), viewport()->height());
  if (total.cx <= client.cx && total.cy <= client.cy) {
    // At zoom 1, a start of 300 with a width of 200 in a client of 600 gives 300 - 200 = 100,
    // leaving 200 free on both sides. A negative result is clamped to 0.
    SetHScroll(start.x - (client.cx - total.cx) / 2);
    SetVScroll(start.y - (client.cy - total.cy) / 2);
    Repaint();
  } else {
    ZoomToFit();
  }
}

void CDiagramEditor::CenterAllObjects() {
  if (!m_pObjects || !IsAnyObjectSelected()) return;
  CenterRect(m_pObjects->GetStartPoint(), m_pObjects->GetTotalSize());
}

void CDiagramEditor::CenterObject(CDiagramEntity* item) {
  if (!item) return;
  CRect rect = item->GetRect();
  // Puts the edges of the local copy in order, so width and height are not negative; the item
  // itself is not changed.
  rect.NormalizeRect();
  CenterRect(rect.TopLeft(), CSize(rect.Width(), rect.Height()));
}
