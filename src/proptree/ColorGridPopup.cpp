/*
 * Shows a grid of colour cells, with optional default and custom boxes, as a popup that reports
 * previews and one final result. ColorPopupLayout does the geometry, hit testing and key steps
 * without a window; CColorGridPopup builds one layout in its constructor and uses it for painting
 * and input. Mouse moves and arrow keys go through SetHotCell, which records the current colour
 * and reports a preview. Release, Enter, Space, Escape, deactivation and closing end in Finish,
 * whose m_bFinished flag keeps the result to one report. Dismiss ends the popup silently.
 */
#include "proptree/ColorGridPopup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

// The values are the same in both tables; sixteen names differ.
const ColorTableEntry OptionTreeColorTable[kColorTableCount] = {
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark Blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Gray-80%"},
    {RGB(139, 0, 0), "Dark Red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark Yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-Gray"},
    {RGB(102, 102, 102), "Gray-50%"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light Orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea Green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light Blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Gray-40%"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright Green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Gray-25%"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light Yellow"},
    {RGB(152, 251, 152), "Pale Green "},
    {RGB(175, 238, 238), "Pale Turquoise"},
    {RGB(104, 131, 139), "Pale Blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
};

// The position in the table is the cell number, counted along each row, so moving an entry moves
// its swatch. The names are shown as tool tips by TipAt.
const ColorTableEntry ColorPickerTable[kColorTableCount] = {
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Dark grey"},
    {RGB(139, 0, 0), "Dark red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-grey"},
    {RGB(102, 102, 102), "Grey - 40"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Grey - 50"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Light grey"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light yellow"},
    {RGB(152, 251, 152), "Pale green "},
    {RGB(175, 238, 238), "Pale turquoise"},
    {RGB(104, 131, 139), "Pale blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
};

// ---- style and layout

ColorPopupStyle ColorPopupStyle::Item() { return ColorPopupStyle{}; }

// Takes the system edge width as the margin around the grid and inside each box.
ColorPopupStyle ColorPopupStyle::Picker(int edge) {
  ColorPopupStyle s;
  s.pTable = ColorPickerTable;
  s.iMargin = edge;
  // The tested value is the side of the painted swatch, since PaintCell takes edge + 1 off each
  // side. An edge of 2 leaves 12, so the box stays 18; an edge of 6 would leave 4, so the box
  // becomes 19 and the swatch 5.
  s.iBoxSize = 18 - 2 * edge - 2 < 5 ? 2 * edge + 7 : 18;
  s.bDitherChosen = false;
  s.bDefaultSwatch = false;
  s.bSunkenChosenCustom = true;
  return s;
}

// Stacks the default box, the grid and the custom box from top to bottom. Take 40 cells in 8
// columns, margin 2, box 18 and a text of 60 x 13: the bare grid needs 148 x 94, the default box
// becomes (2, 2, 146, 27), the custom box (2, 123, 146, 148), and the window 148 x 152.
ColorPopupLayout ColorPopupLayout::Make(const ColorPopupStyle& style, bool hasDefault, bool hasCustom, CSize text) {
  ColorPopupLayout l;
  l.style = style;
  l.bDefault = hasDefault;
  l.bCustom = hasCustom;
  // Rounds up, so a partly filled last row still gets its height: 38 cells in 8 columns make 5
  // rows.
  l.nRows = (l.nCount + l.nColumns - 1) / l.nColumns;
  const int m = style.iMargin, b = style.iBoxSize;
  if (hasDefault || hasCustom) {
    // text is a by-value copy and turns from the bare text size into the box size here. Both boxes
    // share it, so they come out equally wide and high.
    text.cx += 2 * m;
    text.cy += 4 * m + 2;
  }
  int width = l.nColumns * b + 2 * m;
  int height = l.nRows * b + 2 * m;
  if (hasDefault) {
    width = std::max<int>(width, text.cx);
    // The box takes the full inner width, even when its text is narrower than the grid.
    text.cx = width - 2 * m;
    l.rcDefault = CRect(m, m, m + text.cx, 2 * m + text.cy);
    height += l.rcDefault.Height() + 2 * m;
  }
  if (hasCustom) {
    width = std::max<int>(width, text.cx);
    text.cx = width - 2 * m;
    // height is still the bottom of everything placed so far, so the custom box must be laid out
    // after the default box has been added.
    l.rcCustom = CRect(m, height, m + text.cx, height + m + text.cy);
    height += l.rcCustom.Height() + 2 * m;
  }
  l.size = CSize(width, height);
  return l;
}

// A box that is switched off, or an index out of range, gives an empty rectangle. SetHotCell
// counts on this when it asks for the area of CELL_NONE.
CRect ColorPopupLayout::CellRect(int cell) const {
  if (cell == CELL_CUSTOM) return bCustom ? rcCustom : CRect();
  if (cell == CELL_DEFAULT) return bDefault ? rcDefault : CRect();
  if (cell < 0 || cell >= nCount) return CRect();
  const int m = style.iMargin, b = style.iBoxSize;
  const int left = (cell % nColumns) * b + m;
  int top = (cell / nColumns) * b + m;
  // The grid starts below the default box: with a margin of 2 and a box 25 high, cell 0 begins at
  // 2 + 25 + 2 = 29.
  if (bDefault) top += rcDefault.Height() + m;
  return CRect(left, top, left + b, top + b);
}

// The two boxes stand for themselves as a row and, in ColumnOf, as a column. CellIndexAt
// recognises those values, so turning a cell into row and column and back gives the same cell.
int ColorPopupLayout::RowOf(int cell) const {
  if (cell == CELL_CUSTOM) return bCustom ? CELL_CUSTOM : CELL_NONE;
  if (cell == CELL_DEFAULT) return bDefault ? CELL_DEFAULT : CELL_NONE;
  if (cell < 0 || cell >= nCount) return CELL_NONE;
  return cell / nColumns;
}

int ColorPopupLayout::ColumnOf(int cell) const {
  if (cell == CELL_CUSTOM) return bCustom ? CELL_CUSTOM : CELL_NONE;
  if (cell == CELL_DEFAULT) return bDefault ? CELL_DEFAULT : CELL_NONE;
  if (cell < 0 || cell >= nCount) return CELL_NONE;
  return cell % nColumns;
}

int ColorPopupLayout::CellIndexAt(int row, int column) const {
  // These tests come before the range check, which would otherwise turn the boxes away as negative
  // rows or columns.
  if ((row == CELL_CUSTOM || column == CELL_CUSTOM) && bCustom) return CELL_CUSTOM;
  if ((row == CELL_DEFAULT || column == CELL_DEFAULT) && bDefault) return CELL_DEFAULT;
  if (row < 0 || column < 0 || row >= nRows || column >= nColumns) return CELL_NONE;
  const int cell = column + row * nColumns;
  // The last row may be short: with 38 cells in 8 columns, row 4 and column 7 give 39, which is no
  // cell.
  return cell < nCount ? cell : CELL_NONE;
}

int ColorPopupLayout::CellAtPoint(const CPoint& point) const {
  // The point moves by the margin but the boxes do not: boxes are hit one margin right of
  // and below their drawing, and the cells one margin above theirs under a default box.
  CPoint p(point.x - style.iMargin, point.y - style.iMargin);
  if (bCustom && rcCustom.PtInRect(p)) return CELL_CUSTOM;
  if (bDefault && rcDefault.PtInRect(p)) return CELL_DEFAULT;
  if (bDefault) p.y -= rcDefault.Height();
  // With a margin of 2, boxes of 18, 8 columns and a default box 25 high, the point (30, 60)
  // becomes (28, 33) and gives row 1, column 1, so cell 9. Division rounds towards zero, so a
  // point just left of or above the grid still counts as the first column or row.
  const int cell = CellIndexAt(p.y / style.iBoxSize, p.x / style.iBoxSize);
  return cell >= 0 && cell < nCount ? cell : CELL_NONE;
}

// Walks one closed ring: default box, grid, custom box, and back to the default box, with Up and
// Left going the other way. Boxes that are switched off drop out of the ring. With nothing hot,
// Down and Right start at the custom box, Up and Left at the default box, and each falls back to
// the other box and then to a grid cell.
int ColorPopupLayout::NextCell(int key, int hot) const {
  const int last = nCount - 1;
  const int r = RowOf(hot), c = ColumnOf(hot);
  // Gives the first of two boxes that is present, else a grid cell.
  auto firstOf = [&](int a, int b, int fallback) {
    if (a != CELL_NONE) return a;
    if (b != CELL_NONE) return b;
    return fallback;
  };
  const int custom = bCustom ? CELL_CUSTOM : CELL_NONE;
  const int dflt = bDefault ? CELL_DEFAULT : CELL_NONE;
  switch (key) {
    case Qt::Key_Down:
      if (hot == CELL_DEFAULT && bDefault) return 0;
      if (hot == CELL_CUSTOM && bCustom) return firstOf(dflt, CELL_NONE, 0);
      // A missing cell below, under a short last row too, means leaving the grid. The test is for
      // >= 0 because the special cells are negative.
      if (const int below = CellIndexAt(r + 1, c); below >= 0) return below;
      return firstOf(custom, dflt, 0);
    case Qt::Key_Up:
      if (hot == CELL_DEFAULT && bDefault) return firstOf(custom, CELL_NONE, last);
      if (hot == CELL_CUSTOM && bCustom) return last;
      if (r > 0) return CellIndexAt(r - 1, c);
      return firstOf(dflt, custom, last);
    case Qt::Key_Right: {
      if (hot == CELL_DEFAULT && bDefault) return 0;
      if (hot == CELL_CUSTOM && bCustom) return firstOf(dflt, CELL_NONE, 0);
      // Right runs on into the next row: in 8 columns, cell 7 is followed by cell 8, and Left
      // takes 8 back to 7.
      const int next = c == nColumns - 1 ? CellIndexAt(r + 1, 0) : CellIndexAt(r, c + 1);
      if (next >= 0) return next;
      return firstOf(custom, dflt, 0);
    }
    case Qt::Key_Left:
      if (hot == CELL_DEFAULT && bDefault) return firstOf(custom, CELL_NONE, last);
      if (hot == CELL_CUSTOM && bCustom) return last;
      if (c > 0) return CellIndexAt(r, c - 1);
      if (r > 0) return CellIndexAt(r - 1, nColumns - 1);
      return firstOf(dflt, custom, last);
    default:
      // Another key leaves the hot cell where it is.
      return hot;
  }
}

// The default box wins over a table cell of the same colour, and the first of equal table entries
// wins over later ones. A colour found nowhere marks the custom box, or nothing when there is
// none.
int ColorPopupLayout::ChosenCell(COLORREF color, COLORREF automatic) const {
  if (bDefault && color == automatic) return CELL_DEFAULT;
  for (int i = 0; i < nCount; ++i)
    if (style.pTable[i].crColor == color) return i;
  return bCustom ? CELL_CUSTOM : CELL_NONE;
}

CRect PlaceColorPopup(const CPoint& point, const CSize& size, int ownerHeight, const CRect& screen) {
  CRect r(point.x, point.y, point.x + size.cx, point.y + size.cy);
  // The right side is fixed before the left, so a popup wider than the screen ends up with its
  // left edge in view.
  if (r.right > screen.right) r.OffsetRect(screen.right - r.right, 0);
  if (r.left < screen.left) r.OffsetRect(screen.left - r.left, 0);
  // point is taken as the owner's lower left corner, so the popup flips to sit on top of the
  // owner. At y 1000 with an owner 21 high, a popup of 152 and a screen ending at 1080, it moves
  // up 173 and spans 827 to 979, the owner's top.
  if (r.bottom > screen.bottom) r.OffsetRect(0, -(ownerHeight + r.Height()));
  return r;
}

// ---- the window

namespace {

CRect ScreenRectAt(const CPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(point.x, point.y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen to ask, a very large area keeps PlaceColorPopup from shifting ordinary points.
  if (!screen) return CRect(0, 0, 1 << 16, 1 << 16);
  const QRect g = screen->geometry();
  // Built from width and height because QRect::right() is the last pixel inside, while CRect's
  // right and bottom lie one past it.
  return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

}  // namespace

CColorGridPopup::CColorGridPopup(const ColorPopupStyle& style, const CPoint& point, COLORREF color,
                                 COLORREF automatic, QWidget* owner, const std::string& defaultText,
                                 const std::string& customText)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint),
      m_strDefaultText(defaultText),
      m_strCustomText(customText),
      m_crInitial(color),
      m_crCurrent(color),
      m_crDefault(automatic),
      m_pParent(owner) {
  // A press outside closes the popup and must not reach the window under it.
  setAttribute(Qt::WA_NoMouseReplay);
  // PaintPopup fills the whole client area, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The popup frees itself after closing, so it must be created with new, and a holder needs a
  // pointer that notices its end.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without tracking, moves would arrive only with a button held, and hovering would not light
  // cells.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The font must be set before the texts are measured below, as PaintCell draws with the same
  // one.
  setFont(QApplication::font("QMessageBox"));

  CSize text(0, 0);
  if (!m_strDefaultText.empty() || !m_strCustomText.empty()) {
    const QFontMetrics fm(font());
    // Both boxes get the size of the larger text. An empty text switches its box off in Make.
    for (const std::string* s : {&m_strDefaultText, &m_strCustomText}) {
      const QString q = QString::fromStdString(*s);
      text.cx = std::max<int>(text.cx, fm.horizontalAdvance(q));
      text.cy = std::max<int>(text.cy, fm.height());
    }
  }
  m_layout = ColorPopupLayout::Make(style, !m_strDefaultText.empty(), !m_strCustomText.empty(), text);
  const int ownerHeight = owner ? owner->height() : 0;
  m_rcWindow = PlaceColorPopup(point, m_layout.size, ownerHeight, ScreenRectAt(point));
  // Needs the finished layout, since the answer depends on which boxes are present.
  m_nChosenCell = m_layout.ChosenCell(color, automatic);
  setGeometry(m_rcWindow.left, m_rcWindow.top, m_rcWindow.Width(), m_rcWindow.Height());
  // Watching the application object is how eventFilter learns that the program has lost
  // activation.
  qApp->installEventFilter(this);
  show();
}

CColorGridPopup::~CColorGridPopup() {
  // qApp is null when the application object has already gone.
  if (qApp) qApp->removeEventFilter(this);
}

// Looks through the painted rectangles, not CellAtPoint, so a tip matches the swatch that is seen.
// The default and custom boxes have no tip.
std::string CColorGridPopup::TipAt(const CPoint& point) const {
  for (int i = 0; i < m_layout.nCount; ++i)
    if (m_layout.CellRect(i).PtInRect(point)) return m_layout.style.pTable[i].szName;
  return {};
}

void CColorGridPopup::Report(uint32_t message, COLORREF color) {
  // Dismiss clears m_pParent, which silences the reports from then on.
  if (!m_pParent) return;
  if (message == WM_COLORPOPUP_PREVIEW) emit preview(color);
  else if (message == WM_COLORPOPUP_ACCEPT) emit accepted(color);
  else if (message == WM_COLORPOPUP_CANCEL) emit cancelled(color);
}

void CColorGridPopup::SetHotCell(int cell) {
  if (cell > m_layout.nCount) cell = CELL_CUSTOM;
  // The old cell is scheduled for repainting as well as the new one, or its raised edge would stay
  // on screen.
  if (m_nHotCell >= 0 || m_nHotCell == CELL_CUSTOM || m_nHotCell == CELL_DEFAULT) {
    const int old = m_nHotCell;
    m_nHotCell = CELL_NONE;
    const CRect r = m_layout.CellRect(old);
    update(r.left, r.top, r.Width(), r.Height());
  }
  m_nHotCell = cell;
  const CRect r = m_layout.CellRect(cell);
  update(r.left, r.top, r.Width(), r.Height());
  // The custom box has no colour of its own yet, so hovering over it previews the colour the popup
  // was opened with. m_crCurrent keeps its earlier value there, which Finish replaces.
  COLORREF reported = m_crInitial;
  if (cell == CELL_DEFAULT) {
    reported = m_crCurrent = m_crDefault;
  } else if (cell >= 0 && cell < m_layout.nCount) {
    reported = m_crCurrent = m_layout.style.pTable[cell].crColor;
  }
  Report(WM_COLORPOPUP_PREVIEW, reported);
}

// Settles the result once. Accepting with no hot cell returns the opening colour, since
// m_crCurrent starts as that. A cancelled colour dialog turns an accept into a cancel.
void CColorGridPopup::Finish(bool accept) {
  if (m_bFinished || m_bChildDialog) return;
  if (accept && m_nHotCell == CELL_CUSTOM) {
    // The dialog runs with the popup hidden; closes meanwhile are ignored.
    m_bChildDialog = true;
    hide();
    COLORREF chosen = m_crInitial;
    QWidget* dialogParent = m_pParent ? m_pParent->window() : nullptr;
    if (hx::ui::ShellDialogs().ChooseColor(dialogParent, m_crInitial, CC_FULLOPEN | CC_ANYCOLOR, &chosen)) {
      m_crCurrent = chosen;
    } else {
      accept = false;
    }
    m_bChildDialog = false;
  }
  if (!accept) m_crCurrent = m_crInitial;
  // Set before the report and before close, because closeEvent would otherwise start a second,
  // cancelling Finish.
  m_bFinished = true;
  Report(accept ? WM_COLORPOPUP_ACCEPT : WM_COLORPOPUP_CANCEL, m_crCurrent);
  close();
}

// Both members are set before close, so closeEvent neither finishes again nor reports. While the
// colour dialog is open the close is refused, and Finish closes the window after the dialog
// returns.
void CColorGridPopup::Dismiss() {
  m_bFinished = true;
  m_pParent = nullptr;
  close();
}

bool CColorGridPopup::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const std::string tip = TipAt(CPoint(help->pos().x(), help->pos().y()));
    if (tip.empty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
    }
    // Handled even without a tip, so QWidget does not process the request again.
    return true;
  }
  return QWidget::event(e);
}

bool CColorGridPopup::eventFilter(QObject* watched, QEvent* e) {
  // The application going inactive cancels.
  if (watched == qApp && !m_bChildDialog && !m_bFinished &&
      (e->type() == QEvent::ApplicationDeactivate ||
       (e->type() == QEvent::ApplicationStateChange && QGuiApplication::applicationState() != Qt::ApplicationActive)))
    Finish(false);
  // The event is only observed and goes on to its receiver, even after a cancel.
  return QWidget::eventFilter(watched, e);
}

void CColorGridPopup::PaintChosenBackground(CDC& dc, const CRect& rect, bool chosen) {
  if (!chosen) {
    dc.FillSolidRect(rect, HostSysColor(COLOR_BTNFACE));
  } else if (m_layout.style.bDitherChosen) {
    FillHalftone(dc, rect, CPoint(0, 0), HostSysColor(COLOR_BTNHIGHLIGHT), HostSysColor(COLOR_BTNFACE));
  } else {
    dc.FillSolidRect(rect, HostSysColor(COLOR_BTNHIGHLIGHT));
  }
}

// A hot cell looks raised even if it is also the chosen one; the sunken edge returns when the
// pointer moves on.
void CColorGridPopup::PaintBoxEdge(CDC& dc, const CRect& rect, bool hot, bool chosen) {
  if (hot) DrawEdge(dc, rect, BDR_RAISEDINNER, BF_RECT);
  else if (chosen) DrawEdge(dc, rect, BDR_SUNKENOUTER, BF_RECT);
}

void CColorGridPopup::PaintCell(CDC& dc, int cell) {
  const ColorPopupStyle& st = m_layout.style;
  const int m = st.iMargin;
  const bool hot = cell == m_nHotCell;
  const bool chosen = cell == m_nChosenCell;
  const CPen shadow(PS_SOLID, 1, HostSysColor(COLOR_BTNSHADOW));
  if (cell >= 0) {
    const CRect c = m_layout.CellRect(cell);
    PaintChosenBackground(dc, c, chosen && !hot);
    PaintBoxEdge(dc, c, hot, chosen);
    CRect swatch = c;
    // Leaves room for the edge and a gap around the colour: a box of 18 with a margin of 2 gets a
    // swatch of 12.
    swatch.DeflateRect(m + 1, m + 1);
    const CPen oldPen = dc.SelectObject(shadow);
    const CBrush oldBrush = dc.SelectObject(CBrush(st.pTable[cell].crColor));
    dc.Rectangle(swatch);
    // The pen and brush are put back because shadow is local to this call and the caller goes on
    // using the DC.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    return;
  }
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(HostSysColor(COLOR_BTNTEXT));
  dc.SelectObject(CFont(hx::ui::QFontToLogFont(font(), hx::ui::ScreenLogPixelsY())));
  // Shades the default box when it is chosen but not hot, by the style's dither or by a plain
  // light colour.
  auto lightFill = [&](const CRect& r) {
    if (st.bDitherChosen) PaintChosenBackground(dc, r, chosen && !hot);
    else dc.FillSolidRect(r, HostSysColor(chosen && !hot ? COLOR_3DLIGHT : COLOR_BTNFACE));
  };
  if (cell == CELL_DEFAULT) {
    dc.FillSolidRect(m_layout.rcDefault, HostSysColor(COLOR_BTNFACE));
    CRect inner = m_layout.rcDefault;
    inner.DeflateRect(1, 1);
    lightFill(inner);
    CRect frame = inner;
    if (st.bDefaultSwatch) frame = CRect(inner.left + 3, inner.top + 2, inner.right - 3, inner.bottom - 3);
    else frame = CRect(m_layout.rcDefault.left + 2 * m, m_layout.rcDefault.top + 2 * m,
                       m_layout.rcDefault.right - 2 * m, m_layout.rcDefault.bottom - 2 * m);
    const CPen oldPen = dc.SelectObject(shadow);
    // A hollow brush keeps the frame from painting over the fill just laid down.
    const CBrush oldBrush = dc.SelectObject(CBrush::Hollow());
    dc.Rectangle(frame);
    PaintBoxEdge(dc, inner, hot, chosen);
    CRect text = inner;
    dc.DrawText(m_strDefaultText, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (st.bDefaultSwatch) {
      CRect swatch(frame.left, frame.top, frame.left + st.iBoxSize, frame.top + st.iBoxSize);
      swatch.DeflateRect(m + 1, m + 1);
      // A COLORREF holds its channels in the low three bytes; the mask drops the top byte, which a
      // marker colour may use.
      dc.SelectObject(CBrush(m_crDefault & 0x00FFFFFFu));
      dc.Rectangle(swatch);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
  } else if (cell == CELL_CUSTOM) {
    CRect box = m_layout.rcCustom;
    // The top strip of the custom box is kept for the separator. With a margin of 2 and a top of
    // 123, the two lines lie at 123 and 124 and the button part starts at 127.
    box.top += 2 * m;
    dc.FillSolidRect(box, HostSysColor(COLOR_BTNFACE));
    const CRect& rc = m_layout.rcCustom;
    const int lineLeft = rc.left + 2 * m, lineWidth = rc.Width() - 4 * m;
    dc.FillSolidRect(lineLeft, rc.top, lineWidth, 1, HostSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(lineLeft, rc.top + 1, lineWidth, 1, HostSysColor(COLOR_BTNHIGHLIGHT));
    CRect inner = box;
    inner.DeflateRect(1, 1);
    dc.FillSolidRect(inner, HostSysColor(chosen && !hot ? COLOR_3DLIGHT : COLOR_BTNFACE));
    // Being hot always raises the edge, but the sunken edge of a chosen custom box depends on the
    // style.
    PaintBoxEdge(dc, inner, hot, chosen && st.bSunkenChosenCustom);
    CRect text = inner;
    dc.DrawText(m_strCustomText, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc.SetBkMode(oldMode);
}

void CColorGridPopup::PaintPopup(CDC& dc) {
  const CRect client(0, 0, width(), height());
  dc.FillSolidRect(client, HostSysColor(COLOR_BTNFACE));
  if (m_layout.bDefault) PaintCell(dc, CELL_DEFAULT);
  for (int i = 0; i < m_layout.nCount; ++i) PaintCell(dc, i);
  if (m_layout.bCustom) PaintCell(dc, CELL_CUSTOM);
  // The window edge comes last so that no fill covers it.
  DrawEdge(dc, client, EDGE_RAISED, BF_RECT);
}

void CColorGridPopup::paintEvent(QPaintEvent*) {
  // Everything is drawn off screen and copied in one go, which avoids flicker. The inner block
  // ends the DC's work on the image before the copy.
  QImage image(size(), QImage::Format_RGB32);
  {
    CQtDC dc(&image);
    PaintPopup(dc);
  }
  QPainter(this).drawImage(0, 0, image);
}

void CColorGridPopup::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const int cell = m_layout.CellAtPoint(CPoint(p.x(), p.y()));
  // Gaps leave the last hot cell in place, and staying on one cell sends no repeated previews.
  if (cell != CELL_NONE && cell != m_nHotCell) SetHotCell(cell);
  e->accept();
}

void CColorGridPopup::mousePressEvent(QMouseEvent* e) {
  // A press outside: Qt closes the popup (closeEvent cancels); inside, the release decides.
  if (!rect().contains(e->position().toPoint())) {
    QWidget::mousePressEvent(e);
    return;
  }
  e->accept();
}

void CColorGridPopup::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint g = e->globalPosition().toPoint();
  // Compared in screen coordinates, as m_rcWindow is. A release inside accepts the hot cell, even
  // from a gap; one outside cancels.
  Finish(m_rcWindow.PtInRect(CPoint(g.x(), g.y())));
}

void CColorGridPopup::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Right:
      // An arrow key previews just as hovering does, so the owner sees the same messages from
      // mouse and keyboard.
      SetHotCell(m_layout.NextCell(e->key(), m_nHotCell));
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Finish(true);
      break;
    case Qt::Key_Escape:
      m_crCurrent = m_crInitial;
      Finish(false);
      break;
    default:
      break;
  }
  // Unused keys are swallowed too, so none travels on to the owner.
  e->accept();
}

void CColorGridPopup::closeEvent(QCloseEvent* e) {
  // Finish is still waiting for the colour dialog; accepting the close would schedule the popup's
  // deletion under it.
  if (m_bChildDialog) {
    e->ignore();
    return;
  }
  // Qt closing the popup on a press outside is a click outside: one cancel.
  if (!m_bFinished) Finish(false);
  e->accept();
}
