// The engine's own current directory as the file and template built-ins see it, the
// direct storage of handle results, and the teardown that closes what a script left open.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "LangTestSupport.h"
#include "engine/VMHashTable.h"
#include "platform/Waitable.h"
#include "platform/Win32File.h"

namespace {

using namespace langtest;

// A path that cannot be opened gives an empty string rather than an error, so a missing file shows
// up as a failed comparison in the calling test.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every failure of stat counts as absence, and a directory counts as present.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The descriptors of this process open on path.
int DescriptorsOn(const std::string& path) {
  // Linux shows each open descriptor as a link under /proc/self/fd. Unused numbers make readlink
  // return -1 and are passed over; descriptors numbered 4096 or higher are not looked at. The
  // comparison is exact, so path must be absolute and spelled as the kernel reports it.
  int count = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) ++count;
  }
  return count;
}

class FileKernel : public BuiltinFixture {
 protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    char pattern[] = "/tmp/hx_file_kernel_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array. The assignment copies the name before the array goes out of scope.
    m_sFolder = mkdtemp(pattern);
    // The process id gives test processes running at the same time different values, and the last
    // argument overwrites a value already in the environment.
    setenv("HX_KERNEL_NAMESPACE", ("hx-filekernel-" + std::to_string(getpid()) + "-").c_str(), 1);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + m_sFolder + "'";
    // The empty branch only consumes the result: a folder that cannot be removed does not fail the
    // test.
    if (system(command.c_str()) != 0) {
    }
  }

  VMValueCell MapOf() {
    VMValueCell cell;
    cell.AdoptObject(DT_HASHTABLE, new VMHashTable());
    return cell;
  }

  std::string m_sFolder;
};

TEST_F(FileKernel, RelativePathsGoToTheEnginesDirectoryNotTheProcesses) {
  // With a null buffer getcwd allocates the string itself, so it is copied and then freed.
  char* before = getcwd(nullptr, 0);
  std::string process = before;
  free(before);
  EXPECT_EQ(Machine().GetCurrentDirectory(), process) << "a new engine starts in the process's directory";
  // From here the engine's directory and the process's differ, so where a relative name lands
  // tells which of the two was used.
  Machine().SetCurrentDirectory(m_sFolder);

  // The checks on the handle are assertions because the write and the close that follow depend on
  // it.
  VMValueCell h = Call(builtins::files::OpenCreateFile, {Str("made.txt"), Int(1), Int(0), Int(1)});
  ASSERT_EQ(h.v_type, DT_NT_FILE_HANDLE);
  ASSERT_NE(h.v.hHandle, 0u);
  EXPECT_EQ(Call(builtins::files::WriteTextToFile, {h, Str("here")}).v.bValue, 1);
  EXPECT_EQ(Call(builtins::kernel::CloseHandle, {h}).v.bValue, 1);
  EXPECT_EQ(ReadAll(m_sFolder + "/made.txt"), "here");
  EXPECT_FALSE(Exists(process + "/made.txt"));
  EXPECT_EQ(Call(builtins::files::FileExists, {Str("made.txt")}).v.iValue, 1);
  EXPECT_EQ(Call(builtins::files::MoveFile, {Str("made.txt"), Str("moved.txt")}).v.iValue, 1);
  EXPECT_TRUE(Exists(m_sFolder + "/moved.txt"));

  // A template and its output by relative names; its script block's engine starts in
  // the same directory, so the file it makes lands there too.
  {
    // The inner scope closes the stream, which flushes the template to disk before RunTemplateFile
    // reads it.
    std::ofstream tpl(m_sFolder + "/page.tpl");
    tpl << "top\n$$ProcessBlock(v)[Make]$$\n$%\nMake(; f)\n{\n  f = OpenCreateFile(\"from-block.txt\", 1, 0, 1);\n"
           "  WriteTextToFile(f, \"block\");\n  CloseFile(f);\n  return 0;\n}\n%$\n";
  }
  VMValueCell r = Call(builtins::templates::RunTemplateFile, {Str("page.tpl"), Str("page.out"), MapOf()});
  EXPECT_EQ(r.v.iValue, 1);
  // Just the first four characters are compared, so the test does not depend on what the script
  // block leaves in the output after them.
  EXPECT_EQ(ReadAll(m_sFolder + "/page.out").substr(0, 4), "top\n");
  EXPECT_EQ(ReadAll(m_sFolder + "/from-block.txt"), "block");
  EXPECT_FALSE(Exists(process + "/from-block.txt"));

  char* after = getcwd(nullptr, 0);
  EXPECT_EQ(std::string(after), process) << "the process's directory never moves";
  free(after);
  EXPECT_EQ(Machine().ResolvePath("/abs/x"), "/abs/x");
}

