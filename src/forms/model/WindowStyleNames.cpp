/*
 * Turns style texts into window style bits. A text of digits alone is the value itself; in other
 * texts the known names are searched as substrings. Control styles start from a fixed base and
 * pass through the table of the control's family. The two frame parsers call the plain ones first
 * and then add bits of their own.
 */
#include "forms/model/WindowStyleNames.h"

#include <vector>

#include "formctl/FormStyles.h"
#include "platform/Numbers.h"

namespace hx {
namespace {

// One name with the bits it removes and the bits it then adds. The clear mask takes out the bits
// of a rival name, so two exclusive styles do not mix.
struct StyleName {
  const char* name;
  uint32_t clear;
  uint32_t set;
};

// One table per family; rows are tested in order, each found name clearing then setting.
const std::vector<StyleName> kButtons = {
    {"BS_AUTOCHECKBOX", 0, BS_AUTOCHECKBOX}, {"BS_CHECKBOX", 0, 0x3},
    {"BS_AUTORADIOBUTTON", 0, BS_AUTORADIOBUTTON}, {"BS_RADIOBUTTON", 0, 0x9}, {"BS_GROUPBOX", 0, BS_GROUPBOX},
    {"BS_PUSHBUTTON", 0, 0}, {"BS_DEFPUSHBUTTON", 0, BS_DEFPUSHBUTTON},
};
// Row order decides between rivals, not the order in the text: with both ES_CENTER and ES_RIGHT
// named, the later ES_RIGHT row clears 0x1 and wins.
const std::vector<StyleName> kEdits = {
    {"ES_AUTOHSCROLL", 0, ES_AUTOHSCROLL}, {"ES_AUTOVSCROLL", 0, ES_AUTOVSCROLL}, {"ES_CENTER", 0x2, ES_CENTER},
    {"ES_LEFT", 0x3, 0}, {"ES_RIGHT", 0x1, ES_RIGHT}, {"ES_LOWERCASE", 0x8, ES_LOWERCASE},
    {"ES_UPPERCASE", 0x10, ES_UPPERCASE}, {"ES_MULTILINE", 0, ES_MULTILINE}, {"ES_NOHIDESEL", 0, ES_NOHIDESEL},
    {"ES_OEMCONVERT", 0, 0x400}, {"ES_PASSWORD", 0, ES_PASSWORD}, {"ES_READONLY", 0, ES_READONLY},
    {"ES_WANTRETURN", 0, ES_WANTRETURN},
};
// A name that begins another one matches too: SS_LEFTNOWORDWRAP also triggers the SS_LEFT row,
// which must therefore stand before it, as it clears bits.
const std::vector<StyleName> kLabels = {
    {"SS_BLACKFRAME", 0x8, SS_BLACKFRAME}, {"SS_WHITEFRAME", 0x6, SS_WHITEFRAME},
    {"SS_GRAYFRAME", 0x7, SS_GRAYFRAME}, {"SS_BLACKRECT", 0x3, SS_BLACKRECT},
    {"SS_WHITERECT", 0x1, SS_WHITERECT}, {"SS_GRAYRECT", 0x2, SS_GRAYRECT}, {"SS_CENTER", 0x2, SS_CENTER},
    {"SS_LEFT", 0x3, 0}, {"SS_RIGHT", 0x1, SS_RIGHT}, {"SS_LEFTNOWORDWRAP", 0, SS_LEFTNOWORDWRAP},
    {"SS_SIMPLE", 0, SS_SIMPLE},
};
const std::vector<StyleName> kListBoxes = {
    {"LBS_HASSTRINGS", 0, LBS_HASSTRINGS}, {"LBS_MULTIPLESEL", 0, LBS_MULTIPLESEL},
    {"LBS_NOINTEGRALHEIGHT", 0, LBS_NOINTEGRALHEIGHT}, {"LBS_SORT", 0, LBS_SORT}, {"LBS_STANDARD", 0, 0xA00003},
    {"LBS_DISABLENOSCROLL", 0, 0x1000},
};
const std::vector<StyleName> kSpins = {
    {"UDS_HORZ", 0, UDS_HORZ}, {"UDS_ALIGNLEFT", 0x4, UDS_ALIGNLEFT}, {"UDS_ALIGNRIGHT", 0x8, UDS_ALIGNRIGHT},
    {"UDS_SETBUDDYINT", 0, UDS_SETBUDDYINT}, {"UDS_NOTHOUSANDS", 0, UDS_NOTHOUSANDS}, {"UDS_WRAP", 0, UDS_WRAP},
    {"UDS_ARROWKEYS", 0, UDS_ARROWKEYS},
};
const std::vector<StyleName> kSliders = {
    {"TBS_HORZ", 0x2, 0}, {"TBS_VERT", 0, TBS_VERT}, {"TBS_AUTOTICKS", 0x10, TBS_AUTOTICKS},
    {"TBS_NOTICKS", 0x1, TBS_NOTICKS}, {"TBS_BOTTOM", 0x4, 0}, {"TBS_TOP", 0, TBS_TOP}, {"TBS_RIGHT", 0x4, 0},
    {"TBS_LEFT", 0, TBS_LEFT}, {"TBS_BOTH", 0x4, TBS_BOTH}, {"TBS_ENABLESELRANGE", 0, TBS_ENABLESELRANGE},
};
// Each sort order clears the other's bit; if both are named, descending wins because its row comes
// later.
const std::vector<StyleName> kReportLists = {
    {"LVS_LIST", 0, LVS_LIST}, {"LVS_REPORT", 0x2, LVS_REPORT}, {"LVS_NOCOLUMNHEADER", 0, LVS_NOCOLUMNHEADER},
    {"LVS_NOSORTHEADER", 0, LVS_NOSORTHEADER}, {"LVS_SHOWSELALWAYS", 0, LVS_SHOWSELALWAYS},
    {"LVS_SINGLESEL", 0, LVS_SINGLESEL}, {"LVS_SORTASCENDING", 0x20, LVS_SORTASCENDING},
    {"LVS_SORTDESCENDING", 0x10, LVS_SORTDESCENDING},
};
// The values build on each other: 0x7 for the buttons holds all the bits of 0x6 for the lines at
// the root.
const std::vector<StyleName> kTrees = {
    {"TVS_HASLINES", 0, TVS_HASLINES}, {"TVS_LINESATROOT", 0, 0x6}, {"TVS_HASBUTTONS", 0, 0x7},
    {"TVS_SHOWSELALWAYS", 0, TVS_SHOWSELALWAYS}, {"TVS_SINGLEEXPAND", 0, TVS_SINGLEEXPAND},
};

// Style names are ASCII; other bytes stay as they are.
std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// True for an empty text as well, so a missing style attribute takes the number path and never
// gets the base bits.
bool DigitsOnly(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

uint32_t Number(const std::string& text) { return static_cast<uint32_t>(CAtoi(text.c_str())); }

// Clears before it sets, so a bit present in both masks of a row ends up set.
uint32_t Apply(uint32_t value, const std::string& upper, const std::vector<StyleName>& family) {
  for (const StyleName& row : family)
    if (upper.find(row.name) != std::string::npos) value = (value & ~row.clear) | row.set;
  return value;
}

// Whether name stands in the text other than as the start of name + "BOX".
bool HasWithoutBox(const std::string& upper, const std::string& name) {
  // "WS_MAXIMIZEBOX" alone gives false, "WS_MAXIMIZEBOX WS_MAXIMIZE" true: the search goes on
  // after a hit followed by BOX. At the end of the text the compare sees an empty rest, which
  // differs from BOX.
  for (size_t at = upper.find(name); at != std::string::npos; at = upper.find(name, at + 1))
    if (upper.compare(at + name.size(), 3, "BOX") != 0) return true;
  return false;
}

}  // namespace

uint32_t ParseWindowStyleNames(std::string text, int32_t kind) {
  // A number is final: neither the base nor the bits fixed for a kind are added to it.
  if (DigitsOnly(text)) return Number(text);
  std::string upper = AsciiUpper(text);
  uint32_t value = 0x56000000;
  if (upper.find("WS_HSCROLL") != std::string::npos) value |= 0x100000;
  if (upper.find("WS_VSCROLL") != std::string::npos) value |= 0x200000;
  switch (kind) {
    case 1:
    case 2:
    case 3: return Apply(value, upper, kButtons);
    // Joined after the table has run, so no name in the text can remove these bits; kind 5 below
    // does the same.
    case 19: return Apply(value, upper, kButtons) | 0xB;
    case 4: return Apply(value, upper, kEdits);
    case 5: return Apply(value, upper, kEdits) | 0x1800;
    case 6: return Apply(value, upper, kLabels);
    case 8: return Apply(value, upper, kListBoxes);
    case 12: return Apply(value, upper, kSpins);
    case 13: return Apply(value, upper, kSliders);
    case 14: return Apply(value, upper, kReportLists);
    case 15: return Apply(value, upper, kTrees);
    case 20: return 100;  // an image replaces everything
    default: return value;
  }
}

uint32_t ParseFrameStyleNames(std::string text) {
  if (DigitsOnly(text)) return Number(text);
  std::string upper = AsciiUpper(text);
  // Called without a kind, so no family table runs and only the base and the scroll bar bits come
  // back.
  uint32_t value = ParseWindowStyleNames(text);
  static const StyleName kFrame[] = {{"WS_DLGFRAME", 0, 0x400000}, {"WS_MAXIMIZEBOX", 0, 0x10000},
                                     {"WS_MINIMIZEBOX", 0, 0x20000}, {"WS_SYSMENU", 0, 0x80000},
                                     {"WS_CAPTION", 0, 0xC00000}};
  for (const StyleName& row : kFrame)
    if (upper.find(row.name) != std::string::npos) value |= row.set;
  // A frame with a maximize box does not start maximized.
  if (HasWithoutBox(upper, "WS_MAXIMIZE")) value |= 0x1000000;
  if (HasWithoutBox(upper, "WS_MINIMIZE")) value |= 0x20000000;
  return value;
}

uint32_t ParseExStyleNames(std::string text) {
  if (DigitsOnly(text)) return Number(text);
  std::string upper = AsciiUpper(text);
  uint32_t value = 0;
  if (upper.find("WS_EX_CLIENTEDGE") != std::string::npos) value |= 0x200;
  if (upper.find("WS_EX_WINDOWEDGE") != std::string::npos) value |= 0x100;
  return value;
}

uint32_t ParseFrameExStyleNames(std::string text) {
  if (DigitsOnly(text)) return Number(text);
  uint32_t value = ParseExStyleNames(text);
  if (AsciiUpper(text).find("WS_EX_STATICEDGE") != std::string::npos) value |= 0x20000;
  // Only texts with names get these bits; a number, or the empty text, has returned above.
  return value | 0x10089;
}

}  // namespace hx
