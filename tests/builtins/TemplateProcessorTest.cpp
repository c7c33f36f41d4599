// The template processor: template files under data/templates expanded into golden
// outputs (NAME.tpl -> NAME.expected; with NAME.stderr also the engine's reports), and the
// reader's and the temporary files' rules.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "LangTestSupport.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMTemplate.h"
#include "platform/Paths.h"

namespace {

using namespace langtest;

// A file that cannot be opened reads as the empty text, so a missing golden file compares like an
// empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is closed on return, so the text is on disk before a processor opens the file.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A temporary folder of the test's own, made the process's TMPDIR while it lives.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/hx_template_test_XXXXXX";
    m_sPath = mkdtemp(pattern);
    const char* old = getenv("TMPDIR");
    m_bHadOld = old != nullptr;
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (old) m_sOld = old;
    // Temporary files made under TMPDIR now land in this folder, where List can show any that were
    // left behind.
    setenv("TMPDIR", m_sPath.c_str(), 1);
  }
  ~TempFolder() {
    // An unset TMPDIR and an empty one are different states, so the flag decides between restoring
    // and removing the variable.
    if (m_bHadOld)
      setenv("TMPDIR", m_sOld.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::string command = "rm -rf '" + m_sPath + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  const std::string& Path() const { return m_sPath; }
  std::string File(const std::string& name) const { return m_sPath + "/" + name; }
  // Names of the files in the folder.
  std::set<std::string> List() const {
    std::set<std::string> names;
    // Names with a leading dot are left out, which also drops "." and "..". A set makes the result
    // independent of the order readdir gives.
    if (DIR* d = opendir(m_sPath.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.insert(e->d_name);
      closedir(d);
    }
    return names;
  }

 private:
  std::string m_sPath;
  std::string m_sOld;
  bool m_bHadOld = false;
};

class Templates : public BuiltinFixture {
 protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    Preset();
  }

  // The host's named values every template of these tests sees.
  void Preset() {
    // Clearing comes first because an expansion leaves its sections and string blocks among the
    // named values, and one template's leftovers could change the next one's output.
    m_oFacade.ClearValues();
    // Zeroed so that the members not set below hold 0 instead of chance values.
    SYSTEMTIME when{};
    when.wYear = 2024;
    when.wMonth = 3;
    when.wDay = 7;
    when.wHour = 14;
    when.wMinute = 5;
    when.wSecond = 9;
    m_oFacade.SetValue("a", new AppEnvField(5));
    m_oFacade.SetValue("name", new AppEnvField("World"));
    m_oFacade.SetValue("flag", new AppEnvField(true));
    m_oFacade.SetValue("price", new AppEnvField(2.5));
    m_oFacade.SetValue("when", new AppEnvField(when));
    // The cast selects the DWORD form of the field; a plain 1 would be stored as an integer, like
    // "a".
    m_oFacade.SetValue("word", new AppEnvField(static_cast<uint32_t>(1)));
    m_oFacade.SetValue("result", new AppEnvField("R0"));
  }

  static std::string Data(const std::string& name) { return std::string(HX_TEST_DATA) + "/templates/" + name; }

  // The scripts of a block need the language and template built-ins registered.
  static bool ScriptBuiltinsBound() {
    for (const char* name : {"SetAppEnvField", "GetAppEnvField", "TemplateStringFormat", "TemplateSectionOutputDirect"}) {
      int index = builtins::FindEntry(name);
      // A name can be in the table without a function bound to it, so both are checked.
      if (index < 0 || !builtins::IsBound(index)) return false;
    }
    return true;
  }

  // Engine reports name the temporary file a block's text was compiled from.
  static std::string Normalised(const std::string& text) {
    // Matches a path up to its last part, which is JQV and six letters or digits. The random part
    // differs on every run, so "/tmp/x/JQVa1B2c3" becomes "<JQV>" before reports are compared.
    static const std::regex temp("[^ \\[\\]()]*/JQV[A-Za-z0-9]{6}");
    return std::regex_replace(text, temp, "<JQV>");
  }

  // As a member it is built before SetUp and destroyed after TearDown, so TMPDIR points to the
  // test's folder throughout.
  TempFolder m_oTemp;
};

TEST_F(Templates, GoldenFiles) {
  const char* const names[] = {"text", "fields", "sections", "blocks", "errors"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string tpl = ReadFile(Data(std::string(name) + ".tpl"));
    // Only a template with blocks needs the built-ins, so that one is passed over and the rest
    // still run.
    if (tpl.find("ProcessBlock") != std::string::npos && !ScriptBuiltinsBound()) {
      std::cout << "[ SKIPPED  ] " << name << ": the template built-ins are not registered yet\n";
      continue;
    }
    Preset();
    std::string output = m_oTemp.File(std::string(name) + ".out");
    // ProcessTemplate takes a writable buffer, since it can also hand a name back. A text already
    // in it, as here, names the output file.
    char path[VMTemplateProcessor::kMaxPath];
    snprintf(path, sizeof path, "%s", output.c_str());
    VMTemplateProcessor processor(m_oFacade);
    StderrCapture err;
    ASSERT_TRUE(processor.ProcessTemplate(Data(std::string(name) + ".tpl").c_str(), path));
    std::string reports = Normalised(err.Take());
    // stderr is given back before the comparisons, so that only the expansion's own reports are
    // captured.
    err.Restore();
    std::string expected = ReadFile(Data(std::string(name) + ".expected"));
    std::string got = ReadFile(output);
    // With UPDATE set the golden files are rewritten from this run. The expected text was read
    // before that, so a changed output still fails this time and passes on the next run.
    if (getenv("UPDATE")) {
      WriteFile(Data(std::string(name) + ".expected"), got);
      if (!reports.empty()) WriteFile(Data(std::string(name) + ".stderr"), reports);
    }
    EXPECT_EQ(got, expected);
    // A template without a .stderr file has to expand without any report.
    std::string stderrFile = Data(std::string(name) + ".stderr");
    if (Exists(stderrFile))
      EXPECT_EQ(reports, ReadFile(stderrFile));
    else
      EXPECT_EQ(reports, "");
    // The scratch files of the blocks are gone; only the output is left.
    EXPECT_EQ(m_oTemp.List(), std::set<std::string>{std::string(name) + ".out"});
    // Removed so that the listing for the next template holds only that template's output.
    unlink(output.c_str());
  }
}

TEST_F(Templates, SectionsStayAmongTheNamedValues) {
  std::string tpl = m_oTemp.File("s.tpl");
  // A section runs to EndSection, and a string block is what stands between $% and %$. Both are
  // stored under their names and write nothing, which is why the output is empty.
  WriteFile(tpl, "$$DocSection(s)$$\none\ntwo\nEndSection\n$$StringBlock(b)$$\n$%\nx\n%$\n");
  std::string out = m_oTemp.File("s.out");
  char path[VMTemplateProcessor::kMaxPath];
  snprintf(path, sizeof path, "%s", out.c_str());
  VMTemplateProcessor processor(m_oFacade);
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), path));
  ASSERT_NE(m_oFacade.GetValue("s"), nullptr);
  EXPECT_STREQ(m_oFacade.GetValue("s")->GetText(), "one\ntwo\n");
  EXPECT_STREQ(m_oFacade.GetValue("b")->GetText(), "x\n");
  EXPECT_EQ(ReadFile(out), "");
}

