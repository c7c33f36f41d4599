/*
 * Holds the state of one editing canvas and declares what works on it: settings, item commands,
 * scrolling, hit tests and input handlers. The items are reached through m_pObjects, which can be
 * null, so the undo, redo and group tests check it before they ask it anything. Handlers receive
 * client pixels, and ScreenToVirtual and VirtualToScreen convert between those and the paper.
 * Inline setters for colours, visibility and grid style call Repaint at once, while those for
 * snapping, margins, edge tolerance, handle size and key groups just store their value.
 */
#pragma once
// The design canvas on Qt: a scroll area that shows the paper, its grid and margins and the
// items of a container, and edits them with mouse and keyboard. Qt's events only call the
// virtual handlers below (OnLButtonDown ... OnKeyDown), so the form and report canvases
// override those and never Qt's. The arithmetic lives in designer/model/CanvasGeometry.
#include <QAbstractScrollArea>
#include <QTimer>

#include "designer/DiagramMenu.h"
#include "designer/model/CanvasGeometry.h"
#include "designer/model/DiagramEntityContainer.h"

// Interaction modes.
enum : int32_t { MODE_NONE = 0, MODE_RUBBERBANDING = 1, MODE_MOVING = 2, MODE_RESIZING = 3, MODE_DRAWING = 4,
                 MODE_BGRESIZING = 5 };
// Key groups of the keyboard interface.
enum : uint32_t { KEY_ARROW = 0x01, KEY_PGUPDOWN = 0x04, KEY_DELETE = 0x08, KEY_ESCAPE = 0x10, KEY_INSERT = 0x20,
                  // Each group is a single bit, so groups combine with |: KEY_ARROW | KEY_DELETE
                  // is 0x09. KEY_ALL has all 32 bits set and therefore also covers a bit that gets
                  // a name later.
                  KEY_PLUSMINUS = 0x40, KEY_CTRL = 0x80, KEY_ALL = 0xFFFFFFFF };
// Mouse-button state flags of the handlers.
enum : uint32_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };

class CDiagramEditor : public QAbstractScrollArea {
 public:
  explicit CDiagramEditor(QWidget* parent = nullptr);
  // Virtual, and run after a derived destructor: CDialogEditor has already emptied the shared
  // property tree when this one starts, so the tree's notifiers are gone before anything is
  // released here.
  ~CDiagramEditor() override;

  virtual bool Create(CDiagramEntityContainer* container, const CSize& size);
  virtual void Reset();
  virtual void New();
  void SetDiagramEntityContainer(CDiagramEntityContainer* container);
  CDiagramEntityContainer* GetDiagramEntityContainer() const { return m_pObjects; }

  // ---- drawing
  virtual void Draw(CDC* dc, CRect rect);
  // Takes the zoom from the caller, which Draw does not, so a scale other than GetZoom() can be
  // asked for.
  virtual void Print(CDC* dc, CRect rect, double zoom);
  virtual void EraseBackground(CDC* dc, CRect rect);
  virtual void DrawBackground(CDC* dc, CRect rect, double zoom);
  // CDialogEditor replaces this step with a grid of single pixels and DrawBackground with a raised
  // frame; a change to either signature has to be repeated there.
  virtual void DrawGrid(CDC* dc, CRect rect, double zoom);
  virtual void DrawMargins(CDC* dc, CRect rect, double zoom);
  virtual void DrawObjects(CDC* dc, double zoom);
  virtual void DrawPaperHandles(CDC* dc);
  virtual void DrawPanMarker(CDC* dc);

