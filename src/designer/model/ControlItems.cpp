/*
 * Builds the controls of a form designer, reads and writes their comma-separated design lines,
 * paints their previews, and exports them as XML or as absolutely positioned HTML. A line enters
 * through CreateControlFromLine, which offers it to one class after another until a parse
 * succeeds. ReadExtraFields and FormatExtraFields are two halves of one layout, so a field's
 * position must change in both together. Clone has its own list of fields to copy, which must grow
 * with them. The export methods only read the control and return text, while the Draw methods
 * leave stock objects selected in the device context when they finish.
 */
#include "designer/model/ControlItems.h"

#include <memory>

#include "designer/model/DesignMath.h"
#include "designer/model/DesignText.h"
#include "designer/model/StdGrfx.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"

namespace {

// A -1 in either dimension leaves that dimension unbounded, so CSize(-1, 20) elsewhere limits the
// height alone.
const CSize kNoLimit(-1, -1);

uint32_t SysColor(int32_t index) { return hx::Host().GetSysColor(index); }

// A COLORREF keeps red in its lowest byte, then green, then blue. 0x00C08040 therefore splits into
// red 64, green 128 and blue 192, the decimal triple that the XML colour attributes expect.
int Red(COLORREF c) { return int(c & 0xFF); }
int Green(COLORREF c) { return int((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return int((c >> 16) & 0xFF); }

// A COLORREF field is written as the signed number it is and read back the same way.
int32_t ColorField(COLORREF c) { return static_cast<int32_t>(c); }
// The cast undoes ColorField: 0xFFFFFFFF is written as -1 and comes back as 0xFFFFFFFF.
COLORREF ReadColor(const CDesignLineTokenizer& fields, int index) { return static_cast<COLORREF>(fields.Int(index)); }
// Only the number 1 sets a flag. A 2 or a -1 reads as 0, which keeps flags to the two values that
// the "!= 1" tests in the XML writers distinguish.
uint8_t ReadFlag(const CDesignLineTokenizer& fields, int index) { return fields.Int(index) == 1 ? 1 : 0; }

template <class T>
CDiagramEntity* FromLine(const std::string& line) {
  // The smart pointer frees the half-filled item when the line is rejected. On success release()
  // hands ownership to the caller, who must delete the item.
  auto item = std::make_unique<T>();
  if (!item->ParseLine(line)) return nullptr;
  return item.release();
}

// A clone of the same class: the base copy, then the control's own fields.
template <class T>
CDiagramEntity* CloneOf(const T& from) {
  T* clone = nullptr;
  {
    // The guard covers just the constructor call, because that is where CFormControlItem asks for
    // a default name. A clone takes its values from the source through Copy, which runs after the
    // guard has ended.
    hx::CNoDefaultControlNames copying;
    clone = new T();
  }
  // Copy brings over the base part only. A class with fields of its own must add them in its Clone
  // after this returns, or the clone keeps the constructor's defaults for them.
  clone->Copy(&from);
  return clone;
}

// The order here is the order of the CTRL_ACTION elements in the XML. The count passed to
// ActionsXml must match the array used, 2 for this one and 3 for the next.
const char* const kFocusEvents[] = {"OnLoseFocus", "OnGainFocus"};
const char* const kButtonEvents[] = {"OnLoseFocus", "OnGainFocus", "OnButtonClick"};

// Called at the end of a Draw so that the next item starts with a plain pen, brush and font
// instead of this control's. Background mode and text colours are not reset, so code that depends
// on them has to set them itself.
void RestoreStock(CDC& dc) {
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
  dc.SelectStockObject(SYSTEM_FONT);
}

}  // namespace

// ---- shared

CFormControlItem::CFormControlItem(const char* type, const char* title, int32_t kind, CSize minSize, CSize maxSize)
    : CDiagramEntity(kFormMode), m_iKind(kind) {
  // The kind number is both stored and used to pick the default name, so a subclass must pass its
  // own distinct value.
  SetSizeLimits(minSize, maxSize);
  SetTitle(title);
  SetType(type);
  SetName(hx::MakeDefaultControlName(kind));
  // Subclasses that need another property template call SetDialogTemplate in their own constructor
  // body, which runs after this one and so has the last word.
  SetPropertyDialog(&m_dlgProperties, m_uTemplate);
}

std::string CFormControlItem::XmlName() const { return hx::XmlAttributeEscape(GetName()); }
std::string CFormControlItem::XmlTitle() const { return hx::XmlAttributeEscape(GetTitle()); }
std::string CFormControlItem::XmlAnchors() const { return hx::XmlAttributeEscape(AnchorsField()); }
// Upper-casing has to come before escaping. The other way round, "a&b" would turn into "A&AMP;B",
// and &AMP; is not an entity that XML defines.
std::string CFormControlItem::XmlUpperName() const { return hx::XmlAttributeEscape(hx::AsciiUpper(GetName())); }

// Writes one CTRL_ACTION per event, each holding an empty handler function for the script author
// to fill in. The result is empty when the actions flag is not 1. The events array must hold at
// least count names.
std::string CFormControlItem::ActionsXml(uint8_t actions, const char* const* events, int count) const {
  if (actions != 1) return std::string();
  // A nameless control gets no actions: the form reader binds an action by the control's
  // name, and every nameless control would define the same handler functions.
  const std::string target = XmlUpperName();
  if (target.empty()) return std::string();
  std::string out;
  for (int i = 0; i < count; ++i) {
    const std::string function = hx::ControlActionFunction(events[i], GetName());
    // The empty body's padding follows the event's literal: the click's is two blanks wider.
    // The empty body is padded to the event name's length, as the literals have always been.
    const size_t len = std::string(events[i]).size();
    // Closes the script attribute and the element that the format string below leaves open.
    // "OnLoseFocus" has 11 letters, giving 13 blanks inside the body and 9 after it;
    // "OnButtonClick" has 13, giving 15 and 11. An event name must have at least two letters,
    // because len - 2 is unsigned and would wrap round to a huge count.
    const std::string body = "\r\n        {" + std::string(len + 2, ' ') + "\r\n        }' />" +
                             std::string(len - 2, ' ') + "\r\n";
    // The function name needs no XML escaping, since ControlActionFunction leaves only letters,
    // digits and underscores in it.
    out += hx::CFormat("      <CTRL_ACTION on = '%s' for = '%s' do = '%s' script = \r\n       '%s() ", target.c_str(),
                       events[i], function.c_str(), function.c_str());
    out += body;
  }
  return out;
}

std::string CFormControlItem::DhtmlTextInput() const {
  const CRect r = GetRect();
  // Shared by the edit box and the date picker, which look the same in HTML. Left and top are
  // moved by 2 pixels here as in the other HTML branches, while width and height stay as designed;
  // the XML branches write the four edges unshifted.
  return hx::CFormat(
      "\t<input class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;' type=text name='%s'>"
      "</input>",
      r.left - 2, r.top - 2, r.Width(), r.Height(), GetName().c_str());
}

// Browsers collapse runs of blanks and may wrap at them. Non-breaking spaces keep a title on one
// line with its spacing as typed.
std::string CFormControlItem::DhtmlTitle() const { return hx::ReplaceAll(GetTitle(), " ", "&nbsp;"); }

CFont CFormControlItem::ItemFont() const {
  LOGFONT log;
  GetZoomedGuiFont(log);
  // Below full size the face is replaced by Arial, while the height and the other attributes stay
  // those of the zoomed GUI font.
  if (GetZoom() < 1.0) CopyFaceName(log.lfFaceName, "Arial");
  return CFont(log);
}

namespace hx {
std::string ControlActionFunction(const std::string& eventName, const std::string& controlName) {
  // The event part keeps its case and only the control's name is upper-cased, so "OnButtonClick"
  // and "save as" give "OnButtonClick_SAVE_AS".
  std::string out = eventName + "_" + AsciiUpper(controlName);
  for (char& c : out) {
    // The test is on single bytes in plain ASCII, not on the locale. A character stored as several
    // bytes becomes that many underscores.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) c = '_';
  }
  // Cut last, so the limit covers the event name and the underscore as well as the control's name.
  if (out.size() > 255) out.resize(255);
  return out;
}
}  // namespace hx

// ---- button

// ---- colour fields

void CColorControlItem::ReadExtraFields(const CDesignLineTokenizer& fields) {
  // Field numbers are positions in the whole design line, not in this tail. The extra fields start
  // at 9, and the lower positions are not handled by this class.
  m_clrBackground = ReadColor(fields, 9);
  m_clrText = ReadColor(fields, 10);
  m_bActions = ReadFlag(fields, 11);
}

std::string CColorControlItem::FormatExtraFields() const {
  // Writes only the tail of the line, in the order that fields 9, 10 and 11 are read back.
  return hx::CFormat("%d,%d,%d", ColorField(m_clrBackground), ColorField(m_clrText), int(m_bActions));
}

void CColorControlItem::CopyColorFields(const CColorControlItem& from) {
  // Subclasses call this after CloneOf, which does not copy these three fields.
  m_bActions = from.m_bActions;
  m_clrBackground = from.m_clrBackground;
  m_clrText = from.m_clrText;
}

CDiagramButton::CDiagramButton() : CColorControlItem("button", "Button", 10, CSize(1, 1), kNoLimit) {
  // The defaults come from the system colours at the moment of construction. After that they are
  // plain numbers stored with the control, so a later change of system colours does not alter
  // them.
  m_clrBackground = SysColor(COLOR_BTNFACE);
  m_clrText = SysColor(COLOR_WINDOWTEXT);
}

CDiagramEntity* CDiagramButton::CreateFromLine(const std::string& line) { return FromLine<CDiagramButton>(line); }

CDiagramEntity* CDiagramButton::Clone() const {
  // The downcast is sound because CloneOf creates exactly the type it was given and only returns
  // it through the base pointer.
  auto* clone = static_cast<CDiagramButton*>(CloneOf(*this));
  clone->CopyColorFields(*this);
  return clone;
}

std::string CDiagramButton::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  // In HTML the title becomes the button's value attribute and the colours are left out. The XML
  // carries the colours, the anchors and the title as a single SEED.
  if (dhtml)
    return hx::CFormat(
        "\t<input class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;' type=button "
        "onclick='JavaScript:buttonHandler(this)' name='%s' value='%s'></input>",
        r.left - 2, r.top - 2, r.Width(), r.Height(), GetName().c_str(), DhtmlTitle().c_str());
  // The arguments must follow the placeholders exactly in order and type, since a printf-style
  // call cannot check them: six colour parts, name, anchors, then left, right, top, bottom, and
  // the title last.
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'button' back.color = '%d,%d,%d' text.color = '%d,%d,%d' />  "
      "\r\n        <CTRL_NAME     value = '%s'   />   \r\n        <CTRL_ANCHOR   value = '%s' />  \r\n        "
      "<CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />  \r\n        <SEED_VALUES>             "
      "\r\n          <SEED value = '%s' />   \r\n        </SEED_VALUES>            \r\n      </CONTROL>                  "
      "\r\n",
      Red(m_clrBackground), Green(m_clrBackground), Blue(m_clrBackground), Red(m_clrText), Green(m_clrText),
      Blue(m_clrText), XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom, XmlTitle().c_str());
}

