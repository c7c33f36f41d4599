// The engine core and the host facade: compile and run, the error reports, message 5601,
// the temporary file of compiled text, the current machine around nested engines, and
// engines on several threads.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineCallSupport.h"
#include "engine/EngineWindowMessage.h"
#include "engine/VMCore.h"
#include "engine/VMCmdLineException.h"
#include "engine/VMFacade.h"

namespace {

using namespace e2e;

// Records every message it is given.
class RecordingSink : public VMHostWindowSink {
 public:
  struct Message {
    int message;
    intptr_t wParam;
    // A copy of the text, so the tests can read it after the facade that sent it is gone.
    std::string text;
  };
  void OnEngineMessage(int message, intptr_t wParam, const char* text) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null text is recorded as an empty one; a test cannot tell the two apart.
    m_messages.push_back({message, wParam, text ? text : ""});
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made under the lock, so the caller can walk it without holding the lock.
    return m_messages;
  }

 private:
  std::mutex m_mutex;
  std::vector<Message> m_messages;
};

// A private temporary folder for the test (TMPDIR), removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/e2e-facade-XXXXXX";
    m_sPath = mkdtemp(pattern) ? pattern : "";
    const char* old = getenv("TMPDIR");
    m_bHadOld = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv gave.
    if (old) m_sOld = old;
    setenv("TMPDIR", m_sPath.c_str(), 1);
  }
  ~TempDir() {
    // rmdir removes only an empty folder, so the files go first.
    for (const std::string& f : Files()) unlink((m_sPath + "/" + f).c_str());
    rmdir(m_sPath.c_str());
    // A variable that was not set before is removed again, not left as an empty text.
    if (m_bHadOld)
      setenv("TMPDIR", m_sOld.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // The names in the folder, without those that begin with a dot; this also drops "." and "..".
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(m_sPath.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string Write(const char* name, const std::string& text) {
    std::string path = m_sPath + "/" + name;
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete when its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::string& Path() const { return m_sPath; }

 private:
  std::string m_sPath;
  std::string m_sOld;
  bool m_bHadOld = false;
};

// Each test starts without a current machine, and the one found before it is put back afterwards.
// A machine left current by an earlier test therefore cannot influence the checks.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override { m_poPrevious = VMVirtualMachine::SetCurrentMachine(nullptr); }
  void TearDown() override { VMVirtualMachine::SetCurrentMachine(m_poPrevious); }

  static int32_t ResultInt(VMFacade& f) {
    const VMValueCell* r = f.GetCore().GetInterpreter().GetResult();
    // -99999 stands for no result or one of another type; no test expects it, so such a run fails
    // its comparison.
    return r && r->v_type == DT_INTEGER ? r->v.iValue : -99999;
  }
  static std::string ResultText(VMFacade& f) {
    const VMValueCell* r = f.GetCore().GetInterpreter().GetResult();
    return r && r->GetStringText() ? r->GetStringText() : "<none>";
  }

  VMVirtualMachine* m_poPrevious = nullptr;
};

TEST_F(Facade, CompilesTextOnceAndRunsFunctions) {
  StderrCapture capture;
  VMFacade facade;
  ASSERT_TRUE(facade.CompileText("Main() { return StringLength(\"four\") * 10; }\n"));
  EXPECT_TRUE(facade.GetLastResult());
  EXPECT_TRUE(facade.IsFunction("Main"));
  // Built-ins count as functions too, not just those of the script.
  EXPECT_TRUE(facade.IsFunction("StringLength"));
  EXPECT_FALSE(facade.IsFunction("Nothing"));
  ASSERT_TRUE(facade.RunEntry("Main"));
  EXPECT_EQ(ResultInt(facade), 40);
  // A second compile of text on the same facade is refused without compiling.
  EXPECT_FALSE(facade.CompileText("Other() { return 1; }\n"));
  // The refused text left no trace, and the first script still runs.
  EXPECT_FALSE(facade.IsFunction("Other"));
  EXPECT_TRUE(facade.RunEntry("Main"));
  // A name that is no function: false and nothing printed.
  capture.Take();
  // The output so far was taken just before, so the check below sees only what this run prints.
  EXPECT_FALSE(facade.RunEntry("Nothing"));
  EXPECT_EQ(capture.Take(), "");
}

TEST_F(Facade, CompileTextAfterCompileFileIsRefused) {
  // Declared before the facade, so the folder is removed after the facade is gone.
  TempDir dir;
  std::string path = dir.Write("a.orvin", "Main() { return 7; }\n");
  StderrCapture capture;
  VMFacade facade;
  ASSERT_TRUE(facade.CompileFile(path.c_str()));
  // A compiled file uses up the facade's one compile as well; Main still gives 7, not 8.
  EXPECT_FALSE(facade.CompileText("Main() { return 8; }\n"));
  ASSERT_TRUE(facade.RunEntry("Main"));
  EXPECT_EQ(ResultInt(facade), 7);
  // The one line comes from compiling the file: neither the refused compile nor the run printed
  // anything.
  EXPECT_EQ(capture.Take(), "[ Function 'Main' ]\r\n");
}

TEST_F(Facade, AMissingFileGivesFalseAndNothingElse) {
  RecordingSink sink;
  StderrCapture capture;
  {
    VMFacade facade(false, &sink);
    EXPECT_FALSE(facade.CompileFile("/nonexistent/dir/x.orvin"));
    EXPECT_FALSE(facade.IsCompiled());
  }
  // The sink lives on this function's stack and must be unregistered before it goes; the facade
  // has already ended with the block above.
  UnregisterHostWindowSink(&sink);
  EXPECT_TRUE(sink.Messages().empty());
  EXPECT_EQ(capture.Take(), "");
}

TEST_F(Facade, ACompileErrorIsReportedTwiceWith5601InBetween) {
  TempDir dir;
  // The faulty assignment is on the third line. Lines count from 0, so the reports and the message
  // give 2.
  std::string path = dir.Write("bad.orvin", "Main()\n{\n  x = ;\n}\n");
  RecordingSink sink;
  {
    VMFacade facade(false, &sink);
    EXPECT_FALSE(facade.CompileFile(path.c_str()));
    EXPECT_FALSE(facade.IsCompiled());
  }
  UnregisterHostWindowSink(&sink);
  std::vector<RecordingSink::Message> m = sink.Messages();
  // Guards the indexes below: the size is unsigned, so n - 3 would wrap round on a shorter list.
  ASSERT_GE(m.size(), 4u);
  // The error's messages are read from the end, so the number of output messages before them does
  // not matter.
  size_t n = m.size();
  // The location names the file without its folder.
  const std::string location = "Location[bad.orvin](2)";
  EXPECT_EQ(m[n - 3].message, WM_ENGINE_OUTPUT);
  EXPECT_EQ(m[n - 3].text, "Error:[ Error[Internal Error][0]\r\n" + location + "\r\n Description: Parsing Error\r\n ]\r\n");
  EXPECT_EQ(m[n - 2].message, WM_ENGINE_COMPILE_ERROR);
  EXPECT_EQ(m[n - 2].wParam, 2);
  // Unlike the location in the reports, the message carries the full path as it was passed in.
  EXPECT_EQ(m[n - 2].text, path);
  EXPECT_EQ(m[n - 1].message, WM_ENGINE_OUTPUT);
  // The second report has the same content on one line, with spaces for the line breaks.
  EXPECT_EQ(m[n - 1].text, "Error:[ Error[Internal Error][0] " + location + " Description: Parsing Error  ]\r\n");
  EXPECT_EQ(m[0].text, "Function 'Main'\r\n");
}

TEST_F(Facade, CompiledTextLeavesNoTemporaryFile) {
  TempDir dir;
  StderrCapture capture;
  RecordingSink sink;
  {
    VMFacade good;
    EXPECT_TRUE(good.CompileText("Main() { return 1; }\n"));
    // TMPDIR points to this folder, so a temporary file left by the compile would show up here.
    // The same is checked after a compile that fails.
    EXPECT_TRUE(dir.Files().empty());
    VMFacade bad(false, &sink);
    EXPECT_FALSE(bad.CompileText("Main() { return ; }\n"));
    EXPECT_TRUE(dir.Files().empty());
  }
  UnregisterHostWindowSink(&sink);
  // CompileText's 5601 carries the error's location: text has no source name.
  bool found = false;
  for (const auto& m : sink.Messages())
    if (m.message == WM_ENGINE_COMPILE_ERROR) {
      found = true;
      EXPECT_EQ(m.wParam, 0);
      EXPECT_EQ(m.text, "");
    }
  // Without this the test would pass even if the message never came, since the loop would then
  // check nothing.
  EXPECT_TRUE(found);
}

TEST_F(Facade, RunErrorsAreReportedOnceAndGiveFalse) {
  StderrCapture capture;
  VMFacade facade;
  // All three functions share one facade, so Good also shows that two failed runs do not spoil the
  // next one.
  ASSERT_TRUE(facade.CompileText(
      "Bad() { StringLength(5); Echo(\"not reached\"); }\n"
      "Printed() { x = 3; x(); return 1; }\n"
      "Good() { return 2; }\n"));
  capture.Take();
  EXPECT_FALSE(facade.RunEntry("Bad"));
  // The text of Echo is absent: the exception ends the run at the first statement.
  EXPECT_EQ(capture.Take(),
            "Error:[ PC: 0013, Offset 0, Type INTEGER, Expected STRING ]\r\n"
            "Error:[ Bad argument type ]\r\n"
            "Error:[ Error[Internal Error][0]\r\nLocation[VMCoreVirtualMachine](955)\r\n"
            "Description: Function: StringLength Bad Arguments.\r\n ]\r\n");
  // A run-time error the interpreter printed makes the run a failure too.
  EXPECT_FALSE(facade.RunEntry("Printed"));
  EXPECT_EQ(capture.Take(), "Error:[ Call to non-procedure, Type INTEGER ]\r\n");
  EXPECT_TRUE(facade.RunEntry("Good"));
  // An unbound built-in ends the run with its own name.
  std::string unbound;
  for (int i = 0; i < builtins::kBuiltinCount && unbound.empty(); ++i)
    if (!builtins::IsBound(i)) unbound = builtins::GetEntry(i).m_pszName;
  // With every built-in bound there is nothing left to check.
  if (unbound.empty()) return;
  // A new facade, because the first has already compiled its text.
  VMFacade other;
  capture.Take();
  ASSERT_TRUE(other.CompileText(("Main() { " + unbound + "(); }\n").c_str()));
  // Drops what the compile printed, so only the run's output is compared.
  capture.Take();
  EXPECT_FALSE(other.RunEntry("Main"));
  EXPECT_EQ(capture.Take(),
            "Error:[ Error[Internal Error][0]\r\nLocation[VMCoreVirtualOpSys](0)\r\n"
            "Description: Function: " + unbound + " Not Available.\r\n ]\r\n");
}

TEST_F(Facade, ReportFormsWithAndWithoutDescription) {
  VMException plain("Utilities/InterpreterCore/VMCoreCompiler", 12, "", 0);
  VMException described("Utilities/InterpreterCore/VMCoreCompiler", 12, "Parsing Error", 0);
  // Read from the exception, so the expected texts hold however it stores its location.
  std::string loc = Str(plain.GetLocation());
  EXPECT_EQ(VMCore::CompileErrorReport(plain), "Error[Internal Error][0]\r\nLocation[" + loc + "](12)\r\n");
  EXPECT_EQ(VMCore::RunErrorReport(plain), "Error[Internal Error][0]\r\nLocation[" + loc + "](12)\r\n");
  // The compile form has a space before "Description", the run form below has none.
  EXPECT_EQ(VMCore::CompileErrorReport(described),
            "Error[Internal Error][0]\r\nLocation[" + loc + "](12)\r\n Description: Parsing Error\r\n");
  EXPECT_EQ(VMCore::RunErrorReport(described),
            "Error[Internal Error][0]\r\nLocation[" + loc + "](12)\r\nDescription: Parsing Error\r\n");
  EXPECT_EQ(VMFacade::OneLineReport(plain), "Error[Internal Error][0] Location[" + loc + "](12)");
  // The break after the description becomes a space too, hence the one at the end.
  EXPECT_EQ(VMFacade::OneLineReport(described),
            "Error[Internal Error][0] Location[" + loc + "](12) Description: Parsing Error ");
  // A long description is cut to the report's 1,024 bytes.
  std::string longText(3000, 'd');
  VMException big("u", 1, longText.c_str(), 0);
  // One byte is left for the closing zero, which makes 1,023 characters.
  EXPECT_EQ(VMCore::RunErrorReport(big).size(), VMCore::kReportSize - 1);
}

TEST_F(Facade, TheCoreCompilesAMissingFileToFalseSilently) {
  StderrCapture capture;
  struct Context : CThreadSafeAppContext {
    // Accepts the text and drops it, so nothing from here reaches the captured output.
    bool Write(const char*) override { return true; }
  } context;
  VMCore core(&context);
  ASSERT_EQ(core.InitMachine(VMCore::kStackCells, VMCore::kCodeBytes), 1);
  EXPECT_FALSE(core.CompileScriptFile("/nonexistent.orvin"));
  EXPECT_EQ(capture.Take(), "");
  // The core's compile error is reported in its form and thrown on.
  std::unique_ptr<VMException> e = CatchException([&] { core.CompileScriptText("f() { ] }\n"); });
  ASSERT_NE(e, nullptr);
  std::string out = capture.Take();
  // Searched for, not compared whole, so other lines printed by the compile do not matter. The
  // location is empty because text has no source name.
  EXPECT_NE(out.find("Error:[ Error[Internal Error][0]\r\nLocation[](0)\r\n Description: Parsing Error\r\n ]\r\n"),
            std::string::npos)
      << out;
}

TEST_F(Facade, ANestedEngineLeavesTheOuterMachineCurrent) {
  StderrCapture capture;
  VMFacade outer;
  ASSERT_TRUE(outer.CompileText("Main() { return 1; }\n"));
  VMVirtualMachine* outerMachine = &outer.GetCore().GetMachine();
  // As a built-in of the outer engine would run one: the outer machine is current.
  VMCurrentMachineScope running(outerMachine);
  {
    VMFacade inner;
    ASSERT_TRUE(inner.CompileText("Inner() { s = \"abc\"; t = s; return StringLength(t); }\n"));
    // Checked after the inner compile, after the inner run and once the inner facade is destroyed:
    // each could leave the wrong machine current.
    EXPECT_EQ(VMVirtualMachine::GetCurrentMachine(), outerMachine);
    ASSERT_TRUE(inner.RunEntry("Inner"));
    EXPECT_EQ(ResultInt(inner), 3);
    EXPECT_EQ(VMVirtualMachine::GetCurrentMachine(), outerMachine);
  }
  EXPECT_EQ(VMVirtualMachine::GetCurrentMachine(), outerMachine);
  ASSERT_TRUE(outer.RunEntry("Main"));
}

TEST_F(Facade, EnginesOnSeveralThreadsRunAtOnce) {
  StderrCapture capture;
  const char* script =
      "Build(n; s, i) {\n"
      "  s = \"\";\n"
      "  for (i = 0; i < n; i++) { t = s; s = StringConcat(t, IntToString(i % 10)); }\n"
      "  return s;\n"
      "}\n"
      "Main() { return StringLength(Build(300)); }\n";
  // Shared by the four threads, hence atomic.
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        // Every round needs its own facade, since one compiles text only once.
        VMFacade facade;
        // A failed round is just not counted, and the total at the end shows it.
        if (!facade.CompileText(script) || !facade.RunEntry("Main")) continue;
        const VMValueCell* r = facade.GetCore().GetInterpreter().GetResult();
        // Build appends one digit per step (i % 10), so 300 steps give 300 characters.
        if (r && r->v_type == DT_INTEGER && r->v.iValue == 300) ++good;
        if (VMVirtualMachine::GetCurrentMachine() != nullptr) return;  // restored after each run
      }
    });
  }
  // The threads use this function's locals by reference, so they must end before the total is read
  // and the locals go.
  for (auto& t : threads) t.join();
  // 4 threads with 5 rounds each.
  EXPECT_EQ(good.load(), 20);
}

