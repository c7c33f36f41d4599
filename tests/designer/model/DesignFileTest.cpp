/*
 * Loads form designs from text into a CDiagramEntityContainer and stores them again, comparing the
 * bytes, the parsed items and the modified flag. Text goes in through hx::LoadDesign, which uses
 * PlainOrLine to turn item lines into objects, and comes out through hx::StoreDesign; the last
 * test takes the same trip through a file on disk. The fixture gives each test an empty form of
 * its own.
 */
#include <gtest/gtest.h>

#include "../../common/TempFolder.h"
#include "DesignerTestSupport.h"
#include "designer/model/DesignFile.h"
#include "designer/model/DiagramClipboardHandler.h"
#include "designer/model/DiagramEntityContainer.h"

namespace {

using designtest::DataPath;
using designtest::PlainOrLine;

// m_clipboard stands before m_form because members are built in declaration order and the form
// takes its address; on teardown the form goes first, while the handler still exists.
class DesignFileTest : public designtest::DesignTest {
 protected:
  CDiagramClipboardHandler m_clipboard;
  CDiagramEntityContainer m_form{&m_clipboard};
};

std::string WithoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST_F(DesignFileTest, FixturesComeBackByteForByte) {
  // The German locale uses a decimal comma, and the comma separates fields in these lines, so
  // numbers written by the process locale would not come back the same.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    designtest::CLocaleScope scope(locale);
    for (const char* name : {"header_only.form", "escaped.form"}) {
      std::string bytes = hxtest::ReadAll(DataPath(name));
      ASSERT_FALSE(bytes.empty()) << name;
      std::string error;
      ASSERT_TRUE(hx::LoadDesign(m_form, bytes, PlainOrLine, name, &error)) << error;
      EXPECT_FALSE(m_form.IsModified());
      // The flag is clear after loading, so it is raised by hand; otherwise the check after
      // StoreDesign would pass even if storing left it alone.
      m_form.SetModified(true);
      EXPECT_EQ(hx::StoreDesign(m_form), bytes) << name << " under " << locale;
      EXPECT_FALSE(m_form.IsModified());
    }
  }
}

TEST_F(DesignFileTest, EscapedFixtureHoldsWhatItsLinesSay) {
  std::string bytes = hxtest::ReadAll(DataPath("escaped.form"));
  ASSERT_TRUE(hx::LoadDesign(m_form, bytes, PlainOrLine, "escaped.form", nullptr));
  EXPECT_EQ(m_form.GetVirtualSize(), CSize(640, 480));
  EXPECT_EQ(m_form.m_crBackground, RGB(1, 2, 3));
  EXPECT_EQ(m_form.m_crText, RGB(255, 255, 255));
  EXPECT_EQ(m_form.GetFormName(), "Orders: 2026");
  EXPECT_EQ(m_form.GetFormCaption(), "A, B; C\r\nD");
  std::vector<std::string> order = m_form.GetTabOrder().IncludedByPosition();
  EXPECT_EQ(order, (std::vector<std::string>{"OK", "Name, first", "CANCEL"}));
  ASSERT_EQ(m_form.GetSize(), 4);
  const auto& items = m_form.GetData();
  EXPECT_EQ(items[0]->GetTitle(), "Title: one; two, three\r\nfour");
  EXPECT_EQ(items[1]->GetTitle(), "back\\slash stays");
  EXPECT_EQ(items[1]->AnchorsField(), " fix.width  fix.edge.top ");
  EXPECT_EQ(items[2]->AnchorsField(), "");  // cleared, not back to " fix.all.sides "
  EXPECT_EQ(items[2]->GetLeft(), -5.0);
  EXPECT_EQ(items[3]->GetType(), "line");
  // Left 100 stays greater than right 10: ordering the edges would turn the line onto the other
  // diagonal.
  EXPECT_EQ(items[3]->GetRect(), CRect(100, 10, 10, 100));
  // The added items' names follow the header's three.
  EXPECT_EQ(m_form.GetTabOrder().nCount, 7);
  // Indexes 0 to 2 hold the header's names, so the first of the four added items lands at 3.
  EXPECT_EQ(m_form.GetTabOrder().vRecords[3].sName, "ITEM_1");
}

