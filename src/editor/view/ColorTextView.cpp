/*
 * Draws a text buffer as a scrolled grid of lines and columns and keeps the view's state in step
 * with that buffer. Painting goes from paintEvent to DrawLine for each row, which asks the virtual
 * ParseLine for coloured blocks and passes them through DrawSegment, which splits at the
 * selection, to DrawSegmentText, which puts out the glyphs. Font sizes, line widths and parse
 * states are worked out on demand and cached, with -1 or kParseStateUnknown marking an entry as
 * stale. OnBufferUpdate marks entries stale after an edit and moves the cursor, selection and top
 * line. The ordered selection bounds must be refreshed by OrderSelectionBounds before drawing or
 * hit testing reads them.
 */
#include "editor/view/ColorTextView.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "editor/view/TextColumns.h"
#include "engine/host/HostServices.h"
#include "ui/FontSubstitution.h"
#include "ui/QtDC.h"

namespace {

// Marks "no colour set by line flags". RGB() leaves the top byte zero, so no real colour can equal
// it.
constexpr COLORREF kNoColor = 0xFFFFFFFFu;
enum { COLOR_SCROLLBAR = 0, COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8 };

// The margin icons in the order the first matching flag picks them; the last entry has
// no picture, so a line whose first match is the extra mark shows an empty cell.
constexpr uint32_t kIconFlags[] = {
    LINE_EXEC_POINT, LINE_BREAK_POINT, LINE_ERROR_MARK, LINE_BOOKMARK_1, LINE_BOOKMARK_2,
    LINE_BOOKMARK_3, LINE_BOOKMARK_4,  LINE_BOOKMARK_5, LINE_BOOKMARK_6, LINE_BOOKMARK_7,
    LINE_BOOKMARK_8, LINE_BOOKMARK_9,  LINE_BOOKMARK_0, LINE_NAMELESS_MARK, LINE_EXTRA_MARK};
// One less than the number of flags above: index 14, the extra mark, has no image, and
// DrawLineMargin compares against this before drawing.
constexpr int kIconImages = 14;

// Draws icon image (0 to 13) of 16 x 16 pixels with its top-left corner at (x, y).
void DrawMarginIcon(CDC& dc, int image, int x, int y) {
  // Kept so the caller's pen and brush can be put back at the end, whichever branch changes them.
  const CPen oldPen = dc.GetCurrentPen();
  const CBrush oldBrush = dc.GetCurrentBrush();
  if (image == 0) {  // execution point: a yellow arrow pointing right
    const CPoint arrow[7] = {{x + 1, y + 5}, {x + 8, y + 5}, {x + 8, y + 1}, {x + 15, y + 8},
                             {x + 8, y + 15}, {x + 8, y + 11}, {x + 1, y + 11}};
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.SelectObject(CBrush(RGB(255, 255, 0)));
    dc.Polygon(arrow, 7);
  } else if (image == 1) {  // breakpoint: a red disc with a white bar
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(128, 0, 0)));
    dc.SelectObject(CBrush(RGB(255, 0, 0)));
    dc.Ellipse(x + 1, y + 1, x + 15, y + 15);
    dc.FillSolidRect(CRect(x + 4, y + 7, x + 12, y + 9), RGB(255, 255, 255));
  } else if (image == 2) {  // error: a red square with an exclamation mark
    dc.FillSolidRect(CRect(x + 1, y + 1, x + 15, y + 15), RGB(255, 0, 0));
    dc.FillSolidRect(CRect(x + 7, y + 3, x + 9, y + 10), RGB(255, 255, 255));
    dc.FillSolidRect(CRect(x + 7, y + 11, x + 9, y + 13), RGB(255, 255, 255));
  } else {  // bookmarks: cyan discs, numbered 1 to 9 and 0, and a plain one
    dc.SelectObject(CPen(PS_SOLID, 1, RGB(0, 128, 128)));
    dc.SelectObject(CBrush(RGB(0, 255, 255)));
    dc.Ellipse(x + 1, y + 1, x + 15, y + 15);
    if (image <= 12) {
      // Images 3 to 11 give '1' to '9' (3 - 2 = 1) and image 12 gives '0'. Image 13, the nameless
      // mark, stays a plain disc.
      const char digit = image == 12 ? '0' : char('0' + image - 2);
      CRect cell(x, y, x + 16, y + 16);
      CFont font;
      font.CreateFont(-11, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0, hx::ui::kFixedPitchFace);
      const CFont oldFont = dc.SelectObject(font);
      const int oldMode = dc.SetBkMode(TRANSPARENT);
      const COLORREF oldText = dc.SetTextColor(RGB(0, 0, 0));
      dc.DrawText(&digit, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      dc.SetTextColor(oldText);
      dc.SetBkMode(oldMode);
      dc.SelectObject(oldFont);
    }
  }
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
}

}  // namespace