TEST_F(Facade, TheCommandLineReachesTheMachineAndItsOptions) {
  VMFacade facade;
  facade.GetCore().GetMachine().GetCmdLineOptions().AddOption("VERBOSE", CMDLINE_SWITCH, "talk", nullptr);
  facade.SetCommandLine({"-verb", "file.txt"});
  VMVirtualOpSys& machine = facade.GetCore().GetMachine();
  // The words are taken as given: no program name is put in front, so the first word is argument
  // 0.
  ASSERT_EQ(machine.GetArgc(), 2);
  EXPECT_STREQ(machine.GetArgv()[0], "-verb");
  EXPECT_STREQ(machine.GetArgv()[1], "file.txt");
  // The shortened, lower-case "-verb" was enough to set the option VERBOSE.
  EXPECT_TRUE(machine.GetCmdLineOptions().HasOption("VERBOSE"));
  // The machine keeps them across the start-up of every compile.
  StderrCapture capture;
  ASSERT_TRUE(facade.CompileText("Main() { return 1; }\n"));
  EXPECT_EQ(machine.GetArgc(), 2);
  EXPECT_TRUE(machine.GetCmdLineOptions().HasOption("VERBOSE"));
  // A parse error is the option model's exception.
  bool thrown = false;
  try {
    // The same switch given twice is the parse error.
    facade.SetCommandLine({"-verbose", "-verbose"});
  } catch (VMCmdLineException* e) {
    thrown = true;
    // The exception is thrown as a pointer, so the catcher deletes it.
    delete e;
  }
  EXPECT_TRUE(thrown);
}

TEST_F(Facade, WriteGoesToTheTemplateOutput) {
  VMFacade facade;
  EXPECT_TRUE(facade.Write("nowhere"));  // closed stream: nothing written, still true
  TempDir dir;
  std::string path = dir.Path() + "/out.txt";
  facade.GetTemplateOutput().open(path, std::ios::binary);
  EXPECT_TRUE(facade.Write("one "));
  EXPECT_TRUE(facade.Write("two"));
  // The output is still open while the file is read back, so this passes only if Write has already
  // flushed its text.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "one two");
  // Closed by hand because the folder, declared after the facade, is removed before the facade
  // ends.
  facade.GetTemplateOutput().close();
  EXPECT_TRUE(facade.SetScriptText("x"));
  EXPECT_TRUE(facade.GetLastResult());
}

}  // namespace
