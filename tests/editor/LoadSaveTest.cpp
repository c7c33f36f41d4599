// Reading files into the text buffer and writing them back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EditorTestSupport.h"

// Every read() of this program passes through here (linked with --wrap=read): a test can
// make the n-th next call fail.
extern "C" ssize_t __real_read(int fd, void* data, size_t size);

namespace {
// Number of reads that still succeed before one fails; -1 switches the failure off.
std::atomic<int> g_readsBeforeFailure{-1};
}

// Fails one chosen read with EIO and passes the others on. Set to 1, the next read succeeds and
// lowers the counter to 0; the one after it fails and puts the counter back to -1. Reads made by
// the test's own helpers may count as well, so the counter should be set right before the call
// under test.
extern "C" ssize_t __wrap_read(int fd, void* data, size_t size) {
  int left = g_readsBeforeFailure.load();
  if (left == 0) {
    g_readsBeforeFailure = -1;
    errno = EIO;
    return -1;
  }
  if (left > 0) g_readsBeforeFailure = left - 1;
  return __real_read(fd, data, size);
}

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Binary mode keeps CR, LF and NUL as they are. A file that cannot be opened gives an empty
// string, so a comparison with "" does not prove that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the permission bits with the set-id and sticky bits, or 0 when stat fails. Links are
// followed, so the mode is that of the target.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class LoadSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real folder name afterwards.
    std::string pattern = std::filesystem::temp_directory_path() / "hx-editor-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // Gives the owner full access again before deleting, since the entries of a folder without
    // write and search permission cannot be removed.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(m_dir);
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  // The temporary files left in a folder.
  std::vector<std::string> Leftovers(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename();
      // Only names that begin with "CRE" count, and subfolders are not searched, so the caller
      // must pass the folder in which the save makes its temporary file.
      if (name.rfind("CRE", 0) == 0) names.push_back(name);
    }
    return names;
  }

  std::string m_dir;
};

struct Fixture {
  const char* file;
  LineEndStyle style;
  Lines lines;
};

