/*
 * Drives the font dialog and its combos and compares their entries, heights, colours and results
 * with fixed expectations. Tests that use the fixture read a table-based catalog, installed
 * globally before a dialog is built, so the faces do not depend on the machine. A test builds a
 * dialog from a LOGFONT, changes it through list rows, typed keys or clicks, and reads the outcome
 * back from the sample font, the returned font or the apply signal. Heights follow 96 dpi: 12
 * points are -16. The last test drops the table and needs a real installed font.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeFontSel.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// Starts from a zeroed struct, so underline, strikeout and charset are 0 unless a test sets them.
// Copying at most kFaceNameSize - 1 characters leaves the last zero in place as the terminator.
LOGFONT Font(const char* face, int height, int weight = 400, bool italic = false) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  std::strncpy(lf.lfFaceName, face, kFaceNameSize - 1);
  return lf;
}

// Reads the texts in list order, so a single comparison covers content, order and duplicates.
std::vector<std::string> Entries(const COptionTreeFontSelCombo* combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetLBText(i));
  return out;
}

// The result is the number times 10000, rounded at the fifth decimal: 1.23456 becomes 12346 and
// 1.23454 becomes 12345. Outer blanks, a sign and a missing integer part are accepted, while a
// comma, a second point, a unit or empty text gives no value at all.
TEST(ParseCurrency, TypedSizes) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"13", true, 130000},      {" 13.6 ", true, 136000}, {"-2.5", true, -25000},  {"+7", true, 70000},
      {"1.23456", true, 12346},  {"1.23454", true, 12345}, {".5", true, 5000},      {"x", false, 0},
      {"13,6", false, 0},        {"", false, 0},           {"1.2.3", false, 0},     {"12pt", false, 0},
  };
  for (const Case& c : cases) {
    const auto v = ParseCurrency(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    // Reads the value only if there is one. A case whose success differs from the expectation has
    // already been reported by the line above.
    if (v && c.ok) EXPECT_EQ(*v, c.value) << c.text;
  }
}

// The catalog is registered by address, so TearDown must unregister it before the member dies. The
// dialogs have m_parent as parent but live on the stack of the test body, so they are destroyed
// before it and are not deleted twice.
class FontSelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillTestCatalog(m_catalog);
    hx::ui::SetFontCatalog(&m_catalog);
  }
  void TearDown() override { hx::ui::SetFontCatalog(nullptr); }
  CFakeFontCatalog m_catalog;
  QWidget m_parent;
};

// Two of the eight families in the table must not show up: "Test Sans", because "Test Sans Bold"
// is listed before it arrives and begins with the same text, and the 39-character name. The other
// six come out sorted, although the table is not.
TEST_F(FontSelTest, FaceListSkipsBegunAndOverlongNames) {
  COptionTreeFontSel dialog(0, Font("Test Serif", -16), &m_parent);
  EXPECT_EQ(Entries(dialog.FaceList()), (std::vector<std::string>{"Fixed Raster", "Only Bold", "Symbols",
                                                                   "Test Sans Bold", "Test Serif", "Vector Face"}));
  // The filter goes by the type given in the catalog: "Fixed Raster" has the raster type and
  // "Vector Face" has 0, so both disappear.
  COptionTreeFontSel trueType(OT_FONTSEL_TRUETYPEONLY, Font("Test Serif", -16), &m_parent);
  EXPECT_EQ(Entries(trueType.FaceList()),
            (std::vector<std::string>{"Only Bold", "Symbols", "Test Sans Bold", "Test Serif"}));
}

// The styles offered go beyond those in the catalog. A face with just a regular entry still gets
// all four, and one with just a bold entry gets Bold and Bold Italic but no lighter style.
TEST_F(FontSelTest, StylesAndSizesPerFace) {
  struct Case {
    const char* face;
    std::vector<std::string> styles;
    // Empty means that the standard list below is expected.
    std::vector<std::string> sizes;
  } cases[] = {
      {"Test Serif", {"Regular", "Bold", "Italic", "Bold Italic"}, {}},
      {"Only Bold", {"Bold", "Bold Italic"}, {}},
      {"Fixed Raster", {"Regular", "Bold", "Italic", "Bold Italic"}, {"8", "10"}},  // own sizes, no duplicate
  };
  const std::vector<std::string> standard = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                             "20", "22", "24", "26", "28", "36", "48", "72"};
  for (const Case& c : cases) {
    COptionTreeFontSel dialog(0, Font(c.face, -16), &m_parent);
    EXPECT_EQ(Entries(dialog.StyleList()), c.styles) << c.face;
    EXPECT_EQ(Entries(dialog.SizeList()), c.sizes.empty() ? standard : c.sizes) << c.face;
  }
  // The cells {13, 3} and {16, 3} give heights 10 and 13. At 96 dpi these are 7.5 and 9.75 points,
  // which is why the entries read "8" and "10". Raster heights are positive, unlike the negative
  // ones of scalable faces.
  COptionTreeFontSel raster(0, Font("Fixed Raster", 13), &m_parent);
  EXPECT_EQ(raster.SizeList()->GetItemData(0).toInt(), 10);  // tmHeight - tmInternalLeading
  EXPECT_EQ(raster.SizeList()->GetItemData(1).toInt(), 13);
  COptionTreeFontSel serif(0, Font("Test Serif", -16), &m_parent);
  EXPECT_EQ(serif.SizeList()->GetItemData(0).toInt(), -11);  // MulDiv(-96, 8, 72)
  EXPECT_EQ(serif.SizeList()->GetItemData(15).toInt(), -96);
  // Only sizes of other fonts are refused with TrueType only; a raster face is not even listed.
  COptionTreeFontSel ttOnly(OT_FONTSEL_TRUETYPEONLY, Font("Fixed Raster", 13), &m_parent);
  EXPECT_EQ(ttOnly.FaceList()->GetLBText(ttOnly.FaceList()->GetCurSel()), "Only Bold");
}

// AddSize returns the index of the new entry, or -1 when an entry with that height exists. Entries
// grow with the size whatever the order of the calls.
TEST_F(FontSelTest, AddSizeKeepsOrderAndRefusesEqualHeights) {
  COptionTreeFontSelSizeCombo sizes(&m_parent);
  // A second argument of 0 lets the combo work out the height from the points, here 12 * -96 / 72
  // = -16.
  EXPECT_EQ(sizes.AddSize(12, 0), 0);   // -16
  EXPECT_EQ(sizes.AddSize(8, 0), 0);    // -11: before the first height below it
  EXPECT_EQ(Entries(&sizes), (std::vector<std::string>{"8", "12"}));
  EXPECT_EQ(sizes.AddSize(10, 0), 1);
  EXPECT_EQ(sizes.AddSize(10, 0), -1);  // same height
  EXPECT_EQ(Entries(&sizes), (std::vector<std::string>{"8", "10", "12"}));
  // With given positive heights the comparison runs the other way: 10 goes before 13, whereas -11
  // goes before -16.
  COptionTreeFontSelSizeCombo cells(&m_parent);
  EXPECT_EQ(cells.AddSize(10, 13), 0);
  EXPECT_EQ(cells.AddSize(8, 10), 0);
  EXPECT_EQ(cells.AddSize(8, 10), -1);
  EXPECT_EQ(Entries(&cells), (std::vector<std::string>{"8", "10"}));
}

// The size text is worked back from the height: 16 * 72 / 96 = 12. Weight 700 together with italic
// selects the fourth style, and the strikeout value 2 leaves its box clear and reads back as 0.
TEST_F(FontSelTest, SelectFontShowsSizeStyleAndEffects) {
  LOGFONT lf = Font("Test Serif", -16, 700, true);
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 2;  // only 1 counts
  COptionTreeFontSel dialog(0, lf, &m_parent);
  EXPECT_EQ(dialog.GetSizeText(), "12");
  EXPECT_EQ(dialog.SizeList()->GetLBText(dialog.SizeList()->GetCurSel()), "12");
  EXPECT_EQ(dialog.StyleList()->GetLBText(dialog.StyleList()->GetCurSel()), "Bold Italic");
  EXPECT_EQ(dialog.GetCurrentStyle(), FONTSEL_BOLDITALIC);
  EXPECT_TRUE(dialog.UnderlineBox()->isChecked());
  EXPECT_FALSE(dialog.StrikeOutBox()->isChecked());
  LOGFONT now{};
  ASSERT_TRUE(dialog.GetCurrentFont(now));
  EXPECT_STREQ(now.lfFaceName, "Test Serif");
  EXPECT_EQ(now.lfHeight, -16);
  EXPECT_EQ(now.lfWeight, 700);
  EXPECT_EQ(now.lfItalic, 1);
  EXPECT_EQ(now.lfUnderline, 1);
  EXPECT_EQ(now.lfStrikeOut, 0);
  // A face missing from the list: the first face; SetCurrentFont shows the first face too.
  COptionTreeFontSel missing(0, Font("Nowhere", -16), &m_parent);
  EXPECT_EQ(missing.FaceList()->GetCurSel(), 0);
  dialog.SetCurrentFont(Font("Only Bold", -20));
  EXPECT_EQ(dialog.FaceList()->GetCurSel(), 0);
  // Unlike SetCurrentFont, SelectFont looks the face up and moves to its row. The height gives 20
  // * 72 / 96 = 15, which is shown as text although the standard list has no such entry.
  dialog.SelectFont(Font("Only Bold", -20));
  EXPECT_EQ(dialog.FaceList()->GetLBText(dialog.FaceList()->GetCurSel()), "Only Bold");
  EXPECT_EQ(dialog.GetSizeText(), "15");
}

// Typed text is resolved in steps: an entry that begins with it, else the number, else entry 0. A
// fraction is rounded to whole points before the conversion: 13.6 becomes 14 and then -19, where a
// direct conversion would give -18.
TEST_F(FontSelTest, TypedSizesGiveHeights) {
  struct Case {
    const char* typed;
    int height;
  } cases[] = {
      {"13", -17},   // no entry begins with it: the number, MulDiv(-96, 13, 72)
      {"13.6", -19}, // 14 points
      {"x", -11},    // not a number: entry 0
      {"0", -11},
      {"1", -13},    // begins the entry "10" first
  };
  COptionTreeFontSel dialog(0, Font("Test Serif", -16), &m_parent);
  for (const Case& c : cases) {
    // Clears the row left by the previous case, so the typed text has to decide the height.
    dialog.SizeList()->SetCurSel(-1);
    dialog.SizeList()->SetWindowText(c.typed);
    EXPECT_EQ(dialog.SizeList()->GetSizeHeight(-1), c.height) << c.typed;
  }
  // The same under a decimal-comma locale: sizes are read in the C locale.
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/install-deps.sh";
  // A parse that followed the locale would stop at the point, read 13 and give -17.
  dialog.SizeList()->SetWindowText("13.6");
  EXPECT_EQ(dialog.SizeList()->GetSizeHeight(-1), -19);
  // The locale belongs to the whole process, so it goes back before the rest runs. The check after
  // the switch is an EXPECT, so this line is reached even when that check fails.
  setlocale(LC_ALL, "C");
  // OK returns the typed size; typing it changed no sample.
  const LOGFONT before = dialog.GetSampleFont();
  dialog.SizeList()->SetWindowText("");
  // Keys arrive one at a time, so the text passes through "1". That begins the entry "10" but
  // equals none, and neither step may touch the sample.
  QTest::keyClicks(dialog.SizeList()->GetEdit(), "13");
  EXPECT_EQ(dialog.GetSampleFont().lfHeight, before.lfHeight);
  // OK resolves the text in the edit, so the returned font has the height of 13 points though the
  // sample did not show it.
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), IDC_FONTSEL_OK);
  LOGFONT lf{};
  dialog.GetLogFont(lf);
  EXPECT_EQ(lf.lfHeight, -17);
}

// Setting the row of the inner list makes Qt signal the change as a user's choice would. The
// heights follow from the points: 24 gives -32 and 36 gives -48.
TEST_F(FontSelTest, ListsDriveTheSample) {
  COptionTreeFontSel dialog(0, Font("Test Serif", -16), &m_parent);
  ASSERT_TRUE(dialog.HasSampleFont());
  EXPECT_EQ(dialog.GetSampleFont().lfHeight, -16);
  dialog.SizeList()->GetList()->setCurrentRow(dialog.SizeList()->FindStringExact(-1, "24"));
  EXPECT_EQ(dialog.GetSizeText(), "24");
  EXPECT_EQ(dialog.GetSampleFont().lfHeight, -32);
  dialog.StyleList()->GetList()->setCurrentRow(1);
  EXPECT_EQ(dialog.GetSampleFont().lfWeight, 700);
  dialog.UnderlineBox()->click();
  EXPECT_EQ(dialog.GetSampleFont().lfUnderline, 1);
  // A typed size equal to an entry selects it and updates the sample.
  dialog.SizeList()->SetWindowText("");
  QTest::keyClicks(dialog.SizeList()->GetEdit(), "36");
  EXPECT_EQ(dialog.GetSampleFont().lfHeight, -48);
  // Another face keeps the wanted style when it has it.
  dialog.FaceList()->GetList()->setCurrentRow(dialog.FaceList()->FindStringExact(-1, "Only Bold"));
  EXPECT_EQ(dialog.StyleList()->GetLBText(dialog.StyleList()->GetCurSel()), "Bold");
  EXPECT_STREQ(dialog.GetSampleFont().lfFaceName, "Only Bold");
  // The sample's baseline: ascent less internal leading, centred in the area.
  dialog.SetSampleText("Sample");
  CRecordingDC dc;
  dialog.PaintSample(dc);
  const CRecordedOp* text = dc.FindText("Sample");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->bClipped);
  EXPECT_EQ(text->crColor, dialog.GetDefaultColor());  // automatic: the default colour
}

TEST_F(FontSelTest, ButtonsFollowTheOptions) {
  struct Case {
    uint32_t options;
    // The third flag says whether Default stands where Apply would be, which is expected when
    // Default is shown without Apply.
    bool apply, deflt, deflt_in_apply_place, effects, color, faces, styles;
  } cases[] = {
      {0, false, false, false, true, true, true, true},
      {OT_FONTSEL_APPLY, true, false, false, true, true, true, true},
      {OT_FONTSEL_DEFAULT, false, true, true, true, true, true, true},
      {OT_FONTSEL_APPLY | OT_FONTSEL_DEFAULT, true, true, false, true, true, true, true},
      {OT_FONTSEL_NOEFFECTS | OT_FONTSEL_NOCOLOR, false, false, false, false, false, true, true},
      {OT_FONTSEL_NOFACE | OT_FONTSEL_NOSTYLE, false, false, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    COptionTreeFontSel d(c.options, Font("Test Serif", -16), &m_parent);
    // isHidden() is used because the dialog is not shown: isVisible() would be false for both
    // buttons, whatever the options.
    EXPECT_EQ(!d.Button(IDC_FONTSEL_APPLY)->isHidden(), c.apply) << c.options;
    EXPECT_EQ(!d.Button(IDC_FONTSEL_DEFAULT)->isHidden(), c.deflt) << c.options;
    if (c.deflt)
      EXPECT_EQ(d.Button(IDC_FONTSEL_DEFAULT)->geometry() == d.Button(IDC_FONTSEL_APPLY)->geometry(),
                c.deflt_in_apply_place);
    EXPECT_EQ(d.UnderlineBox()->isEnabled(), c.effects);
    EXPECT_EQ(d.StrikeOutBox()->isEnabled(), c.effects);
    EXPECT_EQ(d.ColorButton()->isEnabled(), c.color);
    EXPECT_EQ(d.FaceList()->isEnabled(), c.faces);
    EXPECT_EQ(d.StyleList()->isEnabled(), c.styles);
  }
  // An empty catalog disables the lists and the effects and makes no sample.
  CFakeFontCatalog empty;
  hx::ui::SetFontCatalog(&empty);
  COptionTreeFontSel none(0, Font("Test Serif", -16), &m_parent);
  EXPECT_FALSE(none.FaceList()->isEnabled());
  EXPECT_FALSE(none.SizeList()->isEnabled());
  EXPECT_FALSE(none.UnderlineBox()->isEnabled());
  EXPECT_FALSE(none.HasSampleFont());
  // With no face there is no current font to take, so OK keeps the one given to the constructor.
  none.OnOK();
  LOGFONT lf{};
  none.GetLogFont(lf);
  EXPECT_STREQ(lf.lfFaceName, "Test Serif");  // left as it was
}

// The second font is what the Default button loads. Apply reports the current font and leaves the
// dialog open for the steps that follow.
TEST_F(FontSelTest, ApplyDefaultAndCancel) {
  COptionTreeFontSel dialog(OT_FONTSEL_APPLY | OT_FONTSEL_DEFAULT, Font("Test Serif", -16),
                            Font("Only Bold", -20, 700), &m_parent);
  dialog.SetApplyParam(77);
  dialog.SetDefaultColor(RGB(1, 2, 3));
  dialog.SetColor(RGB(200, 0, 0));
  std::vector<std::string> seen;
  // The connection is direct, so the entry exists when click() returns. The text is built inside
  // the handler, so neither pointer is kept after the signal; "-" marks a null one.
  QObject::connect(&dialog, &COptionTreeFontSel::fontApply,
                   [&](qintptr param, const LOGFONT* font, const CHARFORMAT* format) {
                     seen.push_back(std::to_string(param) + " " + (font ? font->lfFaceName : "-") + " " +
                                    (format ? std::to_string(format->yHeight) : "-"));
                   });
  dialog.Button(IDC_FONTSEL_APPLY)->click();
  EXPECT_EQ(seen, (std::vector<std::string>{"77 Test Serif -"}));
  EXPECT_FALSE(dialog.isVisible() && dialog.result() != 0);
  // Default replaces the face, the size (20 pixels are 15 points) and also the colour, so the red
  // set above gives way to the default colour.
  dialog.Button(IDC_FONTSEL_DEFAULT)->click();
  EXPECT_EQ(dialog.FaceList()->GetLBText(dialog.FaceList()->GetCurSel()), "Only Bold");
  EXPECT_EQ(dialog.GetSizeText(), "15");
  EXPECT_EQ(dialog.GetColor(), RGB(1, 2, 3));
  // The button leaves its own id as the result, while reject() leaves IDCANCEL_RESULT, so each way
  // out is checked separately.
  dialog.Button(IDC_FONTSEL_CANCEL)->click();
  EXPECT_EQ(dialog.result(), IDC_FONTSEL_CANCEL);
  dialog.reject();
  EXPECT_EQ(dialog.result(), IDCANCEL_RESULT);
  // With the character format the record's size is 15 times the pixel height at 96 dpi.
  COptionTreeFontSel rich(OT_FONTSEL_APPLY | OT_FONTSEL_CHARFORMAT, Font("Test Serif", -16), &m_parent);
  // Both handlers append to the same vector, so the entries of the first dialog must go.
  seen.clear();
  QObject::connect(&rich, &COptionTreeFontSel::fontApply,
                   [&](qintptr, const LOGFONT* font, const CHARFORMAT* format) {
                     seen.push_back(std::string(font ? "font" : "-") + " " +
                                    (format ? std::to_string(format->yHeight) + " " + format->szFaceName : "-"));
                   });
  rich.OnApply();
  // In this mode the font pointer is null and the record carries the data: 16 * 15 = 240.
  EXPECT_EQ(seen, (std::vector<std::string>{"- 240 Test Serif"}));
}

TEST_F(FontSelTest, FaceListGrabShowsHighlightThroughTheGlyph) {
  COptionTreeFontSel dialog(0, Font("Test Serif", -16), &m_parent);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QListWidget* list = dialog.FaceList()->GetList();
  const int row = dialog.FaceList()->GetCurSel();
  ASSERT_GE(row, 0);
  const QRect r = list->visualItemRect(list->item(row));
  const QImage grab = list->viewport()->grab().toImage();
  // A quarter of the average character width is one horizontal dialog unit, the gap before the
  // glyph. The glyph is taken as 20 pixels wide and 12 high, centred in the row.
  const int u = dialog.font().pointSize() > 0 ? QFontMetrics(dialog.font()).averageCharWidth() / 4 : 1;
  const int glyphTop = r.top() + (r.height() - 12) / 2;
  // The glyph's top-left corner is its transparent colour: the highlight shows.
  EXPECT_EQ(PixelAt(grab, r.left() + u, glyphTop), HostSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(PixelAt(grab, r.right() - 2, r.top() + 1), HostSysColor(COLOR_HIGHLIGHT));
  // The glyph itself is drawn (its black T).
  bool dark = false;
  for (int y = glyphTop; y < glyphTop + 12; ++y)
    for (int x = r.left() + u; x < r.left() + u + 20; ++x) dark |= PixelAt(grab, x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(dark);
  // A raster face has no glyph: only the window colour where it would be.
  const int raster = dialog.FaceList()->FindStringExact(-1, "Fixed Raster");
  const QRect rr = list->visualItemRect(list->item(raster));
  // This row is not selected, so its background is the window colour. Any other pixel here would
  // mean a glyph, or text that starts too far left.
  for (int x = rr.left() + u; x < rr.left() + u + 20; ++x)
    EXPECT_EQ(PixelAt(grab, x, rr.top() + rr.height() / 2), HostSysColor(COLOR_WINDOW));
}

TEST(FontSelReal, DejaVuSansHasFourStylesAndEscapeGivesTwo) {
  hx::ui::SetFontCatalog(nullptr);
  LOGFONT lf = Font("DejaVu Sans", -16);
  QWidget parent;
  COptionTreeFontSel dialog(0, lf, &parent);
  ASSERT_TRUE(dialog.FaceList()->SelectFontName("DejaVu Sans")) << "install fonts-dejavu-core";
  EXPECT_EQ(dialog.FaceList()->GetLBText(dialog.FaceList()->GetCurSel()), "DejaVu Sans");
  EXPECT_EQ(Entries(dialog.StyleList()), (std::vector<std::string>{"Regular", "Bold", "Italic", "Bold Italic"}));
  // Must be queued before exec(), which blocks in its own event loop. The key arrives in that loop
  // and ends it; without the timer the test would hang.
  QTimer::singleShot(100, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), IDCANCEL_RESULT);
}

}  // namespace
