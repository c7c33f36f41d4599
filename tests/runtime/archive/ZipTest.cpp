/*
 * Tests writing, reading and extracting zip archives against independent tools: archives made here
 * are checked with unzip, zipinfo and Python's zipfile, and archives made by zip or Python are
 * read back here. A test builds files in a temporary folder, packs or crafts an archive, then
 * compares names, bytes and times with the source. The zipper must be closed before its archive is
 * read, and the unzipper works on a current member that a Goto call has to select first. Other
 * cases cover member names that leave the target folder, links, damaged data, the read limit,
 * empty archives and the path helpers underneath.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "runtime/archive/VMUnzipper.h"
#include "runtime/archive/VMZipper.h"
#include "runtime/archive/ZipPath.h"

namespace {

namespace fs = std::filesystem;
using hxtest::Quote;
using hxtest::ReadFile;
using hxtest::RunShell;
using hxtest::TempDir;
using hxtest::WriteFile;

// Runs a Python script with arguments; its exit status, its standard output in *out.
int Python(const TempDir& dir, const std::string& script, const std::vector<std::string>& args,
           std::string* out = nullptr) {
  // Static, so the number keeps rising across calls and tests; two scripts run in one folder never
  // overwrite each other's files.
  static int counter = 0;
  std::string path = dir.File("script" + std::to_string(++counter) + ".py");
  WriteFile(path, script);
  std::string command = "/usr/bin/python3 " + Quote(path);
  for (const std::string& a : args) command += " " + Quote(a);
  std::string output = dir.File("output" + std::to_string(counter) + ".txt");
  // The output goes through a file because RunShell hands back only a status. A failed assert in
  // the script ends Python with a nonzero status, which callers compare with 0.
  int status = RunShell(command + " > " + Quote(output));
  if (out != nullptr) *out = ReadFile(output);
  return status;
}

// The local time as seconds since the epoch.
time_t Local(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // With -1 mktime decides itself whether daylight saving applies on that date; a fixed 0 could
  // shift summer times by an hour.
  t.tm_isdst = -1;
  return mktime(&t);
}

// Sets the access and the modification time together. ASSERT_EQ needs a function returning void,
// and its failure leaves only this helper, not the calling test.
void SetMTime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Gives 0 for a path that cannot be examined, so a missing file does not match a real source time.
time_t MTime(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The fixed seed makes the bytes depend on the size alone, so a test can build the expected data
// again instead of keeping it. The top byte of the state is taken because the low bits of such a
// generator repeat after short periods.
std::string Binary(size_t size) {
  std::string data(size, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

// Every file below root, by relative path, with its content; folders end with '/'.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // A map, because directory iteration has no defined order and two trees are compared as wholes.
  // A root that does not exist throws from the iterator.
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_directory())
      tree[rel + "/"] = "";
    else
      tree[rel] = ReadFile(it->path().string());
  }
  return tree;
}

// A tree with files, folders (one empty), a binary file, a UTF-8 name and hidden entries.
struct SourceTree {
  TempDir dir;
  fs::path top = dir.Path() / "top";
  // The seconds are even because DOS times, as zip stores them, move in steps of two; this time
  // survives the round trip exactly. The time is set after the file is written, since writing
  // would change it.
  time_t when = Local(2021, 3, 4, 5, 6, 8);
  SourceTree() {
    WriteFile((top / "a.txt").string(), "alpha\n");
    WriteFile((top / "sub" / "b.bin").string(), Binary(200000));
    WriteFile((top / "sub" / "deeper" / "c.txt").string(), "");
    WriteFile((top / "\xc3\xbc.txt").string(), "umlaut");
    WriteFile((top / ".hidden").string(), "skipped");
    WriteFile((top / ".git" / "config").string(), "skipped");
    fs::create_directories(top / "empty");
    SetMTime((top / "a.txt").string(), when);
  }
  // Takes the tree from disk and removes what the zipper is expected to skip. Keys are flat paths,
  // so .git/ and the file in it are erased separately. Four files and three folders remain.
  std::map<std::string, std::string> Expected() const {
    auto tree = Tree(top);
    tree.erase(".hidden");
    tree.erase(".git/");
    tree.erase(".git/config");
    return tree;
  }
};

TEST(ZipTest, ZippedTreePassesTheZipToolsAndExtractsWithPython) {
  SourceTree src;
  // The archive lands beside the folder, named after it: top becomes top.zip.
  ASSERT_TRUE(ZipWholeFolder(src.top.c_str(), false));
  std::string archive = src.dir.File("top.zip");
  ASSERT_TRUE(fs::exists(archive));

  EXPECT_EQ(RunShell("unzip -tq " + Quote(archive) + " >/dev/null"), 0);
  std::string listing = src.dir.File("listing.txt");
  ASSERT_EQ(RunShell("zipinfo -1 " + Quote(archive) + " > " + Quote(listing)), 0);
  std::set<std::string> names;
  std::string text = ReadFile(listing);
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    names.insert(text.substr(start, end - start));
  }
  // Names are relative to the zipped folder, so top has no entry of its own, while the empty
  // folder keeps one.
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "empty/", "sub/", "sub/b.bin", "sub/deeper/",
                                          "sub/deeper/c.txt", "\xc3\xbc.txt"}));

  // Python extracts the same bytes, sees folders as folders and the UTF-8 name flagged.
  fs::path out = src.dir.Path() / "py";
  std::string report;
  // Names are printed as encoded bytes, which keeps the report in ASCII whatever the locale.
  // testzip gives None when it finds no member with a bad CRC.
  ASSERT_EQ(Python(src.dir,
                   "import sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "assert z.testzip() is None\n"
                   "z.extractall(sys.argv[2])\n"
                   "for i in z.infolist():\n"
                   "    print(i.filename.encode('utf-8'), i.is_dir(), bool(i.flag_bits & 0x800), i.date_time)\n",
                   {archive, out.string()}, &report),
            0);
  EXPECT_EQ(Tree(out), src.Expected());
  EXPECT_NE(report.find("b'a.txt' False False (2021, 3, 4, 5, 6, 8)"), std::string::npos) << report;
  EXPECT_NE(report.find("b'\\xc3\\xbc.txt' False True"), std::string::npos) << report;
  // The UTF-8 flag is set for the umlaut's name but not for this plain ASCII one.
  EXPECT_NE(report.find("b'sub/' True False"), std::string::npos) << report;
}

TEST(ZipTest, UnzipperListsFindsReadsAndExtractsWithTimes) {
  SourceTree src;
  std::string archive = src.dir.File("pack.zip");
  VMZipper zipper(archive.c_str(), src.top.c_str(), false);
  ASSERT_TRUE(zipper.IsOpen());
  ASSERT_TRUE(zipper.AddFolder(src.top.c_str(), false));
  VMZipStatistics stats = zipper.GetStatistics();
  EXPECT_EQ(stats.dwFiles, 4u);
  EXPECT_EQ(stats.dwFolders, 4u);  // top, empty, sub, sub/deeper: nothing hidden
  // The sizes are those of a.txt, b.bin and the umlaut file; c.txt is empty and adds nothing.
  EXPECT_EQ(stats.qwBytes, 6u + 200000u + 6u);
  // A zip's central directory is written at the end, so the archive is not readable until the
  // zipper has closed it.
  ASSERT_TRUE(zipper.Close());

  VMUnzipper unzipper(archive.c_str());
  ASSERT_TRUE(unzipper.IsOpen());
  // The default output folder is the archive's path without its extension; ExtractAllToDefault
  // uses it below.
  EXPECT_EQ(unzipper.GetOutputFolder(), src.dir.File("pack"));
  uint32_t count = unzipper.GetFileCount();
  // Four files and three folders. The zipper's own count has one folder more because it includes
  // top, which gets no member.
  ASSERT_EQ(count, 7u);
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < count; ++i) {
    VMUnzipFileInfo info;
    ASSERT_TRUE(unzipper.GetFileInfo(static_cast<int32_t>(i), info));
    EXPECT_EQ(info.sName.find('/'), std::string::npos) << "scripts see backslashes: " << info.sName;
    listed.push_back(info.sName);
    EXPECT_EQ(info.bFolder, info.sName.back() == '\\') << info.sName;
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), "sub\\deeper\\c.txt"), listed.end());
  // Valid indexes run from 0 to 6, so the count itself is just past the end.
  EXPECT_FALSE(unzipper.GotoFile(static_cast<int32_t>(count)));
  for (const std::string& name : listed) EXPECT_TRUE(unzipper.GotoFile(name.c_str(), false)) << name;

  VMUnzipFileInfo info;
  // The search ignores case, but the name reported afterwards keeps the archive's spelling.
  ASSERT_TRUE(unzipper.GotoFile("SUB\\B.BIN", false));
  ASSERT_TRUE(unzipper.GetCurrentFileInfo(info));
  EXPECT_EQ(info.sName, "sub\\b.bin");
  EXPECT_EQ(info.qwUncompressedSize, 200000u);
  std::string data;
  EXPECT_EQ(unzipper.ReadCurrentFileData(data), VMUnzipper::kReadOk);
  EXPECT_EQ(data, Binary(200000));
  std::string buffer(200000, '\0');
  // Reading starts at the member's first byte again, so the same member can be read twice without
  // another GotoFile.
  EXPECT_TRUE(unzipper.ReadCurrentFile(buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, data);
  EXPECT_FALSE(unzipper.ReadCurrentFile(buffer.data(), 200001)) << "a short read fails";

  // With false the whole path has to match; with true only the part after the last separator
  // counts, so c.txt is found two folders down.
  EXPECT_FALSE(unzipper.GotoFile("c.txt", false));
  ASSERT_TRUE(unzipper.GotoFile("C.TXT", true));
  ASSERT_TRUE(unzipper.GetCurrentFileInfo(info));
  EXPECT_EQ(info.sName, "sub\\deeper\\c.txt");
  EXPECT_EQ(unzipper.ReadCurrentFileData(data), VMUnzipper::kReadOk) << "a member of 0 bytes reads as empty";
  EXPECT_EQ(data, "");
  EXPECT_TRUE(unzipper.ReadCurrentFile(nullptr, 0));

  // The filter is an extension without its dot, in either case. GotoFirstFile already stands on
  // the first match, so the loop reads before it moves on.
  ASSERT_TRUE(unzipper.GotoFirstFile("TXT"));
  std::set<std::string> texts;
  do {
    ASSERT_TRUE(unzipper.GetCurrentFileInfo(info));
    texts.insert(info.sName);
  } while (unzipper.GotoNextFile("txt"));
  EXPECT_EQ(texts, (std::set<std::string>{"a.txt", "sub\\deeper\\c.txt", "\xc3\xbc.txt"}));

  ASSERT_TRUE(unzipper.ExtractAllToDefault(false));
  EXPECT_EQ(Tree(src.dir.Path() / "pack"), src.Expected());
  EXPECT_EQ(MTime(src.dir.File("pack/a.txt")), src.when) << "file times survive as DOS times";
  // A DOS time has two-second steps: the extracted time is the source's, rounded down.
  time_t binTime = MTime((src.top / "sub" / "b.bin").string());
  // An odd second loses one in the archive: 7 comes back as 6.
  EXPECT_LE(binTime - MTime(src.dir.File("pack/sub/b.bin")), 1);

  fs::path flat = src.dir.Path() / "flat";
  ASSERT_TRUE(unzipper.ExtractAll(flat.c_str(), true));
  // The four files land side by side. Their names differ, so none takes another's place.
  EXPECT_EQ(Tree(flat).size(), 4u);
  EXPECT_TRUE(fs::is_regular_file(flat / "c.txt"));
  EXPECT_FALSE(fs::exists(flat / "empty")) << "ignoring folders makes none";

  ASSERT_TRUE(unzipper.GotoFile("a.txt", false));
  // Missing folders on the way to the target are created, both one and two here.
  ASSERT_TRUE(unzipper.ExtractCurrentFile(src.dir.File("one/two").c_str(), false));
  EXPECT_EQ(ReadFile(src.dir.File("one/two/a.txt")), "alpha\n");
}

TEST(ZipTest, InfoZipArchivesExtractWithAndWithoutFolders) {
  TempDir dir;
  WriteFile(dir.File("tree/x/one.txt"), "1");
  WriteFile(dir.File("tree/x/y/two.txt"), "22");
  WriteFile(dir.File("tree/three.txt"), "333");
  // Running zip from the parent folder makes the stored names begin with tree/, which is why the
  // extracted copy is looked for below kept/tree.
  ASSERT_EQ(RunShell("cd " + Quote(dir.Path().string()) + " && zip -qr z.zip tree"), 0);

  std::string archive = dir.File("z.zip");
  ASSERT_TRUE(UnzipToFolder(archive.c_str(), dir.File("kept").c_str(), false));
  EXPECT_EQ(Tree(dir.Path() / "kept" / "tree"), Tree(dir.Path() / "tree"));

  ASSERT_TRUE(UnzipToFolder(archive.c_str(), dir.File("flat").c_str(), true));
  auto flat = Tree(dir.Path() / "flat");
  EXPECT_EQ(flat, (std::map<std::string, std::string>{{"one.txt", "1"}, {"two.txt", "22"}, {"three.txt", "333"}}));

  VMUnzipper unzipper(archive.c_str());
  // A full path matches with either separator and in either case, although this archive stores
  // forward slashes.
  EXPECT_TRUE(unzipper.GotoFile("tree\\x\\y\\two.txt", false));
  EXPECT_TRUE(unzipper.GotoFile("tree/X/Y/TWO.TXT", false));
  EXPECT_TRUE(unzipper.GotoFile("two.txt", true));
}

TEST(ZipTest, ArchivesWrittenWithBackslashesExtractIntoFolders) {
  TempDir dir;
  std::string archive = dir.File("back.zip");
  // Four backslashes here are two in the script and one in the stored name. The folder entry
  // follows the file inside it, so extraction meets a folder that it has already made.
  ASSERT_EQ(Python(dir,
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                   "    z.writestr('docs\\\\readme.txt', 'read me')\n"
                   "    z.writestr('docs\\\\', '')\n",
                   {archive}),
            0);
  VMUnzipper unzipper(archive.c_str());
  ASSERT_TRUE(unzipper.ExtractAll(dir.File("out").c_str(), false));
  EXPECT_EQ(ReadFile(dir.File("out/docs/readme.txt")), "read me");
  EXPECT_TRUE(unzipper.GotoFile("docs/readme.txt", false));
  EXPECT_TRUE(unzipper.GotoFile("readme.txt", true));
}

// An archive of one member made by Python's zipfile (the name as it is in the archive).
std::string OneMemberArchive(const TempDir& dir, const std::string& file, const std::string& member) {
  std::string archive = dir.File(file);
  // The archive holds first.txt at index 0 and the requested name at index 1, which is why callers
  // extract file 1. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  EXPECT_EQ(Python(dir,
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                   "    z.writestr('first.txt', 'ok')\n"
                   "    z.writestr(zipfile.ZipInfo(sys.argv[2]), 'evil')\n",
                   {archive, member}),
            0);
  return archive;
}

TEST(ZipTest, ExtractionNeverWritesOutsideTheTarget) {
  // The names climb with either slash, start at a root or carry a drive letter. The last goes two
  // folders down and three up, which ends one level above the target.
  const char* const names[] = {"../evil.txt",  "..\\evil.txt",   "a/../../evil.txt", "/tmp/hx-evil.txt",
                               "\\evil.txt",   "C:\\evil.txt",   "c:evil.txt",       "a/b/../../../evil.txt"};
  int n = 0;
  for (const char* name : names) {
    // A fresh folder for each name, so a file left by one case cannot affect the checks of the
    // next.
    TempDir dir;
    std::string archive = OneMemberArchive(dir, "t" + std::to_string(++n) + ".zip", name);
    // The target lies two levels deep so that a name climbing one or two levels still lands inside
    // the temporary folder, where the checks below look for it.
    fs::path target = dir.Path() / "inner" / "target";
    VMUnzipper unzipper(archive.c_str());
    EXPECT_FALSE(unzipper.ExtractAll(target.c_str(), false)) << name;
    // Extracting the member alone has to refuse it as well, not just the run over the whole
    // archive.
    EXPECT_FALSE(unzipper.ExtractFile(1, target.c_str(), false)) << name;
    EXPECT_TRUE(fs::exists(target / "first.txt")) << "members before it stay extracted";
    EXPECT_FALSE(fs::exists(dir.Path() / "inner" / "evil.txt")) << name;
    EXPECT_FALSE(fs::exists(dir.Path() / "evil.txt")) << name;
    EXPECT_FALSE(fs::exists("/tmp/hx-evil.txt")) << name;
  }
}

TEST(ZipTest, ExtractionDoesNotFollowLinksInTheTarget) {
  TempDir dir;
  fs::path target = dir.Path() / "target", outside = dir.Path() / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  WriteFile((outside / "victim.txt").string(), "precious");
  fs::create_directory_symlink(outside, target / "link");
  fs::create_symlink(outside / "victim.txt", target / "file.txt");

  // The three members go through a linked folder, onto a linked file, and name the link itself as
  // a folder. Python rewrites the same archive in each round, after the previous round's unzipper
  // is gone.
  for (const char* member : {"link/planted.txt", "file.txt", "link/"}) {
    std::string archive = OneMemberArchive(dir, "l.zip", member);
    VMUnzipper unzipper(archive.c_str());
    EXPECT_FALSE(unzipper.ExtractFile(1, target.c_str(), false)) << member;
  }
  EXPECT_FALSE(fs::exists(outside / "planted.txt"));
  // Opening file.txt for writing would follow its link and replace this content, so unchanged text
  // shows that the link was not written through.
  EXPECT_EQ(ReadFile((outside / "victim.txt").string()), "precious");
}

TEST(ZipTest, CorruptedMembersFail) {
  TempDir dir;
  std::string archive = dir.File("crc.zip");
  // A stored member, so that flipping one byte of its data leaves it readable with a bad CRC.
  ASSERT_EQ(Python(dir,
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                   "    z.writestr('data.txt', 'hello world, hello zip')\n"
                   "raw = bytearray(open(sys.argv[1], 'rb').read())\n"
                   "at = raw.find(b'hello world')\n"
                   "raw[at] ^= 0x20\n"
                   "open(sys.argv[1], 'wb').write(raw)\n",
                   {archive}),
            0);
  VMUnzipper unzipper(archive.c_str());
  // The flipped bit turns the first h into H. The length stays the same, so only the CRC tells
  // that the data changed.
  ASSERT_TRUE(unzipper.GotoFile(0));
  EXPECT_FALSE(unzipper.ExtractCurrentFile(dir.File("out").c_str(), false));
  EXPECT_FALSE(fs::exists(dir.File("out/data.txt"))) << "no corrupt file is left behind";
  EXPECT_FALSE(unzipper.ExtractAll(dir.File("out").c_str(), false));
  // Exactly the member's 22 bytes, so the read reaches the end, where the checksum can be
  // compared, and still has to fail.
  char buffer[22];
  EXPECT_FALSE(unzipper.ReadCurrentFile(buffer, sizeof buffer));
  std::string data;
  EXPECT_EQ(unzipper.ReadCurrentFileData(data), VMUnzipper::kReadFailed);
  // After a failed read the string is empty; bytes decoded before the mismatch are not handed out.
  EXPECT_EQ(data, "");
  EXPECT_NE(RunShell("unzip -tq " + Quote(archive) + " >/dev/null 2>&1"), 0) << "the peer agrees";

  // The text begins with the signature of a local file header but has no central directory, so
  // opening fails. Calls on the unopened object then give 0 or false.
  WriteFile(dir.File("garbage.zip"), "PK\x03\x04 this is not an archive");
  VMUnzipper garbage(dir.File("garbage.zip").c_str());
  EXPECT_FALSE(garbage.IsOpen());
  EXPECT_EQ(garbage.GetFileCount(), 0u);
  EXPECT_FALSE(garbage.ExtractAll(dir.File("g").c_str(), false));
}

TEST(ZipTest, ReadingIntoMemoryIsCapped) {
  TempDir dir;
  std::string archive = dir.File("bomb.zip");
  ASSERT_EQ(Python(dir,
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                   "    z.writestr('zeros', bytes(8 << 20))\n",
                   {archive}),
            0);
  // Eight MiB of zeros deflate to less than 64 KiB, so the archive's own size says little about
  // the memory a read would need.
  EXPECT_LT(fs::file_size(archive), 64u * 1024);
  VMUnzipper unzipper(archive.c_str());
  ASSERT_TRUE(unzipper.GotoFile(0));
  // One MiB is below the member's 8 MiB, so the read is refused and gives no partial data.
  unzipper.SetReadLimit(1 << 20);
  std::string data;
  EXPECT_EQ(unzipper.ReadCurrentFileData(data), VMUnzipper::kReadTooLarge);
  EXPECT_TRUE(data.empty());
  // A limit equal to the member's size still lets it through: the cap is inclusive.
  unzipper.SetReadLimit(8 << 20);
  EXPECT_EQ(unzipper.ReadCurrentFileData(data), VMUnzipper::kReadOk);
  EXPECT_EQ(data.size(), 8u << 20);
}

TEST(ZipTest, ZipperNamingRules) {
  TempDir dir;
  fs::path base = dir.Path() / "base";
  WriteFile((base / "x.txt").string(), "x");
  WriteFile((base / "in" / "y.txt").string(), "y");
  WriteFile(dir.File("basement/z.txt"), "z");
  WriteFile(dir.File("other/w.txt"), "w");
  std::string archive = dir.File("names.zip");
  // The trailing slash and blank are removed from the base folder, which matters because names are
  // made relative to it.
  VMZipper zipper(archive.c_str(), (base.string() + "/ ").c_str(), false);
  EXPECT_EQ(zipper.GetBaseFolder(), base.string());
  EXPECT_FALSE(zipper.AddFile("..\\other\\w.txt", false));
  EXPECT_FALSE(zipper.AddFile("../other/w.txt", false));
  EXPECT_TRUE(zipper.AddFile(".\\x.txt", false));
  EXPECT_TRUE(zipper.AddFile("in\\y.txt", false));
  EXPECT_FALSE(zipper.AddFile(dir.File("other/w.txt").c_str(), false)) << "outside the base folder";
  // The path starts with the same characters as the base folder, so the comparison has to stop at
  // a separator and not at the bare prefix.
  EXPECT_FALSE(zipper.AddFile(dir.File("basement/z.txt").c_str(), false)) << "a name beginning like the base";
  // With true only the file name is stored, so a file outside the base folder is accepted and
  // becomes w.txt.
  EXPECT_TRUE(zipper.AddFile(dir.File("other/w.txt").c_str(), true));
  // The target path replaces the file's own folders, so the source may lie anywhere. Drive letters
  // and climbing paths are refused in the two calls that follow.
  EXPECT_TRUE(zipper.PutFileAtPath(dir.File("basement/z.txt").c_str(), "put\\here\\"));
  EXPECT_FALSE(zipper.PutFileAtPath("x.txt", "c:\\put"));
  EXPECT_FALSE(zipper.PutFileAtPath("x.txt", "up/../../out"));
  EXPECT_FALSE(zipper.AddFile("missing.txt", false));
  EXPECT_FALSE(zipper.AddFile("in", false)) << "a folder is no file";
  EXPECT_FALSE(zipper.AddFile(archive.c_str(), true)) << "never the archive itself";
  // x.txt, y.txt, w.txt and z.txt; refused calls leave the count alone.
  EXPECT_EQ(zipper.GetStatistics().dwFiles, 4u);
  ASSERT_TRUE(zipper.Close());
  EXPECT_FALSE(zipper.AddFile("x.txt", false));

  std::string listing = dir.File("l.txt");
  ASSERT_EQ(RunShell("zipinfo -1 " + Quote(archive) + " > " + Quote(listing)), 0);
  // Members are listed in the order they were added, with forward slashes even where backslashes
  // were passed in.
  EXPECT_EQ(ReadFile(listing), "x.txt\nin/y.txt\nw.txt\nput/here/z.txt\n");

  // Appending keeps what the archive held.
  ASSERT_TRUE(zipper.Open(archive.c_str(), base.c_str(), true));
  // Statistics start again with each opening and do not count members already in the archive.
  EXPECT_EQ(zipper.GetStatistics().dwFiles, 0u);
  EXPECT_TRUE(zipper.AddFile("x.txt", true));
  ASSERT_TRUE(zipper.Close());
  EXPECT_EQ(RunShell("unzip -tq " + Quote(archive) + " >/dev/null"), 0);
  VMUnzipper unzipper(archive.c_str());
  // The four old members and one more. The archive then has two members named x.txt, as appending
  // does not replace the first.
  EXPECT_EQ(unzipper.GetFileCount(), 5u);
}

TEST(ZipTest, AddFolderReportsFailedChildrenAndSkipsLoops) {
  TempDir dir;
  fs::path top = dir.Path() / "top";
  WriteFile((top / "good.txt").string(), "g");
  fs::create_symlink(dir.Path() / "nowhere", top / "dangling");
  // This link leads back to the folder that holds it, so following it would never end.
  fs::create_directory_symlink(top, top / "loop");
  std::string archive = dir.File("f.zip");
  VMZipper zipper(archive.c_str(), top.c_str(), false);
  // A child that fails turns the result to false but does not stop the rest: good.txt is in the
  // archive afterwards.
  EXPECT_FALSE(zipper.AddFolder(top.c_str(), false)) << "the dangling link could not be added";
  EXPECT_FALSE(zipper.AddFolder("missing", false));
  EXPECT_FALSE(zipper.AddFolder(dir.File("elsewhere").c_str(), false));
  ASSERT_TRUE(zipper.Close());
  VMUnzipper unzipper(archive.c_str());
  EXPECT_EQ(unzipper.GetFileCount(), 1u);
  EXPECT_TRUE(unzipper.GotoFile("good.txt", false));
}

TEST(ZipTest, EmptyArchivesAndOpenFailures) {
  TempDir dir;
  std::string archive = dir.File("empty.zip");
  VMZipper zipper(archive.c_str());
  // Without a base folder given, the folder of the archive serves as one.
  EXPECT_EQ(zipper.GetBaseFolder(), dir.Path().string());
  ASSERT_TRUE(zipper.Close());
  // The first Close writes a valid archive without members; a second has nothing open and returns
  // false.
  EXPECT_FALSE(zipper.Close());
  EXPECT_FALSE(zipper.Open("", nullptr, false));
  EXPECT_FALSE(zipper.Open(dir.File("no/such/folder/a.zip").c_str(), nullptr, false));

  VMUnzipper unzipper(archive.c_str());
  ASSERT_TRUE(unzipper.IsOpen());
  EXPECT_EQ(unzipper.GetFileCount(), 0u);
  fs::path target = dir.Path() / "t";
  // Extracting an archive without members counts as a failure, yet the target folder has been
  // created by then.
  EXPECT_FALSE(unzipper.ExtractAll(target.c_str(), false));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(unzipper.ExtractAll("", false));
  EXPECT_FALSE(unzipper.Open(dir.File("absent.zip").c_str()));
  EXPECT_FALSE(unzipper.Open(""));
  EXPECT_FALSE(unzipper.GotoFirstFile());
  EXPECT_FALSE(unzipper.SetOutputFolder(archive.c_str())) << "an existing file";
  EXPECT_TRUE(unzipper.SetOutputFolder(dir.File("made/here").c_str()));
  EXPECT_TRUE(fs::is_directory(dir.File("made/here")));

  // Freed objects fail cleanly.
  VMUnzipper freed(archive.c_str());
  static_cast<VMNativeObject&>(freed).Close();  // the object is freed, not only its archive
  EXPECT_FALSE(freed.Open(archive.c_str()));
  VMZipper freedZip;
  // A zipper that was merely closed can be opened again, as ZipperNamingRules does; a freed one
  // refuses.
  static_cast<VMNativeObject&>(freedZip).Close();
  EXPECT_FALSE(freedZip.Open(dir.File("x.zip").c_str()));
}

TEST(ZipTest, SingleFileArchive) {
  TempDir dir;
  WriteFile(dir.File("report.final.txt"), "content");
  // Only the last extension is replaced, so report.final.txt gives report.final.zip in the same
  // folder.
  ASSERT_TRUE(ZipSingleFile(dir.File("report.final.txt").c_str()));
  VMUnzipper unzipper(dir.File("report.final.zip").c_str());
  ASSERT_EQ(unzipper.GetFileCount(), 1u);
  VMUnzipFileInfo info;
  ASSERT_TRUE(unzipper.GetFileInfo(0, info));
  EXPECT_EQ(info.sName, "report.final.txt");
  // In the zip format method 8 is deflate, so even this short text is not just stored.
  EXPECT_EQ(info.dwCompressionMethod, 8u);
  EXPECT_FALSE(ZipSingleFile(dir.File("absent.txt").c_str()));
}

TEST(ZipTest, PathHelpers) {
  struct {
    const char* name;
    bool safe;
    std::vector<std::string> parts;
  } cases[] = {
      {"a/b.txt", true, {"a", "b.txt"}},   {"a\\b\\", true, {"a", "b"}},   {"./a//b", true, {"a", "b"}},
      {"a..b/c", true, {"a..b", "c"}},     {"..", false, {}},              {"a/../b", false, {}},
      {"/a", false, {}},                   {"\\a", false, {}},             {"Z:a", false, {}},
      {"", false, {}},                     {"1:a", true, {"1:a"}},
  };
  // Names split at either slash, and "." and empty parts are dropped. A part ".." refuses the
  // whole name, while "a..b" is an ordinary one. A letter before a colon counts as a drive and is
  // refused, but a digit does not, so "1:a" stays.
  for (const auto& c : cases) {
    std::vector<std::string> parts;
    EXPECT_EQ(VMZipPath::SplitMemberName(c.name, parts), c.safe) << c.name;
    // The parts are compared only for accepted names; after a refusal their content is left open.
    if (c.safe) {
      EXPECT_EQ(parts, c.parts) << c.name;
    }
  }
  // Blanks and tabs go from both ends and the leading backslashes go too, while the separator
  // inside stays as it is.
  std::string name = " \\\\dir\\file \t";
  VMZipPath::CleanZipName(name);
  EXPECT_EQ(name, "dir\\file");
  std::string full;
  // The "." disappears, b and the ".." after it cancel out, and the backslash counts as a
  // separator, which leaves a, c and d.
  ASSERT_TRUE(VMZipPath::FullPath("/a/./b/../c\\d", full));
  EXPECT_EQ(full, "/a/c/d");
  EXPECT_FALSE(VMZipPath::FullPath("", full));

  TempDir dir;
  // Missing parents are created, backslashes separate folders and trailing blanks are cut, so the
  // folder made is x/y/z.
  EXPECT_TRUE(VMZipPath::CreateFolder(dir.File("x\\y/z  ")));
  EXPECT_TRUE(fs::is_directory(dir.File("x/y/z")));
  WriteFile(dir.File("file"), "");
  // A file already at the path is an error rather than an existing folder, and nothing can be made
  // below it.
  EXPECT_FALSE(VMZipPath::CreateFolder(dir.File("file")));
  EXPECT_FALSE(VMZipPath::CreateFolder(dir.File("file/below")));
  // A DOS date keeps years since 1980, then month and day: 41, 3 and 4 are 4 March 2021. The time
  // keeps hour, minute and half the seconds, so 5, 6 and 4 are 05:06:08. The date fills the upper
  // 16 bits and the time the lower.
  EXPECT_TRUE(VMZipPath::SetFileDate(dir.File("file"), (41u << 25 | 3u << 21 | 4u << 16) | (5u << 11 | 6u << 5 | 4u)));
  EXPECT_EQ(MTime(dir.File("file")), Local(2021, 3, 4, 5, 6, 8));
  SYSTEMTIME local;
  EXPECT_TRUE(VMZipPath::GetFileLocalTime(dir.File("file"), local));
  EXPECT_EQ(local.wYear, 2021);
  EXPECT_EQ(local.wMonth, 3);
  EXPECT_EQ(local.wDay, 4);
  EXPECT_EQ(local.wSecond, 8);
  EXPECT_FALSE(VMZipPath::GetFileLocalTime(dir.File("absent"), local));
}

}  // namespace