QString hx::editor::FormatCannotFind(const QString& text) {
  return QStringLiteral("Cannot find string\"%1\"").arg(text);
}

// The timer has to exist before ResetViewState runs, as that stops it. Called from a constructor,
// ResetViewState is this class's own version and not an override, so a derived class has to set up
// its own fields.
CColorTextView::CColorTextView(QWidget* parent) : CView(parent) {
  hx::ui::InstallFontSubstitutions();
  // The base font: all zero but the face, the weight and the default character set.
  std::strncpy(m_lfBaseFont.lfFaceName, "FixedSys", sizeof(m_lfBaseFont.lfFaceName) - 1);
  m_lfBaseFont.lfWeight = 400;
  m_lfBaseFont.lfCharSet = 1;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  // Qt does not erase the viewport before a paint with this attribute, so paintEvent has to fill
  // the margin, the text and the empty area below the last line itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setMouseTracking(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_pDragTimer = new QTimer(this);
  m_pDragTimer->setInterval(kDragTimerInterval);
  connect(m_pDragTimer, &QTimer::timeout, this, &CColorTextView::OnDragTimer);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CColorTextView::OnVScroll);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CColorTextView::OnHScroll);
  ResetViewState();
}

// Detaches first, so the buffer does not keep a pointer to a destroyed view.
CColorTextView::~CColorTextView() {
  if (m_pTextBuffer) m_pTextBuffer->DetachView(this);
  m_pTextBuffer = nullptr;
}

void CColorTextView::OnInitialUpdate() {
  AttachToBuffer(nullptr);
  // A pane below the first row takes its column offset from row 0, one right of the
  // first column its top line from column 0.
  int row = 0, column = 0;
  // Only the scroll offsets are copied from the neighbouring panes, and this must follow
  // AttachToBuffer, which resets both to 0.
  if (m_pPaneGrid && m_pPaneGrid->FindPane(this, row, column)) {
    if (row > 0)
      if (CColorTextView* above = GetSiblingView(0, column)) m_nOffsetChar = above->m_nOffsetChar;
    if (column > 0)
      if (CColorTextView* left = GetSiblingView(row, 0)) m_nTopLine = left->m_nTopLine;
  }
}

// A null buffer means the default one, which may itself be null and leaves the view empty. The old
// buffer is released first. The view state is always reset, so attaching the same buffer again
// also loses the cursor, the selection and the scroll position.
void CColorTextView::AttachToBuffer(CColorTextBuffer* buffer) {
  if (m_pTextBuffer) m_pTextBuffer->DetachView(this);
  if (!buffer) buffer = GetDefaultBuffer();
  m_pTextBuffer = buffer;
  if (m_pTextBuffer) m_pTextBuffer->AttachView(this);
  ResetViewState();
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
}

void CColorTextView::DetachFromBuffer() {
  if (m_pTextBuffer) {
    m_pTextBuffer->DetachView(this);
    m_pTextBuffer = nullptr;
    ResetViewState();
  }
}

// Returns to the state of a freshly attached view. The value -1 means "not measured yet" for sizes
// and "none" for the ideal column. The tab size goes back to 4 as well, while the base font, the
// visible whitespace setting and the margin setting are kept.
void CColorTextView::ResetViewState() {
  m_nTopLine = 0;
  m_nOffsetChar = 0;
  m_nLineHeight = m_nCharWidth = -1;
  m_nScreenLines = m_nScreenChars = -1;
  m_nMaxLineLength = -1;
  m_nIdealCharPos = -1;
  m_nTabSize = 4;
  m_bLastSearch = false;
  m_ptAnchor = m_ptCursorPos = m_ptSelStart = m_ptSelEnd = CTextPosition();
  m_aParseCookies.clear();
  m_aActualLineLength.clear();
  m_bPreparingToDrag = m_bDraggingText = m_bDragSelection = m_bWordSelection = m_bLineSelection = false;
  m_bHorzScrollBarLocked = false;
  m_bBookmarkExist = false;
  m_bShowInactiveSelection = false;
  m_bPrintHeader = false;
  m_bPrintFooter = true;
  if (m_pDragTimer) m_pDragTimer->stop();
  PlaceCaret();
  viewport()->update();
}

