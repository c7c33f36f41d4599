/*
 * Lists this computer's processes and starts new ones through the shell. The process names travel
 * as one string with a slash after each: EnumProcessInstances builds it, ListProcesses adds the
 * name of a failure, and FindRunningProcess splits it again. The three starters fill a
 * SpawnRequest in much the same way, taking the program's own folder first and workDir second, and
 * differ in what follows: the child is left to run, handed back as a handle, or read until its
 * output ends.
 */
#include "runtime/os/VMProcess.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/ComputerName.h"
#include "platform/Paths.h"
#include "platform/ProcessList.h"
#include "platform/Win32Error.h"

namespace {

struct StatusName {
  uint32_t status;
  const char* name;
};

const StatusName kStatusNames[] = {
    {PDH_CSTATUS_NO_MACHINE, "PDH_CSTATUS_NO_MACHINE"},
    {PDH_MORE_DATA, "PDH_MORE_DATA"},
    {PDH_CSTATUS_NO_OBJECT, "PDH_CSTATUS_NO_OBJECT"},
    {PDH_MEMORY_ALLOCATION_FAILURE, "PDH_MEMORY_ALLOCATION_FAILURE"},
    {PDH_INVALID_ARGUMENT, "PDH_INVALID_ARGUMENT"},
    {PDH_INSUFFICIENT_BUFFER, "PDH_INSUFFICIENT_BUFFER"},
};

// A name of 13 characters passes; one of 14 gives PDH_INVALID_ARGUMENT before anything asks whose
// name it is.
constexpr size_t kMachineNameLimit = 13;

// OR with 0x20 turns an ASCII capital into its small letter ('E' 0x45 becomes 0x65), so ".EXE"
// matches too. The name must be longer than the ending: ".exe" alone gives false and is never cut
// to an empty name.
bool EndsWithExe(std::string_view name) {
  if (name.size() <= 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

}  // namespace

const char* ProcessStatusName(uint32_t status) {
  for (const StatusName& s : kStatusNames)
    if (s.status == status) return s.name;
  return nullptr;
}

// Appends to list without clearing it, so the caller empties it first, as ListProcesses does. A
// null machine means this computer.
uint32_t EnumProcessInstances(const char* machine, VMString& list) {
  std::string name = machine ? machine : ".";
  if (name.size() > kMachineNameLimit) return PDH_INVALID_ARGUMENT;
  if (!hx::IsLocalComputerName(name)) return PDH_CSTATUS_NO_MACHINE;
  std::vector<hx::ProcessEntry> processes;
  try {
    if (!hx::ListLocalProcesses(&processes)) return PDH_CSTATUS_NO_OBJECT;
    for (const hx::ProcessEntry& p : processes) {
      list.Append(p.name.c_str(), static_cast<int>(p.name.size()));
      list += '/';
    }
  } catch (...) {
    // This code has no entry in kStatusNames: ListProcesses then returns false and leaves
    // statusName as it was. The list may already hold some of the names.
    return 1024;
  }
  return 0;
}

bool ListProcesses(const char* machine, VMString& list, VMString& statusName) {
  list.Empty();
  uint32_t status = EnumProcessInstances(machine, list);
  if (status == 0) return true;
  if (const char* name = ProcessStatusName(status)) statusName = name;
  return false;
}

// The list is fetched before processName is checked, so a list failure is reported even for an
// empty name. "Foo.EXE" matches a process called "Foo.EXE" or "Foo", but not "foo".
bool FindRunningProcess(const char* machine, const char* processName, VMString& statusName) {
  statusName.Empty();
  VMString list;
  if (!ListProcesses(machine, list, statusName)) return false;
  if (processName == nullptr || *processName == 0) return false;
  std::string_view wanted(processName);
  std::string_view bare = EndsWithExe(wanted) ? wanted.substr(0, wanted.size() - 4) : wanted;
  std::string_view all(list.GetText(), static_cast<size_t>(list.GetLength()));
  size_t start = 0;
  // For "a/b/" the names are [0,1) and [2,3); start then becomes 4, the length, and the loop ends.
  while (start < all.size()) {
    size_t end = all.find('/', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view name = all.substr(start, end - start);
    if (name == wanted || name == bare) return true;
    start = end + 1;
  }
  return false;
}

// Trailing slashes are cut, but a folder that is only "/" keeps it, since an empty result means
// that the program gives no folder.
std::string ProgramFolderOf(const std::string& program) {
  if (!hx::IsAbsolutePath(program)) return std::string();
  std::string folder = hx::DirectoryOf(program);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

int LaunchProcess(const char* commandLine, const std::string& workDir) {
  if (commandLine == nullptr || *commandLine == 0) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return 0;
  }
  hx::SpawnRequest request;
  request.argv = hx::ShellArguments(commandLine);
  request.workDir = ProgramFolderOf(hx::FirstCommandWord(commandLine));
  if (request.workDir.empty()) request.workDir = workDir;
  pid_t pid = hx::SpawnProcess(request);
  if (pid < 0) return 0;
  // Nobody waits for this child, and an ended child stays a zombie until its status is collected.
  // The 1 returned below therefore says nothing about the command's exit code.
  hx::ReapInBackground(pid);
  return 1;
}

hx::ProcessHandle LaunchProcessGetHandle(const char* program, const char* arguments, const std::string& workDir) {
  if (program == nullptr || *program == 0) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The shell sets $0 to the argument after the script, so the quoted path is neither split nor
  // expanded: "/opt/my app/run" stays one word. exec puts the program in the shell's place, so
  // pid, and the handle made from it, belong to the program itself.
  std::string script = "exec \"$0\"";
  if (arguments != nullptr && *arguments != 0) {
    script += ' ';
    script += arguments;
  }
  hx::SpawnRequest request;
  request.argv = {"/bin/sh", "-c", script, program};
  request.workDir = ProgramFolderOf(program);
  if (request.workDir.empty()) request.workDir = workDir;
  pid_t pid = hx::SpawnProcess(request);
  if (pid < 0) return 0;
  return hx::OpenProcessHandle(pid);
}

int RunProcessCaptureOutput(const char* commandLine, std::vector<std::string>& output, VMProcessOutputHook* hook,
                            const std::string& workDir) {
  hx::ScopedThreadPriority raised(-1);
  uint32_t error = 0;
  bool started = false;
  if (commandLine == nullptr) {
    error = hx::ERROR_INVALID_PARAMETER;
  } else {
    hx::SpawnRequest request;
    request.argv = hx::ShellArguments(commandLine);
    request.workDir = ProgramFolderOf(hx::FirstCommandWord(commandLine));
    if (request.workDir.empty()) request.workDir = workDir;
    started = hx::RunCapturingOutput(
        request,
        [&](std::string&& chunk) {
          // The chunk is stored before the hook is called, so the hook already finds it in output.
          output.push_back(std::move(chunk));
          if (hook) hook->OnProcessOutput();
        },
        &error, nullptr, [](pid_t pid) { hx::RaiseProcessPriority(pid, 2); });
  }
  if (started) return 1;
  output.emplace_back("Unable To Start Process");
  // An error of 0 leaves just the first line. Otherwise the number follows, at most 51 characters
  // with its line end, which fits the buffer, and then the system's text if there is one.
  if (error != 0) {
    char line[64];
    snprintf(line, sizeof line, "Error: '%d' was returned from the system\r\n", static_cast<int>(error));
    output.emplace_back(line);
    std::string text = hx::FormatSystemMessage(error);
    if (!text.empty()) output.push_back(text);
  }
  return 0;
}
