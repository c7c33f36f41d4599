/*
 * Turns the font and colour texts of a form into a LOGFONT and a COLORREF. Words are compared
 * whole with constant tables, so nothing is kept between calls. A font text is cut at its commas
 * and each part is read by its place, an unknown word giving 0. A colour name yields an index, and
 * the host supplies the colour at the time of the call.
 */
#include "forms/model/FontColorText.h"

#include <cstring>
#include <vector>

#include "engine/host/HostServices.h"
#include "platform/Numbers.h"

namespace hx {
namespace {

struct Word {
  const char* text;
  int value;
};

const Word kCharsets[] = {
    {"ANSI_CHARSET", 0},       {"BALTIC_CHARSET", 186}, {"CHINESEBIG5_CHARSET", 136}, {"DEFAULT_CHARSET", 1},
    {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161},     {"HANGUL_CHARSET", 129},
    {"MAC_CHARSET", 77},       {"OEM_CHARSET", 255},    {"RUSSIAN_CHARSET", 204},     {"SHIFTJIS_CHARSET", 128},
    {"SYMBOL_CHARSET", 2},     {"TURKISH_CHARSET", 162},
};
const Word kPrecisions[] = {{"OUT_DEFAULT_PRECIS", 0}, {"OUT_DEVICE_PRECIS", 5}, {"OUT_RASTER_PRECIS", 6},
                            {"OUT_TT_ONLY_PRECIS", 7}, {"OUT_TT_PRECIS", 4}};
const Word kWeights[] = {
    {"FW_DONTCARE", 0},  {"FW_THIN", 100},     {"FW_EXTRALIGHT", 200}, {"FW_ULTRALIGHT", 200}, {"FW_LIGHT", 300},
    {"FW_NORMAL", 400},  {"FW_REGULAR", 400},  {"FW_MEDIUM", 500},     {"FW_SEMIBOLD", 600},   {"FW_DEMIBOLD", 600},
    {"FW_BOLD", 700},    {"FW_EXTRABOLD", 800}, {"FW_ULTRABOLD", 800}, {"FW_HEAVY", 900},      {"FW_BLACK", 900},
};
const Word kQualities[] = {{"DEFAULT_QUALITY", 0}, {"DRAFT_QUALITY", 1}, {"PROOF_QUALITY", 2}};
const Word kPitches[] = {{"DEFAULT_PITCH", 0}, {"FIXED_PITCH", 1},  {"VARIABLE_PITCH", 2},
                         {"FF_DECORATIVE", 0x50}, {"FF_DONTCARE", 0}, {"FF_MODERN", 0x30},
                         {"FF_ROMAN", 0x10},  {"FF_SCRIPT", 0x40}, {"FF_SWISS", 0x20}};

// The 0 for an unknown word is also a real value: a misspelt charset becomes ANSI_CHARSET, not
// DEFAULT_CHARSET. The whole part must match, so two pitch words joined in one part find nothing
// and give 0.
template <size_t N>
int Lookup(const Word (&words)[N], const std::string& text) {
  for (const Word& w : words)
    if (text == w.text) return w.value;
  return 0;
}

// The colour names with their index; -1: recognised, but no colour of its own.
const Word kColors[] = {
    {"COLOR_3DDKSHADOW", 21},     {"COLOR_3DFACE", 15},         {"COLOR_BTNFACE", 15},
    {"COLOR_3DHILIGHT", 20},      {"COLOR_3DHIGHLIGHT", 20},    {"COLOR_BTNHILIGHT", 20},
    {"COLOR_BTNHIGHLIGHT", 20},   {"COLOR_3DLIGHT", 22},        {"COLOR_3DSHADOW", 16},
    {"COLOR_BTNSHADOW", 16},      {"COLOR_ACTIVEBORDER", 10},   {"COLOR_ACTIVECAPTION", 2},
    {"COLOR_APPWORKSPACE", 12},   {"COLOR_BACKGROUND", 1},      {"COLOR_DESKTOP", 1},
    {"COLOR_BTNTEXT", 18},        {"COLOR_CAPTIONTEXT", 9},     {"COLOR_GRAYTEXT", 17},
    {"COLOR_HIGHLIGHT", 13},      {"COLOR_HIGHLIGHTTEXT", 14},  {"COLOR_INACTIVEBORDER", 11},
    {"COLOR_INACTIVECAPTION", 3}, {"COLOR_INACTIVECAPTIONTEXT", 19}, {"COLOR_INFOBK", 24},
    {"COLOR_INFOTEXT", 23},       {"COLOR_MENU", 4},            {"COLOR_MENUTEXT", 7},
    {"COLOR_SCROLLBAR", 0},       {"COLOR_WINDOW", 5},          {"COLOR_WINDOWFRAME", 6},
    {"COLOR_WINDOWTEXT", 8},      {"COLOR_GRADIENTACTIVECAPTION", -1}, {"COLOR_GRADIENTINACTIVECAPTION", -1},
    {"COLOR_HOTLIGHT", -1},       {"COLOR_MENUHILIGHT", -1},    {"COLOR_MENUBAR", -1},
};

}  // namespace

void ParseFontText(LOGFONT& font, const std::string& text) {
  // Cleared before the early return, so a text without a comma leaves an all-zero font and not the
  // caller's old one.
  font = LOGFONT{};
  // Parts only where a comma stands: "Arial" alone is no font.
  if (text.find(',') == std::string::npos) return;
  std::vector<std::string> parts;
  size_t at = 0;
  // Empty parts are kept, since the place of a part is its meaning: "Arial,12,,,FW_BOLD,IU" leaves
  // charset and precision at 0, sets weight 700 and turns on italic and underline.
  while (true) {
    size_t comma = text.find(',', at);
    parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // Gives an empty text past the end, so a short font text needs no length checks below.
  auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  CopyFaceName(font.lfFaceName, part(0).c_str());
  font.lfHeight = CAtoi(part(1).c_str());
  font.lfCharSet = uint8_t(Lookup(kCharsets, part(2)));
  font.lfOutPrecision = uint8_t(Lookup(kPrecisions, part(3)));
  font.lfWeight = Lookup(kWeights, part(4));
  // Capital letters are looked for anywhere in the part, in any order; a word such as "STRIKEOUT"
  // holds all three and sets all three.
  const std::string style = part(5);
  font.lfItalic = style.find('I') != std::string::npos ? 1 : 0;
  font.lfUnderline = style.find('U') != std::string::npos ? 1 : 0;
  font.lfStrikeOut = style.find('S') != std::string::npos ? 1 : 0;
  font.lfQuality = uint8_t(Lookup(kQualities, part(6)));
  font.lfPitchAndFamily = uint8_t(Lookup(kPitches, part(7)));
}

bool LookupSysColorName(const std::string& name, COLORREF& color) {
  for (const Word& w : kColors) {
    if (name != w.text) continue;
    // For an index of -1 the caller's colour stays as it was while the result is still true, so
    // the caller must have set it beforehand.
    if (w.value >= 0) color = Host().GetSysColor(w.value);
    return true;
  }
  return false;
}

}  // namespace hx