TEST_F(Templates, LongLinesAreReadWholeOrTheExpansionFails) {
  // The line ends in a two-byte UTF-8 character, so a reader that cut the line or lost its last
  // bytes would show in the comparison. The same line goes through as plain text and again as a
  // section.
  std::string longLine(2000, 'x');
  longLine += "\xC3\xA9";
  std::string tpl = m_oTemp.File("long.tpl");
  WriteFile(tpl, longLine + "\n$$DocSection(s)$$\n" + longLine + "\nEndSection\n$$DocField(s)$$\n");
  std::string out = m_oTemp.File("long.out");
  char path[VMTemplateProcessor::kMaxPath];
  snprintf(path, sizeof path, "%s", out.c_str());
  VMTemplateProcessor processor(m_oFacade);
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), path));
  // The section text already ends in a newline and the field's own line adds none, so the two
  // copies look alike.
  EXPECT_EQ(ReadFile(out), longLine + "\n" + longLine + "\n");

  // A line past the reader's limit: failure, never success with the rest dropped.
  WriteFile(tpl, "before\n" + std::string(VMTemplateLineReader::kMaxLineBytes + 10, 'y') + "\nafter\n");
  StderrCapture err;
  EXPECT_FALSE(processor.ProcessTemplate(tpl.c_str(), path));
  EXPECT_NE(processor.GetLastError().find("Failed To Read Template File Whole"), std::string::npos);
}

