#pragma once
// CColorTextView: the read-only, colouring view of a CColorTextBuffer. It draws the
// buffer's lines in a fixed-pitch font with the colours a per-line parser (ParseLine)
// gives, a margin with one icon per line for the line's flag word, a caret and a
// selection; it scrolls, searches, and offers the bookmark and breakpoint commands.
// CColorEditView adds editing; the script view overrides ParseLine and GetDefaultBuffer.
//
// Positions are (character, line) with the character a byte index that never falls inside
// a well-formed UTF-8 sequence (see TextColumns.h). The view registers with its buffer as
// a BufferView and never changes text itself; every change arrives through
// OnBufferUpdate, which moves the stored positions across it. Parse states and line
// widths are cached per line and invalidated from a changed line on only.
//
// Painting goes band by band, one line high, through a CQtDC on the paint event's painter
// (Qt's backing store stands in for an off-screen line bitmap), so DrawLine and
// DrawLineMargin can be driven with a recording context in tests. Keys of the editor's
// accelerator table win over window shortcuts (they are claimed on ShortcutOverride).
// GUI thread only.
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/BufferView.h"
#include "editor/ColorIndex.h"
#include "editor/ColorTextBuffer.h"
#include "gdi/DC.h"
#include "ui/Document.h"
#include "ui/ViewPrinting.h"

class QMimeData;
class QTimer;
class CColorTextView;

// Search flag bits.
enum SearchFlag : uint32_t {
  SEARCH_MATCH_CASE = 0x1,
  SEARCH_WHOLE_WORD = 0x2,
  SEARCH_UP = 0x10,
};

// Drop effects of a drag.
enum DropEffect : uint32_t { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2 };

// The split panes around a view (the shell's child frame implements it): the view at a
// row and column, and where a view sits. A view without a grid has no siblings.
class IPaneGrid {
 public:
  virtual ~IPaneGrid() = default;
  virtual int GetRowCount() const = 0;
  virtual int GetColumnCount() const = 0;
  virtual QWidget* GetPane(int row, int column) const = 0;
  // False when the view is not one of the grid's panes.
  virtual bool FindPane(const QWidget* view, int& row, int& column) const = 0;
};

// What the Find dialog holds; the view fills it, runs the dialog and reads it back.
struct SFindTextFields {
  CTextPosition m_ptSearchPos;
  int m_nDirection = 1;  // 0 up, 1 down
  bool m_bMatchCase = false;
  QString m_sText;
  bool m_bWholeWord = false;
};

// String-table texts of the editor.
namespace hx::editor {
inline constexpr const char* kCannotFindString = "Cannot find string\"%s\"";  // 8606
// The caption of the editor's message boxes.
inline constexpr const char* kMessageCaption = "Halvex";
QString FormatCannotFind(const QString& text);
}  // namespace hx::editor

