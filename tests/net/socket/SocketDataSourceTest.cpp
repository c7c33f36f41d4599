// File, buffer and memory-mapped data sources, and the file wrapper under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "net/socket/VMSocketBufferDataSource.h"
#include "net/socket/VMSocketFile.h"
#include "net/socket/VMSocketFileDataSource.h"
#include "net/socket/VMSocketMapFileDataSource.h"

namespace {

using nettest::Exists;
using nettest::ReadFile;
using nettest::TempDir;
using nettest::WriteFile;

// The pattern repeats after 251 bytes, which doesn't divide 1000, so a 1000-byte block that lands
// one place too early or late won't match.
std::string BinaryBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919u) % 251u);  // zero bytes included
  return s;
}

// Collects lines until ReadLine returns 0 or less, so a failure ends the list just as the end of
// the data does. The length check compares with strlen, so the content must hold no zero bytes.
// The guard ends the loop if a source keeps returning data.
std::vector<std::string> ReadLines(VMSocketDataSource& source, int size) {
  std::vector<std::string> lines;
  std::vector<char> buffer(static_cast<size_t>(size));
  for (int guard = 0; guard < 1000; ++guard) {
    int n = source.ReadLine(buffer.data(), size);
    if (n <= 0) break;
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buffer.data()));
    lines.emplace_back(buffer.data(), static_cast<size_t>(n));
  }
  return lines;
}

// ---- buffer source ---------------------------------------------------------------------------

TEST(SocketBufferDataSource, StartsEmptyAndTakesLines) {
  VMSocketBufferDataSource source(nullptr, 64, "mem");
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeRead), 0);
  char out[16];
  // An empty source reads 0 bytes, which means end of data; -1 is kept for failures.
  EXPECT_EQ(source.Read(out, sizeof out), 0);
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);
  // WriteLine adds CR LF but returns the length of the text alone. "hello" returns 5 and stores 7
  // bytes, while "done\n" already has its line end and stores 5, which makes the 12 below.
  EXPECT_EQ(source.WriteLine("hello"), 5);
  EXPECT_EQ(source.WriteLine("done\n"), 5);
  EXPECT_STREQ(source.GetData(), "hello\r\ndone\n");
  EXPECT_EQ(source.GetLength(), 12);
  EXPECT_STREQ(source.GetName(), "mem");
}

TEST(SocketBufferDataSource, SeeksWithinItsData) {
  char text[] = "abc";
  VMSocketBufferDataSource source(text, 3);
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeRead), 0);
  // Going back 5 from a length of 3 would land at -2, so the seek is refused.
  EXPECT_EQ(source.Seek(5, VMSocketDataSource::kSeekEnd), -1);
  EXPECT_EQ(source.Seek(1, VMSocketDataSource::kSeekEnd), 2);  // counted back from the end
  EXPECT_EQ(source.Seek(0, VMSocketDataSource::kSeekEnd), 3);
  EXPECT_EQ(source.Seek(4, VMSocketDataSource::kSeekBegin), -1);
  EXPECT_EQ(source.Seek(1, VMSocketDataSource::kSeekBegin), 1);
  EXPECT_EQ(source.Seek(1, VMSocketDataSource::kSeekCurrent), 2);
  // From position 2 this would reach -1. A refused seek leaves the position alone, which is why
  // the read below still finds 'c' at 2.
  EXPECT_EQ(source.Seek(-3, VMSocketDataSource::kSeekCurrent), -1);
  EXPECT_EQ(source.Seek(0, 7), -1);
  char out[4];
  EXPECT_EQ(source.Read(out, 3), 1);
  EXPECT_EQ(out[0], 'c');
}

TEST(SocketBufferDataSource, BinaryDataSurvivesAReopen) {
  const std::string data = BinaryBytes(1000);
  VMSocketBufferDataSource source(nullptr, 1000);
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);
  ASSERT_EQ(source.Write(data.data(), 1000), 1000);
  // Closing keeps both the data and its length. The length can't be found by looking for a
  // terminator, since the first byte of this data is already zero.
  source.Close();
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeRead), 0);
  std::string back(1000, '\0');
  EXPECT_EQ(source.Read(back.data(), 1000), 1000);
  EXPECT_EQ(back, data);
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeAppend), 0);
  // Seeking by 0 from the current position reports where the source stands; append mode starts at
  // the end.
  EXPECT_EQ(source.Seek(0, VMSocketDataSource::kSeekCurrent), 1000);
}