// ---- buffer access -------------------------------------------------------------------

int CColorTextView::GetLineCount() const {
  if (!m_pTextBuffer) return 1;
  return std::max(1, m_pTextBuffer->CountLines());
}

int CColorTextView::GetLineLength(int line) const {
  if (!m_pTextBuffer || line < 0 || line >= m_pTextBuffer->CountLines()) return 0;
  return m_pTextBuffer->LineLength(line);
}

const char* CColorTextView::GetLineChars(int line) const {
  if (!m_pTextBuffer || line < 0 || line >= m_pTextBuffer->CountLines()) return nullptr;
  return m_pTextBuffer->LineText(line);
}

uint32_t CColorTextView::GetLineFlags(int line) const {
  if (!m_pTextBuffer || line < 0 || line >= m_pTextBuffer->CountLines()) return 0;
  return m_pTextBuffer->GetLineFlagWord(line);
}

// Leaves text empty when there is no buffer or when start is not before end; reversed bounds are
// not swapped, so callers have to order them.
void CColorTextView::GetTextRange(CTextPosition start, CTextPosition end, std::string& text) const {
  text.clear();
  if (m_pTextBuffer && start < end) m_pTextBuffer->CopyRange(start.y, start.x, end.y, end.x, text);
}

namespace {
// Gives an empty view for a line the buffer lacks, so the column helpers never get a null pointer.
std::string_view LineOf(const CColorTextView& view, int line) {
  const char* chars = view.GetLineChars(line);
  return chars ? std::string_view(chars, size_t(view.GetLineLength(line))) : std::string_view();
}
}  // namespace

int CColorTextView::GetLineColumns(int line) {
  if (line < 0 || line >= GetLineCount()) return 0;
  // A size that differs from the line count means the cached widths may belong to other lines, so
  // all of them are dropped.
  if (m_aActualLineLength.size() != size_t(GetLineCount())) m_aActualLineLength.assign(size_t(GetLineCount()), -1);
  int& cached = m_aActualLineLength[size_t(line)];
  if (cached < 0) cached = hx::editor::LineColumns(LineOf(*this, line), m_nTabSize);
  return cached;
}

// Scans the whole text only after m_nMaxLineLength was set to -1. The widths cached per line keep
// a repeated scan cheap, since only stale lines are measured again.
int CColorTextView::GetMaxLineColumns() {
  if (m_nMaxLineLength < 0) {
    m_nMaxLineLength = 0;
    const int n = GetLineCount();
    for (int i = 0; i < n; ++i) m_nMaxLineLength = std::max(m_nMaxLineLength, GetLineColumns(i));
  }
  return m_nMaxLineLength;
}

int CColorTextView::CharToColumn(int line, int index) const {
  return hx::editor::CharToColumn(LineOf(*this, line), index, m_nTabSize);
}

int CColorTextView::ColumnToChar(int line, int column) const {
  return hx::editor::ColumnToChar(LineOf(*this, line), column, m_nTabSize);
}

void CColorTextView::ExpandTabs(const char* chars, int offset, int count, std::string& out) const {
  out.clear();
  if (!chars || count <= 0) return;
  // The text is passed from the start of the line and not from offset, because the width of a tab
  // depends on the column where it begins.
  hx::editor::ExpandTabs(std::string_view(chars, size_t(offset + count)), offset, count, m_nTabSize, m_bViewTabs,
                         out);
}

// ---- settings ------------------------------------------------------------------------