std::string CDiagramButton::WriteActionXml() const { return ActionsXml(m_bActions, kButtonEvents, 3); }

void CDiagramButton::Draw(CDC& dc, const CRect& rect) {
  StdGrfx::DrawRaisedFrame(&dc, rect);
  dc.SelectObject(ItemFont());
  dc.SetBkMode(TRANSPARENT);
  // DrawText takes a pointer to a rectangle it may write to, so it gets a copy of the const one.
  // Vertical centring works only together with DT_SINGLELINE.
  CRect text = rect;
  dc.DrawText(GetTitle(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RestoreStock(dc);
}

// ---- static text

CDiagramStatic::CDiagramStatic() : CFormControlItem("static", "Static", 11, CSize(1, 1), kNoLimit) {}

CDiagramEntity* CDiagramStatic::CreateFromLine(const std::string& line) { return FromLine<CDiagramStatic>(line); }
CDiagramEntity* CDiagramStatic::Clone() const { return CloneOf(*this); }

std::string CDiagramStatic::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  if (dhtml)
    return hx::CFormat("\t<div class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;'>%s</div>",
                       r.left - 2, r.top - 2, r.Width(), r.Height(), DhtmlTitle().c_str());
  // The label has fixed colour names here instead of number triples, because this class writes no
  // colours of its own.
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'label'  back.color = 'COLOR_APPWINDOW' text.color = "
      "'COLOR_BTNTEXT' />  \r\n        <CTRL_NAME     value = '%s'   />   \r\n        <CTRL_ANCHOR   value = '%s' />  "
      "\r\n        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />  \r\n        <SEED_VALUES>    "
      "         \r\n          <SEED value = '%s'  />  \r\n        </SEED_VALUES>            \r\n      </CONTROL>       "
      "           \r\n",
      XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom, XmlTitle().c_str());
}