TEST_F(LoadSave, FixturesRoundTripByteForByte) {
  const Fixture fixtures[] = {
      {"crlf.txt", LINE_END_CRLF, {"a", "b"}},
      {"lfcr.txt", LINE_END_LFCR, {"a", "b", "c"}},
      {"lf.txt", LINE_END_LF, {"one", "two", ""}},
      // CR alone is no separator: no LF, so CR LF, and one line that holds the CRs.
      {"cr.txt", LINE_END_CRLF, {"a\rb\rc"}},
      // CR CR LF is no line break in a CR LF file.
      {"crcrlf.txt", LINE_END_CRLF, {"a\r\r\nb", "c"}},
      {"trailing.txt", LINE_END_CRLF, {"x", "y", ""}},
      {"empty.txt", LINE_END_CRLF, {""}},
      {"nul.txt", LINE_END_CRLF, {"a\0b"s, "\0"s, "c"}},
      {"mixed-lf.txt", LINE_END_LF, {"if (a)\rb", "c\r", "", "d"}},
      // After a partial match the byte that broke it is not tried as a new start.
      {"lfcr-lf.txt", LINE_END_LFCR, {"p", "q\nr\n\n\rs"}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    const std::string source = std::string(HX_TEST_DATA) + "/" + f.file;
    TestBuffer buffer;
    RecordingView view;
    // Attached before the read so that the view sees the one reset notice a load sends.
    buffer.AttachView(&view);
    ASSERT_TRUE(buffer.ReadBufferFromFile(source.c_str()));
    EXPECT_TRUE(buffer.IsInitialised());
    EXPECT_EQ(buffer.GetLineEndStyle(), f.style);
    EXPECT_EQ(LinesOf(buffer), f.lines);
    EXPECT_FALSE(buffer.IsModified());
    // Loading text is not an edit and leaves nothing to undo.
    EXPECT_EQ(buffer.GetUndoRecordCount(), 0);
    ASSERT_EQ(view.notifications.size(), 1u);
    EXPECT_EQ(view.notifications[0].hints, uint32_t{HINT_RESET});
    // The view is declared after the buffer and is destroyed first; left attached, the buffer
    // would keep a pointer to a dead view while its destructor releases the text.
    buffer.DetachView(&view);

    const std::string copy = Path(f.file);
    // No style is given, so the style detected by the read is used. That is what makes the copy
    // equal to the source byte for byte.
    ASSERT_TRUE(buffer.WriteBufferToFile(copy.c_str()));
    EXPECT_EQ(ReadFile(copy), ReadFile(source));
  }
  EXPECT_TRUE(Leftovers(m_dir).empty());
}

TEST_F(LoadSave, SeparatorAcrossTheBlockEdgeIsFound) {
  struct Case {
    std::string separator;
    LineEndStyle style;
  };
  const Case cases[] = {{"\r\n", LINE_END_CRLF}, {"\n\r", LINE_END_LFCR}};
  for (const Case& c : cases) {
    // The first line's separator decides the style; the later one straddles the edge.
    std::string bytes = "head" + c.separator;
    bytes += std::string(CColorTextBuffer::kReadBlockSize - 1 - bytes.size(), 'x');
    ASSERT_EQ(bytes.size() + 1, static_cast<size_t>(CColorTextBuffer::kReadBlockSize));
    bytes += c.separator + "tail";
    const std::string path = Path("edge.orvin");
    WriteFile(path, bytes);
    TestBuffer buffer;
    ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
    EXPECT_EQ(buffer.GetLineEndStyle(), c.style);
    ASSERT_EQ(buffer.CountLines(), 3);
    EXPECT_EQ(buffer.LineLength(1), CColorTextBuffer::kReadBlockSize - 7);
    EXPECT_EQ(buffer.LineView(2), "tail");
    ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
    EXPECT_EQ(ReadFile(path), bytes);
  }
  // A file of exactly one full block, and a long line over several blocks.
  const std::string path = Path("blocks.orvin");
  std::string full(CColorTextBuffer::kReadBlockSize, 'y');
  full[10] = '\n';
  WriteFile(path, full);
  {
    TestBuffer buffer;
    ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
    EXPECT_EQ(buffer.CountLines(), 2);
    ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
    EXPECT_EQ(ReadFile(path), full);
  }
  std::string longLine(3 * CColorTextBuffer::kReadBlockSize + 5, 'z');
  WriteFile(path, "a\r\n" + longLine);
  TestBuffer buffer;
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
  EXPECT_EQ(LinesOf(buffer), (Lines{"a", longLine}));
}

TEST_F(LoadSave, ExplicitStylesForReadingAndWriting) {
  const std::string path = Path("style.orvin");
  WriteFile(path, "a\r\nb\nc");
  TestBuffer buffer;
  // Read as LF: the CR stays at the end of the first line.
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str(), LINE_END_LF));
  EXPECT_EQ(buffer.GetLineEndStyle(), LINE_END_LF);
  EXPECT_EQ(LinesOf(buffer), (Lines{"a\r", "b", "c"}));
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str(), LINE_END_LFCR));
  EXPECT_EQ(ReadFile(path), "a\r\n\rb\n\rc");
  EXPECT_EQ(buffer.GetLineEndStyle(), LINE_END_LF);  // the buffer keeps its own style
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
  EXPECT_EQ(ReadFile(path), "a\r\nb\nc");
  // Changes only the separator used for writing; the lines are not split again and "a\r" keeps its
  // CR.
  buffer.SetLineEndStyle(LINE_END_CRLF);
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
  EXPECT_EQ(ReadFile(path), "a\r\r\nb\r\nc");
}

TEST_F(LoadSave, EditedTextSavesAndClearsTheModifiedFlag) {
  const std::string path = Path("edit.orvin");
  WriteFile(path, "alpha\nbeta");
  TestBuffer buffer;
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
  int endLine = 0;
  int endChar = 0;
  // CR LF breaks the line although this buffer uses LF, and the NUL stays as an ordinary
  // character. The lines are now "alpha", "\0gamma" and "beta"; the delete below turns the last
  // one into "ta".
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 5, "\r\n\0gamma"s, endLine, endChar,
                                        EA_PASTE));
  ASSERT_TRUE(buffer.DeleteTextUndoable(nullptr, 2, 0, 2, 2, EA_DELETE));
  EXPECT_TRUE(buffer.IsModified());
  // Without clearing, the flag and the saved position stay.
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str(), LINE_END_AUTO, false));
  EXPECT_TRUE(buffer.IsModified());
  // Still the position from loading the file. The clearing save below moves it to 2, behind the
  // insert and the delete.
  EXPECT_EQ(buffer.GetSavedPosition(), 0);
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(buffer.GetSavedPosition(), 2);
  EXPECT_EQ(ReadFile(path), "alpha\n\0gamma\nta"s);
  // The buffer must be empty before it can read again.
  buffer.ReleaseAll();
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
  EXPECT_EQ(LinesOf(buffer), (Lines{"alpha", "\0gamma"s, "ta"}));
}