void CColorTextView::SetTabSize(int tabSize) {
  // Sizes outside 1 to 64 are refused: the column arithmetic divides by the size.
  if (tabSize < 1 || tabSize > 64 || tabSize == m_nTabSize) return;
  // Line widths in columns depend on the tab size, so they are all dropped. Parse states stay, as
  // they are kept per line and not per column.
  m_nTabSize = tabSize;
  m_aActualLineLength.clear();
  m_nMaxLineLength = -1;
  UpdateHorzScrollBar();
  viewport()->update();
  PlaceCaret();
}

void CColorTextView::SetLogFont(const LOGFONT& font) {
  m_lfBaseFont = font;
  // Every size derived from the font is marked stale before the scroll bars and the caret are
  // updated, since those need the new cell size.
  m_nLineHeight = m_nCharWidth = -1;
  m_nScreenLines = m_nScreenChars = -1;
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  PlaceCaret();
  viewport()->update();
}

void CColorTextView::SetShowWhitespace(bool show) {
  if (show == m_bViewTabs) return;
  m_bViewTabs = show;
  viewport()->update();
}

void CColorTextView::ShowMargin(bool show) {
  if (show == m_bSelMargin) return;
  m_bSelMargin = show;
  // The margin takes its width from the text area, so the number of columns that fit must be
  // counted again.
  m_nScreenChars = -1;
  viewport()->update();
  UpdateHorzScrollBar();
}

CFont CColorTextView::GetFont(bool italic, bool bold) const {
  // Italic and weight come from the arguments alone, so those two fields of the base font have no
  // effect on what is drawn.
  LOGFONT lf = m_lfBaseFont;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfWeight = bold ? 700 : 400;
  return CFont(lf);
}

void CColorTextView::MeasureFont() {
  // Metrics come from the same conversion painting uses, at the viewport's resolution.
  QImage probe(1, 1, QImage::Format_RGB32);
  // Qt images take dots per metre, so the resolution is divided by 0.0254 and rounded: 96 dpi
  // gives 3779.5, stored as 3780.
  const int dpiX = std::max(1, viewport()->logicalDpiX()), dpiY = std::max(1, viewport()->logicalDpiY());
  probe.setDotsPerMeterX(int(dpiX / 0.0254 + 0.5));
  probe.setDotsPerMeterY(int(dpiY / 0.0254 + 0.5));
  CQtDC dc(&probe);
  // Only the regular face is measured. It sets the grid for bold and italic text too, and
  // DrawSegmentText falls back to single cells when a face has another advance.
  dc.SelectObject(GetFont(false, false));
  const CSize extent = dc.GetTextExtent("X", 1);
  m_nLineHeight = std::max(1, int(extent.cy));
  m_nCharWidth = std::max(1, int(extent.cx));
}

int CColorTextView::GetLineHeight() {
  // Measured on first use and kept until SetLogFont or ResetViewState sets it back to -1.
  if (m_nLineHeight < 0) MeasureFont();
  return m_nLineHeight;
}

int CColorTextView::GetCharWidth() {
  if (m_nCharWidth < 0) MeasureFont();
  return m_nCharWidth;
}

// ---- colours -------------------------------------------------------------------------

COLORREF CColorTextView::GetColor(int colorIndex) const {
  switch (colorIndex) {
    case CI_EMPTY_AREA:
    case CI_BACKGROUND: return hx::Host().GetSysColor(COLOR_WINDOW);
    case CI_TEXT: return hx::Host().GetSysColor(COLOR_WINDOWTEXT);
    case CI_MARGIN: return hx::Host().GetSysColor(COLOR_SCROLLBAR);
    case CI_SELECTION_BACK: return RGB(0, 0, 0);
    case CI_SELECTION_TEXT: return RGB(255, 255, 255);
    case CI_KEYWORD: return RGB(0, 0, 255);
    case CI_COMMENT: return RGB(128, 128, 128);
    case CI_NUMBER: return RGB(128, 0, 0);
    case CI_SPARE: return RGB(0, 0, 0);
    case CI_STRING: return RGB(255, 0, 0);
    case CI_DIRECTIVE: return RGB(0, 128, 192);
    default: return RGB(255, 0, 0);
  }
}

