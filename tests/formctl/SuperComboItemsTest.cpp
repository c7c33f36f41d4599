// The super combo box's item operations as tables, with the mended cases.
#include <gtest/gtest.h>

#include "formctl/SuperComboItems.h"

namespace {

// Checks the combo's item list and the placement of its drop-down without any window. The item
// tests build a CSuperComboItems, mostly through Filled, and follow how adding, inserting,
// deleting and selecting affect the order, the current index and the current text, which are kept
// separately. Bad indexes are mostly answered with -1. The placement test feeds screen, combo and
// row sizes to PlaceDropDown and compares the rectangle it returns.
CSuperComboItems Filled(std::initializer_list<const char*> texts, bool sorted = false) {
  CSuperComboItems items(sorted);
  for (const char* t : texts) items.AddString(t);
  return items;
}

TEST(SuperComboItems, AddFindAndSort) {
  CSuperComboItems items(true);
  EXPECT_EQ(items.AddString("beta"), 0);
  EXPECT_EQ(items.AddString("alpha"), 0);
  EXPECT_EQ(items.AddString("al"), 0);
  // The answer is a prefix match: it names the earlier equal "alpha", not the one added.
  EXPECT_EQ(items.AddString("alpha"), 1);
  std::string text;
  // The order is now al, alpha, alpha, beta, so index 3 holds "beta" with 5 characters.
  EXPECT_EQ(items.GetLBText(3, text), 5);
  EXPECT_EQ(text, "beta");
  EXPECT_EQ(items.GetLBTextLen(0), 3);
  EXPECT_EQ(items.GetLBTextLen(9), -1);
  EXPECT_EQ(items.GetLBText(9, text), -1);
  // A failed read also empties the caller's string.
  EXPECT_EQ(text, "");
  struct Case {
    int start;
    const char* text;
    int prefix, exact;
  };
  // The search includes the start index and runs to the end without wrapping: from 1, "al" matches
  // "alpha" at 1 as a prefix, but the exact "al" at 0 is not found. Case matters, and an empty
  // text is a prefix of the first item.
  const Case cases[] = {{-1, "al", 0, 0}, {1, "al", 1, -1}, {2, "alpha", 2, 2}, {3, "al", -1, -1},
                        {-1, "Beta", -1, -1}, {9, "beta", -1, -1}, {-1, "", 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(items.FindString(c.start, c.text), c.prefix) << c.start << " " << c.text;
    EXPECT_EQ(items.FindStringExact(c.start, c.text), c.exact) << c.start << " " << c.text;
  }
}

TEST(SuperComboItems, CurrentItemAndText) {
  CSuperComboItems items = Filled({"one", "two", "three"});
  EXPECT_EQ(items.SetCurSel(1), 1);
  EXPECT_EQ(items.GetCurrentText(), "two");
  EXPECT_EQ(items.GetCurSel(), 1);
  EXPECT_EQ(items.SetCurSel(7), -1);
  // A refused index leaves the earlier selection in place.
  EXPECT_EQ(items.GetCurrentIndex(), 1);
  // GetCurSel follows the edit part's text, not the stored index.
  std::string edit = "three";
  // The list keeps the pointer, so the change to edit below is seen without another call. The
  // string must stay alive until the pointer is set back to null.
  items.SetEditText(&edit);
  EXPECT_EQ(items.GetCurSel(), 2);
  edit = "thr";
  EXPECT_EQ(items.GetCurSel(), -1);
  items.SetEditText(nullptr);
  // Here -1 is the normal answer for clearing the selection, not a failure.
  EXPECT_EQ(items.SetCurSel(-1), -1);
  EXPECT_EQ(items.GetCurrentText(), "");
  EXPECT_EQ(items.SelectString(-1, "tw"), -1);  // exact, not prefix
  EXPECT_EQ(items.SelectString(-1, "two"), 1);
  CSuperComboItems empty;
  EXPECT_EQ(empty.SetCurSel(0), -1);
  items.ResetContent();
  EXPECT_EQ(items.GetCount(), 0);
  EXPECT_EQ(items.GetCurrentIndex(), -1);
  EXPECT_EQ(items.GetCurrentText(), "");
}

TEST(SuperComboItems, InsertDeleteAndTheCurrentIndex) {
  CSuperComboItems items = Filled({"a", "b", "c"});
  items.SetCurSel(1);
  EXPECT_EQ(items.InsertString(0, "z"), 0);  // before the current: it moves on
  EXPECT_EQ(items.GetCurrentIndex(), 2);
  EXPECT_EQ(items.InsertString(-1, "end"), 4);
  EXPECT_EQ(items.InsertString(5, "count"), 5);  // at the count: appended
  EXPECT_EQ(items.InsertString(99, "past"), 6);
  CSuperComboItems none;
  EXPECT_EQ(none.InsertString(0, "first"), 0);
  // Deleting keeps the current index on its item, or none when it goes.
  EXPECT_EQ(items.DeleteString(0), 6);
  EXPECT_EQ(items.GetCurrentIndex(), 1);
  EXPECT_EQ(items.GetCurrentText(), "b");
  EXPECT_EQ(items.DeleteString(1), 5);
  EXPECT_EQ(items.GetCurrentIndex(), -1);
  EXPECT_EQ(items.GetCurrentText(), "b");  // the text stays
  EXPECT_EQ(items.DeleteString(9), -1);
  // A sorted add keeps the current index on its item.
  CSuperComboItems sorted(true);
  sorted.AddString("m");
  sorted.SetCurSel(0);
  sorted.AddString("a");
  // "a" sorts in front of "m", so the index moves from 0 to 1 with its item.
  EXPECT_EQ(sorted.GetCurrentIndex(), 1);
  EXPECT_EQ(sorted.Item(1)->strText, "m");
}

TEST(SuperComboItems, DataFlagsAndOptions) {
  CSuperComboItems items = Filled({"x", "y"});
  EXPECT_EQ(items.SetItemData(1, 42), 0);
  EXPECT_EQ(items.GetItemData(1), 42);
  EXPECT_EQ(items.SetItemData(2, 1), -1);
  EXPECT_EQ(items.GetItemData(-1), -1);
  items.SetItemDisabled(0, true);
  items.SetItemChecked(1, true);
  // An index past the end is ignored without an error.
  items.SetItemChecked(5, true);
  EXPECT_EQ(items.IsItemDisabled(0), 1);
  EXPECT_EQ(items.IsItemChecked(1), 1);
  EXPECT_EQ(items.IsItemChecked(0), 0);
  // Three answers are possible: 1, 0, or -1 for a bad index, so the result must not be used as a
  // plain bool.
  EXPECT_EQ(items.IsItemDisabled(5), -1);
  EXPECT_EQ(items.InitStorage(17, 100), 17);
  // The arguments are the flags, those to remove and those to add. Adding a plain button drops the
  // 3D border and the reverse, while unrelated flags such as the check marks stay.
  EXPECT_EQ(CSuperComboItems::ModifyFlags(SCF_3DBORDER, 0, SCF_PLAINBUTTON), uint32_t(SCF_PLAINBUTTON));
  EXPECT_EQ(CSuperComboItems::ModifyFlags(SCF_PLAINBUTTON | SCF_CHECKMARKS, 0, SCF_3DBORDER),
            uint32_t(SCF_3DBORDER | SCF_CHECKMARKS));
  EXPECT_EQ(CSuperComboItems::ModifyFlags(SCF_3DBORDER, SCF_3DBORDER, SCF_AUTOCOMPLETE), uint32_t(SCF_AUTOCOMPLETE));
}

}  // namespace

namespace {

TEST(DropDownPlacement, Cases) {
  // A combo 120 wide at (100, 100)-(220, 124), rows 16 high, a 1024 x 768 screen.
  auto geometry = [](int32_t top, int32_t items, int32_t maxVisible, int32_t widest, int32_t left = 100) {
    return DropDownGeometry{left, top, left + 120, top + 24, 1024, 768, 768, 16, items, 5, maxVisible, widest, 17, 17};
  };
  struct Case {
    const char* name;
    DropDownGeometry g;
    // Left, top, width and height, not the right and bottom edges that the geometry uses.
    DropDownRect r;
  };
  // Heights are rows * 16 + 2, so 10 rows give 162. Below a combo at 700 only 768 - 724 = 44
  // pixels remain, so the list goes up to 700 - 162 = 538. Widths are the widest text + 25: 200
  // gives 225, while 50 gives 75, less than 120 - 17 = 103, and is raised to 120. At the right
  // edge the list shifts to 1024 - 225 = 799.
  const Case cases[] = {
      {"below, all rows", geometry(100, 10, -1, 50), {100, 124, 120, 162}},
      {"below, limited", geometry(100, 10, 4, 50), {100, 124, 120, 66}},
      {"limit above the count: none", geometry(100, 10, 20, 50), {100, 124, 120, 162}},
      {"below, one row: at least a scroll bar", geometry(100, 0, -1, 50), {100, 124, 120, 17}},
      {"below, too many rows: to the screen's bottom", geometry(100, 100, -1, 50), {100, 124, 120, 644}},
      {"upwards: too few rows fit below", geometry(700, 10, -1, 50), {100, 538, 120, 162}},
      {"upwards, limited", geometry(700, 10, 4, 50), {100, 634, 120, 66}},
      {"upwards, more than fit above", geometry(700, 60, -1, 50), {100, 0, 120, 700}},
      {"wide text", geometry(100, 3, -1, 200), {100, 124, 225, 50}},
      // Between cx - SM_CXVSCROLL and cx the measured width stays.
      {"width between", geometry(100, 3, -1, 90), {100, 124, 115, 50}},
      {"at the right edge", geometry(100, 3, -1, 200, 900), {799, 124, 225, 50}},
      {"never left of 0", geometry(100, 3, -1, 2000, 10), {0, 124, 2025, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceDropDown(c.g), c.r) << c.name;
}

}  // namespace