TEST_F(DesignFileTest, LineFeedOnlyCopyLoadsTheSameItems) {
  std::string bytes = hxtest::ReadAll(DataPath("escaped.form"));
  ASSERT_TRUE(hx::LoadDesign(m_form, bytes, PlainOrLine, "crlf", nullptr));
  std::string crlf = hx::StoreDesign(m_form);
  CDiagramEntityContainer other(&m_clipboard);
  ASSERT_TRUE(hx::LoadDesign(other, WithoutCr(bytes), PlainOrLine, "lf", nullptr));
  // Output has CRLF endings whichever way the input had them.
  EXPECT_EQ(hx::StoreDesign(other), crlf);
}

TEST_F(DesignFileTest, ForeignFilesAreRefusedEmptyOnesLoad) {
  std::string error;
  std::string foreign = hxtest::ReadAll(DataPath("foreign.form"));
  EXPECT_FALSE(hx::LoadDesign(m_form, foreign, PlainOrLine, "/x/foreign.form", &error));
  EXPECT_NE(error.find("/x/foreign.form"), std::string::npos) << error;
  EXPECT_EQ(m_form.GetSize(), 0);

  struct Case {
    const char* bytes;
    bool loads;
    int items;
  } cases[] = {
      {"", true, 0},
      {"\r\n  \r\n", true, 0},
      {"Button:1,2,3,4,,,0,X,;;\r\nbasic:1,2,3,4,,A,0,X,;;\r\n", true, 1},  // the unknown line is skipped
      {"basic:1,2,3,4,,A,0,X,;;\r\nform:50,60;\r\n", true, 1},             // a header wherever it stands
      {"not a design\nat all", false, 0},
  };
  // One form serves the whole table, so the order of the rows matters: the refused last row must
  // bring the item count from 1 back to 0.
  for (const Case& c : cases) {
    error.clear();
    EXPECT_EQ(hx::LoadDesign(m_form, c.bytes, PlainOrLine, "f", &error), c.loads) << c.bytes;
    EXPECT_EQ(m_form.GetSize(), c.items) << c.bytes;
    EXPECT_EQ(error.empty(), c.loads);
  }
  // The size comes from the header in the fourth row; the refused fifth row dropped the items but
  // left the size alone.
  EXPECT_EQ(m_form.GetVirtualSize(), CSize(50, 60));
}

TEST_F(DesignFileTest, EmptyFormStoresOneHeaderLine) {
  std::string bytes = hx::StoreDesign(m_form);
  EXPECT_EQ(bytes, m_form.GetHeaderLine() + "\r\n");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
}

TEST_F(DesignFileTest, FilesOnDisk) {
  hxtest::TempFolder dir("designfile");
  std::string path = dir.File("saved.form");
  m_form.Add(designtest::MakeItem(1, 2, 3, 4, "A"));
  std::string error;
  ASSERT_TRUE(hx::StoreDesignFile(m_form, path, &error)) << error;
  CDiagramEntityContainer back(&m_clipboard);
  ASSERT_TRUE(hx::LoadDesignFile(back, path, PlainOrLine, &error)) << error;
  EXPECT_EQ(back.GetSize(), 1);
  EXPECT_EQ(hxtest::ReadAll(path), hx::StoreDesign(back));
  EXPECT_FALSE(hx::LoadDesignFile(back, dir.File("missing.form"), PlainOrLine, &error));
  EXPECT_NE(error.find("missing.form"), std::string::npos);
  // Raised before the failing store: a save that cleared the flag without writing would make
  // unsaved changes look saved.
  m_form.SetModified(true);
  EXPECT_FALSE(hx::StoreDesignFile(m_form, dir.Path(), &error));  // a folder
  EXPECT_TRUE(m_form.IsModified());                               // nothing was saved
}

}  // namespace