void CDiagramStatic::Draw(CDC& dc, const CRect& rect) {
  // Pen and brush share the face colour, so the rectangle clears the area without showing an
  // outline.
  dc.SelectObject(*StdGrfx::GetFacePen());
  dc.SelectObject(*StdGrfx::GetFaceBrush());
  dc.Rectangle(rect);
  dc.SelectObject(ItemFont());
  dc.SetBkMode(TRANSPARENT);
  CRect text = rect;
  dc.DrawText(GetTitle(), &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
  RestoreStock(dc);
}

// ---- check box

CDiagramCheckbox::CDiagramCheckbox() : CFormControlItem("checkbox", "Checkbox", 13, CSize(1, 1), kNoLimit) {}

CDiagramEntity* CDiagramCheckbox::CreateFromLine(const std::string& line) { return FromLine<CDiagramCheckbox>(line); }

CDiagramEntity* CDiagramCheckbox::Clone() const {
  auto* clone = static_cast<CDiagramCheckbox*>(CloneOf(*this));
  // The one field this class adds beyond the base copy.
  clone->m_bActions = m_bActions;
  return clone;
}

std::string CDiagramCheckbox::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  // The outer div carries the position, so the box and its title move as one. The onfocus handler
  // gives up focus at once, which keeps the browser from drawing a focus mark on the box.
  if (dhtml)
    return hx::CFormat(
        "\t<div class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;'><input type=checkbox "
        "onfocus='blur()' onclick='JavaScript:checkboxHandler(this)' name='%s' >%s</input></div>",
        r.left - 2, r.top - 2, r.Width(), r.Height(), GetName().c_str(), DhtmlTitle().c_str());
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'check.box' />  \r\n        <CTRL_NAME     value = '%s'   "
      "/>   \r\n        <CTRL_ANCHOR   value = '%s' />  \r\n        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' "
      "bottom = '%d' />  \r\n        <SEED_VALUES>             \r\n          <SEED value = '%s' />   \r\n        "
      "</SEED_VALUES>            \r\n      </CONTROL>                  \r\n",
      XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom, XmlTitle().c_str());
}

std::string CDiagramCheckbox::WriteDataTypeXml() const {
  // The type is fixed, as a check box has only two states. The control is referred to by its
  // upper-case name here and in the action and validation elements, whereas CTRL_NAME keeps the
  // name as typed.
  return hx::CFormat("      <DATA_TYPE control = '%s'    as = '%s'  /> \r\n", XmlUpperName().c_str(), "as.boolean");
}

std::string CDiagramCheckbox::WriteActionXml() const { return ActionsXml(m_bActions, kButtonEvents, 3); }
void CDiagramCheckbox::ReadExtraFields(const CDesignLineTokenizer& fields) { m_bActions = ReadFlag(fields, 9); }
std::string CDiagramCheckbox::FormatExtraFields() const { return hx::CFormat("%d", int(m_bActions)); }

