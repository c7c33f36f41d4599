/*
 * Tests the file row: how its path list becomes display text, which dialog it opens and what
 * happens with the answer. A fake set of shell dialogs stands in for the real ones, returning
 * prepared paths and logging each file or folder request, while real files in a temporary
 * directory let the row tell existing paths from missing ones. Activating the row goes through the
 * fake to the path list, then to the row height, the commit call and the change notification. A
 * test sets the fake's answer and accept fields before it activates the row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "proptree/OptionTreeItemFile.h"

namespace {

// Answers the dialogs with prepared paths and records what it was asked.
class CFakeFileDialogs : public hx::ui::IShellDialogs {
 public:
  bool ChooseColor(QWidget*, COLORREF, uint32_t, COLORREF*) override { return false; }
  bool OpenFiles(QWidget*, const std::string&, const std::string& initial, const std::string& filter, uint32_t flags,
                 std::vector<std::string>* paths) override {
    asked.push_back("open " + initial + " " + filter + " " + std::to_string(flags));
    // A cancelled dialog is logged all the same and leaves the output untouched. Here an empty
    // answer still counts as accepted, unlike in the two functions for a single path.
    if (!accept) return false;
    *paths = answer;
    return true;
  }
  bool SaveFile(QWidget*, const std::string&, const std::string& initial, const std::string&, const std::string& ext,
                uint32_t, std::string* path) override {
    // Filter and flags are left out of this entry, so a test can check the initial name and the
    // extension alone.
    asked.push_back("save " + initial + " " + ext);
    // An empty answer counts as a cancel, because front() needs at least one path.
    if (!accept || answer.empty()) return false;
    *path = answer.front();
    return true;
  }
  bool ChooseFolder(QWidget*, const std::string& title, const std::string& initial, uint32_t,
                    std::string* path) override {
    asked.push_back("folder " + title + " " + initial);
    if (!accept || answer.empty()) return false;
    *path = answer.front();
    return true;
  }
  std::vector<std::string> answer;
  std::vector<std::string> asked;
  bool accept = true;
};

class FileItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    m_dir = std::filesystem::temp_directory_path() / ("hx_fileitem_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    // One plain extension, none and a double one, for the tests that split names. Each stream is a
    // temporary, so its file is written and closed before the next is made.
    for (const char* n : {"report.tv", "notes", "data.tar.gz"}) std::ofstream(m_dir / n) << "x";
    // The dialogs are set for the whole process and point to a fixture member, so TearDown has to
    // reset them before that member is gone.
    hx::ui::SetShellDialogs(&m_dialogs);
    MakeTree(360, 300, "Files");
    m_file = new COptionTreeItemFile;
    m_tree->InsertItem(m_file, m_category);
    m_file->SetLabelText("Scripts");
    m_file->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    ShowTree();
  }
  void TearDown() override {
    hx::ui::SetShellDialogs(nullptr);
    CTreeTest::TearDown();
    // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string P(const char* name) const { return (m_dir / name).string(); }

  std::filesystem::path m_dir;
  CFakeFileDialogs m_dialogs;
  COptionTreeItemFile* m_file = nullptr;
};

// Runs one list of four paths through the display options. Name, title and extension leave out the
// missing file and give three parts; full path, folder and drive keep four. A title loses just its
// last extension, so "data.tar.gz" becomes "data.tar". The drive case has four empty parts and
// thus three line breaks. With full path and name both set, the full path wins.
TEST_F(FileItemTest, DisplayOptions) {
  ASSERT_TRUE(m_file->CreateFileItem(P("report.tv"), "", "", 0, 0));
  EXPECT_EQ(m_file->GetItemKind(), 11);
  for (const char* n : {"notes", "data.tar.gz", "missing.txt"}) m_file->AddFileName(P(n));
  const std::string dir = m_dir.string() + "/";
  const struct {
    uint32_t option;
    std::string text;
  } cases[] = {
      {OT_FILE_SHOWFULLPATH | OT_FILE_SHOWNAME,
       P("report.tv") + "\n" + P("notes") + "\n" + P("data.tar.gz") + "\n" + P("missing.txt")},
      {OT_FILE_SHOWNAME, "report.tv\nnotes\ndata.tar.gz"},
      {OT_FILE_SHOWTITLE, "report\nnotes\ndata.tar"},
      {OT_FILE_SHOWEXT, "tv\n\ngz"},  // no extension: an empty part
      {OT_FILE_SHOWFOLDER, dir + "\n" + dir + "\n" + dir + "\n" + dir},
      {OT_FILE_SHOWDRIVE, "\n\n\n"},
      {0, "No selection made."},
  };
  for (const auto& c : cases) {
    // Clears all option bits first, so that no case inherits a flag from the one before.
    m_file->SetOption(0xFFFFFFFF, 0);
    m_file->SetOption(c.option, 1);
    EXPECT_EQ(m_file->BuildValueText(), c.text) << c.option;
  }
  // An item that is in no tree refuses to be created and keeps its list empty.
  COptionTreeItemFile loose;
  EXPECT_FALSE(loose.CreateFileItem("a", "", "", 0, 0));
  EXPECT_TRUE(loose.GetFiles().empty());
}

TEST_F(FileItemTest, EmptyInitialPathShowsNoSelection) {
  ASSERT_TRUE(m_file->CreateFileItem("", "", "", OT_FILE_SHOWFULLPATH, 0));
  // The empty path is kept as an entry; it is the display that turns it into the placeholder text.
  ASSERT_EQ(m_file->GetFiles().size(), 1u);
  CRecordingDC dc;
  m_file->DrawValue(&dc, CRect(150, 21, 360, 41));
  EXPECT_NE(dc.FindText("No selection made."), nullptr);
  EXPECT_EQ(m_file->GetValueText(), "No selection made.");
  m_dialogs.accept = false;
  m_file->Activate();
  // Without the open or folder option the row asks for a save name. The two blanks are the
  // separators around the empty name, followed by an empty extension.
  EXPECT_EQ(m_dialogs.asked, std::vector<std::string>{"save  "});  // an empty name
  // A missing single file under the name option.
  m_file->SetOption(OT_FILE_SHOWFULLPATH, 0);
  m_file->SetOption(OT_FILE_SHOWNAME, 1);
  m_file->AddFileName(P("missing.txt"));
  EXPECT_EQ(m_file->BuildValueText(), "No selection made.");
}

TEST_F(FileItemTest, ThreeFilesGiveThreeLinesAndATallerRow) {
  ASSERT_TRUE(m_file->CreateFileItem(P("report.tv"), "tv", "Scripts|*.tv|All|*.*||", OT_FILE_OPENDIALOG | OT_FILE_SHOWNAME,
                                     OFN_ALLOWMULTISELECT));
  m_dialogs.answer = {P("report.tv"), P("notes"), P("data.tar.gz")};
  m_calls.clear();
  m_sink.log.clear();
  m_file->Activate();
  ASSERT_EQ(m_dialogs.asked.size(), 1u);
  // The row adds OFN_EXPLORER to the flags it was given.
  EXPECT_EQ(m_dialogs.asked[0], "open " + P("report.tv") + " Scripts|*.tv|All|*.*|| " +
                                    std::to_string(OFN_ALLOWMULTISELECT | OFN_EXPLORER));
  EXPECT_EQ(m_file->GetFiles(), m_dialogs.answer);
  EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "commit Scripts"), m_calls.end());
  EXPECT_EQ(std::count(m_sink.log.begin(), m_sink.log.end(), "-1105 Scripts"), 1);
  // A text line takes the font's height plus 3. With a font 13 high, three files would need 48
  // pixels plus the padding.
  const int line = std::abs(m_tree->GetNormalFont().GetLogFont().lfHeight) + 3;
  EXPECT_EQ(m_file->GetItemHeight(), 3 * line + m_tree->GetPadding());
  EXPECT_TRUE(m_file->IsLabelOnTop());
  CRecordingDC dc;
  m_file->DrawValue(&dc, CRect(150, 21, 360, 21 + 3 * line));
  // One line a path, from the top of the value (not centred).
  const std::vector<const CRecordedOp*> texts = dc.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->text, "report.tv");
  EXPECT_EQ(texts[2]->text, "data.tar.gz");
  // The text starts one pixel inside the value rectangle on both axes: 150 gives 151, and 21 gives
  // 22.
  EXPECT_EQ(texts[0]->rect.left, 151);
  EXPECT_EQ(texts[0]->rect.top, 22);
  EXPECT_GT(texts[1]->rect.top, texts[0]->rect.top);
  // The dialog's positions walk the three paths.
  int pos = m_file->GetDialog().GetStartPosition();
  EXPECT_EQ(pos, 1);
  std::vector<std::string> walked;
  while (pos != 0) walked.push_back(m_file->GetDialog().GetNextPathName(pos));
  EXPECT_EQ(walked, m_dialogs.answer);
  // With several files chosen, the getters for a single file answer for the first path.
  EXPECT_EQ(m_file->GetDialog().GetFileName(), "report.tv");
  EXPECT_EQ(m_file->GetDialog().GetFileTitle(), "report");
  EXPECT_EQ(m_file->GetDialog().GetFileExt(), "tv");
  EXPECT_EQ(m_file->GetDialog().GetFolderPath(), m_dir.string() + "/");
  EXPECT_EQ(m_file->GetDialog().GetDrive(), "");
  // One file again: the row goes back to its height and the label to the centre.
  m_dialogs.answer = {P("notes")};
  m_file->Activate();
  EXPECT_EQ(m_file->GetItemHeight(), 21);
  EXPECT_FALSE(m_file->IsLabelOnTop());
}

// A cancelled dialog must leave the paths, the notifications and the commits alone; an accepted
// one replaces the list with the chosen folder and notifies once.
TEST_F(FileItemTest, CancelKeepsThePathsAndFolderPicks) {
  ASSERT_TRUE(m_file->CreateFileItem(P("notes"), "", "", OT_FILE_PICKFOLDER | OT_FILE_SHOWFULLPATH, BIF_RETURNONLYFSDIRS));
  m_dialogs.accept = false;
  m_sink.log.clear();
  m_calls.clear();
  m_file->Activate();
  EXPECT_EQ(m_dialogs.asked, std::vector<std::string>{"folder Select Folder " + P("notes")});
  EXPECT_EQ(m_file->GetFiles(), std::vector<std::string>{P("notes")});
  EXPECT_TRUE(m_sink.log.empty());
  // Only commits are counted, because activating the row can leave an entry of its own in this
  // log.
  EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), "commit Scripts"), 0);
  m_dialogs.accept = true;
  m_dialogs.answer = {m_dir.string()};
  m_file->Activate();
  EXPECT_EQ(m_file->GetFiles(), std::vector<std::string>{m_dir.string()});
  EXPECT_EQ(m_file->GetDialog().GetSelectedFolder(), m_dir.string());
  EXPECT_EQ(std::count(m_sink.log.begin(), m_sink.log.end(), "-1105 Scripts"), 1);
}

}  // namespace