TEST_F(FileKernel, HandleResultsAreStoredIntoAConstantTargetButBytesAreNot) {
  VMVirtualOpSys& m = Machine();
  // The mark for both calls: the first must leave exactly one cell above it, and after the throw
  // the stack is popped back down to it, however many cells the failed call left.
  int depth = m.GetStackDepth();
  VMValueCell target = Int(0);
  target.m_bConstant = 1;
  // The result target goes on first, below the arguments, and the count of 3 passed to CreateEvent
  // leaves it out. Afterwards the depth is one more than before: the arguments are gone and the
  // result stays.
  m.PushCell(target);
  m.PushCell(Str(""));
  m.PushCell(Int(0));
  m.PushCell(Int(0));
  builtins::kernel::CreateEvent(m, 3);
  ASSERT_EQ(m.GetStackDepth(), depth + 1);
  // The cell is copied before the pop removes it from the stack, because the handle is needed for
  // SetEvent and for the final close.
  VMValueCell event = *m.StackCell(0);
  m.PopValue();
  EXPECT_EQ(event.v_type, DT_KERNEL_HANDLE);
  EXPECT_NE(event.v.hHandle, 0u);

  m.PushCell(target);
  m.PushCell(event);
  bool threw = false;
  // The exception is thrown as a pointer, so the handler has to delete it.
  try {
    builtins::kernel::SetEvent(m, 1);
  } catch (VMException* e) {
    threw = true;
    delete e;
  }
  EXPECT_TRUE(threw) << "a BYTE result into a constant throws";
  while (m.GetStackDepth() > depth) m.PopValue();
  EXPECT_EQ(Call(builtins::kernel::CloseHandle, {event}).v.bValue, 1);
}

TEST_F(FileKernel, TeardownClosesWhatTheScriptLeftOpen) {
  Machine().SetCurrentDirectory(m_sFolder);
  VMValueCell event = Call(builtins::kernel::CreateEvent, {Str("hx-teardown-event"), Int(1), Int(0)});
  VMValueCell mutex = Call(builtins::kernel::CreateMutex, {Str(""), Int(0)});
  VMValueCell file = Call(builtins::files::OpenCreateFile, {Str("open.txt"), Int(1), Int(0), Int(1)});
  ASSERT_NE(event.v.hHandle, 0u);
  ASSERT_NE(mutex.v.hHandle, 0u);
  ASSERT_NE(file.v.hHandle, 0u);
  EXPECT_EQ(Call(builtins::files::WriteTextToFile, {file, Str("kept bytes")}).v.bValue, 1);
  // Finding one descriptor here gives the later count of 0 its meaning: the search does recognise
  // this path.
  EXPECT_EQ(DescriptorsOn(m_sFolder + "/open.txt"), 1);
  // A closed handle leaves the record, so teardown never closes it a second time.
  VMValueCell closed = Call(builtins::kernel::CreateEvent, {Str(""), Int(0), Int(0)});
  EXPECT_EQ(Call(builtins::kernel::CloseHandle, {closed}).v.bValue, 1);
  EXPECT_FALSE(Machine().HoldsHandle(closed.v.hHandle));

  // Another holder opens the same named event before the machine goes.
  hx::Handle second = hx::OpenEvent("hx-teardown-event");
  ASSERT_NE(second, 0u);

  // A template's nested engine that leaves an event open closes only its own.
  {
    std::ofstream tpl(m_sFolder + "/leave.tpl");
    tpl << "$$ProcessBlock(v)[Leave]$$\n$%\nLeave(; e)\n{\n  e = CreateEvent(\"hx-teardown-nested\", 1, 0);\n"
           "  return 0;\n}\n%$\n";
  }
  // The watcher holds the name before the script runs, so the script's CreateEvent meets an event
  // that already exists.
  hx::Handle watcher = hx::CreateEvent(true, false, "hx-teardown-nested");
  Call(builtins::templates::RunTemplateFile, {Str("leave.tpl"), Str("leave.out"), MapOf()});
  EXPECT_TRUE(hx::SetEvent(event.v.hHandle)) << "the outer machine's handle is still open";
  // The reset undoes the set above. Without it the event would stay signalled and the first wait
  // on the second handle would not return 258.
  EXPECT_TRUE(hx::ResetEvent(event.v.hHandle));
  // The watcher must go before the lookup, since its own handle would keep the name alive. After
  // that, a handle left open by the nested engine would be the one thing to make OpenEvent
  // succeed.
  EXPECT_TRUE(hx::CloseHandle(watcher));
  EXPECT_EQ(hx::OpenEvent("hx-teardown-nested"), 0u) << "the nested engine closed its event";

  EXPECT_EQ(Machine().InitRuntime(256, 1024), 1);  // the teardown of the first run
  // The script never closed this file, so the text must have reached the disk by the end of the
  // teardown.
  EXPECT_EQ(ReadAll(m_sFolder + "/open.txt"), "kept bytes");
  EXPECT_FALSE(hx::IsFileHandle(file.v.hHandle));
  EXPECT_FALSE(hx::CloseAnyHandle(event.v.hHandle)) << "no longer in the table";
  EXPECT_FALSE(hx::CloseAnyHandle(mutex.v.hHandle));
  EXPECT_EQ(DescriptorsOn(m_sFolder + "/open.txt"), 0) << "its descriptor is closed";

  // The other holder still waits on the event and sets it.
  EXPECT_EQ(hx::WaitForSingleObject(second, 0), 258u);
  // A wait of zero gave 258 while the event was unset and gives 0 once it is set, so the event
  // itself survived the closing of the machine's handle.
  EXPECT_TRUE(hx::SetEvent(second));
  EXPECT_EQ(hx::WaitForSingleObject(second, 0), 0u);
  EXPECT_TRUE(hx::CloseHandle(second));
}

}  // namespace
