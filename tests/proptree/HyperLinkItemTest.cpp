/*
 * Tests a tree item that shows a link in a small window laid over its value. Mouse moves start a
 * hover, a timer tick ends it by polling the cursor source, and a click or an activation passes
 * the address to the desktop opener. The fixture replaces the opener and logs mediator calls, so
 * nothing is really launched and the order of notifications can be checked. Colour and underline
 * are read from a recording device context.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/CursorSource.h"
#include "proptree/OptionTreeItemHyperLink.h"
#include "ui/DrawShim.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;
using Link = COptionTreeItemHyperLink;

namespace {

// Records the address and reports success, so a test can check exactly what would have been
// opened.
class CLinkOpener : public hx::ui::IDesktopOpener {
 public:
  bool Open(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

constexpr COLORREF kLink = RGB(0, 0, 255), kHover = RGB(255, 0, 0), kVisited = RGB(128, 0, 128);

class HyperLinkItemTest : public CTreeTest {
 protected:
  // The opener is installed first. Creating the link fails until the item is in a tree, and a
  // second creation is refused, so the address from the first successful call stays in force.
  void SetUp() override {
    hx::ui::SetDesktopOpener(&m_opener);
    MakeTree(400, 200, "Links");
    m_link = new Link;
    EXPECT_FALSE(m_link->CreateHyperLinkItem(0, "x", kLink, kHover, kVisited));  // no tree yet
    m_tree->InsertItem(m_link, m_category);
    m_link->SetLabelText("Home Page");
    EXPECT_TRUE(m_link->CreateHyperLinkItem(0, "https://example.org/", kLink, kHover, kVisited));
    EXPECT_FALSE(m_link->CreateHyperLinkItem(0, "again", kLink, kHover, kVisited));
    m_link->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    ShowTree();
    QApplication::processEvents();
  }
  // Both globals are reset before the base class takes the tree down; the opener is a member and
  // would otherwise be left registered after its end.
  void TearDown() override {
    hx::proptree::SetCursorSource({});
    hx::ui::SetDesktopOpener(nullptr);
    CTreeTest::TearDown();
  }
  QWidget* Window() const { return m_link->GetLinkWindow(); }
  // The cursor source at a point of the link's window.
  void CursorAt(const QPoint& local) {
    const QPoint global = Window()->mapToGlobal(local);
    hx::proptree::SetCursorSource([global] { return global; });
  }
  // Both points are 3 pixels in from an edge at half height. They rely on the text being shorter
  // than the window.
  QPoint InText() const { return QPoint(3, Window()->height() / 2); }
  QPoint RightOfText() const { return QPoint(Window()->width() - 3, Window()->height() / 2); }

  CLinkOpener m_opener;
  Link* m_link = nullptr;
};

TEST_F(HyperLinkItemTest, WindowShowsOverTheValueAndFollowsTheRow) {
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  const CRect& v = m_link->GetValueRect();
  EXPECT_EQ(Window()->geometry(), QRect(v.left, v.top, v.Width(), v.Height()));
  EXPECT_FALSE(m_link->GetTextRect().IsRectEmpty());
  m_link->ShowEditor(false);
  EXPECT_FALSE(Window()->isVisible());
  m_link->ShowEditor(true);
  EXPECT_TRUE(Window()->isVisible());
  m_link->OnExpand(false);
  EXPECT_FALSE(Window()->isVisible());
  m_link->OnExpand(true);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_TRUE(m_calls.empty());  // expanding never reaches the mediator
  // A collapsed category hides it with its row.
  m_category->Expand(false);
  // Expand changes the category, and the layout pass then hides the window of a row that is no
  // longer shown.
  m_tree->RefreshLayout();
  QApplication::processEvents();
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(m_link->GetValueText(), "https://example.org/");
}

// Where several colours apply, read-only grey beats hover and visited, and hover beats visited.
// The underline flags work apart from the colour flags.
TEST_F(HyperLinkItemTest, OptionsAndStateGiveColourAndUnderline) {
  struct Case {
    uint32_t options;
    bool hover, visited, readOnly;
    COLORREF color;
    bool underline;
  } cases[] = {
      {0, false, false, false, kLink, false},
      {0, true, true, false, kLink, false},  // options 0: nothing changes
      {Link::LINK_UNDERLINE, false, false, false, kLink, true},
      {Link::LINK_UNDERLINE_HOVER, false, false, false, kLink, false},
      {Link::LINK_UNDERLINE_HOVER, true, false, false, kLink, true},
      {Link::LINK_USE_HOVER, true, false, false, kHover, false},
      {Link::LINK_USE_VISITED, false, true, false, kVisited, false},
      {Link::LINK_USE_HOVER | Link::LINK_USE_VISITED, true, true, false, kHover, false},
      {Link::LINK_USE_HOVER | Link::LINK_USE_VISITED, false, true, true, HostSysColor(COLOR_GRAYTEXT), false},
  };
  for (const Case& c : cases) {
    // Clears every option bit left by the previous case, then sets the ones under test.
    m_link->SetOption(0xFFFFFFFF, 0);
    m_link->SetOption(c.options, 1);
    m_link->SetVisited(c.visited);
    // Must be lifted before the mouse move, because a read-only item ignores the mouse. The wanted
    // read-only state is set after the hover check.
    m_link->SetReadOnly(false);
    if (c.hover) m_link->MouseMoveAt(CPoint(InText().x(), InText().y()));
    else m_link->MouseMoveAt(CPoint(RightOfText().x(), RightOfText().y()));
    EXPECT_EQ(m_link->IsHovering(), c.hover);
    m_link->SetReadOnly(c.readOnly);
    CRecordingDC dc;
    m_link->PaintWindow(dc, CRect(0, 0, 200, 20));
    const CRecordedOp* text = dc.FindText("https://example.org/");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->crColor, c.color) << c.options;
    EXPECT_EQ(text->font.lfUnderline != 0, c.underline) << c.options;
    // The first recorded operation is the background fill, which keeps the window colour in every
    // state.
    EXPECT_EQ(dc.Ops()[0].brush.lbColor, HostSysColor(COLOR_WINDOW));
  }
}

TEST_F(HyperLinkItemTest, HoverEndsOnATickWithoutMouseEvents) {
  m_link->SetOption(Link::LINK_UNDERLINE_HOVER, 1);
  QTest::mouseMove(Window(), RightOfText());
  // Coming from a point beside the text makes this a real move onto it, which starts the hover and
  // its timer.
  QTest::mouseMove(Window(), InText());
  QApplication::processEvents();
  EXPECT_TRUE(m_link->IsHovering());
  EXPECT_TRUE(m_link->IsUnderlined());
  EXPECT_TRUE(m_link->IsHoverTimerActive());
  EXPECT_EQ(Window()->cursor().shape(), Qt::PointingHandCursor);
  CursorAt(InText());
  m_link->HoverTick();  // still over the text: nothing ends
  EXPECT_TRUE(m_link->IsHovering());
  CursorAt(RightOfText());
  m_link->HoverTick();
  EXPECT_FALSE(m_link->IsHovering());
  EXPECT_FALSE(m_link->IsUnderlined());
  EXPECT_FALSE(m_link->IsHoverTimerActive());
  // The real timer ends it too.
  m_link->MouseMoveAt(CPoint(InText().x(), InText().y()));
  EXPECT_TRUE(m_link->IsHovering());
  // The cursor source still gives the point right of the text, so a real tick ends the hover
  // without any further mouse event.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !m_link->IsHovering(); }, 1000));
}

TEST_F(HyperLinkItemTest, ClickOnTheTextOpensTheLinkAsOneArgument) {
  QTest::mouseClick(Window(), Qt::LeftButton, {}, RightOfText());
  EXPECT_TRUE(m_opener.urls.empty());  // right of a short text
  EXPECT_FALSE(m_link->IsVisited());
  // Hit testing goes by the text and not by the window, so the same click a little further left
  // opens the link.
  QTest::mouseClick(Window(), Qt::LeftButton, {}, InText());
  ASSERT_EQ(m_opener.urls.size(), 1u);
  EXPECT_EQ(m_opener.urls[0], "https://example.org/");
  EXPECT_TRUE(m_link->IsVisited());
  EXPECT_TRUE(m_link->IsHoverTimerActive());
  // Activation opens it too.
  m_opener.urls.clear();
  m_link->Activate();
  ASSERT_EQ(m_opener.urls.size(), 1u);
  EXPECT_TRUE(Window()->hasFocus());
  // The two mouse clicks left no entry here; the one logged call comes from Activate.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"activate Home Page"}));
}

// Read-only blocks both ways of opening, the click and the activation, and the link does not
// become visited.
TEST_F(HyperLinkItemTest, ReadOnlyIgnoresTheMouseAndIsNotOpened) {
  m_link->SetReadOnly(true);
  QTest::mouseMove(Window(), InText());
  EXPECT_FALSE(m_link->IsHovering());
  QTest::mouseClick(Window(), Qt::LeftButton, {}, InText());
  m_link->Activate();
  EXPECT_TRUE(m_opener.urls.empty());
  EXPECT_FALSE(m_link->IsVisited());
}

TEST_F(HyperLinkItemTest, RefusedLinkOpensNothingButIsVisited) {
  // mkstemp writes the final name into this buffer, so it has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/hxlinkXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The execute bits are what makes the opener be skipped for this file.
  chmod(path, 0755);
  m_link->SetLinkText(std::string("file://") + path);
  // Paints at once, so the new text is laid out before the click lands on it.
  Window()->repaint();
  QTest::mouseClick(Window(), Qt::LeftButton, {}, InText());
  EXPECT_TRUE(m_opener.urls.empty());  // an executable never opens from a link
  // Visited records that the link was clicked, not that something was opened.
  EXPECT_TRUE(m_link->IsVisited());
  std::remove(path);
}

TEST_F(HyperLinkItemTest, LinkCursorIsAlwaysOneThatShows) {
  const QCursor cross(Qt::CrossCursor);
  m_link->SetLinkCursor(&cross);
  m_link->MouseMoveAt(CPoint(InText().x(), InText().y()));
  EXPECT_EQ(Window()->cursor().shape(), Qt::CrossCursor);
  // Null brings back the hand. The window changes at once, without another mouse move, because the
  // pointer is still over the text.
  m_link->SetLinkCursor(nullptr);
  EXPECT_EQ(m_link->GetLinkCursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Window()->cursor().shape(), Qt::PointingHandCursor);
  m_link->MouseMoveAt(CPoint(RightOfText().x(), RightOfText().y()));
  EXPECT_EQ(Window()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HyperLinkItemTest, FocusMovedInsideTheTreeCommits) {
  m_link->Activate();
  ASSERT_TRUE(Window()->hasFocus());
  // Activate has already logged a call, so the log is emptied to make the commit the first entry.
  m_calls.clear();
  // Focus goes to another window of the same tree. The item must lose it, commit through the
  // mediator, and leave the change notice as the last entry in the sink's log.
  m_tree->GetListWindow()->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(m_link->HasFocus());
  ASSERT_FALSE(m_calls.empty());
  EXPECT_EQ(m_calls[0], "commit Home Page");
  EXPECT_EQ(m_sink.log.back(), std::to_string(OTN_ITEMCHANGED) + " Home Page");
}

}  // namespace