TEST_F(Templates, OutputFiles) {
  std::string tpl = m_oTemp.File("t.tpl");
  WriteFile(tpl, "text\n");
  VMTemplateProcessor processor(m_oFacade);
  // No output path: a temporary "OUT" file, its name not handed back.
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), nullptr));
  // With no buffer to hand the name back in, the processor itself is the only source for it.
  std::string made = processor.GetOutputPath();
  EXPECT_EQ(made.rfind(m_oTemp.Path() + "/OUT", 0), 0u) << made;
  EXPECT_EQ(made.substr(made.size() - 4), ".tmp");
  EXPECT_EQ(ReadFile(made), "text\n");
  // An empty buffer gets the name.
  char buffer[VMTemplateProcessor::kMaxPath] = "";
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), buffer));
  EXPECT_EQ(std::string(buffer), processor.GetOutputPath());
  // A second expansion gets a fresh temporary file and does not write over the first.
  EXPECT_NE(std::string(buffer), made);
  EXPECT_EQ(ReadFile(buffer), "text\n");
  // A named output is made with its folders.
  std::string deep = m_oTemp.File("a/b/c/out.txt");
  char named[VMTemplateProcessor::kMaxPath];
  snprintf(named, sizeof named, "%s", deep.c_str());
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), named));
  EXPECT_EQ(ReadFile(deep), "text\n");

  // A template that cannot be opened: false, the text says why, no file is left.
  std::set<std::string> before = m_oTemp.List();
  char empty[VMTemplateProcessor::kMaxPath] = "";
  StderrCapture err;
  EXPECT_FALSE(processor.ProcessTemplate(m_oTemp.File("missing.tpl").c_str(), empty));
  EXPECT_EQ(processor.GetLastError(), "Failed To Load Template File: " + m_oTemp.File("missing.tpl"));
  // Comparing the listings shows that the failed expansion left no temporary output behind.
  EXPECT_EQ(m_oTemp.List(), before);
  // The facade's template output already open: false.
  m_oFacade.GetTemplateOutput().open(m_oTemp.File("busy"));
  EXPECT_FALSE(processor.ProcessTemplate(tpl.c_str(), nullptr));
  // Closed again, or the next case would fail because the stream is busy and not because of its
  // own path.
  m_oFacade.GetTemplateOutput().close();
  // An output that cannot be made: false.
  WriteFile(m_oTemp.File("plain"), "");
  char blocked[VMTemplateProcessor::kMaxPath];
  // "plain" is a regular file, so it cannot serve as a folder for out.txt.
  snprintf(blocked, sizeof blocked, "%s", m_oTemp.File("plain/out.txt").c_str());
  EXPECT_FALSE(processor.ProcessTemplate(tpl.c_str(), blocked));
}

// Only a regular file is a template, and it is read to the length it had when opened: a
// device or a pipe would never end. A leading byte-order mark is no part of the text.
TEST_F(Templates, DevicesAndPipesAreNoTemplatesAndAMarkIsSkipped) {
  // Nothing ever writes to this pipe, so opening it for reading in the ordinary blocking way would
  // hang the test.
  std::string fifo = m_oTemp.File("pipe.tpl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  VMTemplateProcessor processor(m_oFacade);
  // The last path is the temporary folder itself: a directory is refused with the same message as
  // a device or a pipe.
  for (const std::string& path : {std::string("/dev/urandom"), std::string("/dev/zero"), fifo, m_oTemp.Path()}) {
    SCOPED_TRACE(path);
    StderrCapture err;
    std::string out = m_oTemp.File("device.out");
    char buffer[VMTemplateProcessor::kMaxPath];
    snprintf(buffer, sizeof buffer, "%s", out.c_str());
    EXPECT_FALSE(processor.ProcessTemplate(path.c_str(), buffer));
    EXPECT_EQ(processor.GetLastError(), "Failed To Load Template File: " + path);
  }

  std::string tpl = m_oTemp.File("bom.tpl");
  // The literal is split after the mark because "\xBFf" would read the f of "first" as one more
  // hex digit. The output lacks "first" because the field's value replaces its whole line.
  WriteFile(tpl, "\xEF\xBB\xBF" "first $$DocField(name)$$\nsecond\n");
  std::string out = m_oTemp.File("bom.out");
  char path[VMTemplateProcessor::kMaxPath];
  snprintf(path, sizeof path, "%s", out.c_str());
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), path));
  EXPECT_EQ(ReadFile(out), "Worldsecond\n");
}