// Command ids of the views.
enum : unsigned {
  ID_EDIT_DELETE = 37000,
  ID_EDIT_DELETE_BACK = 37001,
  ID_EDIT_DELETE_WORD_BACK = 37002,
  ID_EDIT_TAB = 37003,
  ID_EDIT_UNTAB = 37004,
  ID_EDIT_SWITCH_OVRMODE = 37005,
  ID_EDIT_CHAR_LEFT = 37100,
  ID_EDIT_EXT_CHAR_LEFT = 37101,
  ID_EDIT_CHAR_RIGHT = 37102,
  ID_EDIT_EXT_CHAR_RIGHT = 37103,
  ID_EDIT_WORD_LEFT = 37104,
  ID_EDIT_EXT_WORD_LEFT = 37105,
  ID_EDIT_WORD_RIGHT = 37106,
  ID_EDIT_EXT_WORD_RIGHT = 37107,
  ID_EDIT_LINE_UP = 37108,
  ID_EDIT_EXT_LINE_UP = 37109,
  ID_EDIT_LINE_DOWN = 37110,
  ID_EDIT_EXT_LINE_DOWN = 37111,
  ID_EDIT_SCROLL_UP = 37112,
  ID_EDIT_SCROLL_DOWN = 37113,
  ID_EDIT_PAGE_UP = 37114,
  ID_EDIT_EXT_PAGE_UP = 37115,
  ID_EDIT_PAGE_DOWN = 37116,
  ID_EDIT_EXT_PAGE_DOWN = 37117,
  ID_EDIT_LINE_END = 37118,
  ID_EDIT_EXT_LINE_END = 37119,
  ID_EDIT_HOME = 37120,
  ID_EDIT_EXT_HOME = 37121,
  ID_EDIT_TEXT_BEGIN = 37122,
  ID_EDIT_EXT_TEXT_BEGIN = 37123,
  ID_EDIT_TEXT_END = 37124,
  ID_EDIT_EXT_TEXT_END = 37125,
  ID_EDIT_FIND_PREVIOUS = 37126,
  ID_EDIT_TOGGLE_BOOKMARK0 = 37200,
  ID_EDIT_GO_BOOKMARK0 = 37210,
  ID_EDIT_CLEAR_BOOKMARKS = 37220,
  ID_EDIT_TOGGLE_BOOKMARK = 37223,
  ID_EDIT_GOTO_NEXT_BOOKMARK = 37224,
  ID_EDIT_GOTO_PREV_BOOKMARK = 37225,
  ID_EDIT_CLEAR_ALL_BOOKMARKS = 37226,
  ID_EDIT_TOGGLE_BREAKPOINT = 37227,
  ID_EDIT_INDICATOR_STATUS = 37900,
  ID_EDIT_INDICATOR_READ = 37901,
  ID_EDIT_INDICATOR_CRLF = 37902,
  ID_EDIT_INDICATOR_POSITION = 37903,
  ID_INDICATOR_OVR = 59140,
  ID_FILE_PAGE_SETUP = 57605,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_DIRECT = 57608,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_FIND = 57636,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_REPEAT = 57640,
  ID_EDIT_REPLACE = 57641,
  ID_EDIT_SELECT_ALL = 57642,
  ID_EDIT_UNDO = 57643,
  ID_EDIT_REDO = 57644,
};

// One entry of the editor's key table: a key with its modifiers and the command it runs.
struct SEditorAccel {
  int nKey;         // Qt::Key
  int nModifiers;   // Qt::KeyboardModifiers of Shift, Ctrl and Alt
  unsigned nCommand;
};
// The editor's key table; the command of a key press (0 when the table has none).
const std::vector<SEditorAccel>& EditorAccelerators();
unsigned EditorAcceleratorCommand(int key, int modifiers);

class CColorTextView : public CView, public BufferView, public IPrintableView {
  Q_OBJECT

 public:
  static constexpr int kMarginWidth = 20;
  static constexpr int kDragTimerInterval = 100;

  explicit CColorTextView(QWidget* parent = nullptr);
  ~CColorTextView() override;

  // ---- buffer -------------------------------------------------------------------------
  void AttachToBuffer(CColorTextBuffer* buffer = nullptr);
  void DetachFromBuffer();
  // The same two under their other names.
  void AttachBuffer(CColorTextBuffer* buffer = nullptr) { AttachToBuffer(buffer); }
  void DetachBuffer() { DetachFromBuffer(); }
  CColorTextBuffer* GetBuffer() const { return m_pTextBuffer; }
  void OnInitialUpdate() override;