  // ---- settings
  void SetBackgroundColor(COLORREF c) { m_crBackground = c; Repaint(); }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetNonPaperColor(COLORREF c) { m_crNonPaper = c; Repaint(); }
  COLORREF GetNonPaperColor() const { return m_crNonPaper; }
  void ShowGrid(bool show) { m_bGrid = show; Repaint(); }
  bool IsGridVisible() const { return m_bGrid; }
  void SetGridColor(COLORREF c) { m_crGrid = c; Repaint(); }
  COLORREF GetGridColor() const { return m_crGrid; }
  void SetGridSize(int32_t cx, int32_t cy);
  // A side can be zero or less as far as a reader knows, so check before dividing by it, as
  // CDialogEditor::DrawGrid does.
  CSize GetGridSize() const { return m_szGrid; }
  // Whether the style shows depends on the DrawGrid in force: CDialogEditor's version uses grid
  // size and colour and does not look at the style.
  void SetGridStyle(int32_t style) { m_iGridStyle = style; Repaint(); }
  int32_t GetGridStyle() const { return m_iGridStyle; }
  void SetSnapToGrid(bool snap) { m_bSnap = snap; }
  bool GetSnapToGrid() const { return m_bSnap; }
  // Filled by position as left, top, right, bottom. Unlike SetMarginColor and ShowMargin this asks
  // for no repaint, so a caller that changes visible margins has to cause one.
  void SetMargins(int32_t l, int32_t t, int32_t r, int32_t b) { m_margins = {l, t, r, b}; }
  void GetMargins(int32_t& l, int32_t& t, int32_t& r, int32_t& b) const;
  void SetMarginColor(COLORREF c) { m_crMargin = c; Repaint(); }
  COLORREF GetMarginColor() const { return m_crMargin; }
  void ShowMargin(bool show) { m_bMargin = show; Repaint(); }
  bool IsMarginVisible() const { return m_bMargin; }
  void SetRestraints(int32_t r) { m_iRestraint = r; }
  int32_t GetRestraints() const { return m_iRestraint; }
  void SetPaperResizable(bool r) { m_bPaperResizable = r; }
  bool GetPaperResizable() const { return m_bPaperResizable; }
  void SetPaperEdgeTolerance(int32_t t) { m_iEdgeTolerance = t; }
  int32_t GetPaperEdgeTolerance() const { return m_iEdgeTolerance; }
  void SetHandleSize(int32_t cx, int32_t cy) { m_szHandle = CSize(cx, cy); }
  CSize GetHandleSize() const { return m_szHandle; }
  void SetKeyboardInterface(uint32_t keys) { m_uKeys = keys; }
  uint32_t GetKeyboardInterface() const { return m_uKeys; }
  void SetMultidraw(bool multi);
  bool GetMultidraw() const { return m_bMultidraw; }
  // Whether a template is armed for drawing (the next press places a clone of it).
  bool IsDrawing() const { return m_bDrawing; }
  void SetMouseWheelMode(int32_t mode) { m_iWheelMode = mode; }
  int32_t GetMouseWheelMode() const { return m_iWheelMode; }
  virtual void SetZoom(double zoom);
  double GetZoom() const { return m_dZoom; }
  // Despite the name this sets the step m_dZoomStep, 0.01 by default; the zoom in force stays in
  // m_dZoom and is left alone.
  void SetZoomFactor(double step) { m_dZoomStep = step; }
  double GetZoomFactor() const { return m_dZoomStep; }
  // A negative limit becomes 0: -2 is stored as 0.0, while 0.5 is stored as given. The present
  // zoom is not brought under a new maximum here.
  void SetZoomMax(double v) { m_dZoomMax = v < 0 ? 0.0 : v; }
  double GetZoomMax() const { return m_dZoomMax; }
  // The limit passes through ZoomMinimumFor first, so read GetZoomMin for the value in force
  // instead of relying on the one passed in.
  void SetZoomMin(double v) { m_dZoomMin = hx::canvas::ZoomMinimumFor(v); }
  double GetZoomMin() const { return m_dZoomMin; }
  void SetModified(bool modified);
  bool IsModified() const;

  // ---- paper and items
  CSize GetVirtualSize() const;
  void SetVirtualSize(const CSize& size);
  int32_t GetObjectCount() const;
  CDiagramEntity* GetObject(int32_t index) const;
  int32_t GetSelectCount() const;
  bool IsAnyObjectSelected() const { return GetSelectCount() > 0; }
  CDiagramEntity* GetSelectedObject() const;
  virtual void AddObject(CDiagramEntity* item);
  virtual void SelectObject(CDiagramEntity* item, bool selected);
  virtual void SelectAll();
  virtual void UnselectAll();
  virtual void DeleteAllSelected();
  virtual void StartDrawingObject(CDiagramEntity* item);
  CDiagramEntity* GetDrawingObject() const { return m_pDrawObject; }
  virtual void Undo();
  virtual void Redo();