TEST(TemplateReader, StopsAtItsLimitAndDropsOnlyALeadingMark) {
  struct Case {
    std::string input;
    size_t limit;
    std::vector<std::string> lines;
  };
  // The limit counts bytes of input, newlines included: with 6, "one\n" uses 4 and leaves 2, so
  // the second line is "tw". Two of the mark's three bytes are no mark and stay in the text, as
  // does a full mark on a later line.
  const Case cases[] = {
      {"\xEF\xBB\xBFone\ntwo\n", SIZE_MAX, {"one", "two"}},
      {"\xEF\xBB\xBF\nnext\n", SIZE_MAX, {"", "next"}},
      {"\xEF\xBBx\n", SIZE_MAX, {"\xEF\xBBx"}},
      {"one\n\xEF\xBB\xBFtwo\n", SIZE_MAX, {"one", "\xEF\xBB\xBFtwo"}},
      {"one\ntwo\nthree\n", 6, {"one", "tw"}},
      {"one\ntwo\n", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // fmemopen wants a writable buffer and reads from it directly, so the copy has to live until
    // fclose.
    std::string text = c.input;
    FILE* f = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    VMTemplateLineReader reader(f, c.limit);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line) == VMTemplateLineReader::kLine) lines.push_back(line);
    fclose(f);
    EXPECT_EQ(lines, c.lines);
    // Running into the limit counts as an ordinary end of input, not as a read failure.
    EXPECT_FALSE(reader.Failed());
  }
}