TEST(SocketBufferDataSource, WritesAreCutAtTheCapacity) {
  // The capacity counts data only: four bytes fit, and GetData still returns them with a
  // terminator.
  VMSocketBufferDataSource source(nullptr, 4);
  source.Open(VMSocketDataSource::kModeCreate);
  EXPECT_EQ(source.Write("abcdef", 6), 4);
  // A full buffer gives 0, while the null arguments below give -1.
  EXPECT_EQ(source.Write("g", 1), 0);
  EXPECT_STREQ(source.GetData(), "abcd");
  EXPECT_EQ(source.Write(nullptr, 1), -1);
  EXPECT_EQ(source.WriteLine(nullptr), -1);
  EXPECT_EQ(source.Read(nullptr, 1), -1);
  EXPECT_EQ(source.ReadLine(nullptr, 8), -1);
}

TEST(SocketBufferDataSource, CloneOwnsACopy) {
  VMSocketBufferDataSource source(nullptr, 16, "orig");
  source.Open(VMSocketDataSource::kModeCreate);
  // The zero byte in the middle shows that the clone copies by length and not as a C string.
  source.Write("a\0b", 3);
  std::unique_ptr<VMSocketDataSource> clone = source.Clone();
  // Starts the original over and writes into it. If the clone shared its storage, it would now
  // read "zz".
  source.Open(VMSocketDataSource::kModeCreate);
  source.Write("zz", 2);
  ASSERT_EQ(clone->Open(VMSocketDataSource::kModeRead), 0);
  char out[8];
  ASSERT_EQ(clone->Read(out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), std::string("a\0b", 3));
  EXPECT_STREQ(static_cast<VMSocketBufferDataSource*>(clone.get())->GetName(), "orig");
}

// ---- reads stay inside the caller's buffer (every kind) --------------------------------------

