// The file and folder chooser: layout, filters, paths, the dialog seam and the button.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <memory>

#include "FormTestSupport.h"
#include "engine/host/HostServices.h"
#include "formctl/XMLFormFileChooser.h"
#include "ui/FileChooser.h"

namespace {

// The face is the larger of 16 and the text width, plus 11 pixels around it. A picture gives 16 +
// 11 = 27, so the button starts at 200 - 27 = 173. Text 40 wide gives 51 and starts at 149, and
// text 300 wide would need 311, more than the client has.
TEST(ChooserRules, LayoutTable) {
  const CRect client(0, 0, 200, 24);
  struct Case {
    uint32_t flags;
    int textWidth;
    CRect button;
  } cases[] = {
      {FDB_PICTURE, 0, CRect(173, 0, 200, 24)},
      {FDB_PICTURE | FDB_BUTTON_LEFT, 0, CRect(0, 0, 27, 24)},
      {0, 40, CRect(149, 0, 200, 24)},
      {0, 5, CRect(173, 0, 200, 24)},     // at least 16 wide
      {0, 300, CRect(0, 0, 200, 24)},     // too wide: the whole client
  };
  for (const Case& c : cases) EXPECT_EQ(CXMLFormFileDirBrowseCtrl::ButtonRect(client, c.flags, c.textWidth), c.button) << c.flags;
  // The edit takes what the button leaves, with 2 pixels free at each side, 3 above and 2 below.
  // With the button on the right it ends at 173 - 2 = 171; with the button on the left it starts
  // at 27 + 2 = 29.
  EXPECT_EQ(CXMLFormFileDirBrowseCtrl::EditRect(client, CRect(173, 0, 200, 24)), CRect(2, 3, 171, 22));
  EXPECT_EQ(CXMLFormFileDirBrowseCtrl::EditRect(client, CRect(0, 0, 27, 24)), CRect(29, 3, 198, 22));
}

// Input is description|patterns pairs. Pairs are joined by ";;", patterns by a blank instead of
// ";", and "*.*" turns into "*" in the pattern part only, so a description that holds "(*.*)"
// keeps it. The last row shows that the closing "||" may be absent.
TEST(ChooserRules, FilterTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"All Files (*.*)|*.*||", "All Files (*.*) (*)"},
      {"Scripts|*.tv;*.tvx|All|*.*||", "Scripts (*.tv *.tvx);;All (*)"},
      {"", ""},
      {"Text|*.txt", "Text (*.txt)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CXMLFormFileDirBrowseCtrl::ConvertFilter(c.in).toStdString(), c.out) << c.in;
}

// Each test gets a chooser on an active fake form, with the dialog replaced by a fake that records
// requests and hands out queued answers.
class Chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seam gets the address of a fixture member, so TearDown has to take it out again before
    // the fixture dies.
    hx::ui::SetFileChooser(&fake);
    form = std::make_unique<CFakeFormWindow>();
    chooser = new CXMLFormFileDirBrowseCtrl;
    ASSERT_TRUE(chooser->Create(CRect(20, 20, 220, 44), form.get(), 19001, 3000));
    ASSERT_TRUE(ShowActive(form.get()));
    QApplication::processEvents();
    // Showing and activating the form may log entries; tests compare the whole log, so it starts
    // empty.
    form->log.clear();
  }
  void TearDown() override {
    // The form goes first, while the fake is still installed.
    form.reset();
    hx::ui::SetFileChooser(nullptr);
  }
  // Reads the rectangle on every call, so the point follows a change of style or size.
  QPoint ButtonCentre() const {
    const CRect b = chooser->GetButtonRect();
    return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
  hx::ui::CFakeFileChooser fake;
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormFileDirBrowseCtrl* chooser = nullptr;
};

