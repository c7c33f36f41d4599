/*
 * Runs CTextFile against real files in a temporary folder and compares the raw bytes on disk,
 * because line ends are converted by some of its calls and not by others. Files go in through
 * WriteAll and come back through ReadAll, so the class under test never checks itself. Fakes
 * replace the file chooser and the edit and list controls; the chooser is reached through a global
 * setter, the controls are passed in as pointers. One CTextFile often serves several steps, and
 * its error text lasts from call to call, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../../common/TempFolder.h"
#include "designer/model/TextFile.h"
#include "platform/Win32Error.h"

namespace {

using hxtest::ReadAll;
using hxtest::TempFolder;

class CFakeChooser : public ITextFileChooser {
 public:
  // Records the request before deciding, so cancelled calls are counted too. An empty m_sAnswer
  // plays a user who cancels: the result is false and path stays as it was.
  bool Choose(const CTextFileRequest& request, std::string& path) override {
    m_vRequests.push_back(request);
    if (m_sAnswer.empty()) return false;
    path = m_sAnswer;
    return true;
  }
  std::string m_sAnswer;
  std::vector<CTextFileRequest> m_vRequests;
};

// Installs a chooser for one test and takes it away again.
class ChooserScope {
 public:
  explicit ChooserScope(ITextFileChooser* chooser) { SetTextFileChooser(chooser); }
  // Resets to no chooser rather than to an earlier one, so scopes must not be nested.
  ~ChooserScope() { SetTextFileChooser(nullptr); }
};

class CFakeEdit : public ITextEditControl {
 public:
  bool IsWindow() const override { return m_bWindow; }
  std::string GetWindowText() const override { return m_sText; }
  void SetWindowText(const std::string& text) override { m_sText = text; }
  // False plays a control whose window is gone while the pointer to it is still good.
  bool m_bWindow = true;
  std::string m_sText;
};

class CFakeList : public IListBoxControl {
 public:
  bool IsWindow() const override { return m_bWindow; }
  int GetCount() const override { return int(m_vItems.size()); }
  // The index is not checked; callers must stay below GetCount().
  std::string GetText(int index) const override { return m_vItems[size_t(index)]; }
  void AddString(const std::string& text) override { m_vItems.push_back(text); }
  bool m_bWindow = true;
  std::vector<std::string> m_vItems;
};

TEST(TextFile, ReadsLinesAsTextModeDoes) {
  TempFolder dir("textfile");
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\nlast", {"one", "two", "last"}},  // the last line has no end
      {"lf\nand\r\ncrlf\n", {"lf", "and", "crlf"}},    // a final end starts no empty line
      {"lone\rcr\n\n", {"lone\rcr", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string name = dir.File("in.txt");
    hxtest::WriteAll(name, c.bytes);
    CTextFile file("txt", "\n");
    // Old content shows that a successful read replaces the array instead of adding to it.
    std::vector<std::string> lines = {"old"};
    ASSERT_TRUE(file.ReadTextFile(name, lines)) << c.bytes;
    EXPECT_EQ(lines, c.lines) << c.bytes;
    std::string text = "old";
    ASSERT_TRUE(file.ReadTextFileAsString(name, text));
    std::string joined;
    // The string form puts lineEnd after each line, even one that had no end in the file:
    // "one\r\ntwo\r\nlast" comes back as "one\ntwo\nlast\n", and an empty file as "".
    for (const std::string& l : c.lines) joined += l + "\n";
    EXPECT_EQ(text, joined);
  }
}

TEST(TextFile, LineWritesStoreEveryLineFeedAsCrLfAndStringWritesBytes) {
  TempFolder dir("textfile");
  std::string name = dir.File("out.txt");
  CTextFile lf("form", "\n");
  ASSERT_TRUE(lf.WriteLinesToFile(name, {"a", "b\nc"}));
  EXPECT_EQ(ReadAll(name), "a\r\nb\r\nc\r\n");
  CTextFile crlf("", "\r\n");
  ASSERT_TRUE(crlf.WriteLinesToFile(name, {"x"}));
  EXPECT_EQ(ReadAll(name), "x\r\r\n");  // the CR of lineEnd plus the LF's own
  ASSERT_TRUE(lf.WriteStringToFile(name, "raw\nbytes"));
  EXPECT_EQ(ReadAll(name), "raw\nbytes");
  ASSERT_TRUE(lf.AppendStringToFile(name, "+1"));
  // Appending starts right behind the last byte, so the empty first element only adds the CR LF
  // that ends "raw\nbytes+1".
  ASSERT_TRUE(lf.AppendLinesToFile(name, {"", "z"}));
  EXPECT_EQ(ReadAll(name), "raw\nbytes+1\r\nz\r\n");
  std::string fresh = dir.File("fresh.txt");
  ASSERT_TRUE(lf.AppendStringToFile(fresh, "new"));  // created when missing
  EXPECT_EQ(ReadAll(fresh), "new");
}

TEST(TextFile, FailedOpenKeepsThePlatformTextUntilAClearingOperation) {
  TempFolder dir("textfile");
  CTextFile file("txt", "\n");
  std::string missing = dir.File("missing/none.txt");
  std::vector<std::string> lines = {"kept"};
  EXPECT_FALSE(file.ReadTextFile(missing, lines));
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});  // a failed open leaves the array
  EXPECT_EQ(file.GetErrorMessage(), hx::SystemErrorText(hx::Win32ErrorFromErrno(ENOENT)));
  EXPECT_FALSE(file.GetErrorMessage().empty());
  std::string good = dir.File("good.txt");
  hxtest::WriteAll(good, "line\n");
  std::string text;
  // Fails once more so that an error text is surely there for the append to leave alone.
  EXPECT_FALSE(file.ReadTextFileAsString(missing, text));
  ASSERT_TRUE(file.AppendStringToFile(good, "more"));
  EXPECT_FALSE(file.GetErrorMessage().empty());  // appends leave the old text
  // The append added no line end, so "line\n" plus "more" reads as two lines.
  ASSERT_TRUE(file.ReadTextFile(good, lines));
  EXPECT_EQ(file.GetErrorMessage(), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"line", "more"}));
  // A folder cannot be created as a file.
  std::string folder = dir.Path();
  EXPECT_FALSE(file.WriteStringToFile(folder, "x"));
  EXPECT_FALSE(file.GetErrorMessage().empty());
}

TEST(TextFile, EmptyNameAsksTheChooser) {
  TempFolder dir("textfile");
  CTextFile form("form", "\n");
  std::string name;
  // No chooser: a cancel, with no error text.
  EXPECT_FALSE(form.WriteLinesToFile(name, {"x"}));
  EXPECT_EQ(form.GetErrorMessage(), "");
  EXPECT_EQ(name, "");

  CFakeChooser chooser;
  // Declared after chooser, so it is destroyed first and the global pointer never outlives the
  // fake.
  ChooserScope scope(&chooser);
  EXPECT_FALSE(form.WriteLinesToFile(name, {"x"}));  // the user cancels
  EXPECT_EQ(form.GetErrorMessage(), "");
  ASSERT_EQ(chooser.m_vRequests.size(), 1u);
  EXPECT_TRUE(chooser.m_vRequests[0].bSave);
  EXPECT_EQ(chooser.m_vRequests[0].sFilter, "form-files (*.form)|*.form|All Files (*.*)|*.*||");
  EXPECT_EQ(chooser.m_vRequests[0].sDefaultExtension, "form");

  chooser.m_sAnswer = dir.File("chosen.form");
  ASSERT_TRUE(form.WriteLinesToFile(name, {"x"}));
  EXPECT_EQ(name, chooser.m_sAnswer);  // stored back into the caller's name
  std::string reread;
  std::vector<std::string> lines;
  // reread is empty, so the chooser is asked again; its answer still names the file just written.
  ASSERT_TRUE(form.ReadTextFile(reread, lines));
  EXPECT_FALSE(chooser.m_vRequests.back().bSave);
  EXPECT_EQ(lines, std::vector<std::string>{"x"});

  CTextFile plain("", "\n");
  std::string other;
  // Only the recorded request matters here. Without an extension there is no filter, not even the
  // one for all files.
  plain.ReadTextFile(other, lines);
  EXPECT_EQ(chooser.m_vRequests.back().sFilter, "");
}

TEST(TextFile, ControlsLoadAndSaveAndRefuseAMissingWindow) {
  TempFolder dir("textfile");
  std::string name = dir.File("list.txt");
  hxtest::WriteAll(name, "b\r\n\r\na\r\n");
  CTextFile file("txt", "\r\n");
  CFakeList list;
  ASSERT_TRUE(file.LoadIntoListBox(name, &list));
  EXPECT_EQ(list.m_vItems, (std::vector<std::string>{"b", "a"}));  // empty lines skipped
  CFakeEdit edit;
  ASSERT_TRUE(file.LoadIntoEdit(name, &edit));
  // The text is rebuilt with the lineEnd of "\r\n" and keeps the empty line that the list box left
  // out.
  EXPECT_EQ(edit.m_sText, "b\r\n\r\na\r\n");
  std::string out = dir.File("saved.txt");
  ASSERT_TRUE(file.SaveFromEdit(out, &edit));
  EXPECT_EQ(ReadAll(out), "b\r\n\r\na\r\n");
  ASSERT_TRUE(file.SaveFromListBox(out, &list));
  // List items take the path of line writes: "b" plus "\r\n" has its LF widened to CR LF, which
  // gives "b\r\r\n". The edit text above was written as plain bytes.
  EXPECT_EQ(ReadAll(out), "b\r\r\na\r\r\n");

  CFakeEdit closed;
  closed.m_bWindow = false;
  CFakeList closedList;
  closedList.m_bWindow = false;
  EXPECT_FALSE(file.LoadIntoEdit(name, nullptr));
  EXPECT_EQ(file.GetErrorMessage(), "Bad Window handle as parameter");
  EXPECT_FALSE(file.SaveFromEdit(out, &closed));
  EXPECT_EQ(file.GetErrorMessage(), "Bad Window handle as parameter");
  EXPECT_FALSE(file.LoadIntoListBox(name, &closedList));
  EXPECT_FALSE(file.SaveFromListBox(out, nullptr));
  EXPECT_EQ(file.GetErrorMessage(), "Bad Window handle as parameter");
}

}  // namespace