TEST(SocketDataSources, ReadsNeverWritePastTheCallersBuffer) {
  TempDir dir;
  const std::string path = dir.File("data.bin");
  WriteFile(path, "0123456789");
  VMSocketBufferDataSource buffer(nullptr, 32);
  buffer.Open(VMSocketDataSource::kModeCreate);
  buffer.Write("0123456789", 10);
  VMSocketFileDataSource file(path.c_str());
  VMSocketMapFileDataSource map(0, 0, "map", path.c_str());
  // Going through the base class holds the three kinds to one contract over the same ten bytes.
  VMSocketDataSource* sources[] = {&buffer, &file, &map};
  for (VMSocketDataSource* source : sources) {
    // For the buffer source, which was just written, this also moves the position from the end
    // back to the start.
    ASSERT_EQ(source->Open(VMSocketDataSource::kModeRead), 0);
    char out[5] = {'?', '?', '?', '?', '#'};
    EXPECT_EQ(source->Read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(out[4], '#');  // nothing written after the 4 bytes asked for
    // Left uninitialised, so the string comparison below depends on the terminator that Read adds
    // after its 6 bytes.
    char rest[16];
    EXPECT_EQ(source->Read(rest, sizeof rest), 6);
    EXPECT_STREQ(rest, "456789");  // terminated when there is room
    source->Close();
  }
}

// ---- lines (every kind) ----------------------------------------------------------------------

enum class Kind { kBuffer, kFile, kMap };

// Builds a source of the wanted kind over given content. It owns the directory behind the files,
// so it must be declared before the sources it makes and outlive them.
struct Sources {
  TempDir dir;
  std::unique_ptr<VMSocketDataSource> Make(Kind kind, const std::string& content) {
    // Numbered names keep the files apart when one test makes several sources.
    std::string path = dir.File("lines" + std::to_string(m_next++));
    WriteFile(path, content);
    switch (kind) {
      case Kind::kBuffer: {
        // The capacity must be at least the content's size, or Write would cut it. This source is
        // returned open in create mode and positioned at its end, while the other two are returned
        // unopened, so callers open each kind for reading first.
        auto source = std::make_unique<VMSocketBufferDataSource>(nullptr, static_cast<int>(content.size()) + 8);
        source->Open(VMSocketDataSource::kModeCreate);
        source->Write(content.data(), static_cast<int>(content.size()));
        return source;
      }
      case Kind::kFile: return std::make_unique<VMSocketFileDataSource>(path.c_str(), 4096);
      case Kind::kMap: return std::make_unique<VMSocketMapFileDataSource>(0, 0, "lines", path.c_str());
    }
    return nullptr;
  }
  int m_next = 0;
};

// Holds no state of its own; the parameter picks the kind of source, so each test below runs once
// per kind.
class SocketDataSourceLines : public ::testing::TestWithParam<Kind> {};

TEST_P(SocketDataSourceLines, SplitsAtCrLfAndAtLf) {
  Sources sources;
  auto source = sources.Make(GetParam(), "first\r\nsecond\nthird\r\nlast");
  ASSERT_EQ(source->Open(VMSocketDataSource::kModeRead), 0);
  // Lines keep the ending they had in the data, and a last line without one is still returned.
  std::vector<std::string> expected = {"first\r\n", "second\n", "third\r\n", "last"};
  EXPECT_EQ(ReadLines(*source, 64), expected);
}

TEST_P(SocketDataSourceLines, CutsALongLineToTheBuffer) {
  Sources sources;
  auto source = sources.Make(GetParam(), "abcdefghijklmnop\r\nx\r\n");
  ASSERT_EQ(source->Open(VMSocketDataSource::kModeRead), 0);
  // Eight bytes hold seven characters and the terminator. The 18 bytes of the first line, CR LF
  // included, therefore arrive as 7 + 7 + 4, with nothing dropped between calls.
  char line[8];
  EXPECT_EQ(source->ReadLine(line, sizeof line), 7);
  EXPECT_STREQ(line, "abcdefg");
  EXPECT_EQ(source->ReadLine(line, sizeof line), 7);
  EXPECT_STREQ(line, "hijklmn");
  EXPECT_EQ(source->ReadLine(line, sizeof line), 4);
  EXPECT_STREQ(line, "op\r\n");
  EXPECT_EQ(source->ReadLine(line, sizeof line), 3);
  EXPECT_STREQ(line, "x\r\n");
  // At the end ReadLine returns 0 and also empties the buffer, so the previous line isn't left in
  // it.
  EXPECT_EQ(source->ReadLine(line, sizeof line), 0);
  EXPECT_STREQ(line, "");
}

TEST_P(SocketDataSourceLines, BlockReadsContinueAfterTheLastLine) {
  Sources sources;
  auto source = sources.Make(GetParam(), "head\r\nbody bytes");
  ASSERT_EQ(source->Open(VMSocketDataSource::kModeRead), 0);
  char line[64];
  ASSERT_EQ(source->ReadLine(line, sizeof line), 6);
  // The position must be the end of the line handed out, 6 here, even if a source has read further
  // ahead for itself.
  EXPECT_EQ(source->Seek(0, VMSocketDataSource::kSeekCurrent), 6);
  char rest[64];
  // Read has to go on right after the line. Bytes that ReadLine fetched but didn't hand out must
  // come first, or the body would lose its beginning.
  ASSERT_EQ(source->Read(rest, sizeof rest), 10);
  EXPECT_STREQ(rest, "body bytes");
}

// Supplies the last part of the test names, in place of a bare index. GoogleTest wants these names
// unique and made of letters, digits or underscores.
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::kBuffer: return "Buffer";
    case Kind::kFile: return "File";
    case Kind::kMap: return "Map";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(AllKinds, SocketDataSourceLines, ::testing::Values(Kind::kBuffer, Kind::kFile, Kind::kMap),
                         KindName);

// ---- Find (every kind) -----------------------------------------------------------------------

class SocketDataSourceFind : public ::testing::TestWithParam<Kind> {};

TEST_P(SocketDataSourceFind, FindsWithinAndAcrossBlocks) {
  Sources sources;
  auto exact = sources.Make(GetParam(), "hello");
  ASSERT_EQ(exact->Open(VMSocketDataSource::kModeRead), 0);
  // The match may end on the very last byte of the data; a text one character longer can't fit.
  EXPECT_EQ(exact->Find("hello", 0, true, 0), 0);
  EXPECT_EQ(exact->Find("hellox", 0, true, 0), -1);

  std::string big(9000, '.');
  // Offset 4093 leaves only "bo" in the first block and puts "undary" in the next, so a search
  // that treats blocks separately would miss it.
  big.replace(4093, 8, "boundary");  // straddles the first 4095-byte block
  big.replace(8500, 6, "MiXeD!");
  auto source = sources.Make(GetParam(), big);
  ASSERT_EQ(source->Open(VMSocketDataSource::kModeRead), 0);
  // The arguments after the text are the start offset, whether case matters, and the limit, where
  // 0 means no limit. Searches count from the given start, not from where the last one ended.
  EXPECT_EQ(source->Find("boundary", 0, true, 0), 4093);
  EXPECT_EQ(source->Find("mixed!", 0, true, 0), -1);
  EXPECT_EQ(source->Find("mixed!", 0, false, 0), 8500);
  // Starts one byte after the match begins, so the rest of the word alone must not count.
  EXPECT_EQ(source->Find("boundary", 4094, true, 0), -1);
  EXPECT_EQ(source->Find("MiXeD!", 0, true, 1000), -1);  // beyond the limit
  EXPECT_EQ(source->Find("", 0, true, 0), -1);
  EXPECT_EQ(source->Find(nullptr, 0, true, 0), -1);
  EXPECT_EQ(source->Find("long", 0, true, 2), -1);  // limit shorter than the text
  // The text is one byte longer than a 4095-byte block.
  EXPECT_EQ(source->Find(std::string(4096, 'x').c_str(), 0, true, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, SocketDataSourceFind, ::testing::Values(Kind::kBuffer, Kind::kFile, Kind::kMap),
                         KindName);

// ---- file source and file --------------------------------------------------------------------

TEST(SocketFileDataSource, OpensInItsThreeModes) {
  TempDir dir;
  const std::string path = dir.File("modes.txt");
  VMSocketFileDataSource source(path.c_str());
  // Opening for reading doesn't create the file.
  EXPECT_EQ(source.Open(VMSocketDataSource::kModeRead), -1);  // missing
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);
  EXPECT_EQ(source.WriteLine("one"), 3);
  // An empty line returns 0 although its CR LF is written, as the file's content below shows, so 0
  // from WriteLine is no sign of failure.
  EXPECT_EQ(source.WriteLine(""), 0);
  source.Close();
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeAppend), 0);
  EXPECT_EQ(source.Write("two", 3), 3);
  source.Close();
  EXPECT_EQ(ReadFile(path), "one\r\n\r\ntwo");
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);  // truncates
  source.Close();
  EXPECT_EQ(ReadFile(path), "");
  // A mode other than the three is refused.
  EXPECT_EQ(source.Open(3), -1);

  // Constructing without a path is allowed; the failure comes from Open.
  VMSocketFileDataSource unnamed(nullptr);
  EXPECT_EQ(unnamed.Open(VMSocketDataSource::kModeCreate), -1);
  // On POSIX systems a plain open of a directory for reading succeeds, so getting -1 here takes a
  // check beyond the open call.
  VMSocketFileDataSource folder(dir.Path().c_str());
  EXPECT_EQ(folder.Open(VMSocketDataSource::kModeRead), -1);
}

