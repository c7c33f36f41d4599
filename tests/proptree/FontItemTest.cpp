/*
 * Tests the font row and the font combo box against a fake font catalog, so that the results do
 * not depend on the installed fonts. Instead of a real dialog, a runner function receives the
 * dialog object, sets its controls and returns the button that ended it. An accepted dialog
 * changes the row's font, colour and height and is then committed; a cancelled one leaves the row
 * as it was. Drawing goes to a recording device, whose operations are compared. A last test does
 * without the fake and needs a font package on the machine.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include <cstring>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/FontCombo.h"
#include "proptree/OptionTreeFontSel.h"
#include "proptree/OptionTreeItemFont.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

LOGFONT Face(const char* face, int height) { return TestFont(face, height); }

class FontItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    FillTestCatalog(m_catalog);
    // Set before the tree and the font row are built. The catalog is a fixture member used by the
    // whole process, so TearDown takes it out again.
    hx::ui::SetFontCatalog(&m_catalog);
    MakeTree(400, 300, "Appearance");
    m_font = new COptionTreeItemFont;
    const LOGFONT lf = Face("Test Serif", -13);
    // The same call succeeds once the row has been inserted: the row needs its tree first.
    EXPECT_FALSE(m_font->CreateFontItem(&lf, RGB(0, 0, 128), 0));  // no tree yet
    m_tree->InsertItem(m_font, m_category);
    m_font->SetLabelText("Font");
    EXPECT_TRUE(m_font->CreateFontItem(&lf, RGB(0, 0, 128), 0));
    m_font->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    EXPECT_EQ(m_font->GetItemKind(), 10);
    EXPECT_EQ(m_font->GetBaseHeight(), 21);
    ShowTree();
  }
  void TearDown() override {
    // The runner is static and would otherwise still answer the dialogs of later tests.
    COptionTreeItemFont::SetDialogRunner(nullptr);
    hx::ui::SetFontCatalog(nullptr);
    CTreeTest::TearDown();
  }
  // Answers the next dialog: picks the size of that pixel height and ends with result.
  void Answer(int points, int result, COLORREF color = RGB(0, 128, 0)) {
    // Captures by value, because the runner is called after Answer() has returned and its
    // parameters are gone.
    COptionTreeItemFont::SetDialogRunner([=](COptionTreeFontSel& dialog) {
      // Drops the list selection, so that the size typed next is the one in force.
      dialog.SizeList()->SetCurSel(-1);
      dialog.SizeList()->SetWindowText(std::to_string(points));
      dialog.SetColor(color);
      // The controls are changed for a cancel as well, but OnOK() is not called. This lets the
      // tests show that a cancelled dialog's values are dropped.
      if (result == IDC_FONTSEL_OK) dialog.OnOK();
      return result;
    });
  }
  CFakeFontCatalog m_catalog;
  COptionTreeItemFont* m_font = nullptr;
};

// Read-only and disabled are tried separately, and each is enough to turn the sample grey. Face
// and height stay those of the row's own font.
TEST_F(FontItemTest, DrawsTheSampleInItsFontAndColourAtTheTop) {
  struct Case {
    bool readOnly, disabled;
    COLORREF color;
  } cases[] = {
      {false, false, RGB(0, 0, 128)},
      {true, false, HostSysColor(COLOR_GRAYTEXT)},
      {false, true, HostSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case& c : cases) {
    m_font->SetReadOnly(c.readOnly);
    m_tree->setEnabled(!c.disabled);
    CRecordingDC dc;
    m_font->DrawValue(&dc, CRect(150, 40, 400, 80));
    const CRecordedOp* text = dc.FindText("AaBbIiJjSsKkWwYyZz");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->crColor, c.color);
    EXPECT_STREQ(text->font.lfFaceName, "Test Serif");
    EXPECT_EQ(text->font.lfHeight, -13);
    EXPECT_EQ(text->rect.top, 40);  // fitted first: at the top, not centred in 40
    EXPECT_EQ(text->rect.left, 151);
  }
  m_tree->setEnabled(true);
  EXPECT_EQ(m_font->GetSampleText(), "AaBbIiJjSsKkWwYyZz");  // kept from then on
}

TEST_F(FontItemTest, OkFitsTheRowAndCommitsCancelChangesNothing) {
  // 23 points times 96 / 72 is 30.67, rounded to 31. The height is stored as -31, since a negative
  // lfHeight gives the character height without internal leading.
  Answer(23, IDC_FONTSEL_OK);  // 23 points: 31 pixels at 96 dpi
  m_font->Activate();
  LOGFONT lf{};
  EXPECT_EQ(m_font->GetLogFont(lf), 60);
  EXPECT_EQ(lf.lfHeight, -31);
  EXPECT_EQ(m_font->GetColor(), RGB(0, 128, 0));
  EXPECT_EQ(m_font->GetItemHeight(), 31 + 2 * m_tree->GetPadding());
  EXPECT_TRUE(m_font->IsLabelOnTop());
  // The order counts: the change is committed before the row is refreshed.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"activate Font", "commit Font", "refresh Font"}));
  EXPECT_EQ(m_sink.log.back(), std::to_string(OTN_ITEMCHANGED) + " Font");
  Answer(9, IDC_FONTSEL_OK);  // 12 pixels
  m_font->Activate();
  // The smaller font brings the row back to its base height of 21, which it does not go below, and
  // the label back to the centre.
  EXPECT_EQ(m_font->GetItemHeight(), 21);
  EXPECT_FALSE(m_font->IsLabelOnTop());
  // Both ways out without OK are tried. The runner sets 40 points and red first, so the old -12
  // and green show that nothing was taken over.
  for (int result : {IDC_FONTSEL_CANCEL, IDCANCEL_RESULT}) {
    m_calls.clear();
    m_sink.log.clear();
    Answer(40, result, RGB(255, 0, 0));
    m_font->Activate();
    m_font->GetLogFont(lf);
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(m_font->GetColor(), RGB(0, 128, 0));
    EXPECT_EQ(m_font->GetItemHeight(), 21);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"activate Font"}));
    EXPECT_TRUE(m_sink.log.empty());
  }
}

TEST_F(FontItemTest, DialogGetsTheItemsValues) {
  m_font->SetSampleText("Sample");
  m_font->SetCtrlID(4242);
  std::string seen;
  // The values are read inside the runner, while the dialog is at hand, and joined into one
  // string. The colour appears as a decimal number: RGB(0, 0, 128) keeps blue in the third byte
  // and gives 8388608.
  COptionTreeItemFont::SetDialogRunner([&](COptionTreeFontSel& dialog) {
    LOGFONT now{};
    dialog.GetCurrentFont(now);
    seen = std::string(now.lfFaceName) + " " + std::to_string(dialog.GetColor()) + " " +
           std::to_string(dialog.GetDefaultColor()) + " " + std::to_string(dialog.GetOptions());
    return IDC_FONTSEL_CANCEL;
  });
  m_font->SetOption(OT_FONTSEL_NOCOLOR, 1);
  m_font->Activate();
  EXPECT_EQ(seen, "Test Serif " + std::to_string(RGB(0, 0, 128)) + " 0 " + std::to_string(OT_FONTSEL_NOCOLOR));
}

using FontComboTest = CFakeCatalogTest;

// The constructor only queues the filling, so the list is empty until events have run. Code that
// needs the faces right after creating the combo must let the event loop run first.
TEST_F(FontComboTest, ListsTrueTypeFacesOnceEventsRun) {
  CFontCombo combo;
  EXPECT_EQ(combo.count(), 0);  // filled by the queued call
  EXPECT_FALSE(combo.IsFilled());
  QApplication::processEvents();
  EXPECT_TRUE(combo.IsFilled());
  std::vector<std::string> names;
  for (int i = 0; i < combo.count(); ++i) names.push_back(combo.itemText(i).toStdString());
  // Symbol, raster, vector and overlong faces are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"Test Sans Bold", "Test Sans", "Test Serif", "Only Bold"}));
  LOGFONT lf = Face("Untouched", 5);
  combo.setCurrentIndex(-1);
  // With nothing selected the call returns -1 and leaves the caller's record as it was, so the
  // result must be checked before the font is used.
  EXPECT_EQ(combo.GetSelectedFont(lf), -1);
  EXPECT_STREQ(lf.lfFaceName, "Untouched");
  combo.setCurrentIndex(2);
  EXPECT_EQ(combo.GetSelectedFont(lf), 2);
  EXPECT_STREQ(lf.lfFaceName, "Test Serif");
  EXPECT_EQ(lf.lfHeight, -13);  // as the catalog gave it
  // Entries are 14 high and drawn in their face at 9 points.
  EXPECT_EQ(combo.itemDelegate()->sizeHint(QStyleOptionViewItem(), combo.model()->index(0, 0)).height(), 14);
  CRecordingDC dc;
  combo.DrawItem(dc, 2, CRect(0, 0, 150, 14), true);
  const CRecordedOp* text = dc.FindText("Test Serif");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->font.lfFaceName, "Test Serif");
  // Nine points at 96 dpi are 12 pixels. This height is for drawing, whatever height the stored
  // record has.
  EXPECT_EQ(text->font.lfHeight, -12);
  EXPECT_EQ(text->crColor, HostSysColor(COLOR_HIGHLIGHTTEXT));
  // The highlight background is the first operation, so the text drawn afterwards stays visible on
  // it.
  EXPECT_EQ(dc.Ops()[0].brush.lbColor, HostSysColor(COLOR_HIGHLIGHT));
  LOGFONT stored = combo.GetItemFont(2);
  EXPECT_EQ(stored.lfHeight, -13);  // the stored record stays as enumerated
}

// With 1 as the second argument the combo is not filled, even after events have run. DrawItem must
// then cope with an index that has no entry, and records nothing.
TEST_F(FontComboTest, OtherModeStaysEmptyAndDrawsNothing) {
  CFontCombo combo(nullptr, 1);
  QApplication::processEvents();
  EXPECT_EQ(combo.count(), 0);
  EXPECT_FALSE(combo.IsFilled());
  CRecordingDC dc;
  combo.DrawItem(dc, 0, CRect(0, 0, 150, 14), false);
  EXPECT_TRUE(dc.Ops().empty());
}

TEST(FontComboReal, ListsInstalledTrueTypeFonts) {
  // Without a catalog set, the combo lists the fonts installed on the machine. findText gives -1
  // for a face that is not there, so the check fails where the named package is absent.
  hx::ui::SetFontCatalog(nullptr);
  CFontCombo combo;
  QApplication::processEvents();
  EXPECT_GE(combo.findText(QStringLiteral("DejaVu Sans")), 0) << "install fonts-dejavu-core";
}

}  // namespace