namespace {
// The small square or circle of a check box or radio button, then the title beside it.
void DrawChoice(CDC& dc, const CRect& rect, const CFont& font, const std::string& title, bool round) {
  // Clears the whole item first, so that nothing from an earlier paint shows round the symbol or
  // behind the transparent text.
  dc.SelectObject(*StdGrfx::GetFacePen());
  dc.SelectObject(*StdGrfx::GetFaceBrush());
  dc.Rectangle(rect);
  // A negative lfHeight gives the character height and a positive one the cell height, so only its
  // size matters here. With -12, h is 12, the box is 15 pixels square and the title starts 18
  // pixels in, leaving a gap of 3. Everything scales with the font and therefore with the zoom.
  const int32_t h = font.GetLogFont().lfHeight < 0 ? -font.GetLogFont().lfHeight : font.GetLogFont().lfHeight;
  const int32_t box = int32_t(h * 1.25);
  CRect frame(rect.left, rect.top, rect.left + box, rect.top + box);
  if (round) {
    // A window-coloured circle outlined in the shadow colour, so it shows on button face.
    dc.SelectObject(*StdGrfx::GetShadowPen());
    dc.SelectObject(*StdGrfx::GetWindowBrush());
    dc.Ellipse(frame);
  } else {
    // FillRect takes its brush directly and draws no outline, unlike Ellipse above, which uses
    // whatever pen and brush are selected. The edge is added afterwards so that the fill does not
    // cover it.
    dc.FillRect(frame, *StdGrfx::GetWindowBrush());
    StdGrfx::DrawDoubleSunkenEdge(&dc, frame);
  }
  dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(SysColor(COLOR_BTNTEXT));
  CRect text(rect.left + int32_t(h * 1.5), rect.top, rect.right, rect.bottom);
  dc.DrawText(title, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
  RestoreStock(dc);
}
}  // namespace

void CDiagramCheckbox::Draw(CDC& dc, const CRect& rect) { DrawChoice(dc, rect, ItemFont(), GetTitle(), false); }

// ---- radio button

CDiagramRadiobutton::CDiagramRadiobutton()
    : CFormControlItem("radiobutton", "Radiobutton", 16, CSize(1, 1), kNoLimit) {}

CDiagramEntity* CDiagramRadiobutton::CreateFromLine(const std::string& line) {
  return FromLine<CDiagramRadiobutton>(line);
}

CDiagramEntity* CDiagramRadiobutton::Clone() const {
  auto* clone = static_cast<CDiagramRadiobutton*>(CloneOf(*this));
  // The group marker and the head flag are copied unchanged, so a cloned group head is a group
  // head as well.
  clone->m_strGroupMarker = m_strGroupMarker;
  clone->m_bActions = m_bActions;
  clone->m_bGroupHead = m_bGroupHead;
  return clone;
}

std::string CDiagramRadiobutton::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  if (dhtml)
    return hx::CFormat(
        "\t<div class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;'><input "
        "onfocus='blur()' onclick='JavaScript:radiobuttonHandler(this)' type=radio name='%s'>%s</input></div>",
        r.left - 2, r.top - 2, r.Width(), r.Height(), GetName().c_str(), DhtmlTitle().c_str());
  // The group attribute comes from GroupName() and not straight from the stored marker. It is
  // upper-cased before escaping for the same reason as in XmlUpperName.
  const std::string group = hx::XmlAttributeEscape(hx::AsciiUpper(GroupName()));
  return hx::CFormat(
      "      <CONTROL>   \r\n        <CTRL_TYPE     value = 'radio.button' />  \r\n"
      "        <CTRL_NAME     group = '%s'  value = '%s' />  \r\n        <CTRL_ANCHOR   value = '%s' />   \r\n"
      "        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />   \r\n        <SEED_VALUES> \r\n"
      "          <SEED value = '%s' /> \r\n        </SEED_VALUES> \r\n      </CONTROL>   \r\n",
      group.c_str(), XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom, XmlTitle().c_str());
}

std::string CDiagramRadiobutton::WriteDataTypeXml() const {
  return hx::CFormat("      <DATA_TYPE control = '%s'    as = '%s'  /> \r\n", XmlUpperName().c_str(), "as.boolean");
}

std::string CDiagramRadiobutton::WriteActionXml() const { return ActionsXml(m_bActions, kButtonEvents, 3); }

void CDiagramRadiobutton::ReadExtraFields(const CDesignLineTokenizer& fields) {
  m_bGroupHead = ReadFlag(fields, 9);
  // The marker is free text in the middle of the line, so it is unescaped here to match the
  // escaping in FormatExtraFields. Dropping either half would change the text with a save and a
  // reload.
  m_strGroupMarker = hx::UnescapeDesignText(fields.String(10));
  m_bActions = ReadFlag(fields, 11);
}

std::string CDiagramRadiobutton::FormatExtraFields() const {
  return hx::CFormat("%d,%s,%d", int(m_bGroupHead), hx::EscapeDesignText(m_strGroupMarker).c_str(), int(m_bActions));
}

void CDiagramRadiobutton::Draw(CDC& dc, const CRect& rect) { DrawChoice(dc, rect, ItemFont(), GetTitle(), true); }

// ---- group box

CDiagramGroupbox::CDiagramGroupbox() : CFormControlItem("groupbox", "Groupbox", 25, CSize(1, 1), kNoLimit) {}

CDiagramEntity* CDiagramGroupbox::CreateFromLine(const std::string& line) { return FromLine<CDiagramGroupbox>(line); }
CDiagramEntity* CDiagramGroupbox::Clone() const { return CloneOf(*this); }

std::string CDiagramGroupbox::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  // The title is an inner div placed 6 pixels above the frame's top edge, with a solid background
  // that interrupts the groove behind it. Its colour #c0c0c0 is the same 192,192,192 that Draw
  // uses.
  if (dhtml)
    return hx::CFormat(
        "\t<div class='controls' style='border-width:2;border-style:groove;position:absolute;left:%i;top:%i;width:%i;"
        "height:%i;'><div class='controls' style='position:absolute;left:6;top:-6;background-color:#c0c0c0;'>%s</div>"
        "</div>",
        r.left - 2, r.top - 2, r.Width(), r.Height(), DhtmlTitle().c_str());
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'label.box' />  \r\n        <CTRL_NAME     value = '%s'   "
      "/>   \r\n        <CTRL_ANCHOR   value = '%s' />  \r\n        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' "
      "bottom = '%d' />  \r\n        <SEED_VALUES>             \r\n          <SEED value = '%s' />   \r\n        "
      "</SEED_VALUES>            \r\n      </CONTROL>                  \r\n",
      XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom, XmlTitle().c_str());
}