TEST(SocketFileDataSource, RelativeSeekCountsFromWhatWasHandedOut) {
  TempDir dir;
  const std::string path = dir.File("seek.txt");
  WriteFile(path, "line one\r\nline two\r\n");
  VMSocketFileDataSource source(path.c_str());
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeRead), 0);
  char line[64];
  ASSERT_EQ(source.ReadLine(line, sizeof line), 10);
  // ReadLine handed out 10 bytes, so 5 further is 15, just past the second "line ". Counting from
  // the file's own position would be wrong once the source has read ahead.
  EXPECT_EQ(source.Seek(5, VMSocketDataSource::kSeekCurrent), 15);
  EXPECT_EQ(source.ReadLine(line, sizeof line), 5);
  EXPECT_STREQ(line, "two\r\n");
  EXPECT_EQ(source.Seek(0, VMSocketDataSource::kSeekEnd), 20);
  std::unique_ptr<VMSocketDataSource> clone = source.Clone();
  ASSERT_EQ(clone->Open(VMSocketDataSource::kModeRead), 0);
  // The clone has a position of its own: it reads the first line although the original stands at
  // the end, at 20.
  EXPECT_EQ(clone->ReadLine(line, sizeof line), 10);
}

TEST(SocketFile, TakesPathsWithBlanksAsTheyStand) {
  TempDir dir;
  const std::string padded = dir.File(" padded name ");
  const std::string trimmed = dir.File("padded name");
  VMSocketFile file;
  // The blanks at both ends of the name must reach the file system untouched. A wrapper that
  // trimmed them would create the other file instead, which the checks below rule out.
  ASSERT_EQ(file.Open(padded.c_str(), VMSocketFile::kGenericWrite, VMSocketFile::kCreateAlways, false), 0);
  EXPECT_EQ(file.Write("x", 1), 1);
  file.Close();
  EXPECT_TRUE(Exists(padded));
  EXPECT_FALSE(Exists(trimmed));
  EXPECT_EQ(file.Open(trimmed.c_str(), VMSocketFile::kGenericRead, VMSocketFile::kOpenExisting, false), -1);
}