TEST_F(Chooser, FolderPathsAndParts) {
  // Under these flags the text is taken as a folder: a separator is added unless the text already
  // ends in "/" or "\", empty text stays empty, and there is no file name.
  chooser->SetStyleFlags(0xD2);
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {{"/home/a", "/home/a/"}, {"/home/a/", "/home/a/"}, {"c:\\x\\", "c:\\x\\"}, {"", ""}};
  for (const Case& c : cases) {
    chooser->SetPathText(c.text);
    EXPECT_EQ(chooser->GetPath(), c.path) << c.text;
    EXPECT_EQ(chooser->GetFileName(), "");
  }
  chooser->SetStyleFlags(0x0A);
  chooser->SetPathText("/data/report.final.txt");
  EXPECT_EQ(chooser->GetFileName(), "report.final.txt");
  EXPECT_EQ(chooser->GetFileExtension(), "txt");
  // The extension starts after the last dot, but the title ends at the first one, so "final" is in
  // neither.
  EXPECT_EQ(chooser->GetFileTitle(), "report");
  chooser->SetPathText("c:\\dir\\plain");
  EXPECT_EQ(chooser->GetFileName(), "plain");
  // Without a dot the whole name counts as the extension and nothing is left for the title. A
  // backslash separates folders as well as a slash does.
  EXPECT_EQ(chooser->GetFileExtension(), "plain");
  EXPECT_EQ(chooser->GetFileTitle(), "");
}

TEST_F(Chooser, ThreeChosenFilesAreWalkedThenTheNullPosition) {
  chooser->SetFilter("Scripts|*.tv||");
  // One answer carries all the paths, separated by line feeds. Only one is queued, so the second
  // Browse below finds none and counts as cancelled.
  fake.m_answers.push_back("/a/one.tv\n/a/two.tv\n/a/three.tv");
  EXPECT_EQ(chooser->Browse(), 1);
  ASSERT_EQ(fake.m_requests.size(), 1u);
  EXPECT_EQ(fake.m_requests[0].sFilter.toStdString(), "Scripts (*.tv)");
  EXPECT_TRUE(fake.m_requests[0].bMultiple);
  EXPECT_EQ(chooser->GetCount(), 3u);
  // The position is advanced by GetNextPathName through its reference and becomes 0 after the last
  // path, which ends the loop.
  size_t position = chooser->GetStartPosition();
  std::vector<std::string> seen;
  while (position) seen.push_back(chooser->GetNextPathName(position));
  EXPECT_EQ(seen, (std::vector<std::string>{"/a/one.tv", "/a/two.tv", "/a/three.tv"}));
  EXPECT_EQ(chooser->GetEdit()->text(), "/a/one.tv");
  // The form hears one message for the whole selection, not one for each file, with the two
  // numbers given to Create.
  EXPECT_EQ(form->log, (std::vector<std::string>{"message 19001 3000"}));
  // Cancelled: 2, and the paths stay.
  EXPECT_EQ(chooser->Browse(), 2);
  EXPECT_EQ(chooser->GetCount(), 3u);
}

TEST_F(Chooser, PressesAndEnter) {
  // A press inside released outside opens nothing.
  QTest::mousePress(chooser, Qt::LeftButton, Qt::NoModifier, ButtonCentre());
  EXPECT_TRUE(chooser->IsPressed());
  // The point (5, 5) lies over the edit, outside the button on the right.
  QTest::mouseRelease(chooser, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(fake.m_requests.empty());
  QTest::mousePress(chooser, Qt::LeftButton, Qt::NoModifier, ButtonCentre());
  QTest::mouseRelease(chooser, Qt::LeftButton, Qt::NoModifier, ButtonCentre());
  // No answer is queued, but the fake records the request even when the dialog ends as cancelled.
  EXPECT_EQ(fake.m_requests.size(), 1u);
  // Enter in the edit opens the dialog.
  chooser->setFocus();
  QApplication::processEvents();
  // The chooser passes the focus it is given on to its edit.
  EXPECT_TRUE(chooser->GetEdit()->hasFocus());
  QTest::keyClick(chooser->GetEdit(), Qt::Key_Return);
  EXPECT_EQ(fake.m_requests.size(), 2u);
}

TEST_F(Chooser, AHotFlatButtonShowsItsRaisedEdge) {
  chooser->SetStyleFlags(FDB_PICTURE | FDB_PICTURE_1 | FDB_FLAT);
  const CRect b = chooser->GetButtonRect();
  QImage cold = chooser->grab().toImage();
  // A flat button has no edge while cold, so its leftmost column shows the plain face. Five pixels
  // down keeps the sample away from the corner.
  const QColor face = cold.pixelColor(b.left, b.top + 5);
  QTest::mouseMove(chooser, ButtonCentre());
  QMouseEvent move(QEvent::MouseMove, QPointF(ButtonCentre()), QPointF(chooser->mapToGlobal(ButtonCentre())),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // Sending the event directly makes the hot state independent of whether the platform delivers
  // the simulated mouse move.
  QApplication::sendEvent(chooser, &move);
  EXPECT_TRUE(chooser->IsHot());
  QImage hot = chooser->grab().toImage();
  EXPECT_NE(hot.pixelColor(b.left, b.top + 5), face);                 // the shadow on the left
  EXPECT_NE(hot.pixelColor(b.right - 1, b.top + 5), face);            // the highlight on the right
}

TEST_F(Chooser, TheBrowseTipShowsOverTheButtonOnly) {
  const auto Hover = [&](QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, chooser->mapToGlobal(at));
    QApplication::sendEvent(chooser, &help);
    QApplication::processEvents();
  };
  Hover(ButtonCentre());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Browse");
  const CRect b = chooser->GetButtonRect();
  // Picks a point at the end of the control away from the button, whichever side the button is on.
  Hover(QPoint(b.left > 10 ? 4 : chooser->width() - 4, chooser->height() / 2));
  // Qt hides a tip after a short delay.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST_F(Chooser, EachWarningOnce) {
  const std::string file = ::testing::TempDir() + "chooser_debug.txt";
  // A file left by an earlier run could add to the counts.
  std::remove(file.c_str());
  setenv("HALVEX_DEBUG_OUTPUT", file.c_str(), 1);
  chooser->resize(200, 12);  // a face below 16 pixels
  for (int i = 0; i < 3; ++i) chooser->grab();
  // Second situation: text mode, with a caption far wider than the 40 pixel control. As before,
  // three paints must give one warning.
  chooser->SetStyleFlags(0);
  chooser->SetButtonText("Browse for a file");
  chooser->resize(40, 12);
  for (int i = 0; i < 3; ++i) chooser->grab();
  // Taken back before the first assertion that can leave the test, so later tests do not inherit
  // it.
  unsetenv("HALVEX_DEBUG_OUTPUT");
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("draw the selected icon!"), 1);
  EXPECT_EQ(count("draw the selected text!"), 1);
}

}  // namespace

