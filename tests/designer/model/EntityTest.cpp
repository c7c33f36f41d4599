/*
 * Exercises a single design item: the text line it writes and parses, its anchors, size limits,
 * hit testing, drawing, menu commands and copying. Parsing tests feed a line in and compare the
 * item or the line it writes back, while drawing goes to a CRecordingDC whose operations are
 * counted. Calls that leave the item are caught by small recording classes standing in for the
 * container, the menu presenter and the property dialog. The tree builder, page builders and
 * presenter are registered process-wide, so a test that sets one also removes it before its locals
 * go out of scope.
 */
#include <gtest/gtest.h>

#include "DesignerTestSupport.h"
#include "designer/model/DiagramEntity.h"
#include "designer/model/DiagramEntityContainer.h"
#include "designer/model/DiagramClipboardHandler.h"
#include "gdi/RecordingDC.h"

#include <cmath>
#include <memory>

namespace {

using designtest::CReportTestItem;
using designtest::DesignTest;

class EntityTest : public DesignTest {};

// The blanks at both ends belong to the option text and are written to the line with it.
const std::string kAllSides = " fix.all.sides ";

TEST_F(EntityTest, NewItemWritesTheFormHeadWithTheDefaultAnchor) {
  CDiagramEntity item;
  item.SetRect(12, 2.5, 30, 40);
  // Coordinates are written with six decimals. A form item goes on after the group with the X and
  // anchor fields; the report item below ends its line at the group.
  EXPECT_EQ(item.GetLine(), "basic:12.000000,2.500000,30.000000,40.000000,,,0,X, fix.all.sides ;;");
  CReportTestItem report;
  report.SetRect(1, 2, 3, 4);
  report.SetName("N");
  report.SetGroup(5);
  EXPECT_EQ(report.GetLine(), "report_box:1.000000,2.000000,3.000000,4.000000,,N,5;");
}

// Title and name are free text inside a line split at colons, commas and semicolons, so those
// characters and line breaks are replaced by words on writing and restored on reading. The trip is
// not exact for some input: a lone LF returns as CRLF, and a text that already spells an escape,
// such as \comma, returns as the character itself.
TEST_F(EntityTest, TitlesAndNamesCarryTheEscapes) {
  struct Case {
    std::string title;
    std::string written;  // the escaped field
    std::string readBack;
  } cases[] = {
      {"a:b;c,d\r\ne", "a\\colonb\\semicolonc\\commad\\newlinee", "a:b;c,d\r\ne"},
      {"lone\nfeed", "lone\\newlinefeed", "lone\r\nfeed"},  // an edit's bare LF must not split the line
      {"\\comma", "\\comma", ","},                          // a backslash is not escaped
      {"back\\slash", "back\\slash", "back\\slash"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    CDiagramEntity item;
    item.SetTitle(c.title);
    item.SetName(c.title);
    std::string line = item.GetLine();
    // The same text is used for title and name, so one search covers both fields, with the leading
    // comma closing the bottom edge and the 0 being the group.
    EXPECT_NE(line.find("," + c.written + "," + c.written + ",0,"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    CDiagramEntity back;
    ASSERT_TRUE(back.ParseLine(line)) << line;
    EXPECT_EQ(back.GetTitle(), c.readBack);
    EXPECT_EQ(back.GetName(), c.readBack);
  }
}

// The head is the type word, a colon and seven fields: four edges, title, name and group. The
// item's own type decides which word is accepted, so the button item here refuses a basic line.
TEST_F(EntityTest, ParseLineAcceptsOnlyItsTypeAndAWholeHead) {
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {"button:1,2,3,4,T,N,0,X, fix.all.sides ;;", true},
      {"  button  :1,2,3,4,T,N,0,X,;;", true},  // blanks around the type word are trimmed
      {"Button:1,2,3,4,T,N,0,X,;;", false},     // case counts
      {"basic:1,2,3,4,T,N,0;", false},          // another type
      {"button:1,2,3,4,T,N;", false},           // six fields
      {"button:1,2,3,4,a:b,N,0;", false},       // a second ":"
      {"button 1,2,3,4,T,N,0;", false},         // no ":"
      {"button:1,2,3,4,T,N,0", true},           // seven fields, no ";"
  };
  for (const Case& c : cases) {
    designtest::CButtonTestItem item;
    // These values differ from those in the lines, so a refused line that had already changed part
    // of the item would show up below.
    item.SetRect(7, 7, 9, 9);
    item.SetTitle("old");
    EXPECT_EQ(item.ParseLine(c.line), c.accepted) << c.line;
    if (c.accepted) {
      EXPECT_EQ(item.GetTitle(), "T");
      EXPECT_EQ(item.GetRect(), CRect(1, 2, 3, 4));
    } else {
      EXPECT_EQ(item.GetTitle(), "old") << c.line;
      EXPECT_EQ(item.GetRect(), CRect(7, 7, 9, 9));
    }
  }
}

TEST_F(EntityTest, AnchorsFieldSetsEveryOption) {
  CDiagramEntity item;
  ASSERT_TRUE(item.ParseLine("basic:0,0,5,5,,,0,X, fix.width.left ;;"));
  const auto& texts = CDiagramEntity::AnchorTexts();
  // The closing blank tells the two options apart: " fix.width " does not occur inside "
  // fix.width.left ", though the bare word would.
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(item.IsAnchorChecked(i), texts[i] == " fix.width.left ") << texts[i];  // not " fix.width "

  // A cleared field clears every option, the default one too, and stays cleared.
  ASSERT_TRUE(item.ParseLine("basic:0,0,5,5,,,0,X,;;"));
  EXPECT_EQ(item.AnchorsField(), "");
  EXPECT_EQ(item.GetLine(), "basic:0.000000,0.000000,5.000000,5.000000,,,0,X,;;");
  CDiagramEntity reread;
  // A second item starts with the default anchor, so an empty result proves that the written line
  // itself carries the cleared state.
  ASSERT_TRUE(reread.ParseLine(item.GetLine()));
  EXPECT_EQ(reread.AnchorsField(), "");

  // Two options stand as two blanks between their words; a head without the field keeps them.
  ASSERT_TRUE(item.ParseLine("basic:0,0,5,5,,,0,X, fix.edge.top  fix.width ;;"));
  // The order of the input is not kept: fix.edge.top was read first but is written second.
  EXPECT_EQ(item.AnchorsField(), " fix.width  fix.edge.top ");
  ASSERT_TRUE(item.ParseLine("basic:0,0,5,5,,,0,X"));
  EXPECT_EQ(item.AnchorsField(), " fix.width  fix.edge.top ");
}

// ParseCommonHead works on the caller's string in place: it takes off the type and the seven head
// fields, drops the closing semicolon and leaves the rest for a derived type to read. When it
// refuses, the string stays as it was, so the caller can still try it elsewhere.
TEST_F(EntityTest, CommonHeadLeavesTheTail) {
  CReportTestItem report;
  std::string line = "report_box:1.5,2,3,4,T,N,7,0.25,1,a;";
  ASSERT_TRUE(report.ParseCommonHead(line));
  EXPECT_EQ(line, "0.25,1,a");
  EXPECT_EQ(report.GetGroup(), 7);
  // Report mode reads no anchors: field 8 is tail.
  EXPECT_EQ(report.AnchorsField(), kAllSides);
  std::string refused = "report_box:1,2,3,4,T,N;";
  EXPECT_FALSE(report.ParseCommonHead(refused));
  EXPECT_EQ(refused, "report_box:1,2,3,4,T,N;");
  std::string form = "basic:1,2,3,4,T,N,0,X, fix.width ,extra;";
  CDiagramEntity item;
  ASSERT_TRUE(item.ParseCommonHead(form));
  // For a form item the X and anchor fields also stay in the tail; only the seven common fields
  // are cut off.
  EXPECT_EQ(form, "X, fix.width ,extra");
}

// Left and top stay where they are given, and the limits move right and bottom. In the first row
// the width 5 - 10 is below the minimum 1, so right becomes 10 + 1 = 11; in the third, 100 is cut
// to the maximum 50. A limit of -1 switches that check off, which lets the fourth row keep its
// reversed edges.
TEST_F(EntityTest, SetRectEnforcesTheLimits) {
  struct Case {
    CSize min, max;
    double l, t, r, b;
    double expectRight, expectBottom;
  } cases[] = {
      {{1, 1}, {-1, -1}, 10, 10, 5, 5, 11, 11},
      {{20, 5}, {-1, -1}, 0, 0, 10, 10, 20, 10},
      {{1, 1}, {50, 30}, 0, 0, 100, 100, 50, 30},
      {{-1, -1}, {-1, -1}, 10, 10, 5, 5, 5, 5},
      {{1, 1}, {-1, -1}, 1e300, 0, 1e300, 10, 1e300, 10},  // saturated edges: no overflow
  };
  for (const Case& c : cases) {
    CDiagramEntity item;
    item.SetSizeLimits(c.min, c.max);
    item.SetRect(c.l, c.t, c.r, c.b);
    EXPECT_EQ(item.GetRight(), c.expectRight);
    EXPECT_EQ(item.GetBottom(), c.expectBottom);
  }
  CDiagramEntity item;
  // With the minimum off, it cannot move right or bottom, and the next check sees only the
  // conversion to whole numbers: too large values stop at the int32 ends and NAN becomes 0.
  item.SetMinSize(CSize(-1, -1));
  item.SetRect(1e300, -1e300, NAN, 5);
  EXPECT_EQ(item.GetRect(), CRect(INT32_MAX, INT32_MIN, 0, 5));
  item.SetRectNormalized(CRect(30, 40, 10, 20));
  EXPECT_EQ(item.GetRect(), CRect(10, 20, 30, 40));
  // Edges are kept as doubles, so the half unit survives: 10 + 2.5 gives 12.5.
  item.MoveBy(2.5, -1);
  EXPECT_EQ(item.GetLeft(), 12.5);
  EXPECT_EQ(item.GetTop(), 19);
}

// Handles are 8 units wide and centred on the corners and side middles, and they are hit even
// outside the body. Around (10, 10) the square runs from 6 up to but not including 14, so (6, 6)
// hits and (5, 5) misses. The right-middle one covers y 31 to 38, so (110, 30) misses it and also
// the body, whose right and bottom edges are exclusive.
TEST_F(EntityTest, HitCodesHandlesAndCursors) {
  CDiagramEntity item;
  item.SetRect(10, 10, 110, 60);
  struct Case {
    CPoint point;
    int32_t code;
  } cases[] = {
      {{50, 30}, DEHT_BODY},       {{110, 35}, DEHT_RIGHTMIDDLE},  {{110, 30}, DEHT_NONE}, {{109, 40}, DEHT_BODY},
      {{50, 60}, DEHT_NONE},       {{50, 59}, DEHT_BODY},          {{10, 10}, DEHT_TOPLEFT},
      {{60, 10}, DEHT_TOPMIDDLE},  {{110, 10}, DEHT_TOPRIGHT},     {{10, 60}, DEHT_BOTTOMLEFT},
      {{60, 60}, DEHT_BOTTOMMIDDLE}, {{110, 60}, DEHT_BOTTOMRIGHT}, {{10, 35}, DEHT_LEFTMIDDLE},
      {{6, 6}, DEHT_TOPLEFT},      {{5, 5}, DEHT_NONE},            {{200, 200}, DEHT_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(item.HitTest(c.point), c.code) << c.point.x << "," << c.point.y;
  // Overlapping handles of a tiny item: the higher code wins.
  CDiagramEntity tiny;
  tiny.SetRect(0, 0, 2, 2);
  EXPECT_EQ(tiny.HitTest(CPoint(1, 1)), DEHT_RIGHTMIDDLE);
  // The middle of the top edge is (60, 10); 4 units to either side give 56 to 64 and 6 to 14.
  EXPECT_EQ(item.GetHandleRect(DEHT_TOPMIDDLE, item.GetRect()), CRect(56, 6, 64, 14));
  EXPECT_TRUE(item.GetHandleRect(0, item.GetRect()).IsRectNull());
  EXPECT_TRUE(item.GetHandleRect(10, item.GetRect()).IsRectNull());

  // Indexed by hit code. Opposite corners share a diagonal arrow, and a code outside the table
  // gives no cursor.
  const uint32_t cursors[] = {kNoCursor,    IDC_SIZEALL, IDC_SIZENWSE, IDC_SIZENS,  IDC_SIZENESW,
                              IDC_SIZENESW, IDC_SIZENS,  IDC_SIZENWSE, IDC_SIZEWE,  IDC_SIZEWE};
  for (int32_t code = 0; code <= 9; ++code) EXPECT_EQ(item.GetCursor(code), cursors[code]) << code;
  EXPECT_EQ(item.GetCursor(10), kNoCursor);

  EXPECT_TRUE(item.IntersectsRect(CRect(100, 50, 200, 200)));
  EXPECT_TRUE(item.IntersectsRect(CRect(200, 200, 100, 50)));  // normalised first
  EXPECT_FALSE(item.IntersectsRect(CRect(110, 0, 200, 10)));   // touching edges share no area
}

TEST_F(EntityTest, DrawZoomedRoundsAndDrawsHandlesWhenSelected) {
  CDiagramEntity item;
  item.SetRect(3, 3, 13, 9);
  CRecordingDC dc;
  item.DrawZoomed(dc, 1.5);
  EXPECT_EQ(item.GetZoom(), 1.5);
  ASSERT_EQ(dc.Count(CRecordedOp::kFill), 1);
  // 4.5 + 0.5 truncated is 5; 19.5 + 0.5 is 20; 13.5 + 0.5 is 14.
  EXPECT_EQ(dc.Ops()[0].rect, CRect(5, 5, 20, 14));
  EXPECT_EQ(dc.Ops()[0].brush.lbColor, RGB(255, 255, 255));
  EXPECT_EQ(dc.Count(CRecordedOp::kOutline), 1);
  // The first drawing's operations are dropped so that the fills counted next belong to the
  // selected item alone.
  dc.Clear();
  item.Select(true);
  item.DrawZoomed(dc, 1.0);
  EXPECT_EQ(dc.Count(CRecordedOp::kFill), 9);  // the body and eight black handles
  // Handles must be drawn after the body, or its white fill would cover them; the last fill is
  // therefore a handle.
  const CRecordedOp* lastFill = nullptr;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kFill) lastFill = &op;
  ASSERT_NE(lastFill, nullptr);
  EXPECT_EQ(lastFill->brush.lbColor, RGB(0, 0, 0));
  EXPECT_EQ(lastFill->rect, CRect(9, 2, 17, 10));  // the right-middle handle around (13, 6)
}

// Kinds with a pattern count separately, so the statics start at 001 after two buttons. Kinds 3
// and 300 have no pattern and continue one series. The exact numbers rely on the counters being
// reset in SetUp.
TEST_F(EntityTest, DefaultNamesAndGroupNumbers) {
  EXPECT_EQ(hx::NextGroupNumber(), 1);
  EXPECT_EQ(hx::NextGroupNumber(), 2);
  EXPECT_EQ(hx::MakeDefaultControlName(10), "BUTTON_001");
  EXPECT_EQ(hx::MakeDefaultControlName(10), "BUTTON_002");
  EXPECT_EQ(hx::MakeDefaultControlName(11), "STATIC_001");
  EXPECT_EQ(hx::MakeDefaultControlName(3), "UNKNOWN_001");
  EXPECT_EQ(hx::MakeDefaultControlName(300), "UNKNOWN_002");  // one shared counter
  // Two button names are used up already, so this loop takes numbers 3 to 999. Three digits are a
  // minimum width: the next name grows to 1000 and does not wrap.
  for (int i = 3; i < 1000; ++i) hx::MakeDefaultControlName(10);
  EXPECT_EQ(hx::MakeDefaultControlName(10), "BUTTON_1000");
  const std::pair<int, const char*> patterns[] = {
      {1, "LINE_001"},          {2, "TABLE_001"},        {4, "REGION_001"},       {5, "IMAGE_001"},
      {12, "EDIT_001"},         {13, "CHECK_BUTTON_001"}, {14, "COMBO_BOX_001"},  {15, "LIST_BOX_001"},
      {16, "RADIO_BUTTON_001"}, {17, "IP_ADDRESS_001"},  {18, "DATE_PICK_001"},    {19, "TIME_PICK_001"},
      {20, "SPIN_BUTTON_001"},  {21, "HTML_001"},        {22, "COLOR_PICK_001"},   {23, "TREE_CTRL_001"},
      {24, "LISTVIEW_CTRL_001"}, {25, "GROUP_BOX_001"},
  };
  for (const auto& [kind, name] : patterns) EXPECT_EQ(hx::MakeDefaultControlName(kind), name);
}

TEST_F(EntityTest, ZoomedGuiFont) {
  CDiagramEntity item;
  LOGFONT font;
  item.GetZoomedGuiFont(font);
  EXPECT_EQ(font.lfHeight, -10);  // -11 + 0.5 truncated toward zero
  item.SetZoom(2.0);
  item.GetZoomedGuiFont(font);
  // -11 * 2 + 0.5 is -21.5, and truncation toward zero gives -21.
  EXPECT_EQ(font.lfHeight, -21);
}

// A container that records which of its operations the item commands reached.
class CRecordingContainer : public CDiagramEntityContainer {
 public:
  CRecordingContainer() : CDiagramEntityContainer(&m_clipboard) {}
  // Cut is passed on to the base so that the item really leaves the container, and the base in
  // turn calls the virtual Copy, which records a second entry. The other overrides only record, so
  // the item and its neighbours stay unchanged.
  void Cut(CDiagramEntity* i) override { m_vCalls.push_back("Cut"); CDiagramEntityContainer::Cut(i); }
  void Copy(CDiagramEntity*) override { m_vCalls.push_back("Copy"); }
  void Duplicate(CDiagramEntity*) override { m_vCalls.push_back("Duplicate"); }
  void Up(CDiagramEntity*) override { m_vCalls.push_back("Up"); }
  void Down(CDiagramEntity*) override { m_vCalls.push_back("Down"); }
  void Front(CDiagramEntity*) override { m_vCalls.push_back("Front"); }
  void Bottom(CDiagramEntity*) override { m_vCalls.push_back("Bottom"); }
  CDiagramClipboardHandler m_clipboard;
  std::vector<std::string> m_vCalls;
};

TEST_F(EntityTest, ObjectCommandsActBySelectionAndParent) {
  struct Case {
    uint32_t command;
    const char* call;
  } cases[] = {{CMD_COPY, "Copy"}, {CMD_DUPLICATE, "Duplicate"}, {CMD_UP, "Up"}, {CMD_DOWN, "Down"},
               {CMD_FRONT, "Front"}, {CMD_BOTTOM, "Bottom"}};
  int treeCalls = 0;
  // Showing adds 1 and hiding adds 100, so a final total of 1 proves one show and no hide.
  hx::SetPropertyTreeBuilder([&](CDiagramEntity&, void*, bool show) { treeCalls += show ? 1 : 100; });
  for (const Case& c : cases) {
    CRecordingContainer container;
    CDiagramEntity* item = designtest::MakeItem(0, 0, 10, 10, "A");
    container.Add(item);
    EXPECT_FALSE(item->OnObjectCommand(c.command, nullptr, nullptr)) << c.call;  // not selected
    item->Select(true);
    EXPECT_TRUE(item->OnObjectCommand(c.command, nullptr, nullptr)) << c.call;
    EXPECT_EQ(container.m_vCalls, std::vector<std::string>{c.call});
    // Duplicate takes the selection off the original; the other commands in the table leave it
    // selected.
    EXPECT_EQ(item->IsSelected(), c.command != CMD_DUPLICATE);
    CDiagramEntity orphan;
    orphan.Select(true);
    EXPECT_FALSE(orphan.OnObjectCommand(c.command, nullptr, nullptr));  // no parent
  }
  CDiagramEntity orphan;
  orphan.Select(true);
  EXPECT_TRUE(orphan.OnObjectCommand(CMD_PROPERTIES, nullptr, nullptr));  // needs no parent
  EXPECT_EQ(treeCalls, 1);
  EXPECT_FALSE(orphan.OnObjectCommand(99, nullptr, nullptr));
  EXPECT_FALSE(orphan.OnObjectCommand(109, nullptr, nullptr));
  // The builder holds a reference to the local treeCalls, so it must be gone before this test
  // returns.
  hx::SetPropertyTreeBuilder(nullptr);
  EXPECT_TRUE(orphan.OnObjectCommand(CMD_PROPERTIES, nullptr, nullptr));  // no builder: nothing happens

  // Cut runs apart from the table because it empties the container and records two calls where the
  // others record one.
  CRecordingContainer container;
  CDiagramEntity* item = designtest::MakeItem(0, 0, 10, 10, "A");
  container.Add(item);
  item->Select(true);
  EXPECT_TRUE(item->OnObjectCommand(CMD_CUT, nullptr, nullptr));
  EXPECT_EQ(container.GetSize(), 0);
  EXPECT_EQ(container.m_vCalls, (std::vector<std::string>{"Cut", "Copy"}));
}

TEST_F(EntityTest, GroupSelectionSetsTheFlagWithoutSelect) {
  CDiagramClipboardHandler clipboard;
  CDiagramEntityContainer container(&clipboard);
  CDiagramEntity* a = designtest::MakeItem(0, 0, 10, 10, "A", 4);
  CDiagramEntity* b = designtest::MakeItem(0, 0, 10, 10, "B", 4);
  CDiagramEntity* c = designtest::MakeItem(0, 0, 10, 10, "C", 5);
  CDiagramEntity* d = designtest::MakeItem(0, 0, 10, 10, "D", 0);
  for (CDiagramEntity* i : {a, b, c, d}) container.Add(i);
  // Selecting A reaches the items that share its group number: B in group 4 follows, C in group 5
  // and D in group 0 do not.
  a->Select(true);
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(c->IsSelected());
  EXPECT_FALSE(d->IsSelected());
  // The second argument names the item that started the group selection, which lets that item
  // decline its own request.
  EXPECT_FALSE(a->OnObjectCommand(CMD_SELECT_GROUP, a, nullptr));  // the sender itself
  d->Select(true);  // group 0 selects nobody else
  EXPECT_FALSE(c->IsSelected());
}

// The entries arrive by reference, so they are copied to stay readable after the call returns.
class CRecordingPresenter : public IContextMenuPresenter {
 public:
  bool TrackPopupMenu(int32_t x, int32_t y, void* parent, const std::vector<CContextMenuEntry>& entries) override {
    m_point = CPoint(x, y);
    m_pParent = parent;
    m_vEntries = entries;
    return true;
  }
  CPoint m_point;
  void* m_pParent = nullptr;
  std::vector<CContextMenuEntry> m_vEntries;
};

TEST_F(EntityTest, ContextMenuGoesToThePresenter) {
  CDiagramEntity item;
  item.TrackContextMenu(5, 6, nullptr);  // no presenter: nothing shown, nothing fails
  CRecordingPresenter presenter;
  hx::SetContextMenuPresenter(&presenter);
  // Only the address of this int matters: it stands for a parent window and must reach the
  // presenter unchanged.
  int parent = 0;
  item.TrackContextMenu(40, 50, &parent);
  hx::SetContextMenuPresenter(nullptr);
  EXPECT_EQ(presenter.m_point, CPoint(40, 50));
  EXPECT_EQ(presenter.m_pParent, &parent);
  // Entries with command 0 and no text divide the menu into groups. Properties comes last although
  // its number 103 lies between Duplicate and Up, so the order cannot be derived from the numbers.
  std::vector<std::pair<uint32_t, std::string>> expected = {
      {100, "Cut"}, {101, "Copy"}, {102, "Duplicate"}, {0, ""},         {104, "Up"},
      {105, "Down"}, {106, "To front"}, {107, "To back"}, {0, ""}, {103, "Properties"}};
  ASSERT_EQ(presenter.m_vEntries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(presenter.m_vEntries[i].uCommand, expected[i].first);
    EXPECT_EQ(presenter.m_vEntries[i].sText, expected[i].second);
  }
}

class CRecordingDialog : public IDiagramPropertyDialog {
 public:
  void SetEntity(CDiagramEntity* e) override { m_pEntity = e; }
  void SetValues() override { ++m_iValues; }
  CDiagramEntity* m_pEntity = nullptr;
  int m_iValues = 0;
};

TEST_F(EntityTest, BoundDialogAndPageBuilder) {
  CDiagramEntity item;
  CRecordingDialog dialog;
  item.SetPropertyDialog(&dialog, 311);
  EXPECT_EQ(dialog.m_pEntity, &item);
  EXPECT_EQ(item.GetPropertyDialogId(), 311u);
  item.SetRect(0, 0, 5, 5);
  item.MoveBy(1, 1);
  // SetRect and MoveBy refresh the dialog once each; binding it adds no refresh.
  EXPECT_EQ(dialog.m_iValues, 2);

  int built = 0;
  // Builders are found by the item's type word. The sum grows only if both the item and the tree
  // pointer arrive unchanged, and registering nullptr below removes the builder, so the second
  // call adds nothing.
  hx::RegisterControlPageBuilder("basic", [&](CDiagramEntity& e, void* tree) { built += (&e == &item && tree == &built); });
  item.AddControlPropertyItems(&built);
  hx::RegisterControlPageBuilder("basic", nullptr);
  item.AddControlPropertyItems(&built);
  EXPECT_EQ(built, 1);
}

TEST_F(EntityTest, CopyCarriesEverythingTheLineStoresAndTheAnchors) {
  CDiagramClipboardHandler clipboard;
  CDiagramEntityContainer container(&clipboard);
  auto* item = new CDiagramEntity();
  ASSERT_TRUE(item->ParseLine("basic:1,2,30,40,Title,Name,6,X, fix.height ;;"));
  item->SetSizeLimits(CSize(3, 3), CSize(100, 100));
  item->SetHandleSize(6, 6);
  container.Add(item);
  // The clone is a new object that the test must free, hence the unique_ptr. It takes over the
  // parent pointer although it was not added to that container.
  std::unique_ptr<CDiagramEntity> clone(item->Clone());
  EXPECT_EQ(clone->GetLine(), item->GetLine());
  EXPECT_EQ(clone->AnchorsField(), " fix.height ");
  EXPECT_EQ(clone->GetParent(), &container);
  EXPECT_EQ(clone->GetHandleSize(), CSize(6, 6));
  EXPECT_EQ(clone->GetMaxSize(), CSize(100, 100));
  std::unique_ptr<CDiagramEntity> base(CDiagramEntity::CreateFromString("basic:1,2,3,4,T,N,0;"));
  ASSERT_TRUE(base);
  EXPECT_EQ(base->GetMode(), kFormMode);
  // The base factory returns null for a type word other than its own; PlainOrLine depends on that
  // to try the line factory next.
  EXPECT_EQ(CDiagramEntity::CreateFromString("line:1,2,3,4,T,N,0;"), nullptr);
}

}  // namespace
