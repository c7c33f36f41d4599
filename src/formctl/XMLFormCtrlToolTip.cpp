/*
 * Shows a text in a frameless window beside a control without activating that window. Create must
 * come first; ShowTip then measures the text, places its rectangle in screen coordinates and keeps
 * both for paintEvent, which maps the rectangle back into the window. Measuring and painting take
 * the same font, the parent's if there is one, and must stay in step for the text to fit.
 */
#include "formctl/XMLFormCtrlToolTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <optional>

#include "engine/host/HostServices.h"
#include "formctl/FormChild.h"
#include "formctl/FormQt.h"
#include "gdi/DC.h"
#include "ui/QtDC.h"

namespace {
constexpr int COLOR_WINDOWFRAME = 6;
std::optional<COLORREF>& TipColour() {
  static std::optional<COLORREF> colour;
  return colour;
}
}  // namespace

CXMLFormCtrlToolTip::CXMLFormCtrlToolTip(COLORREF background)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
  // The first tip built fixes the colour for the whole program; the argument of later constructors
  // has no effect.
  if (!TipColour()) TipColour() = background;
  setObjectName(QStringLiteral("XMFormCtrlToolTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

CXMLFormCtrlToolTip::~CXMLFormCtrlToolTip() = default;

COLORREF CXMLFormCtrlToolTip::TipColor() { return TipColour().value_or(RGB(255, 129, 129)); }

bool CXMLFormCtrlToolTip::Create(QWidget* parent) {
  m_pParent = parent;
  m_bCreated = true;
  hide();
  return true;
}

// kBelow is compared whole, the sides as bits, with right winning over left and other values going
// above. For a control (100,50)-(200,70), a tip of 80 by 20 and a horizontal gap of 5, right gives
// (205,50)-(285,70) and left starts at 100 - 5 - 80 = 15.
CRect CXMLFormCtrlToolTip::PlaceTip(const CRect& control, const CSize& size, int placement, int horzGap,
                                    int vertGap) {
  int left, top;
  if (placement == kBelow) {
    left = control.left;
    top = control.bottom + vertGap;
  } else if (placement & kRight) {
    left = control.right + horzGap;
    top = control.top;
  } else if (placement & kLeft) {
    left = control.left - horzGap - size.cx;
    top = control.top;
  } else {
    left = control.left;
    top = control.top - vertGap - size.cy;
  }
  return CRect(left, top, left + size.cx, top + size.cy);
}

void CXMLFormCtrlToolTip::ShowTip(QWidget* control, const std::string& text) {
  if (!m_bCreated || !control) return;
  // A visible tip keeps its text and place, so callers hide it first to change either.
  if (isVisible()) return;
  QPoint origin = control->mapToGlobal(QPoint(0, 0));
  CRect rc(origin.x(), origin.y(), origin.x() + control->width(), origin.y() + control->height());
  if (!QApplication::focusWidget()) return;
  m_strText = " " + text + " ";
  // The descent is counted twice in the height: with ascent 12 and descent 3 it is 15 + 3 + 2 =
  // 20.
  QFontMetrics fm(m_pParent ? m_pParent->font() : font());
  // The extent's height is the font's cell (ascent + descent); the overhang of a screen
  // font is 0.
  CSize size(fm.horizontalAdvance(QString::fromUtf8(m_strText.data(), int(m_strText.size()))) + 2,
             fm.height() + fm.descent() + 2);
  m_rcTip = PlaceTip(rc, size, m_iPlacement, m_iHorzGap, m_iVertGap);
  if (m_pParent) setFont(m_pParent->font());
  setGeometry(m_rcTip.left - 3, m_rcTip.top - 1, size.cx + 3, size.cy);
  // A tool-tip window stays above the other windows by itself.
  show();
}

void CXMLFormCtrlToolTip::HideTip() {
  if (m_bCreated) hide();
}

void CXMLFormCtrlToolTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  const CRect window(0, 0, width(), height());
  dc.FillSolidRect(window, TipColor());
  dc.Draw3dRect(window, hx::Host().GetSysColor(COLOR_WINDOWFRAME), hx::Host().GetSysColor(COLOR_WINDOWFRAME));
  // The text rectangle in client coordinates: inside the 1-pixel border, at (3, 1) of the
  // window.
  QPoint origin = mapToGlobal(QPoint(0, 0));
  CRect text = m_rcTip;
  text.OffsetRect(-origin.x(), -origin.y());
  CFont font(LogFontOf(m_pParent ? m_pParent->font() : this->font()));
  dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  // DT_NOPREFIX draws an ampersand as itself instead of underlining the next character.
  dc.DrawText(m_strText, &text, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
}
