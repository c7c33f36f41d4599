#pragma once
// Starting and finding other programs for the process built-ins. Running the command the
// script names is the purpose: a command line goes to /bin/sh -c unchanged. When the
// command's program is given by an absolute path, the child starts in that program's
// folder; the caller's current directory never changes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/VMString.h"
#include "platform/Process.h"
#include "runtime/os/VMProcessOutputHook.h"

// Status codes of the process list, with the names ListProcesses gives them.
enum : uint32_t {
  PDH_CSTATUS_NO_MACHINE = 0x800007D0u,
  PDH_MORE_DATA = 0x800007D2u,
  PDH_CSTATUS_NO_OBJECT = 0xC0000BB8u,
  PDH_MEMORY_ALLOCATION_FAILURE = 0xC0000BBBu,
  PDH_INVALID_ARGUMENT = 0xC0000BBDu,
  PDH_INSUFFICIENT_BUFFER = 0xC0000BC2u,
};

// The name of one of the six status codes above, or null.
const char* ProcessStatusName(uint32_t status);

// The process names of a machine ("." or this computer's name; another computer gives
// PDH_CSTATUS_NO_MACHINE, a name longer than 13 characters PDH_INVALID_ARGUMENT), each
// followed by "/". 0 or a status code.
uint32_t EnumProcessInstances(const char* machine, VMString& list);

// The process list; false with the status's name (when it has one) on failure.
bool ListProcesses(const char* machine, VMString& list, VMString& statusName);

// True when a process of exactly that name runs on the machine (case-sensitive; a
// trailing ".exe" of the name is ignored).
bool FindRunningProcess(const char* machine, const char* processName, VMString& statusName);

// workDir below: the folder a child starts in when its program's own folder gives none
// (empty: the caller's).

// Starts a command line without waiting for it: 1 when it started, else 0.
int LaunchProcess(const char* commandLine, const std::string& workDir = std::string());

// Starts a program with its arguments (the program's path is never read by the shell;
// the arguments are, as a command line's) and returns its process handle, or 0. The
// caller closes the handle (hx::CloseProcessHandle).
hx::ProcessHandle LaunchProcessGetHandle(const char* program, const char* arguments,
                                         const std::string& workDir = std::string());

// Runs a command line to its end; every chunk of its standard output and error is
// appended to output as one string (NUL bytes kept, nothing left in the pipe), and the
// hook, when given, is told after each. 1 when the process started; else 0 with
// "Unable To Start Process", the error line and the system's text in the output.
int RunProcessCaptureOutput(const char* commandLine, std::vector<std::string>& output, VMProcessOutputHook* hook,
                            const std::string& workDir = std::string());

// The folder a command line's child starts in: the folder of its first word when that
// is an absolute path, else empty (the caller's).
std::string ProgramFolderOf(const std::string& program);
