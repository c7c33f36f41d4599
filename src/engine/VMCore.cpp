/*
 * Drives the engine from script source to result. Both compile operations end in one open stream
 * that CompileReported hands to the compiler, closes and, on a VMException, reports before passing
 * the exception on. Running a function ends such an exception here instead. The constructors link
 * the parts first, and each operation first makes this core's machine the thread's current one.
 */
#include "engine/VMCore.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/CAppContext.h"
#include "engine/VMAssert.h"
#include "engine/VMException.h"
#include "engine/VMOutput.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"

namespace {

const char* Text(const VMString& s) { return s.GetText() ? s.GetText() : ""; }

// Cuts a report to the report buffer without splitting a UTF-8 sequence.
std::string CutReport(std::string text) {
  if (text.size() < VMCore::kReportSize) return text;
  // A text of 1023 bytes passes whole; one of 1024 or more is cut at 1023, or a little earlier
  // when a character straddles that point.
  text.resize(hx::Utf8SequenceStart(text.data(), VMCore::kReportSize - 1));
  return text;
}

std::string Report(const VMException& e, const char* descriptionFormat) {
  std::string text = "Error[";
  text += Text(e.GetErrorName());
  text += "][" + std::to_string(e.GetErrorCode()) + "]\r\nLocation[";
  text += Text(e.GetLocation());
  text += "](" + std::to_string(e.GetLine()) + ")\r\n";
  if (e.GetDescription().GetLength() > 0) {
    // The prefix is appended as it stands, not used as a format, so percent signs in a description
    // stay plain text.
    text += descriptionFormat;
    text += Text(e.GetDescription());
    text += "\r\n";
  }
  return CutReport(std::move(text));
}

}  // namespace

VMCore::VMCore(CAppContext* context) : m_oCompiler(0), m_poContext(context) {
  VM_ASSERT(context != nullptr, "NULL != poContext", kSourceUnit, __LINE__);
  Link();
  // The option model parses an empty command line.
  m_oMachine.SetCommandLine(0, nullptr);
}

VMCore::VMCore(int argc, char** argv) : m_oCompiler(0) {
  Link();
  m_oMachine.SetCommandLine(argc, argv);
}

VMCore::~VMCore() = default;

// The parts hold plain pointers to each other inside this object, so they are valid only while it
// stays at its address. SetContext comes last and spreads the context that the constructor stored,
// or null.
void VMCore::Link() {
  m_oCompiler.SetMachine(&m_oMachine);
  m_oCompiler.SetInterpreter(&m_oInterpreter);
  m_oInterpreter.SetMachine(&m_oMachine);
  m_oInterpreter.SetCompiler(&m_oCompiler);
  m_oInterpreter.SetCore(this);
  m_oMachine.SetInterpreter(&m_oInterpreter);
  m_oMachine.SetCompiler(&m_oCompiler);
  m_oMachine.SetVirtualChip(&m_oVirtualChip);
  m_oMachine.m_hHostWindow = nullptr;
  SetContext(m_poContext);
}

void VMCore::SetContext(CAppContext* context) {
  m_poContext = context;
  m_oInterpreter.SetContext(context);
  m_oMachine.m_poAppContext = context;
}

int VMCore::InitMachine(int stackCells, int codeBytes) {
  VMCurrentMachineScope scope(&m_oMachine);
  return m_oMachine.InitRuntime(stackCells, codeBytes);
}

std::string VMCore::CompileErrorReport(const VMException& e) { return Report(e, " Description: "); }

std::string VMCore::RunErrorReport(const VMException& e) { return Report(e, "Description: "); }

void VMCore::CompileReported(FILE* stream) {
  try {
    m_oCompiler.CompileStream(stream);
  } catch (VMException* e) {
    // Takes over the stream: each way out closes it exactly once, so callers must not.
    fclose(stream);
    std::string report = CompileErrorReport(*e);
    SetTraceForwarding(true);
    SendToApiTracer("%s", report.c_str());
    PrintError("%s", report.c_str());
    // Rethrows the same pointer, so the exception must not be deleted here; it belongs to whoever
    // catches it next.
    throw;
  } catch (...) {
    fclose(stream);
    throw;
  }
  fclose(stream);
}

bool VMCore::CompileScriptText(const char* text) {
  VMCurrentMachineScope scope(&m_oMachine);
  std::string path;
  int fd = hx::CreateTempFile("JQV", &path);
  if (fd < 0) return false;
  bool written = hx::WriteAll(fd, text ? text : "", text ? strlen(text) : 0);
  // A delayed write error may show up only at close, so a failed close counts as a failed write.
  if (close(fd) != 0) written = false;
  FILE* stream = written ? fopen(path.c_str(), "re") : nullptr;
  // The open stream keeps the text readable: the file's name goes at once, so that no
  // path of the compile (an error, an exception of any kind) leaves it behind.
  unlink(path.c_str());
  if (!stream) return false;
  // Text compiled from memory has no source file name.
  m_oCompiler.SetSourceFileName("");
  CompileReported(stream);
  return true;
}

bool VMCore::CompileScriptFile(const char* path) {
  VMCurrentMachineScope scope(&m_oMachine);
  if (!path) return false;
  FILE* stream = fopen(path, "re");
  if (!stream) return false;
  // Set only once the file is open, so a failed open leaves the earlier name in place.
  m_oCompiler.SetSourceFileName(path);
  CompileReported(stream);
  return true;
}

bool VMCore::RunFunctionByName(const char* name) {
  VMCurrentMachineScope scope(&m_oMachine);
  try {
    if (!m_oInterpreter.CallFunctionByName(name)) return false;
    // The call can return normally and still have left a run error behind.
    return !m_oInterpreter.HasRunError();
  } catch (VMException* e) {
    std::string report = RunErrorReport(*e);
    SendToApiTracer("%s", report.c_str());
    PrintError("%s", report.c_str());
    // The exception goes no further, so its heap object is freed here.
    delete e;
    return false;
  }
}