// The first match wins, so a line with both an execution point and a breakpoint is green.
// Bookmarks do not colour the line. With no match both colours are kNoColor and the syntax colours
// apply.
void CColorTextView::GetFlagColors(int line, COLORREF& background, COLORREF& text, bool& wholeLine) const {
  const uint32_t flags = GetLineFlags(line);
  wholeLine = true;
  text = RGB(255, 255, 255);
  if (flags & LINE_EXEC_POINT) background = RGB(0, 128, 0);
  else if (flags & LINE_BREAK_POINT) background = RGB(0, 0, 128);
  else if (flags & LINE_ERROR_MARK) background = RGB(255, 0, 0);
  else if (flags & LINE_EXTRA_MARK) background = RGB(128, 128, 0);
  else {
    background = text = kNoColor;
    wholeLine = false;
  }
}

// ---- parse states ----------------------------------------------------------------------

TextParseState CColorTextView::ParseLine(TextParseState, int, STextBlock*, int&) { return 0; }

TextParseState CColorTextView::GetStateAfterLine(int line) {
  if (line < 0) return 0;
  const int n = GetLineCount();
  if (line >= n) line = n - 1;
  if (m_aParseCookies.size() != size_t(n)) m_aParseCookies.assign(size_t(n), kParseStateUnknown);
  if (m_aParseCookies[size_t(line)] != kParseStateUnknown) return m_aParseCookies[size_t(line)];
  int known = line;
  while (known >= 0 && m_aParseCookies[size_t(known)] == kParseStateUnknown) --known;
  TextParseState state = known >= 0 ? m_aParseCookies[size_t(known)] : 0;
  for (int i = known + 1; i <= line; ++i) {
    int count = 0;
    ++m_nParseCalls;
    // A null block array asks for the state alone, so an override of ParseLine has to accept null.
    state = ParseLine(state, i, nullptr, count);
    m_aParseCookies[size_t(i)] = state;
  }
  return state;
}

// ---- selection order -------------------------------------------------------------------

void CColorTextView::OrderSelectionBounds() {
  // Writes the ordered pair to separate fields. m_ptSelStart and m_ptSelEnd keep their direction.
  if (m_ptSelEnd < m_ptSelStart) {
    m_ptDrawSelStart = m_ptSelEnd;
    m_ptDrawSelEnd = m_ptSelStart;
  } else {
    m_ptDrawSelStart = m_ptSelStart;
    m_ptDrawSelEnd = m_ptSelEnd;
  }
}

// The start belongs to the selection and the end does not, so an empty selection contains nothing.
// On lines strictly between the two, any x counts as selected. The answer is only as fresh as the
// last OrderSelectionBounds; IsInSelectionNow refreshes it first.
bool CColorTextView::IsInSelection(CTextPosition pos) const {
  const CTextPosition& s = m_ptDrawSelStart;
  const CTextPosition& e = m_ptDrawSelEnd;
  if (pos.y < s.y || pos.y > e.y) return false;
  if (s.y == e.y) return pos.x >= s.x && pos.x < e.x;
  if (pos.y == s.y) return pos.x >= s.x;
  if (pos.y == e.y) return pos.x < e.x;
  return true;
}

bool CColorTextView::IsInSelectionNow(CTextPosition pos) {
  OrderSelectionBounds();
  return IsInSelection(pos);
}

// ---- drawing ---------------------------------------------------------------------------