void CDiagramGroupbox::Draw(CDC& dc, const CRect& rect) {
  const CFont font = ItemFont();
  const int32_t h = font.GetLogFont().lfHeight < 0 ? -font.GetLogFont().lfHeight : font.GetLogFont().lfHeight;
  // The frame's top line is lowered by half the font height so that it runs behind the middle of
  // the title. For a rectangle 200 by 100 at the origin and a font height of 12, r is
  // (0,2,200,98), the frame starts at y = 8, and the title starts at x = 6, y = 2.
  CRect r(rect.left, rect.top + 2, rect.right, rect.bottom - 2);
  CRect frame(r.left, r.top + h / 2, r.right, r.bottom);
  StdGrfx::DrawSunkenEdge(&dc, frame);
  // A raised edge one pixel inside a sunken one makes the two read as an engraved groove.
  CRect inner(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
  StdGrfx::DrawRaisedEdge(&dc, inner);
  dc.SelectObject(font);
  // The opaque background wipes out the groove where the title stands, so the text must be drawn
  // after both edges. The blanks added on either side of the title widen that gap.
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(192, 192, 192));
  CRect text(r.left + h / 2, r.top, r.right, r.bottom);
  dc.DrawText(" " + GetTitle() + " ", &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
  RestoreStock(dc);
}

// ---- date picker

CDiagramDatePicker::CDiagramDatePicker()
    : CColorControlItem("datepick", "DatePicker", 18, CSize(20, 20), CSize(-1, 20)) {
  // The size limits fix the height at 20 and let the width grow freely from 20 upwards.
  SetDialogTemplate(kEditPropertyDlgId);
  m_clrBackground = SysColor(COLOR_WINDOW);
  m_clrText = SysColor(COLOR_WINDOWTEXT);
}

CDiagramEntity* CDiagramDatePicker::CreateFromLine(const std::string& line) {
  return FromLine<CDiagramDatePicker>(line);
}

CDiagramEntity* CDiagramDatePicker::Clone() const {
  auto* clone = static_cast<CDiagramDatePicker*>(CloneOf(*this));
  clone->CopyColorFields(*this);
  return clone;
}

std::string CDiagramDatePicker::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  // HTML output falls back to a plain text box, without a calendar or a drop-down button.
  if (dhtml)
    return DhtmlTextInput();
  // There is no SEED_VALUES block, so a date picker's title does not reach the XML.
  return hx::CFormat(
      "      <CONTROL>   \r\n        <CTRL_TYPE     value = 'calendar' back.color = '%d,%d,%d' text.color = "
      "'%d,%d,%d' />  \r\n        <CTRL_NAME     value = '%s'   />        \r\n        <CTRL_ANCHOR   value = '%s' />   "
      "\r\n        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />   \r\n      </CONTROL>   \r\n",
      Red(m_clrBackground), Green(m_clrBackground), Blue(m_clrBackground), Red(m_clrText), Green(m_clrText),
      Blue(m_clrText), XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom);
}

std::string CDiagramDatePicker::WriteDataTypeXml() const {
  return hx::CFormat("      <DATA_TYPE control = '%s'    as = '%s'  /> \r\n", XmlUpperName().c_str(), "as.string");
}

std::string CDiagramDatePicker::WriteActionXml() const { return ActionsXml(m_bActions, kFocusEvents, 2); }

