/*
 * Keeps a normal and a focused colour pair and writes the one in use into the palette, and paints
 * the style's borders over the line edit. Each colour setter reapplies the palette at once.
 * Margins and painting both start from BorderStyle, so a subclass has to call ApplyMargins when
 * its style changes, or the text and the borders no longer fit each other.
 */
#include "formctl/FormLineEdit.h"

#include <QPainter>

#include "engine/host/HostServices.h"
#include "formctl/FormFocusFrame.h"
#include "formctl/FormQt.h"
#include "platform/Utf8.h"
#include "ui/QtDC.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
}  // namespace

// The normal pair copies the focus pair, which relies on the header declaring the focus pair
// first, as members initialise in declaration order. ApplyMargins cannot be called here, because
// BorderStyle is pure virtual until the subclass is constructed.
CFormLineEdit::CFormLineEdit(QWidget* parent)
    : QLineEdit(parent),
      m_crFocusText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crFocusBack(hx::Host().GetSysColor(COLOR_WINDOW)),
      m_crText(m_crFocusText),
      m_crBack(m_crFocusBack) {
  setFrame(false);
  setAutoFillBackground(true);
  ApplyColors();
}

bool CFormLineEdit::SetBackColor(COLORREF color) {
  m_crBack = color;
  ApplyColors();
  return true;
}
bool CFormLineEdit::SetTextColor(COLORREF color) {
  m_crText = color;
  ApplyColors();
  return true;
}
bool CFormLineEdit::SetFocusBackColor(COLORREF color) {
  m_crFocusBack = color;
  ApplyColors();
  return true;
}
bool CFormLineEdit::SetFocusTextColor(COLORREF color) {
  m_crFocusText = color;
  ApplyColors();
  return true;
}
// A null pointer answers false and nothing is written; otherwise the comma expression stores the
// colour and yields true.
bool CFormLineEdit::GetBackColor(COLORREF* color) const { return color && (*color = m_crBack, true); }
bool CFormLineEdit::GetTextColor(COLORREF* color) const { return color && (*color = m_crText, true); }
bool CFormLineEdit::GetFocusBackColor(COLORREF* color) const { return color && (*color = m_crFocusBack, true); }
bool CFormLineEdit::GetFocusTextColor(COLORREF* color) const { return color && (*color = m_crFocusText, true); }

int32_t CFormLineEdit::GetTextLength() const {
  const QByteArray bytes = text().toUtf8();
  return int32_t(hx::Utf8Length(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

void CFormLineEdit::ApplyColors() {
  const bool focus = m_bFocusColors;
  QPalette palette = this->palette();
  const QColor back = ToQColor(focus ? m_crFocusBack : m_crBack);
  const QColor text = ToQColor(focus ? m_crFocusText : m_crText);
  // Setting both groups keeps the colours when the window loses activation; the Disabled group is
  // left as it was.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, back);
    palette.setColor(group, QPalette::Window, back);
    palette.setColor(group, QPalette::Text, text);
  }
  setPalette(palette);
  update();
}

void CFormLineEdit::ApplyMargins() {
  const int border = CFormFocusFrame::BorderWidth(BorderStyle());
  setTextMargins(border, border, border, border);
  update();
}

void CFormLineEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  const uint32_t style = BorderStyle();
  // The base class has already drawn the text, so the borders go on top; without a border style no
  // painter is opened.
  if (!CFormFocusFrame::BorderWidth(style)) return;
  QPainter painter(this);
  CQtDC dc(&painter);
  CFormFocusFrame::PaintBorders(dc, CRect(0, 0, width(), height()), style);
}