  // ---- commands
  virtual void DeleteAll();
  virtual void LeftAlignSelected();
  virtual void RightAlignSelected();
  virtual void TopAlignSelected();
  virtual void BottomAlignSelected();
  virtual void MakeSameSizeSelected();
  void Duplicate();
  void Up();
  void Down();
  void Front();
  void Bottom();
  void ShowProperties();
  void Group();
  void Ungroup();
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();
  virtual void PasteAt(const CPoint& point);
  virtual void OnObjectCommand(uint32_t command);
  // The command entry: menu ids and the object commands 100 to 200.
  void OnCommand(uint32_t id);
  bool OnUpdateCut() const { return IsAnyObjectSelected(); }
  bool OnUpdateCopy() const { return IsAnyObjectSelected(); }
  // Decides two entries of CDiagramMenu at once, Paste and Paste to position, so both are enabled
  // or grey together.
  bool OnUpdatePaste() const;
  // The pointer test comes first and && stops there, so a canvas without a container answers false
  // instead of calling through null.
  bool OnUpdateUndo() const { return m_pObjects && m_pObjects->GetUndoCount() > 0; }
  bool OnUpdateRedo() const { return m_pObjects && m_pObjects->GetRedoCount() > 0; }
  // One selected item is not enough: a count of 1 gives false, 2 gives true. CDiagramMenu repeats
  // this limit as >= 2 for its own entries, so change both places together.
  bool OnUpdateGroup() const { return m_pObjects && GetSelectCount() > 1; }
  bool OnUpdateUngroup() const { return m_pObjects && GetSelectCount() > 1; }
  virtual void Save(std::vector<std::string>& lines);
  virtual void SaveObjects(std::vector<std::string>& lines);
  virtual bool LoadHeader(const std::string& line);
  void SetPopupMenu(CDiagramMenu* menu);
  CDiagramMenu* GetPopupMenu() const { return m_pPopupMenu; }
  void ShowPopup(int32_t x, int32_t y);
  CPoint GetRightClickPoint() const { return m_ptRightClick; }

  // ---- fitting and centring
  void ZoomToFit();
  bool ZoomToFitArea(const CPoint& start, const CSize& size);
  void CenterAllObjects();
  void CenterObject(CDiagramEntity* item);
  // The largest right and bottom over all items (0, 0 without any).
  CSize GetObjectsExtent() const;

  // ---- scrolling
  virtual void SetHScroll(int32_t position);
  virtual void SetVScroll(int32_t position);
  // A hidden bar counts as position 0 whatever m_ptScroll holds: with x at 40 this returns 40
  // while the horizontal bar is visible and 0 once it is not.
  int32_t GetHScroll() const { return m_bars.h.bVisible ? m_ptScroll.x : 0; }
  int32_t GetVScroll() const { return m_bars.v.bVisible ? m_ptScroll.y : 0; }
  int32_t ScrollHorizontally(int32_t delta);
  int32_t ScrollVertically(int32_t delta);
  // Scrolls by 10 toward a client point that lies outside the client area; the change made.
  CSize ScrollIfOutside(const CPoint& client);
  const hx::canvas::ScrollBars& GetScrollBars() const { return m_bars; }
  void SetupScrollbars();

  // ---- hit tests and cursors
  virtual int32_t HitTestPaper(const CPoint& point) const;
  virtual CRect GetPaperHandleRect(int32_t code) const;
  virtual uint32_t GetCursor(const CPoint& client) const;
  virtual uint32_t GetPaperCursor(int32_t code) const { return hx::canvas::PaperCursor(code); }
  // The Qt shape of a cursor id (the items' ids too).
  static Qt::CursorShape CursorShape(uint32_t id);

  virtual void SetInteractMode(int32_t mode, int32_t subMode = 0);
  int32_t GetInteractMode() const { return m_iMode; }
  int32_t GetInteractSubMode() const { return m_iSubMode; }
  bool IsPanning() const { return m_bPanning; }
  CRect GetRubberBand() const { return m_rcRubber; }

  // ---- the handlers the Qt events call
  virtual void OnLButtonDown(uint32_t flags, CPoint client);
  virtual void OnLButtonUp(uint32_t flags, CPoint client);
  // The size, in paper units, of an item placed by a click without a drag.
  static constexpr int32_t kClickedItemWidth = 80;
  // With the default 8 by 8 grid the clicked size covers 10 by 3 cells (80 / 8 and 24 / 8), so an
  // item whose corner lies on the grid also ends on it.
  static constexpr int32_t kClickedItemHeight = 24;
  void GiveClickedItemDefaultSize(CDiagramEntity* item);
  virtual void OnLButtonDblClk(uint32_t flags, CPoint client);
  virtual void OnRButtonDown(uint32_t flags, CPoint client);
  virtual void OnRButtonUp(uint32_t flags, CPoint client);
  virtual void OnMButtonDown(uint32_t flags, CPoint client);
  virtual void OnMouseMove(uint32_t flags, CPoint client);
  virtual bool OnMouseWheel(uint32_t flags, int32_t delta, CPoint client);
  virtual void OnKeyDown(int key, bool shift, bool ctrl, bool keypad);
  virtual void OnSize();
  virtual void OnHScroll(int32_t code, int32_t thumb);
  virtual void OnVScroll(int32_t code, int32_t thumb);
  virtual void OnPanTick();
  // Where the pointer is, in client pixels (tests replace it).
  virtual CPoint PointerPosition() const;