void CColorTextView::DrawSegmentText(CDC& dc, CPoint& origin, const CRect& clip, const char* chars, int offset,
                                     int count) {
  std::string expanded;
  ExpandTabs(chars, offset, count, expanded);
  const int columns = hx::editor::CountChars(expanded, int(expanded.size()));
  const int charWidth = GetCharWidth();
  if (clip.right > origin.x && columns > 0) {
    // The extra 1 covers a character cut by the right edge. With 8 pixel cells, an origin at 0 and
    // a clip from 40 to 200, limit is at most 26 and first is 5, so columns 5 to 25 are drawn.
    const int limit = std::min(columns, (clip.right - origin.x) / charWidth + 1);
    // Cut to the characters that can be seen: skip those left of the clip as well.
    int first = 0;
    if (origin.x < clip.left) first = std::min(limit, (clip.left - origin.x) / charWidth);
    int from = 0;
    // Steps by whole characters, because one column may take several UTF-8 bytes and a byte offset
    // could split a character.
    for (int k = 0; k < first; ++k) from = hx::editor::NextCharIndex(expanded, from);
    int to = from;
    for (int k = first; k < limit; ++k) to = hx::editor::NextCharIndex(expanded, to);
    const std::string shown = hx::editor::DisplayText(std::string_view(expanded).substr(size_t(from), size_t(to - from)));
    const bool plain = std::all_of(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const int x0 = origin.x + first * charWidth;
    // A run whose font advance matches the column grid goes out in one call.
    if (plain && dc.GetTextExtent(shown.data(), int(shown.size())).cx == (limit - first) * charWidth) {
      dc.ExtTextOut(x0, origin.y, ETO_CLIPPED, &clip, shown.data(), int(shown.size()));
    } else {
      // One cell per character, so glyphs of other widths never shift the columns.
      int x = x0;
      for (int i = 0; i < int(shown.size()); x += charWidth) {
        const int bytes = hx::editor::CharBytes(shown, i);
        // Trimmed to the clip on both sides, so the opaque fill does not run into the margin when
        // the text is scrolled sideways.
        CRect cell(std::max(x, clip.left), clip.top, std::min(x + charWidth, clip.right), clip.bottom);
        if (cell.left < cell.right) dc.ExtTextOut(x, origin.y, ETO_CLIPPED | ETO_OPAQUE, &cell, shown.data() + i, bytes);
        i += bytes;
      }
    }
  }
  // Moves past all columns of the piece, including those not drawn, so the next piece and the fill
  // after the text start at the right place.
  origin.x += columns * charWidth;
}

void CColorTextView::DrawSegment(CDC& dc, CPoint& origin, const CRect& clip, int colorIndex, const char* chars,
                                 int offset, int count, CTextPosition textPos) {
  (void)colorIndex;
  if (count < 1) return;
  // Without focus the selection is hidden unless m_bShowInactiveSelection is set, and the piece is
  // drawn whole.
  if (!m_bFocused && !m_bShowInactiveSelection) {
    DrawSegmentText(dc, origin, clip, chars, offset, count);
    return;
  }
  // Turns a selection bound into an offset within this piece: 0 if the bound lies before it, count
  // if after. For a piece of 8 characters starting at 10 and a selection from 12 to 15, the cuts
  // are 2 and 5, so 2, 3 and 3 characters are drawn.
  auto cut = [&](const CTextPosition& bound) {
    if (textPos.y < bound.y) return count;
    if (textPos.y > bound.y) return 0;
    return std::clamp(bound.x - textPos.x, 0, count);
  };
  const int selBegin = cut(m_ptDrawSelStart);
  const int selEnd = std::max(selBegin, cut(m_ptDrawSelEnd));
  DrawSegmentText(dc, origin, clip, chars, offset, selBegin);
  if (selEnd > selBegin) {
    const COLORREF oldBack = dc.SetBkColor(GetColor(CI_SELECTION_BACK));
    const COLORREF oldText = dc.SetTextColor(GetColor(CI_SELECTION_TEXT));
    DrawSegmentText(dc, origin, clip, chars, offset + selBegin, selEnd - selBegin);
    dc.SetBkColor(oldBack);
    dc.SetTextColor(oldText);
  }
  DrawSegmentText(dc, origin, clip, chars, offset + selEnd, count - selEnd);
}

// Paints one row of the text area, where line -1 stands for a row below the last line. The text
// fills its own background, and what remains to the right is filled at the end.
void CColorTextView::DrawLine(CDC& dc, const CRect& rect, int line) {
  if (line == -1) {
    dc.FillSolidRect(rect, GetColor(CI_EMPTY_AREA));
    return;
  }
  COLORREF background, textColor;
  bool wholeLine;
  GetFlagColors(line, background, textColor, wholeLine);
  if (background == kNoColor) background = GetColor(CI_BACKGROUND);
  const int length = GetLineLength(line);
  const char* chars = GetLineChars(line);
  const int charWidth = GetCharWidth();
  // Starts left of rect when the view is scrolled sideways; the clip passed down hides the part
  // that falls over the margin.
  CPoint origin(rect.left - m_nOffsetChar * charWidth, rect.top);
  if (length > 0 && chars) {
    // One block array, grown to the longest line seen: a long line must not be built on
    // the stack.
    const size_t room = size_t(TextBlockRoom(length));
    // The array only grows and is shared by all lines, so blocks from an earlier line may remain
    // in it; only the first count entries are valid.
    if (m_aBlocks.size() < room) m_aBlocks.resize(room);
    int count = 0;
    ++m_nParseCalls;
    const TextParseState state = ParseLine(GetStateAfterLine(line - 1), line, m_aBlocks.data(), count);
    if (m_aParseCookies.size() == size_t(GetLineCount())) m_aParseCookies[size_t(line)] = state;
    // ParseLine can be overridden, so its count is limited to the array before it is used for
    // indexing.
    count = std::clamp(count, 0, int(room));
    dc.SetBkColor(background);
    // Opaque mode makes the glyph output paint the background of its cells. Nothing else clears
    // the area under the text.
    dc.SetBkMode(OPAQUE);
    if (textColor != kNoColor) dc.SetTextColor(textColor);
    // Clamps the block bounds to the line, so a block that starts past the end draws nothing. A
    // text colour set by line flags overrides the syntax colour, but bold and italic still follow
    // the block.
    auto piece = [&](int colorIndex, int from, int to) {
      from = std::clamp(from, 0, length);
      to = std::clamp(to, from, length);
      if (textColor == kNoColor) dc.SetTextColor(GetColor(colorIndex));
      dc.SelectObject(GetFont(IsItalic(colorIndex), IsBold(colorIndex)));
      DrawSegment(dc, origin, rect, colorIndex, chars, from, to - from, CTextPosition(from, line));
    };
    if (count == 0) {
      piece(CI_TEXT, 0, length);
    } else {
      // Text before the first block is plain. Blocks starting at 4 and 9 in a line of 12
      // characters give the pieces 0 to 4, 4 to 9 and 9 to 12.
      piece(CI_TEXT, 0, m_aBlocks[0].m_iCharPos);
      for (int i = 0; i < count; ++i) {
        const int end = i + 1 < count ? m_aBlocks[size_t(i + 1)].m_iCharPos : length;
        piece(m_aBlocks[size_t(i)].m_iColorIndex, m_aBlocks[size_t(i)].m_iCharPos, end);
      }
    }
  }
  CRect rest(std::max(rect.left, origin.x), rect.top, rect.right, rect.bottom);
  if (rest.left >= rest.right) return;
  // The position just after the last character is selected only when the selection goes on to a
  // later line, so one selected cell shows that the line break is included. It also makes selected
  // empty lines visible.
  if ((m_bFocused || m_bShowInactiveSelection) && IsInSelection(CTextPosition(length, line))) {
    dc.FillSolidRect(CRect(rest.left, rest.top, rest.left + charWidth, rest.bottom), GetColor(CI_SELECTION_BACK));
    rest.left += charWidth;
    if (rest.left >= rest.right) return;
  }
  dc.FillSolidRect(rest, wholeLine ? background : GetColor(CI_EMPTY_AREA));
}

// Draws at most one icon per line, for the first flag found in kIconFlags. A hidden margin is
// filled with the text background instead.
void CColorTextView::DrawLineMargin(CDC& dc, const CRect& rect, int line) {
  if (!m_bSelMargin) {
    dc.FillSolidRect(rect, GetColor(CI_BACKGROUND));
    return;
  }
  dc.FillSolidRect(rect, GetColor(CI_MARGIN));
  if (line < 0) return;
  const uint32_t flags = GetLineFlags(line);
  for (int i = 0; i < int(std::size(kIconFlags)); ++i) {
    if (flags & kIconFlags[i]) {
      // Centres the icon in the row: a row 20 pixels high puts it 2 pixels down. In a row lower
      // than 16 pixels the offset turns negative.
      if (i < kIconImages) DrawMarginIcon(dc, i, rect.left + 2, rect.top + (rect.Height() - 16) / 2);
      return;
    }
  }
}

void CColorTextView::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  CQtDC dc(&painter);
  // DrawSegment and IsInSelection read the ordered bounds, so they have to be set before the first
  // row is drawn.
  OrderSelectionBounds();
  const int lineHeight = GetLineHeight();
  const int width = viewport()->width(), height = viewport()->height();
  const int lines = GetLineCount();
  const QRect dirty = e->rect();
  int line = m_nTopLine;
  for (int top = 0; top < height; top += lineHeight, ++line) {
    // Skips rows outside the dirty rectangle. QRect::bottom() is the last row inside it, hence the
    // + 1.
    if (top + lineHeight <= dirty.top() || top >= dirty.bottom() + 1) continue;
    const int shown = line < lines ? line : -1;
    dc.SelectClipRect(nullptr);
    DrawLineMargin(dc, CRect(0, top, GetMarginWidth(), top + lineHeight), shown);
    DrawLine(dc, CRect(GetMarginWidth(), top, width, top + lineHeight), shown);
  }
  dc.SelectClipRect(nullptr);
  // The caret and the overlay are drawn last and unclipped, so that no row paints over them.
  painter.setClipping(false);
  if (m_bCaretShown) painter.fillRect(QRect(m_ptCaret, QSize(2, lineHeight)), QColor(0, 0, 0));
  PaintOverlay(painter);
}