void CDiagramDatePicker::Draw(CDC& dc, const CRect& rect) {
  StdGrfx::DrawSunkenWell(&dc, rect);
  // The button column is 20 pixels at full size and follows the zoom. With a right edge at 100 the
  // button spans 82 to 98 at zoom 1.0, and 92 to 98 at zoom 0.5.
  const int32_t width = int32_t(20 * GetZoom());
  CRect button(rect.right - width + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
  dc.SelectObject(ItemFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(SysColor(COLOR_BTNTEXT));
  // The text area ends where the button begins, so a long date is clipped there instead of running
  // under the button.
  CRect text(rect.left + 1, rect.top + 1, button.left, rect.bottom - 1);
  // A fixed sample that shows what the control will hold; it does not come from the control's
  // fields.
  dc.DrawText("12/25/1999", &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  StdGrfx::DrawRaisedFrame(&dc, button);
  // The drop-down arrow: a small filled triangle in the button's middle.
  const CPoint mid = button.CenterPoint();
  // The offsets are plain pixels, so the arrow keeps its size at any zoom.
  const CPoint arrow[3] = {CPoint(mid.x - 3, mid.y - 1), CPoint(mid.x + 4, mid.y - 1), CPoint(mid.x, mid.y + 3)};
  dc.SelectObject(CPen(PS_SOLID, 0, SysColor(COLOR_BTNTEXT)));
  dc.SelectObject(CBrush(SysColor(COLOR_BTNTEXT)));
  dc.Polygon(arrow, 3);
  RestoreStock(dc);
}

// ---- edit box

CDiagramEdit::CDiagramEdit() : CFormControlItem("editbox", "Edit", 12, CSize(1, 1), kNoLimit) {
  SetDialogTemplate(kEditPropertyDlgId);
  m_clrBackground = SysColor(COLOR_WINDOW);
  m_clrText = SysColor(COLOR_WINDOWTEXT);
}

CDiagramEntity* CDiagramEdit::CreateFromLine(const std::string& line) { return FromLine<CDiagramEdit>(line); }

CDiagramEntity* CDiagramEdit::Clone() const {
  auto* clone = static_cast<CDiagramEdit*>(CloneOf(*this));
  // The list of data types goes with a clone but is not part of the design line, so an item read
  // from a line keeps the list its constructor gave it.
  clone->m_lstDataTypes = m_lstDataTypes;
  clone->m_strDataType = m_strDataType;
  clone->m_dMinimum = m_dMinimum;
  clone->m_dMaximum = m_dMaximum;
  clone->m_bActions = m_bActions;
  clone->m_bValidated = m_bValidated;
  clone->m_strValidationMessage = m_strValidationMessage;
  clone->m_clrBackground = m_clrBackground;
  clone->m_clrText = m_clrText;
  return clone;
}

std::string CDiagramEdit::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  if (dhtml)
    return DhtmlTextInput();
  // The SEED value is the title followed by a colon, so "Edit" is written as "Edit:". The button
  // and the check box write their titles without one.
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'edit.text'  back.color = '%d,%d,%d' text.color = "
      "'%d,%d,%d' />  \r\n        <CTRL_NAME     value = '%s'   />   \r\n        <CTRL_ANCHOR   value = '%s' />  \r\n"
      "        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />  \r\n        <SEED_VALUES>      "
      "       \r\n          <SEED value = '%s:' />  \r\n        </SEED_VALUES>            \r\n      </CONTROL>     "
      "             \r\n",
      Red(m_clrBackground), Green(m_clrBackground), Blue(m_clrBackground), Red(m_clrText), Green(m_clrText),
      Blue(m_clrText), XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom, XmlTitle().c_str());
}

std::string CDiagramEdit::WriteDataTypeXml() const {
  return hx::CFormat("      <DATA_TYPE control = '%s'    as = '%s'  /> \r\n", XmlUpperName().c_str(),
                     hx::XmlAttributeEscape(m_strDataType).c_str());
}

std::string CDiagramEdit::WriteActionXml() const { return ActionsXml(m_bActions, kFocusEvents, 2); }

std::string CDiagramEdit::WriteValidateXml() const {
  // Two cases give no element at all: the validated flag is not 1, or the data type is none of the
  // three handled below.
  if (m_bValidated != 1) return std::string();
  std::string args;
  const char* rule = nullptr;
  if (m_strDataType == "as.string" || m_strDataType == "as.integer") {
    // Whole numbers are checked as integers: the reader's plain number check passes anything.
    rule = m_strDataType == "as.string" ? "length.checked.string" : "range.checked.integer";
    // For strings the two numbers bound the text's length, for integers the value itself. A
    // minimum of 1 and a maximum of 255 are written as "1,255".
    args = hx::CFormat("%d,%d", hx::TruncateToInt(m_dMinimum), hx::TruncateToInt(m_dMaximum));
  } else if (m_strDataType == "as.decimal") {
    rule = "range.checked.decimal";
    // %f writes six decimals, so limits of 0.5 and 9.5 become "0.500000,9.500000".
    args = hx::CFormat("%f,%f", m_dMinimum, m_dMaximum);
  } else {
    return std::string();
  }
  return hx::CFormat("      <VALIDATE control = '%s' using = '%s' arguments = '%s' tool.tip.text = '%s'  /> \r\n",
                     XmlUpperName().c_str(), rule, args.c_str(),
                     hx::XmlAttributeEscape(m_strValidationMessage).c_str());
}

void CDiagramEdit::ReadExtraFields(const CDesignLineTokenizer& fields) {
  m_clrBackground = ReadColor(fields, 9);
  m_clrText = ReadColor(fields, 10);
  m_strDataType = hx::UnescapeDesignText(fields.String(11));
  m_dMinimum = fields.Double(12);
  m_dMaximum = fields.Double(13);
  m_bActions = ReadFlag(fields, 14);
  m_bValidated = ReadFlag(fields, 15);
  // The last field carries the line's closing ";" (a typed one is escaped).
  std::string message = fields.String(16);
  // The terminator has to go before unescaping. Afterwards a semicolon that the user typed at the
  // end of the message could not be told apart from it.
  if (!message.empty() && message.back() == ';') message.pop_back();
  m_strValidationMessage = hx::UnescapeDesignText(message);
}

std::string CDiagramEdit::FormatExtraFields() const {
  // Eight values, matching fields 9 to 16. The limits are stored with six decimals, so 0.1234567
  // is saved as 0.123457. The message stays last, because the reader strips the line's terminator
  // from that field.
  return hx::CFormat("%d,%d,%s,%f,%f,%d,%d,%s", ColorField(m_clrBackground), ColorField(m_clrText),
                     hx::EscapeDesignText(m_strDataType).c_str(), m_dMinimum, m_dMaximum, int(m_bActions),
                     int(m_bValidated), hx::EscapeDesignText(m_strValidationMessage).c_str());
}

void CDiagramEdit::Draw(CDC& dc, const CRect& rect) {
  StdGrfx::DrawSunkenWell(&dc, rect);
  dc.SelectObject(ItemFont());
  dc.SetBkMode(TRANSPARENT);
  // The preview uses the system's window text colour; the stored colours go to the design line and
  // the XML.
  dc.SetTextColor(SysColor(COLOR_WINDOWTEXT));
  CRect text(rect.left + 3, rect.top + 1, rect.right - 3, rect.bottom - 1);
  dc.DrawText(GetTitle(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  RestoreStock(dc);
}

// ---- combo box and list box

CListControlItem::CListControlItem(const char* type, const char* title, int32_t kind, CSize maxSize)
    : CFormControlItem(type, title, kind, CSize(20, 20), maxSize) {
  // Common to the combo box and the list box, whose maximum size comes in from the subclass: the
  // combo box passes a height limit of 20, the list box none.
  SetDialogTemplate(kEditPropertyDlgId);
  m_clrBackground = SysColor(COLOR_WINDOW);
  m_clrText = SysColor(COLOR_WINDOWTEXT);
}

void CListControlItem::CopyListFields(const CListControlItem& from) {
  // Both list classes call this from Clone. A field added to this class must be added here too, or
  // clones silently lose it.
  m_lstDataTypes = from.m_lstDataTypes;
  m_strDataType = from.m_strDataType;
  m_lstEntries = from.m_lstEntries;
  m_bActions = from.m_bActions;
  m_bValidated = from.m_bValidated;
  m_strValidationMessage = from.m_strValidationMessage;
  m_clrBackground = from.m_clrBackground;
  m_clrText = from.m_clrText;
}

std::string CListControlItem::SeedLines() const {
  std::string out;
  // Empty entries are left out of the XML only. FormatExtraFields still writes and counts them, so
  // they survive a save and a reload.
  for (const std::string& entry : m_lstEntries)
    if (!entry.empty()) out += "          <SEED value = '" + hx::XmlAttributeEscape(entry) + "' />  \r\n";
  return out;
}

std::string CListControlItem::WriteDataTypeXml() const {
  return hx::CFormat("      <DATA_TYPE control = '%s'    as = '%s'  /> \r\n", XmlUpperName().c_str(),
                     hx::XmlAttributeEscape(m_strDataType).c_str());
}

std::string CListControlItem::WriteActionXml() const {
  // The array is built on each call because its third name depends on the subclass. It need only
  // live until ActionsXml returns, which copies the names into its result.
  const char* const events[] = {"OnLoseFocus", "OnGainFocus", SelChangeEvent()};
  return ActionsXml(m_bActions, events, 3);
}

std::string CListControlItem::WriteValidateXml() const {
  // Unlike the edit box, a validated list gets a rule whatever its data type: anything other than
  // "as.string" is checked as a position.
  if (m_bValidated != 1) return std::string();
  // A position counts from 0 and -1 means nothing chosen, which must fail as an empty text
  // fails 1,255; the plain number check would pass anything.
  const bool text = m_strDataType == "as.string";
  return hx::CFormat("      <VALIDATE control = '%s' using = '%s' arguments = '%s' tool.tip.text = '%s'  /> \r\n",
                     XmlUpperName().c_str(), text ? "length.checked.string" : "range.checked.integer",
                     text ? "1,255" : "0,999999999", hx::XmlAttributeEscape(m_strValidationMessage).c_str());
}

void CListControlItem::ReadExtraFields(const CDesignLineTokenizer& fields) {
  m_clrBackground = ReadColor(fields, 9);
  m_clrText = ReadColor(fields, 10);
  m_strDataType = hx::UnescapeDesignText(fields.String(11));
  m_bActions = ReadFlag(fields, 12);
  m_bValidated = ReadFlag(fields, 13);
  // The message is last when there are no entries: drop the line's closing ";".
  std::string message = fields.String(14);
  if (!message.empty() && message.back() == ';') message.pop_back();
  m_strValidationMessage = hx::UnescapeDesignText(message);
  // The entry count precedes the entries, which begin at field 16. With a count of 2 they are
  // fields 16 and 17.
  int32_t count = fields.Int(15);
  // No more entries than fields: a damaged count must not allocate without bound.
  if (count < 0) count = 0;
  if (count > fields.GetSize()) count = fields.GetSize();
  // Emptied first, so that reading a line into an item that already has entries replaces them
  // instead of adding to them.
  m_lstEntries.clear();
  for (int32_t k = 0; k < count; ++k) {
    // Typed ";" are escaped, so a bare one is the line's end.
    std::string entry = hx::ReplaceAll(fields.String(16 + k), ";", "");
    // Unescaping comes after the bare semicolons are removed; in the other order the typed ones
    // would be removed as well.
    m_lstEntries.push_back(hx::UnescapeDesignText(entry));
  }
}

std::string CListControlItem::FormatExtraFields() const {
  // The size written here is what tells the reader how many trailing fields are entries. Entries
  // "A" and "B" end the line with "2,A,B", and an empty list ends it with "0".
  std::string out = hx::CFormat("%d,%d,%s,%d,%d,%s,%d", ColorField(m_clrBackground), ColorField(m_clrText),
                                hx::EscapeDesignText(m_strDataType).c_str(), int(m_bActions), int(m_bValidated),
                                hx::EscapeDesignText(m_strValidationMessage).c_str(), int(m_lstEntries.size()));
  for (const std::string& entry : m_lstEntries) out += "," + hx::EscapeDesignText(entry);
  return out;
}

namespace {
// A sunken well with a raised button (or column) at its right end.
CRect DrawWellWithColumn(CDC& dc, const CRect& rect, double zoom) {
  // Only the well is painted here. The returned rectangle is the area at the right end that the
  // caller paints, for example (82,2,98,18) for a well of (0,0,100,20) at zoom 1.0.
  StdGrfx::DrawSunkenWell(&dc, rect);
  const int32_t width = int32_t(20 * zoom);
  return CRect(rect.right - width + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
}

void DrawArrow(CDC& dc, const CRect& button, bool up) {
  const CPoint m = button.CenterPoint();
  // The sign mirrors the triangle about the centre line. Around (50,50) the down arrow has its
  // base at y = 49 and its tip at y = 53, while the up arrow has its base at y = 51 and its tip at
  // y = 47. The base runs from x = 47 to x = 54 in both.
  const int32_t dy = up ? -1 : 1;
  const CPoint arrow[3] = {CPoint(m.x - 3, m.y - dy), CPoint(m.x + 4, m.y - dy), CPoint(m.x, m.y + 3 * dy)};
  dc.SelectObject(CPen(PS_SOLID, 0, SysColor(COLOR_BTNTEXT)));
  dc.SelectObject(CBrush(SysColor(COLOR_BTNTEXT)));
  dc.Polygon(arrow, 3);
}
}  // namespace

CDiagramCombobox::CDiagramCombobox() : CListControlItem("combobox", "Combobox", 14, CSize(-1, 20)) {}

CDiagramEntity* CDiagramCombobox::CreateFromLine(const std::string& line) { return FromLine<CDiagramCombobox>(line); }

CDiagramEntity* CDiagramCombobox::Clone() const {
  auto* clone = static_cast<CDiagramCombobox*>(CloneOf(*this));
  clone->CopyListFields(*this);
  return clone;
}

std::string CDiagramCombobox::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  // The HTML select is written without options; the entries go into the XML alone.
  if (dhtml)
    return hx::CFormat(
        "\t<select class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;' "
        "onchange='JavaScript:comboboxHandler(this)' name='%s'></select>",
        r.left - 2, r.top - 2, r.Width(), r.Height(), GetName().c_str());
  // SeedLines supplies complete lines with their own line ends, so an empty list leaves an empty
  // SEED_VALUES block and nothing else changes.
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'combobox'  back.color = '%d,%d,%d' text.color = "
      "'%d,%d,%d' />  \r\n        <CTRL_NAME     value = '%s'   />   \r\n        <CTRL_ANCHOR   value = '%s' />  \r\n"
      "        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />  \r\n        <SEED_VALUES>      "
      "         \r\n%s         </SEED_VALUES>              \r\n      </CONTROL>                    \r\n",
      Red(m_clrBackground), Green(m_clrBackground), Blue(m_clrBackground), Red(m_clrText), Green(m_clrText),
      Blue(m_clrText), XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom,
      SeedLines().c_str());
}

void CDiagramCombobox::Draw(CDC& dc, const CRect& rect) {
  const CRect button = DrawWellWithColumn(dc, rect, GetZoom());
  // The frame goes down before the arrow, which would otherwise be painted over. The preview shows
  // neither the title nor the entries.
  StdGrfx::DrawRaisedFrame(&dc, button);
  DrawArrow(dc, button, false);
  RestoreStock(dc);
}

CDiagramListbox::CDiagramListbox() : CListControlItem("listbox", "Listbox", 15, CSize(-1, -1)) {}

CDiagramEntity* CDiagramListbox::CreateFromLine(const std::string& line) { return FromLine<CDiagramListbox>(line); }

CDiagramEntity* CDiagramListbox::Clone() const {
  auto* clone = static_cast<CDiagramListbox*>(CloneOf(*this));
  clone->CopyListFields(*this);
  return clone;
}

std::string CDiagramListbox::WriteControlXml(bool dhtml) const {
  const CRect r = GetRect();
  // A size above 1 makes the browser show an open list instead of a drop-down; the height in the
  // style decides how much of it is visible.
  if (dhtml)
    return hx::CFormat(
        "\t<select size=2 class='controls' style='position:absolute;left:%i;top:%i;width:%i;height:%i;' "
        "onchange='JavaScript:listboxHandler(this)' name='%s'></select>",
        r.left - 2, r.top - 2, r.Width(), r.Height(), GetName().c_str());
  // The style names are fixed text in the format string, so every exported list box asks for a
  // vertical scroll bar and multiple selection.
  return hx::CFormat(
      "      <CONTROL>  \r\n        <CTRL_TYPE     value = 'list.box'  back.color = '%d,%d,%d' text.color = "
      "'%d,%d,%d' />  \r\n        <CTRL_STYLE    style = 'WS_VSCROLL LBS_HASSTRINGS LBS_MULTIPLESEL'  exstyle = ''   />"
      "  \r\n        <CTRL_NAME     value = '%s'   />   \r\n        <CTRL_ANCHOR   value = '%s' />  \r\n"
      "        <CTRL_LOCATION left  = '%d' right = '%d' top = '%d' bottom = '%d' />  \r\n        <SEED_VALUES>      "
      "       \r\n%s         </SEED_VALUES>            \r\n      </CONTROL>                  \r\n",
      Red(m_clrBackground), Green(m_clrBackground), Blue(m_clrBackground), Red(m_clrText), Green(m_clrText),
      Blue(m_clrText), XmlName().c_str(), XmlAnchors().c_str(), r.left, r.right, r.top, r.bottom,
      SeedLines().c_str());
}

void CDiagramListbox::Draw(CDC& dc, const CRect& rect) {
  const CRect column = DrawWellWithColumn(dc, rect, GetZoom());
  // The bar's track is painted over the full column first, and the two arrow buttons then cover
  // its ends.
  dc.SelectObject(*StdGrfx::GetScrollbarPen());
  dc.SelectObject(*StdGrfx::GetScrollbarBrush());
  dc.Rectangle(column);
  // Two squares as high as the column is wide, or half the column each when it is short.
  int32_t side = column.Width();
  // Keeps the two buttons from overlapping. A column 16 wide and 96 high gets buttons 16 high, but
  // one only 20 high is below 32, so each button is 10 high and they meet in the middle.
  if (column.Height() < 2 * side) side = column.Height() / 2;
  const CRect up(column.left, column.top, column.right, column.top + side);
  const CRect down(column.left, column.bottom - side, column.right, column.bottom);
  StdGrfx::DrawRaisedFrame(&dc, up);
  DrawArrow(dc, up, true);
  StdGrfx::DrawRaisedFrame(&dc, down);
  DrawArrow(dc, down, false);
  RestoreStock(dc);
}

// ---- factory

namespace hx {
CDiagramEntity* CreateControlFromLine(const std::string& line) {
  using Maker = CDiagramEntity* (*)(const std::string&);
  // A new control class must be added to this table, or its lines will not be recognised on
  // loading. The order matters only if more than one class would accept the same line.
  static const Maker kMakers[] = {CDiagramButton::CreateFromLine,     CDiagramEdit::CreateFromLine,
                                  CDiagramStatic::CreateFromLine,   CDiagramCheckbox::CreateFromLine,
                                  CDiagramRadiobutton::CreateFromLine, CDiagramCombobox::CreateFromLine,
                                  CDiagramListbox::CreateFromLine,   CDiagramGroupbox::CreateFromLine,
                                  CDiagramDatePicker::CreateFromLine};
  // Each attempt builds a fresh item and discards it if the parse fails, so a rejected line leaves
  // nothing behind for the next maker. The caller owns the item returned and must expect null when
  // no class accepts the line.
  for (Maker make : kMakers)
    if (CDiagramEntity* item = make(line)) return item;
  return nullptr;
}
}  // namespace hx
