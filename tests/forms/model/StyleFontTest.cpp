/*
 * Checks the readers that turn form words into numbers: window styles, extended styles, fonts and
 * system colour names, and at the end the keyword list itself. Most cases are rows of text and
 * expected value, and where a control kind is given, it decides which style words count. The
 * readers share no state here except the font structure, which is reused from case to case on
 * purpose.
 */
#include <gtest/gtest.h>

#include "engine/host/HostServices.h"
#include "forms/model/FontColorText.h"
#include "forms/model/WindowStyleNames.h"

namespace {

// Text made of digits only is taken as the finished style, so 1342177280 stays 0x50000000. Other
// text starts from 0x56000000, to which the known words are added, in either case and with any
// separator. Empty text gives 0 without those bits. BS_CHECKBOX adds 3 for kind 3 and nothing for
// kind 7.
TEST(WindowStyleNames, ControlStylesByKind) {
  struct Case {
    const char* text;
    int32_t kind;
    uint32_t style;
  } cases[] = {
      {"", hx::kNoControl, 0},
      {"1342177280", 1, 0x50000000},
      {"-1", hx::kNoControl, 0x56000000},  // not digits only: the names path
      {"ws_hscroll|WS_VSCROLL", hx::kNoControl, 0x56300000},
      {"BS_CHECKBOX", 3, 0x56000003},
      {"BS_RADIOBUTTON", 2, 0x56000009},
      {"BS_DEFPUSHBUTTON", 1, 0x56000001},
      {"anything", 19, 0x5600000B},
      {"ES_MULTILINE ES_READONLY es_right", 4, 0x56000806},
      {"ES_CENTER", 5, 0x56001801},
      {"SS_LEFTNOWORDWRAP", 6, 0x5600000C},  // holds "SS_LEFT": 0x3 cleared, then 0xC
      {"SS_BLACKRECT", 6, 0x56000004},
      {"LBS_STANDARD", 8, 0x56A00003},
      {"UDS_ALIGNRIGHT,UDS_ARROWKEYS", 12, 0x56000024},
      {"TBS_BOTH TBS_NOTICKS", 13, 0x56000018},
      {"LVS_LIST LVS_REPORT", 14, 0x56000001},
      {"TVS_HASBUTTONS", 15, 0x56000007},
      {"BS_CHECKBOX", 7, 0x56000000},        // no family for label boxes
      {"WS_HSCROLL", 20, 100},               // an image replaces everything
      {"100", 20, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(hx::ParseWindowStyleNames(c.text, c.kind), c.style) << c.text << " " << c.kind;
}

TEST(WindowStyleNames, FrameStylesAndExtendedStyles) {
  EXPECT_EQ(hx::ParseFrameStyleNames("ws_caption ws_sysmenu"), 0x56C80000u);
  // WS_MINIMIZEBOX contains the letters WS_MINIMIZE but must not set that bit too. Only when the
  // shorter word also stands by itself is 0x20000000 added, as in the next case.
  EXPECT_EQ(hx::ParseFrameStyleNames("WS_MINIMIZEBOX"), 0x56020000u);
  EXPECT_EQ(hx::ParseFrameStyleNames("WS_MINIMIZEBOX WS_MINIMIZE"), 0x76020000u);
  EXPECT_EQ(hx::ParseFrameStyleNames("WS_MAXIMIZEBOX|WS_MAXIMIZE"), 0x57010000u);
  EXPECT_EQ(hx::ParseFrameStyleNames("12"), 12u);
  EXPECT_EQ(hx::ParseExStyleNames("WS_EX_CLIENTEDGE"), 0x200u);
  EXPECT_EQ(hx::ParseExStyleNames("x"), 0u);
  EXPECT_EQ(hx::ParseFrameExStyleNames(""), 0u);  // empty: 0, without the fixed bits
  EXPECT_EQ(hx::ParseFrameExStyleNames("unknown"), 0x10089u);
  // The fixed bits 0x10089 joined with 0x20000 and 0x100.
  EXPECT_EQ(hx::ParseFrameExStyleNames("WS_EX_STATICEDGE ws_ex_windowedge"), 0x30189u);
}

// Parts are known by their place alone, so an unused one still needs its comma:
// "Courier,10,,,FW_BOLD" leaves out two parts to reach the weight.
TEST(FontText, PartsByPosition) {
  LOGFONT font;
  hx::ParseFontText(font, "Tahoma,-11,DEFAULT_CHARSET,OUT_DEFAULT_PRECIS,FW_BOLD,IU,PROOF_QUALITY,FF_SWISS");
  EXPECT_STREQ(font.lfFaceName, "Tahoma");
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_EQ(font.lfCharSet, 1);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic, 1);
  // The letters I, U and S may come in any order but count only as capitals; "iu" below sets
  // nothing.
  EXPECT_EQ(font.lfUnderline, 1);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfQuality, 2);
  EXPECT_EQ(font.lfPitchAndFamily, 0x20);

  struct Case {
    const char* text;
    const char* face;
    int32_t height;
    int charset, weight, italic, underline, strike;
  } cases[] = {
      {"Arial", "", 0, 0, 0, 0, 0, 0},  // no comma: no font
      {"Arial, 12", "Arial", 12, 0, 0, 0, 0, 0},
      {"Arial,12, ANSI_CHARSET", "Arial", 12, 0, 0, 0, 0, 0},
      {"Arial,12,RUSSIAN_CHARSET", "Arial", 12, 204, 0, 0, 0, 0},
      {"Courier,10,,,FW_BOLD", "Courier", 10, 0, 700, 0, 0, 0},
      {"A,1,,,,iu", "A", 1, 0, 0, 0, 0, 0},
      {"A,1,,,,SUI", "A", 1, 0, 0, 1, 1, 1},
      {"A,99999999999,", "A", INT32_MAX, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The font still holds the previous case's values, so each row also shows that parts left out
    // are reset. "Arial" without a comma must wipe out Tahoma.
    hx::ParseFontText(font, c.text);
    EXPECT_STREQ(font.lfFaceName, c.face) << c.text;
    EXPECT_EQ(font.lfHeight, c.height) << c.text;
    EXPECT_EQ(font.lfCharSet, c.charset) << c.text;
    EXPECT_EQ(font.lfWeight, c.weight) << c.text;
    // Packs the three flags into one number, so "SUI" has to give 1 + 2 + 4 = 7.
    EXPECT_EQ(font.lfItalic + 2 * font.lfUnderline + 4 * font.lfStrikeOut, c.italic + 2 * c.underline + 4 * c.strike);
  }
  // The face name field has 32 characters including its terminator, so 40 letters are cut to 31.
  hx::ParseFontText(font, std::string(40, 'F') + ",8");
  EXPECT_EQ(std::string(font.lfFaceName), std::string(31, 'F'));
  // The 30 letters leave room for one byte, but the next character takes two, so it is dropped
  // whole.
  hx::ParseFontText(font, std::string(30, 'F') + "\xC3\xA9\xC3\xA9,8");  // never split a character
  EXPECT_EQ(std::string(font.lfFaceName), std::string(30, 'F'));
}

// The return value says whether the name is known, not whether a colour was written. A caller must
// set a default first, as COLOR_HOTLIGHT returns true and leaves it standing.
TEST(SysColorNames, ExactNamesOnly) {
  COLORREF color = 0x123456;
  EXPECT_FALSE(hx::LookupSysColorName("color_window", color));
  EXPECT_EQ(color, 0x123456u);
  EXPECT_TRUE(hx::LookupSysColorName("COLOR_HOTLIGHT", color));
  EXPECT_EQ(color, 0x123456u);  // recognised, no colour of its own
  EXPECT_TRUE(hx::LookupSysColorName("COLOR_WINDOW", color));
  EXPECT_EQ(color, hx::Host().GetSysColor(5));
  EXPECT_TRUE(hx::LookupSysColorName("COLOR_3DDKSHADOW", color));
  EXPECT_EQ(color, hx::Host().GetSysColor(21));
}

}  // namespace

#include <map>

#include "forms/model/XmlFormKeywords.h"

namespace {

TEST(XmlFormKeywords, TheVocabulary) {
  std::map<std::string, int> counts;
  // Counts by content and not by pointer, so two entries spelled the same are found even if they
  // are separate strings.
  for (const std::string* word : XmlFormKeywords::kAll) ++counts[*word];
  EXPECT_EQ(XmlFormKeywords::kAll.size(), 158u);
  // The one word allowed to repeat; each other word must occur once.
  EXPECT_EQ(counts["none"], 3);
  for (const auto& [word, count] : counts) {
    if (word != "none") {
      EXPECT_EQ(count, 1) << word;
    }
  }
  // The first, an inner and the last position are pinned, so a word inserted or moved in the list
  // shows up here even when the total still fits.
  EXPECT_EQ(*XmlFormKeywords::kAll[0], "SHEET");
  EXPECT_EQ(*XmlFormKeywords::kAll[25], "SUB_FORM");
  EXPECT_EQ(*XmlFormKeywords::kAll[157], "dir.chooser");
  EXPECT_NE(std::string("Button"), XmlFormKeywords::kButton);
}

}  // namespace