void CColorTextView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  // The visible line and column counts depend on the viewport size, so they are dropped before the
  // scroll bars are updated.
  m_nScreenLines = m_nScreenChars = -1;
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
}

void CColorTextView::changeEvent(QEvent* e) {
  CView::changeEvent(e);
  // Colours are looked up during each paint, so a repaint is enough to pick up new ones.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) viewport()->update();
}

// ---- buffer notifications ----------------------------------------------------------------

void CColorTextView::OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints, int line) {
  (void)source;
  // A reset means the old positions no longer have meaning, so everything starts over and the
  // context is ignored.
  if (hints & HINT_RESET) {
    ResetViewState();
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    return;
  }
  const int lines = GetLineCount();
  // The edited line alone gets a new width, but its parse state can change every line after it,
  // such as when a comment is opened, so all states from there on are dropped.
  if (hints & HINT_ONE_LINE) {
    if (line >= 0) {
      if (size_t(line) < m_aParseCookies.size())
        std::fill(m_aParseCookies.begin() + line, m_aParseCookies.end(), kParseStateUnknown);
      if (size_t(line) < m_aActualLineLength.size()) m_aActualLineLength[size_t(line)] = -1;
    }
  } else {
    if (line < 0) line = 0;
    // Entries before the changed line stay valid and are kept. Resizing here also keeps
    // GetLineColumns and GetStateAfterLine from seeing a wrong size and throwing the whole cache
    // away. An empty cache is left to be filled on demand.
    auto refresh = [&](auto& cache, auto stale) {
      if (cache.empty()) return;
      if (cache.size() != size_t(lines)) cache.resize(size_t(lines), stale);
      for (size_t i = size_t(line); i < cache.size(); ++i) cache[i] = stale;
    };
    refresh(m_aParseCookies, kParseStateUnknown);
    refresh(m_aActualLineLength, -1);
  }
  RepaintLines(std::max(0, line), -1);
  // Positions are moved along with the text, so another view's edit does not shift this view's
  // cursor or selection to different characters.
  if (context) {
    context->AdjustPoint(m_ptCursorPos);
    context->AdjustPoint(m_ptSelStart);
    context->AdjustPoint(m_ptSelEnd);
    context->AdjustPoint(m_ptAnchor);
    // The dragged range has to follow edits too, as a drop can change the buffer before the drag
    // has finished.
    if (m_bDraggingText) {
      context->AdjustPoint(m_ptDraggedTextBegin);
      context->AdjustPoint(m_ptDraggedTextEnd);
    }
    CTextPosition top(0, m_nTopLine);
    context->AdjustPoint(top);
    // Keeps the same text at the top when lines above it change. The clamp covers a text that
    // became shorter: with 10 lines left, the top line is at most 9.
    m_nTopLine = std::clamp(top.y, 0, std::max(0, lines - 1));
    PlaceCaret();
  }
  if (hints & HINT_LINES_CHANGED) UpdateVertScrollBar();
  if (hints & HINT_WIDTH_CHANGED) {
    m_nMaxLineLength = -1;
    // While the bar is locked only the cached width is dropped, so the next call of
    // GetMaxLineColumns still measures again.
    if (!m_bHorzScrollBarLocked) UpdateHorzScrollBar();
  }
}