namespace {

// Whether any pixel of the rectangle has the colour.
bool Shows(const QImage& image, const CRect& r, const QColor& color) {
  // Right and bottom are exclusive. Widget coordinates are used as image pixels, which fits a
  // device pixel ratio of 1, and the rectangle must lie inside the image.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (image.pixelColor(x, y) == color) return true;
  return false;
}

TEST_F(Chooser, DisabledLookGreysThePicturesTheTextAndTheEdit) {
  struct Case {
    uint32_t flags;
    QColor lit;  // a colour only the enabled picture has
  } cases[] = {
      {FDB_PICTURE | FDB_PICTURE_1, QColor(255, 255, 0)},
      {FDB_PICTURE | FDB_PICTURE_2, QColor(255, 255, 0)},
      {FDB_PICTURE | FDB_PICTURE_3, QColor(0, 0, 255)},
  };
  // Valid for all the cases: each picture button has the same width, and a text button is never
  // narrower than that.
  const CRect face = chooser->GetButtonRect();
  for (const Case& c : cases) {
    chooser->SetStyleFlags(c.flags);
    // The previous round left the control disabled.
    chooser->EnableControl(true);
    const QImage on = chooser->grab().toImage();
    EXPECT_TRUE(Shows(on, face, c.lit)) << c.flags;
    EXPECT_TRUE(Shows(on, face, QColor(0, 0, 0))) << c.flags;
    chooser->EnableControl(false);
    const QImage off = chooser->grab().toImage();
    EXPECT_FALSE(Shows(off, face, c.lit)) << c.flags;
    EXPECT_FALSE(Shows(off, face, QColor(0, 0, 0))) << c.flags;
    EXPECT_TRUE(Shows(off, face, QColor(128, 128, 128))) << c.flags;
  }
  EXPECT_FALSE(chooser->GetEdit()->isEnabled());

  // Text mode: the button text in the grey text colour.
  chooser->SetStyleFlags(0);
  chooser->SetButtonText("...");
  chooser->EnableControl(true);
  // Index 17 is the Win32 system colour for grey text. The check on the enabled button shows that
  // this colour is not there anyway.
  const COLORREF grey = hx::Host().GetSysColor(17);
  const QColor greyText(GetRValue(grey), GetGValue(grey), GetBValue(grey));
  EXPECT_FALSE(Shows(chooser->grab().toImage(), face, greyText));
  chooser->EnableControl(false);
  EXPECT_TRUE(Shows(chooser->grab().toImage(), face, greyText));
  EXPECT_FALSE(Shows(chooser->grab().toImage(), face, QColor(0, 0, 0)));
}

}  // namespace