TEST(TemplatePaths, DirectoriesAndSeparators) {
  TempFolder temp;
  // A backslash separates folders just as a slash does: "x/y\z" makes z inside y.
  EXPECT_TRUE(VMTemplateProcessor::CreateDirectories((temp.Path() + "/x/y\\z").c_str()));
  struct stat st;
  EXPECT_EQ(stat((temp.Path() + "/x/y/z").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(VMTemplateProcessor::MakeDirectoryPath((temp.Path() + "/x/y/z").c_str()));  // existing: fine
  EXPECT_FALSE(VMTemplateProcessor::CreateDirectories(""));
  // MakePath creates the folders and then the file itself, not just the way to it.
  EXPECT_TRUE(VMTemplateProcessor::MakePath((temp.Path() + "/p/q/file.txt").c_str()));
  EXPECT_EQ(stat((temp.Path() + "/p/q/file.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // file.txt is a regular file by now, so nothing can be made below it.
  EXPECT_FALSE(VMTemplateProcessor::MakePath((temp.Path() + "/p/q/file.txt/sub").c_str()));

  char path[8] = "ab";
  // The separator added is a slash, and a path that already ends in one is left alone, so calling
  // twice is harmless.
  VMTemplateProcessor::AppendBackslash(path, sizeof path);
  EXPECT_STREQ(path, "ab/");
  VMTemplateProcessor::AppendBackslash(path, sizeof path);
  EXPECT_STREQ(path, "ab/");
  char empty[4] = "";
  // An empty path stays empty; with a slash added it would name the root folder.
  VMTemplateProcessor::AppendBackslash(empty, sizeof empty);
  EXPECT_STREQ(empty, "");
  char full[4] = "abc";
  // "abc" and its terminator fill all four bytes, so there is no room and the path is left
  // unchanged.
  VMTemplateProcessor::AppendBackslash(full, sizeof full);
  EXPECT_STREQ(full, "abc");
}

TEST(TemplateParts, DirectivesAndNames) {
  std::string directive;
  EXPECT_FALSE(vmtemplate::ExtractDirective("plain $ text", directive));
  EXPECT_TRUE(vmtemplate::ExtractDirective("x $$DocField(a)$$ y", directive));
  EXPECT_EQ(directive, "DocField(a)");
  // Without a closing $$ the directive runs to the end of the text.
  EXPECT_TRUE(vmtemplate::ExtractDirective("$$DocField(a)", directive));
  EXPECT_EQ(directive, "DocField(a)");
  std::string name;
  // The caller picks the pair of delimiters, so the same text gives "Run" for square brackets and
  // would give "v" for round ones.
  EXPECT_TRUE(vmtemplate::ExtractName("ProcessBlock(v)[Run]", '[', ']', name));
  EXPECT_EQ(name, "Run");
  // The closing delimiter has to follow the opening one; the wrong order and a missing end both
  // fail.
  EXPECT_FALSE(vmtemplate::ExtractName("DocField)a(", '(', ')', name));
  EXPECT_FALSE(vmtemplate::ExtractName("DocField(a", '(', ')', name));
  // A name that is too long is cut to kMaxNameLength and still counts as found.
  EXPECT_TRUE(vmtemplate::ExtractName("F(" + std::string(300, 'n') + ")", '(', ')', name));
  EXPECT_EQ(name.size(), vmtemplate::kMaxNameLength);
}

// Expands the same template again from inside each block.
class RecursiveProcessor : public VMTemplateProcessor {
 public:
  RecursiveProcessor(VMFacade& facade, std::string tpl, std::string folder)
      : VMTemplateProcessor(facade), m_sTemplate(std::move(tpl)), m_sFolder(std::move(folder)) {}
  int m_iCalls = 0;

 protected:
  // Takes the place of running the block's script. The inner expansion has its own facade, value
  // map and processor, so a nesting limit kept in one of those objects would not stop it.
  bool CompileAndRunBlock(const std::string&, const std::string&) override {
    ++m_iCalls;
    AppEnvFieldMap values;  // outlives the facade that owns its values
    VMFacade inner;
    inner.AttachValueMap(&values, true);
    RecursiveProcessor again(inner, m_sTemplate, m_sFolder);
    std::string out = m_sFolder + "/level" + std::to_string(m_iCalls);
    // The path is copied into a vector because ProcessTemplate needs a writable, terminated
    // buffer, whose size is passed along.
    std::vector<char> path(out.begin(), out.end());
    path.push_back('\0');
    again.ProcessTemplate(m_sTemplate.c_str(), path.data(), path.size());
    // The inner count already includes the levels below it, so the outermost processor ends up
    // with the total.
    m_iCalls += again.m_iCalls;
    return true;
  }

 private:
  std::string m_sTemplate;
  std::string m_sFolder;
};

TEST_F(Templates, NestedExpansionsAreBounded) {
  std::string tpl = m_oTemp.File("self.tpl");
  WriteFile(tpl, "$$ProcessBlock(v)[Run]$$\n$%\nRun() { return 0; }\n%$\n");
  RecursiveProcessor processor(m_oFacade, tpl, m_oTemp.Path());
  char path[VMTemplateProcessor::kMaxPath];
  snprintf(path, sizeof path, "%s", m_oTemp.File("top").c_str());
  StderrCapture err;
  EXPECT_TRUE(processor.ProcessTemplate(tpl.c_str(), path));
  // The template has a single block, so the count of blocks equals the depth reached. The
  // outermost expansion still succeeds although the innermost one was refused.
  EXPECT_EQ(processor.m_iCalls, VMTemplateProcessor::kMaxNesting) << "one block per level up to the limit";
  EXPECT_NE(err.Take().find("Template Nesting Too Deep"), std::string::npos);
}

// A debugger that never stops.
class RunningHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t, const char* fileName, int32_t) override {
    ++m_iLines;
    // The name may be null, and assigning null to a std::string is undefined.
    m_sLastFile = fileName ? fileName : "";
    // Lets the engine go on after the line just reported; this is what keeps the debugger from
    // stopping the block.
    SignalContinue();
  }
  void OnNotify() override {}
  int m_iLines = 0;
  std::string m_sLastFile;
};

TEST_F(Templates, UnderADebuggerTheBlockIsAFileOfItsOwn) {
  if (!ScriptBuiltinsBound()) GTEST_SKIP() << "the template built-ins are not registered yet";
  RunningHook hook;
  hook.SetSingleStep(0);
  VMCore& core = m_oFacade.GetCore();
  core.GetInterpreter().SetDebuggerHook(&hook);
  // Set to the outer engine by hand, so that the check after the expansion can tell whether the
  // hook was pointed back to it.
  hook.m_poCore = &core;
  std::string tpl = m_oTemp.File("debug.tpl");
  WriteFile(tpl, "$$ProcessBlock(v)[Run]$$\n$%\nRun()\n{\n  SetAppEnvField(\"v\", \"seen\");\n  return 0;\n}\n%$\n");
  char path[VMTemplateProcessor::kMaxPath];
  snprintf(path, sizeof path, "%s", m_oTemp.File("debug.out").c_str());
  VMTemplateProcessor processor(m_oFacade);
  StderrCapture err;
  ASSERT_TRUE(processor.ProcessTemplate(tpl.c_str(), path));
  err.Restore();
  // The hook is a local object, so the interpreter must let go of it before the test ends.
  core.GetInterpreter().SetDebuggerHook(nullptr);
  // The block's output is the value its script gave to "v", with no newline added.
  EXPECT_EQ(ReadFile(path), "seen");
  EXPECT_EQ(hook.m_poCore, &core) << "the hook points at the outer engine again";
  EXPECT_GT(hook.m_iLines, 0);
  // The block's script file is kept for the debugger; the scratch file is gone.
  std::set<std::string> files = m_oTemp.List();
  int scripts = 0;
  for (const std::string& f : files) {
    // ".orvin" has six characters; the length check comes first so that the subtraction cannot
    // wrap around for a short name.
    if (f.rfind("OUT", 0) == 0 && f.size() > 6 && f.substr(f.size() - 6) == ".orvin") {
      ++scripts;
      EXPECT_NE(ReadFile(m_oTemp.File(f)).find("SetAppEnvField"), std::string::npos);
      EXPECT_EQ(hook.m_sLastFile.find(f) != std::string::npos, true) << hook.m_sLastFile;
    } else {
      // Besides the script only the template and the output may be left, so a forgotten scratch
      // file fails here.
      EXPECT_TRUE(f == "debug.tpl" || f == "debug.out") << f;
    }
  }
  EXPECT_EQ(scripts, 1);
}

TEST_F(Templates, EnginesOnSeveralThreadsExpandAtOnce) {
  if (!ScriptBuiltinsBound()) GTEST_SKIP() << "the template built-ins are not registered yet";
  std::string tpl = m_oTemp.File("threads.tpl");
  // The string block becomes the format text "% says %", and the script sets "v" anew on each of
  // its 50 rounds. Only the last value is written, so thread 2 ends with "thread 2 says 49".
  WriteFile(tpl,
            "$$StringBlock(line)$$\n$%\n% says %\n%$\n$$ProcessBlock(v)[Run]$$\n$%\nRun(; i)\n{\n"
            "  for (i = 0; i < 50; i++)\n    SetAppEnvField(\"v\", TemplateStringFormat(\"line\", GetAppEnvField(\"who\"), i));\n"
            "  return 0;\n}\n%$\n");
  constexpr int kThreads = 4;
  std::vector<std::string> outputs(kThreads);
  std::vector<bool> results(kThreads, false);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the other captures are
    // references that stay valid until the join below.
    threads.emplace_back([&, t] {
      AppEnvFieldMap values;  // outlives the facade that owns its values
      VMFacade facade;
      facade.AttachValueMap(&values, true);
      facade.SetValue("who", new AppEnvField(("thread " + std::to_string(t)).c_str()));
      // The template file is shared by the threads, while each has its own facade, processor and
      // output file.
      std::string out = m_oTemp.File("thread" + std::to_string(t) + ".out");
      std::vector<char> path(out.begin(), out.end());
      path.push_back('\0');
      VMTemplateProcessor processor(facade);
      results[static_cast<size_t>(t)] = processor.ProcessTemplate(tpl.c_str(), path.data(), path.size());
      outputs[static_cast<size_t>(t)] = ReadFile(out);
    });
  }
  StderrCapture err;
  // The results are looked at only after the join, when no thread writes to them any more.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(results[static_cast<size_t>(t)]);
    EXPECT_EQ(outputs[static_cast<size_t>(t)], "thread " + std::to_string(t) + " says 49\n");
  }
}

}  // namespace