  // ---- virtual interface ----------------------------------------------------------------
  virtual void ResetViewState();
  virtual void DrawPageHeader(CDC& dc, int page);
  virtual void DrawPageFooter(CDC& dc, int page);
  virtual void GetPageHeaderText(int page, std::string& text);
  virtual void GetPageFooterText(int page, std::string& text);
  virtual void SyncSiblingViews(bool vertical);
  virtual void FollowSibling(CColorTextView* source, bool vertical);
  virtual int GetLineCount() const;
  virtual int GetLineLength(int line) const;
  virtual int GetLineColumns(int line);
  virtual const char* GetLineChars(int line) const;
  virtual uint32_t GetLineFlags(int line) const;
  virtual void GetTextRange(CTextPosition start, CTextPosition end, std::string& text) const;
  virtual bool ClipboardHasText() const;
  virtual bool CopyToClipboard(const std::string& text);
  virtual bool ReadClipboardText(std::string& text) const;
  // The dragged text (null for an empty selection); sets the dragged range.
  virtual QMimeData* MakeDragData();
  virtual uint32_t GetDragEffects() const { return DROPEFFECT_COPY; }
  virtual void OnDragFinished(uint32_t effect) {}
  virtual COLORREF GetColor(int colorIndex) const;
  virtual void GetFlagColors(int line, COLORREF& background, COLORREF& text, bool& wholeLine) const;
  virtual bool IsItalic(int colorIndex) const { return false; }
  virtual bool IsBold(int colorIndex) const { return false; }
  virtual void DrawLine(CDC& dc, const CRect& rect, int line);
  virtual void DrawLineMargin(CDC& dc, const CRect& rect, int line);
  virtual TextParseState ParseLine(TextParseState state, int line, STextBlock* blocks, int& count);
  virtual CColorTextBuffer* GetDefaultBuffer() { return nullptr; }
  void OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints, int line) override;
  void AfterEditOperation(int action, std::string_view text) override {}

  // ---- layout ----------------------------------------------------------------------------
  TextParseState GetStateAfterLine(int line);
  int GetTabSize() const { return m_nTabSize; }
  void SetTabSize(int tabSize);
  void GetLogFont(LOGFONT& font) const { font = m_lfBaseFont; }
  void SetLogFont(const LOGFONT& font);
  bool GetShowWhitespace() const { return m_bViewTabs; }
  void SetShowWhitespace(bool show);
  bool IsMarginShown() const { return m_bSelMargin; }
  void ShowMargin(bool show);
  int GetMarginWidth() const { return m_bSelMargin ? kMarginWidth : 1; }
  int GetLineHeight();
  int GetCharWidth();
  CFont GetFont(bool italic, bool bold) const;
  int CharToColumn(int line, int index) const;
  int ColumnToChar(int line, int column) const;
  int GetMaxLineColumns();
  void OrderSelectionBounds();
  bool IsInSelection(CTextPosition pos) const;
  bool IsInSelectionNow(CTextPosition pos);
  void ExpandTabs(const char* chars, int offset, int count, std::string& out) const;
  // How many lines ParseLine was asked for (tests count recomputation with it).
  int GetParseCallCount() const { return m_nParseCalls; }

  // ---- cursor and selection --------------------------------------------------------------
  CTextPosition GetTextCursor() const { return m_ptCursorPos; }
  void SetTextCursor(CTextPosition pos);
  void SetSelectionAnchor(CTextPosition pos) { m_ptAnchor = pos; }
  CTextPosition GetSelectionAnchor() const { return m_ptAnchor; }
  void SetSelection(CTextPosition start, CTextPosition end);
  void GetSelection(CTextPosition& start, CTextPosition& end);
  bool HasSelection() const { return !(m_ptSelStart == m_ptSelEnd); }
  void PlaceCaret();
  void HideTextCursor();
  void ShowTextCursor();
  bool IsCaretShown() const { return m_bCaretShown; }
  QPoint CaretPoint() const { return m_ptCaret; }
  QPoint TextPosToPoint(CTextPosition pos);
  CTextPosition PointToTextPos(QPoint point);
  QPoint RoundClickPoint(QPoint point);
  void RepaintLines(int first, int last);
  void ScrollIntoView(CTextPosition pos);
  void ScrollToLine(int line, bool immediate = false, bool updateBar = true);
  void ScrollToColumn(int column, bool immediate = false, bool updateBar = true);
  void UpdateVertScrollBar(bool positionOnly = false);
  void UpdateHorzScrollBar(bool positionOnly = false);
  int GetVisibleLines();
  int GetVisibleColumns();
  int GetTopLine() const { return m_nTopLine; }
  int GetOffsetChar() const { return m_nOffsetChar; }
  CColorTextView* GetSiblingView(int row, int column) const;
  void SetPaneGrid(IPaneGrid* grid) { m_pPaneGrid = grid; }
  IPaneGrid* GetPaneGrid() const { return m_pPaneGrid; }

  void MoveLeft(bool select);
  void MoveRight(bool select);
  void MoveWordLeft(bool select);
  void MoveWordRight(bool select);
  void MoveUp(bool select);
  void MoveDown(bool select);
  void MoveHome(bool select);
  void MoveEnd(bool select);
  void MovePageUp(bool select);
  void MovePageDown(bool select);
  void MoveTextStart(bool select);
  void MoveTextEnd(bool select);
  void ScrollUp();
  void ScrollDown();
  void ScrollLeft();
  void ScrollRight();
  CTextPosition WordStartBefore(CTextPosition pos) const;
  CTextPosition WordEndAfter(CTextPosition pos) const;
  // Widens (first, second) to whole words: second becomes the later end.
  void WidenToWords(CTextPosition& first, CTextPosition& second) const;
  void SelectAll();
  void CopySelection();
  bool IsSmoothScroll() const { return m_bSmoothScroll; }
  void SetSmoothScroll(bool smooth) { m_bSmoothScroll = smooth; }
  bool IsDragDisabled() const { return m_bDisableDragAndDrop; }
  void DisableDrag(bool disable) { m_bDisableDragAndDrop = disable; }
  bool IsFocused() const { return m_bFocused; }
  bool IsDraggingText() const { return m_bDraggingText; }
  CTextPosition GetDraggedTextBegin() const { return m_ptDraggedTextBegin; }
  CTextPosition GetDraggedTextEnd() const { return m_ptDraggedTextEnd; }
  void SetShowInactiveSelection(bool show) { m_bShowInactiveSelection = show; }
  bool GetShowInactiveSelection() const { return m_bShowInactiveSelection; }
  // Seams of the mouse gestures: the drag loop (default: a QDrag; returns the effect)
  // and the pointer position the auto-scroll timer reads (default: the last mouse event).
  using DragLoop = std::function<uint32_t(QMimeData* data, uint32_t effects)>;
  void SetDragLoop(DragLoop loop) { m_fnDragLoop = std::move(loop); }
  virtual QPoint GetDragPointerPos() const { return m_ptLastMouse; }
  // One tick of the auto-scroll timer (the timer calls it every 100 ms).
  void OnDragTimer();
  bool IsDragTimerRunning() const;

  // ---- status indicators --------------------------------------------------------------
  QString GetPositionIndicator() const;
  QString GetLineEndIndicator() const;

  // ---- find and marks -------------------------------------------------------------------
  bool FindText(const char* text, CTextPosition start, uint32_t flags, bool wrap, CTextPosition* found);
  bool FindTextInRange(const char* text, CTextPosition start, CTextPosition blockBegin, CTextPosition blockEnd,
                       uint32_t flags, bool wrap, CTextPosition* found);
  static int FindInLine(const char* chars, int length, const char* text, bool wholeWord);
  bool SelectFoundText(CTextPosition pos, int length);
  void ToggleBreakpointAtCaret();
  bool HasLastSearch() const { return m_bLastSearch; }
  const std::string& GetLastSearchText() const { return m_sLastFindWhat; }
  uint32_t GetLastSearchFlags() const { return m_dwLastSearchFlags; }
  bool HasAnonymousBookmarks() const { return m_bBookmarkExist; }
  // The Find dialog (default: CFindTextDlg run modally). Tests replace it.
  using FindDialogRunner = std::function<void(CColorTextView& view, SFindTextFields& fields)>;
  static void SetFindDialogRunner(FindDialogRunner runner);

  // ---- commands ---------------------------------------------------------------------------
  bool OnCommand(unsigned id) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

  // ---- printing ------------------------------------------------------------------------
  // The driver's steps (src/ui/ViewPrinting.h).
  void OnBeginPrinting(CDC& dc, CPrintInfo& info) override;
  void OnPrepareDC(CDC& dc, CPrintInfo& info) override;
  void OnPrint(CDC& dc, CPrintInfo& info) override;
  void OnEndPrinting(CDC& dc, CPrintInfo& info) override;
  // Page Setup: the four margins of the profile in a dialog of millimetres.
  void OnFilePageSetup();
  // Page starts of the last pagination (the first line of each page).
  const std::vector<int>& GetPageStarts() const { return m_aPageStarts; }
  int GetPageCount() const { return m_nPrintPages; }
  int PrintLineHeight(CDC& dc, int line);
  void PaginateForPrinting(CDC& dc, const CRect& pageRect);
  void OnBeginPrinting(CDC& dc, int screenLogPixelsX, int screenLogPixelsY);
  // Prints page (1-based) on dc inside pageRect (the drawable area in device units).
  void OnPrintPage(CDC& dc, int page, const CRect& pageRect);
  void OnEndPrinting();
  // Whether the job goes on for page (false past the counted pages).
  bool ContinuePrinting(int page) const;
  const CRect& GetPrintTextRect() const { return m_rcPrintText; }
  int GetPrintLineHeight() const { return m_nPrintLineHeight; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* e) override;

  // Runs the Find command.
  virtual void OnEditFind();
  void OnEditRepeat();
  // Cursor, anchor and an empty selection at the start of a line, scrolled into view.
  void GoToLineStart(int line);
  // Draws the drop mark of a drag over the view (the edit view sets it).
  virtual void PaintOverlay(QPainter& painter) {}
  void DrawSegment(CDC& dc, CPoint& origin, const CRect& clip, int colorIndex, const char* chars, int offset,
                   int count, CTextPosition textPos);
  void DrawSegmentText(CDC& dc, CPoint& origin, const CRect& clip, const char* chars, int offset, int count);
  void MeasureFont();
  void AfterMove(bool select, bool keepRememberedColumn = false);
  void UpdateCursorShape(QPoint point);
  void GrabMouseForSelection();
  void EndMouseSelection();
  void OnVScroll(int action);
  void OnHScroll(int action);

  // Members as the view keeps them (see the class head for what they mean).
  bool m_bLastSearch = false;
  uint32_t m_dwLastSearchFlags = 0;
  std::string m_sLastFindWhat;
  bool m_bCursorHidden = false;
  int m_nLineHeight = -1;
  int m_nCharWidth = -1;
  int m_nTabSize = 4;
  bool m_bViewTabs = false;
  bool m_bSelMargin = true;
  int m_nScreenLines = -1;
  int m_nScreenChars = -1;
  int m_nMaxLineLength = -1;
  int m_nIdealCharPos = -1;
  bool m_bFocused = false;
  CTextPosition m_ptAnchor;
  LOGFONT m_lfBaseFont{};
  std::vector<TextParseState> m_aParseCookies;
  std::vector<int> m_aActualLineLength;
  bool m_bPreparingToDrag = false;
  bool m_bDraggingText = false;
  bool m_bDragSelection = false;
  bool m_bWordSelection = false;
  bool m_bLineSelection = false;
  QTimer* m_pDragTimer = nullptr;
  CTextPosition m_ptDrawSelStart;
  CTextPosition m_ptDrawSelEnd;
  CTextPosition m_ptCursorPos;
  CTextPosition m_ptSelStart;
  CTextPosition m_ptSelEnd;
  bool m_bBookmarkExist = false;
  CColorTextBuffer* m_pTextBuffer = nullptr;
  bool m_bHorzScrollBarLocked = false;
  CTextPosition m_ptDraggedTextBegin;
  CTextPosition m_ptDraggedTextEnd;
  bool m_bShowInactiveSelection = false;
  bool m_bDisableDragAndDrop = false;
  int m_nPrintPages = 0;
  std::vector<int> m_aPageStarts;
  std::unique_ptr<CFont> m_pPrintFont;
  int m_nPrintLineHeight = 0;
  bool m_bPrintHeader = false;
  bool m_bPrintFooter = true;
  CRect m_rcPrintPage;
  CRect m_rcPrintText;
  int m_nTopLine = 0;
  int m_nOffsetChar = 0;
  bool m_bSmoothScroll = false;

  // Our own: the caret as painted, the block array reused by every line, the last mouse
  // point, the pane grid, the drag loop and a guard against our own scroll-bar changes.
  bool m_bCaretShown = false;
  QPoint m_ptCaret;
  std::vector<STextBlock> m_aBlocks;
  QPoint m_ptLastMouse;
  IPaneGrid* m_pPaneGrid = nullptr;
  DragLoop m_fnDragLoop;
  bool m_bSettingBars = false;
  int m_nParseCalls = 0;
};