TEST_F(LoadSave, FileWithoutWriteBitsIsReadOnlyAndNotReplacedWithoutBackup) {
  const std::string path = Path("locked.orvin");
  WriteFile(path, "old\r\ntext");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TestBuffer buffer;
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
  EXPECT_TRUE(buffer.IsReadOnly());
  // Lifts the lock on the buffer only; the file on disk keeps its mode 0444.
  buffer.ChangeReadOnly(false);
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "new ", endLine, endChar, EA_TYPING));

  EXPECT_FALSE(buffer.WriteBufferToFile(path.c_str()));  // fails for root as well
  EXPECT_EQ(ReadFile(path), "old\r\ntext");
  // A refused save must leave the text marked as unsaved, or the edit could be lost unnoticed.
  EXPECT_TRUE(buffer.IsModified());
  EXPECT_EQ(buffer.GetSavedPosition(), 0);
  EXPECT_TRUE(Leftovers(m_dir).empty());

  // With the backup flag the old file becomes the backup and the new one keeps its mode.
  buffer.SetCreateBackup(true);
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
  EXPECT_EQ(ReadFile(path), "new old\r\ntext");
  EXPECT_EQ(ReadFile(path + ".bak"), "old\r\ntext");
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_FALSE(buffer.IsModified());
}

TEST_F(LoadSave, BackupReplacesAnOlderBackup) {
  const std::string path = Path("x.orvin");
  WriteFile(path, "version 1");
  WriteFile(path + ".bak", "version 0");
  TestBuffer buffer;
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
  buffer.SetCreateBackup(true);
  int endLine = 0;
  int endChar = 0;
  // Column 8 holds the digit, so removing it and typing "2" turns "version 1" into "version 2".
  ASSERT_TRUE(buffer.DeleteTextUndoable(nullptr, 0, 8, 0, 9, EA_BACKSPACE));
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 8, "2", endLine, endChar, EA_TYPING));
  ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
  EXPECT_EQ(ReadFile(path), "version 2");
  EXPECT_EQ(ReadFile(path + ".bak"), "version 1");
  // No file at the path yet: nothing to back up.
  const std::string fresh = Path("fresh.orvin");
  // The backup flag is still set here, so a missing target must not make the save fail.
  ASSERT_TRUE(buffer.WriteBufferToFile(fresh.c_str()));
  EXPECT_FALSE(std::filesystem::exists(fresh + ".bak"));
  // A backup nobody may write is not replaced (by mode bits, for root too).
  ASSERT_EQ(chmod((path + ".bak").c_str(), 0444), 0);
  EXPECT_FALSE(buffer.WriteBufferToFile(path.c_str()));
  // Had the save gone ahead, the backup would now hold "version 2".
  EXPECT_EQ(ReadFile(path + ".bak"), "version 1");
  EXPECT_EQ(ReadFile(path), "version 2");
  EXPECT_TRUE(Leftovers(m_dir).empty());
}

TEST_F(LoadSave, ModeOfReplacedAndNewFiles) {
  TestBuffer buffer;
  ASSERT_TRUE(buffer.StartEmpty());
  buffer.AppendToLine(0, "body");
  for (mode_t mode : {0640u, 0755u, 0600u}) {
    const std::string path = Path("kept.orvin");
    WriteFile(path, "before");
    // Sets the mode explicitly, since the umask affects only the mode a file is created with.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(buffer.WriteBufferToFile(path.c_str()));
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(ReadFile(path), "body");
  }
  mode_t previous = umask(027);
  const std::string fresh = Path("new.orvin");
  bool saved = buffer.WriteBufferToFile(fresh.c_str());
  // The umask belongs to the whole process, so it is restored before a failed assertion can leave
  // the test.
  umask(previous);
  ASSERT_TRUE(saved);
  // A new file has no old mode to keep and gets 0666 without the umask bits: 0666 & ~027 = 0640.
  EXPECT_EQ(ModeOf(fresh), 0640u);
}