  CPoint ScreenToVirtual(const CPoint& client) const;
  CRect VirtualToScreen(const CRect& paper) const;

 protected:
  // In a QAbstractScrollArea the paint, resize, mouse and wheel events are those of the viewport:
  // positions are relative to it, and a painter has to be opened on viewport(), not on this
  // widget.
  void paintEvent(QPaintEvent* event) override;
  // Showing or hiding a scroll bar changes the viewport's size and so brings another resize event;
  // code that changes the bars from here must cope with being entered again.
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Qt asks this for Tab and Shift+Tab before keyPressEvent. Answering true uses the key up for
  // moving the focus; answering false lets keyPressEvent have it.
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;
  // Qt calls this whenever a bar's value changes, also when code sets the value, and it does so
  // before setValue returns. Members used here must therefore be consistent before a bar is
  // touched.
  void scrollContentsBy(int dx, int dy) override;

  void Repaint();
  void ApplyScrollbars();
  void UpdateCursor();
  void StopPanning();
  int32_t ScrollAlong(bool horizontal, int32_t delta);
  void CenterRect(const CPoint& start, const CSize& total);
  std::vector<hx::canvas::DRect> SelectedRects() const;
  int32_t SnapX(double x) const;
  int32_t SnapY(double y) const;
  double Snapped(double v, bool horizontal) const;
  void HideProperties(bool selectedOnly);
  // Takes a container method without arguments as a member pointer, so different restoring methods
  // can share one path; calling it needs a container that is not null.
  void RestoreSnapshot(void (CDiagramEntityContainer::*restore)());
  // Place computes an item's new rectangle from its own and the reference one. It is a plain
  // function pointer, so a lambda passed here cannot capture anything.
  void AlignSelected(hx::canvas::DRect (*place)(const hx::canvas::DRect& own, const hx::canvas::DRect& reference));
  void SingleItemCommand(void (CDiagramEntityContainer::*command)(CDiagramEntity*), bool snapshot);

  double m_dZoom = 1.0;
  double m_dZoomStep = 0.01;
  double m_dZoomMax = 10.0;
  double m_dZoomMin = hx::canvas::kZoomFloor;
  int32_t m_iMode = MODE_NONE;
  int32_t m_iSubMode = 0;
  // A raw pointer, like the other item pointers below: deleting the item does not reset it, so it
  // has to be cleared or replaced before it is used again.
  CDiagramEntity* m_pTarget = nullptr;
  // The item the armed tool placed at this button press; a click without a drag sizes it.
  CDiagramEntity* m_pJustDrawn = nullptr;
  CRect m_rcRubber;
  CPoint m_ptDragOffset;
  bool m_bDrawing = false;
  bool m_bMultidraw = false;
  CDiagramEntity* m_pDragAnchor = nullptr;
  COLORREF m_crBackground = 0;
  COLORREF m_crNonPaper = 0;
  int32_t m_iEdgeTolerance = 10;
  bool m_bPaperResizable = false;
  bool m_bPaperSelected = false;
  bool m_bSnap = false;
  bool m_bGrid = true;
  int32_t m_iGridStyle = 0;
  CSize m_szGrid{8, 8};
  COLORREF m_crGrid = 0xC0C0C0;
  bool m_bMargin = false;
  COLORREF m_crMargin = 0xFF8080;
  hx::canvas::Margins m_margins;
  int32_t m_iRestraint = 0;
  CSize m_szHandle{8, 8};
  uint32_t m_uKeys = KEY_ALL;
  CPoint m_ptPanOrigin;
  bool m_bPanning = false;
  CPoint m_ptMouseDown;
  CPoint m_ptRightClick;
  CDiagramEntityContainer* m_pObjects = nullptr;
  CDiagramEntity* m_pDrawObject = nullptr;
  // Separate from m_pObjects, which is the one GetDiagramEntityContainer returns and the inline
  // tests read.
  CDiagramEntityContainer* m_pOwnContainer = nullptr;
  int32_t m_iWheelMode = 0;
  CDiagramMenu* m_pPopupMenu = nullptr;

  hx::canvas::ScrollBars m_bars;
  // The raw position, which takes no account of whether a bar is visible; GetHScroll and
  // GetVScroll do.
  CPoint m_ptScroll;
  bool m_bSyncingBars = false;
  bool m_bInSetup = false;
  bool m_bSetupAgain = false;
  // A member by value, so it stops when the canvas is destroyed and cannot fire afterwards.
  QTimer m_panTimer;
};