TEST(SocketFile, ReportsFailureWhenClosed) {
  TempDir dir;
  VMSocketFile file;
  char byte;
  // While no file is open, these calls return -1, so a size of -1 isn't mistaken for an empty
  // file.
  EXPECT_EQ(file.Read(&byte, 1), -1);
  EXPECT_EQ(file.Write("x", 1), -1);
  EXPECT_EQ(file.Seek(0, VMSocketFile::kFileBegin), -1);
  EXPECT_EQ(file.GetSize(), -1);
  const std::string path = dir.File("f");
  // This constructor opens the file at once and has no result to return, so success is read from
  // IsOpen. The last argument asks for appending.
  VMSocketFile made(path.c_str(), VMSocketFile::kGenericRead | VMSocketFile::kGenericWrite,
                    VMSocketFile::kCreateNew, true);
  ASSERT_TRUE(made.IsOpen());
  made.Write("ab", 2);
  made.Seek(0, VMSocketFile::kFileBegin);
  made.Write("cd", 2);  // appends whatever the position
  // Both writes count, 2 + 2. Had the seek to the start taken effect for writing, "cd" would have
  // replaced "ab" and the size would be 2.
  EXPECT_EQ(made.GetSize(), 4);
  VMSocketFile again;
  // kCreateNew refuses a path that already exists.
  EXPECT_EQ(again.Open(path.c_str(), VMSocketFile::kGenericWrite, VMSocketFile::kCreateNew, false), -1);
}

// ---- mapped source ---------------------------------------------------------------------------

TEST(SocketMapFileDataSource, TemporaryFileGoesWithTheSource) {
  // Kept outside the block so the path can still be checked once the source is destroyed.
  std::string path;
  {
    // Without a path the source makes its own temporary file, which exists before Open is called.
    VMSocketMapFileDataSource source(0, 0, "temp", nullptr);
    path = source.GetPath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find("/Map"), std::string::npos);
    EXPECT_TRUE(Exists(path));
    ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);
    EXPECT_EQ(source.Write("0123456789", 10), 10);
    // After Close the file's size must match the data written, with no spare room left at its end.
    // Close doesn't delete the file; the destructor does.
    ASSERT_EQ(source.Close(), 0);
    EXPECT_EQ(ReadFile(path), "0123456789");  // exactly its data
  }
  EXPECT_FALSE(Exists(path));
}

TEST(SocketMapFileDataSource, KeepsAFileGivenByPath) {
  TempDir dir;
  const std::string path = dir.File("kept.bin");
  {
    VMSocketMapFileDataSource source(0, 0, "kept", path.c_str());
    ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);
    EXPECT_EQ(source.WriteLine("abc"), 3);
    EXPECT_EQ(source.Close(), 0);
    // Append goes on after the 5 bytes of "abc\r\n", which gives the length of 8 found below.
    ASSERT_EQ(source.Open(VMSocketDataSource::kModeAppend), 0);
    EXPECT_EQ(source.Write("def", 3), 3);
    EXPECT_EQ(source.Close(), 0);
    ASSERT_EQ(source.Open(VMSocketDataSource::kModeRead), 0);
    // Writing to a source opened for reading is a failure, -1, and not a write of 0 bytes.
    EXPECT_EQ(source.Write("x", 1), -1);
    EXPECT_EQ(source.WriteLine("x"), -1);
    EXPECT_EQ(source.Seek(0, VMSocketDataSource::kSeekEnd), 8);
  }
  // Read after the destructor has run: a file named by the caller stays, unlike a temporary one.
  EXPECT_EQ(ReadFile(path), "abc\r\ndef");
}