TEST_F(LoadSave, SymbolicLinksSurviveTheSave) {
  ASSERT_TRUE(std::filesystem::create_directory(Path("real")));
  const std::string target = Path("real/script.orvin");
  WriteFile(target, "before");
  // A relative link is resolved from the folder that holds the link. chain.orvin leads to
  // relative.orvin and from there to real/script.orvin, so the save has to follow two steps of
  // different kinds.
  ASSERT_EQ(symlink("real/script.orvin", Path("relative.orvin").c_str()), 0);
  ASSERT_EQ(symlink(Path("relative.orvin").c_str(), Path("chain.orvin").c_str()), 0);
  TestBuffer buffer;
  ASSERT_TRUE(buffer.ReadBufferFromFile(Path("chain.orvin").c_str()));
  buffer.AppendToLine(0, " and after");
  ASSERT_TRUE(buffer.WriteBufferToFile(Path("chain.orvin").c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("chain.orvin")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("relative.orvin")));
  EXPECT_EQ(ReadFile(target), "before and after");
  // The temporary file was made beside the real file.
  EXPECT_TRUE(Leftovers(Path("real")).empty());
  // A link to a file that does not exist yet makes that file.
  ASSERT_EQ(symlink("real/later.orvin", Path("dangling.orvin").c_str()), 0);
  ASSERT_TRUE(buffer.WriteBufferToFile(Path("dangling.orvin").c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.orvin")));
  EXPECT_EQ(ReadFile(Path("real/later.orvin")), "before and after");
  // A loop of links fails.
  ASSERT_EQ(symlink("loop-b", Path("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", Path("loop-b").c_str()), 0);
  // Following these links never reaches a file, so the save has to give up.
  EXPECT_FALSE(buffer.WriteBufferToFile(Path("loop-a").c_str()));
}

TEST_F(LoadSave, FailedSavesKeepTargetAndBufferState) {
  TestBuffer buffer;
  ASSERT_TRUE(buffer.StartEmpty());
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "text", endLine, endChar, EA_TYPING));
  const std::string folder = Path("folder.orvin");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // A file inside the folder shows whether a failed save moved or emptied it. With the backup
  // flag, renaming the target would have carried the folder off to its ".bak" name.
  WriteFile(folder + "/inside", "kept");

  struct Case {
    const char* name;
    std::string path;
    bool backup;
  };
  const Case cases[] = {
      {"target is a folder", folder, false},
      {"target is a folder, with backup", folder, true},
      {"folder missing", Path("missing/x.orvin"), false},
      {"folder missing, with backup", Path("missing/x.orvin"), true},
      {"empty path", "", false},
  };
  // One buffer goes through all the cases, so each failure must leave its text, modified flag and
  // saved position ready for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer.SetCreateBackup(c.backup);
    EXPECT_FALSE(buffer.WriteBufferToFile(c.path.c_str()));
    EXPECT_TRUE(buffer.IsModified());
    EXPECT_EQ(buffer.GetSavedPosition(), 0);
    EXPECT_EQ(LinesOf(buffer), (Lines{"text"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(ReadFile(folder + "/inside"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder + ".bak"));
    EXPECT_TRUE(Leftovers(m_dir).empty());
  }
  EXPECT_FALSE(buffer.WriteBufferToFile(nullptr));
}

TEST_F(LoadSave, FailedReadsLeaveTheBufferEmpty) {
  // An ordinary open for reading waits on a pipe until a writer comes, so the load has to refuse
  // it without waiting; otherwise this test would hang.
  const std::string fifo = Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(Path("dir")));
  const std::string paths[] = {Path("missing.orvin"), Path("dir"), fifo, ""};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TestBuffer buffer;
    EXPECT_FALSE(buffer.ReadBufferFromFile(path.c_str()));
    EXPECT_FALSE(buffer.IsInitialised());
    EXPECT_TRUE(buffer.StartEmpty());  // requires a buffer without lines
  }

  // A read that fails after the first block drops the lines already read.
  std::string bytes;
  // At least two full blocks, so that a second read is sure to be needed.
  while (bytes.size() < 2 * static_cast<size_t>(CColorTextBuffer::kReadBlockSize)) {
    bytes += "line of text\r\n";
  }
  const std::string path = Path("big.orvin");
  WriteFile(path, bytes);
  TestBuffer buffer;
  // Lets the first read through and fails the second, when lines from the first block may already
  // be in the buffer.
  g_readsBeforeFailure = 1;
  EXPECT_FALSE(buffer.ReadBufferFromFile(path.c_str()));
  // Switches the failure off even if it never fired, so that it cannot hit a later read.
  g_readsBeforeFailure = -1;
  EXPECT_FALSE(buffer.IsInitialised());
  EXPECT_TRUE(buffer.StartEmpty());
  // StartEmpty has given the buffer a line, so it must be released before the next load.
  buffer.ReleaseAll();
  ASSERT_TRUE(buffer.ReadBufferFromFile(path.c_str()));
  // "line of text\r\n" is 14 bytes, and the separator at the very end starts one more, empty line.
  EXPECT_EQ(buffer.CountLines(), static_cast<int>(bytes.size() / 14) + 1);

  // Reading into a buffer that holds text is misuse.
  AssertCounter asserts;
  EXPECT_FALSE(buffer.ReadBufferFromFile(path.c_str()));
  EXPECT_EQ(asserts.count(), AssertCounter::Expected(1));
}

}  // namespace
