/*
 * Checks the layer between the UI code and the desktop: file filter conversion, the common
 * dialogs, the font catalogue and the opening of links. Fakes are installed through
 * SetShellDialogs and SetDesktopOpener, which act for the whole process. Since the fakes are local
 * objects, each test that installs one passes nullptr before it returns. The colour dialog test
 * relies on this, because it goes through the same ShellDialogs() and expects a real QColorDialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <sys/stat.h>

#include "../common/TempFolder.h"
#include "PropTreeTestSupport.h"
#include "ui/ShellSeams.h"

namespace {

// The filter is a run of label and pattern pairs split at '|', with or without closing bars.
// Semicolons between patterns become single spaces, "*.*" becomes "*", and a label with no pattern
// yields no entry.
TEST(ShellSeams, FileFilterTable) {
  struct Case {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"Scripts|*.tv;*.tvh|All files|*.*||", {"Scripts (*.tv *.tvh)", "All files (*)"}},
      {"Text|*.txt|", {"Text (*.txt)"}},
      {"Images|*.bmp; *.png", {"Images (*.bmp *.png)"}},
      {"", {}},
      {"Lonely", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(hx::ui::ConvertFileFilter(c.filter), c.expected) << c.filter;
}

// Answers every dialog with a preset result and logs what it was asked.
class CFakeDialogs : public hx::ui::IShellDialogs {
 public:
  // On cancel the fake leaves the output untouched, as the other three do, so the test can see
  // that the caller's initial value survives.
  bool ChooseColor(QWidget*, COLORREF initial, uint32_t flags, COLORREF* chosen) override {
    log.push_back("color " + std::to_string(initial) + " " + std::to_string(flags));
    if (bOk) *chosen = RGB(9, 8, 7);
    return bOk;
  }
  bool OpenFiles(QWidget*, const std::string&, const std::string&, const std::string& filter, uint32_t flags,
                 std::vector<std::string>* paths) override {
    log.push_back("open " + filter + " " + std::to_string(flags));
    if (bOk) *paths = {"/a", "/b"};
    return bOk;
  }
  bool SaveFile(QWidget*, const std::string&, const std::string&, const std::string&, const std::string& suffix,
                uint32_t, std::string* path) override {
    log.push_back("save " + suffix);
    if (bOk) *path = "/c." + suffix;
    return bOk;
  }
  bool ChooseFolder(QWidget*, const std::string&, const std::string&, uint32_t, std::string* path) override {
    log.push_back("folder");
    if (bOk) *path = "/d";
    return bOk;
  }
  bool bOk = true;
  std::vector<std::string> log;
};

TEST(ShellSeams, FakeDialogsAnswerOkAndCancel) {
  CFakeDialogs fake;
  hx::ui::SetShellDialogs(&fake);
  // Each pass logs four entries, so log[0] and log[1] below belong to the accepted pass.
  for (bool ok : {true, false}) {
    fake.bOk = ok;
    COLORREF color = 0;
    EXPECT_EQ(hx::ui::ShellDialogs().ChooseColor(nullptr, RGB(1, 0, 0), CC_FULLOPEN | CC_ANYCOLOR, &color), ok);
    EXPECT_EQ(color, ok ? RGB(9, 8, 7) : 0u);
    std::vector<std::string> paths;
    EXPECT_EQ(hx::ui::ShellDialogs().OpenFiles(nullptr, "", "", "All|*.*|", OFN_ALLOWMULTISELECT, &paths), ok);
    EXPECT_EQ(paths.size(), ok ? 2u : 0u);
    std::string path;
    EXPECT_EQ(hx::ui::ShellDialogs().SaveFile(nullptr, "", "", "", "tv", 0, &path), ok);
    EXPECT_EQ(path, ok ? "/c.tv" : "");
    path.clear();
    EXPECT_EQ(hx::ui::ShellDialogs().ChooseFolder(nullptr, "", "", BIF_RETURNONLYFSDIRS, &path), ok);
    EXPECT_EQ(path, ok ? "/d" : "");
  }
  EXPECT_EQ(fake.log[0], "color 1 258");
  EXPECT_EQ(fake.log[1], "open All|*.*| 512");
  hx::ui::SetShellDialogs(nullptr);
}

TEST(ShellSeams, RealColourDialogClosedByTimer) {
  for (bool accept : {true, false}) {
    // The timer must be set before ChooseColor, which does not return until its dialog closes. It
    // fires inside the dialog's event loop and closes the visible colour dialog from there.
    QTimer::singleShot(50, [accept] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) {
          if (accept) dialog->accept();
          else dialog->reject();
        }
    });
    COLORREF color = 0;
    EXPECT_EQ(hx::ui::ShellDialogs().ChooseColor(nullptr, RGB(10, 20, 30), CC_RGBINIT, &color), accept);
    // Accepting an untouched dialog returns the initial colour, which shows that CC_RGBINIT was
    // honoured; after a reject the variable keeps its 0.
    EXPECT_EQ(color, accept ? RGB(10, 20, 30) : 0u);
  }
}

// Needs the DejaVu Sans family on the machine. Being scalable, it has to be listed as TrueType and
// have no fixed raster sizes.
TEST(ShellSeams, CatalogFindsDejaVuScalable) {
  bool found = false;
  for (const hx::ui::FontFamilyEntry& e : hx::ui::FontCatalog().Families())
    if (std::string(e.lf.lfFaceName) == "DejaVu Sans") {
      found = true;
      EXPECT_EQ(e.uType, hx::ui::TRUETYPE_FONTTYPE);
      // A negative lfHeight gives the character height rather than the cell height.
      EXPECT_LT(e.lf.lfHeight, 0);
    }
  EXPECT_TRUE(found);
  const auto styles = hx::ui::FontCatalog().Styles("DejaVu Sans");
  bool bold = false;
  for (const auto& s : styles) bold = bold || (s.iWeight == 700 && !s.bItalic);
  EXPECT_TRUE(bold);
  EXPECT_TRUE(hx::ui::FontCatalog().RasterSizes("DejaVu Sans").empty());
  EXPECT_EQ(hx::ui::ScreenLogPixelsY(), 96);
}

class CRecordingOpener : public hx::ui::IDesktopOpener {
 public:
  // Reports success each time, so a false result from OpenUrl can only be its own refusal.
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

TEST(ShellSeams, OpenUrlPassesOnlySafeLinks) {
  hxtest::TempFolder folder("hxurl");
  const std::string doc = folder.Path() + "/notes.txt", tool = folder.Path() + "/tool.sh",
                    launcher = folder.Path() + "/app.desktop";
  // Each stream is a temporary, so its file is written and closed before the next statement.
  for (const std::string& p : {doc, tool, launcher}) std::ofstream(p) << "x";
  chmod(tool.c_str(), 0755);
  CRecordingOpener opener;
  hx::ui::SetDesktopOpener(&opener);
  struct Case {
    std::string text;
    bool opens;
    std::string url;
  } cases[] = {
      {"https://example.org/a b", true, "https://example.org/a%20b"},
      {"http://example.org", true, "http://example.org"},
      {"mailto:someone@example.org", true, "mailto:someone@example.org"},
      {"example.org/x", true, "http://example.org/x"},
      {"file://" + doc, true, "file://" + doc},
      {doc, true, "file://" + doc},
      {"file://" + tool, false, ""},
      {tool, false, ""},
      {"file://" + launcher, false, ""},
      {"file://" + folder.Path(), false, ""},
      {"file://" + folder.Path() + "/missing.txt", false, ""},
      {"javascript:x", false, ""},
      {"ftp://example.org/f", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    opener.opened.clear();
    EXPECT_EQ(hx::ui::OpenUrl(c.text), c.opens) << c.text;
    if (c.opens) {
      // ASSERT, because the next line indexes the list.
      ASSERT_EQ(opener.opened.size(), 1u) << c.text;
      EXPECT_EQ(opener.opened[0], c.url);
    } else {
      EXPECT_TRUE(opener.opened.empty()) << c.text;
    }
  }
  hx::ui::SetDesktopOpener(nullptr);
}

}  // namespace