TEST(SocketMapFileDataSource, GrowsAsDataIsWritten) {
  const std::string data = BinaryBytes(300000);
  VMSocketMapFileDataSource source(0, 0, "grow", nullptr);
  ASSERT_EQ(source.Open(VMSocketDataSource::kModeCreate), 0);
  // Writes in 300 steps so the source has to grow along the way. The data size must stay a
  // multiple of 1000, or the last write would read past its end.
  for (size_t at = 0; at < data.size(); at += 1000) ASSERT_EQ(source.Write(data.data() + at, 1000), 1000);
  // GetDataEnd reports the bytes written, not the room set aside for them.
  EXPECT_EQ(source.GetDataEnd(), data.size());
  // Data written in create mode can be read back without reopening.
  ASSERT_EQ(source.Seek(0, VMSocketDataSource::kSeekBegin), 0);
  std::string back(data.size(), '\0');
  EXPECT_EQ(source.Read(back.data(), static_cast<int>(back.size())), static_cast<int>(data.size()));
  // Compares the place of the first difference with the full size, so a failure names the offset
  // instead of printing 300000 bytes.
  EXPECT_EQ(std::mismatch(back.begin(), back.end(), data.begin()).first - back.begin(),
            static_cast<std::ptrdiff_t>(data.size()));
  source.Close();
  // The source must still exist at this point, since its temporary file is deleted with it.
  EXPECT_TRUE(ReadFile(source.GetPath()) == data);
}

TEST(SocketMapFileDataSource, FailsCleanlyWithoutAMapping) {
  TempDir dir;
  VMSocketMapFileDataSource missing(0, 0, "missing", dir.File("nothing").c_str());
  EXPECT_EQ(missing.Open(VMSocketDataSource::kModeRead), -1);
  char out[4];
  // After a failed Open these calls return -1 and don't touch a mapping that isn't there.
  EXPECT_EQ(missing.Read(out, 4), -1);
  EXPECT_EQ(missing.Write("a", 1), -1);
  EXPECT_EQ(missing.ReadLine(out, 4), -1);
  EXPECT_EQ(missing.Seek(0, VMSocketDataSource::kSeekBegin), -1);
  // Neither the constructor nor the failed Open may leave an empty file behind at a path given by
  // the caller.
  EXPECT_FALSE(Exists(dir.File("nothing")));
}

TEST(SocketMapFileDataSource, ClonesNeverDeleteAFileTheOriginalUses) {
  TempDir dir;
  const std::string path = dir.File("shared.bin");
  VMSocketMapFileDataSource original(0, 0, "orig", nullptr);
  ASSERT_EQ(original.Open(VMSocketDataSource::kModeCreate), 0);
  original.Write("mapped data", 11);

  std::string copyPath;
  {
    // Open: the clone gets a temporary copy of its own, deleted with it.
    std::unique_ptr<VMSocketDataSource> open = original.Clone();
    auto* copy = static_cast<VMSocketMapFileDataSource*>(open.get());
    copyPath = copy->GetPath();
    EXPECT_NE(copyPath, original.GetPath());
    EXPECT_STREQ(copy->GetName(), "orig");
    // Reads the file directly without opening the clone, so the copied data must already be in it
    // when Clone returns.
    EXPECT_EQ(ReadFile(copyPath), "mapped data");
  }
  EXPECT_FALSE(Exists(copyPath));

  // Whether the original is open decides what Clone does, so closing it here switches to the
  // sharing case.
  original.Close();
  {
    // Closed: the clone shares the file by path and leaves it to the original.
    std::unique_ptr<VMSocketDataSource> closed = original.Clone();
    auto* copy = static_cast<VMSocketMapFileDataSource*>(closed.get());
    EXPECT_STREQ(copy->GetPath(), original.GetPath());
    ASSERT_EQ(copy->Open(VMSocketDataSource::kModeRead), 0);
    char out[16];
    EXPECT_EQ(copy->Read(out, sizeof out), 11);
  }
  // The clone is gone by now, yet the file remains and the original can open it again and read all
  // 11 bytes.
  EXPECT_TRUE(Exists(original.GetPath()));
  ASSERT_EQ(original.Open(VMSocketDataSource::kModeRead), 0);
  char out[16];
  EXPECT_EQ(original.Read(out, sizeof out), 11);
}

}  // namespace
