#include "engine/VMOutput.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/EngineWindowMessage.h"
#include "engine/VMConsoleWindow.h"
#include "platform/Numbers.h"
#include "platform/TraceSocket.h"

namespace {

constexpr size_t kTextSize = 4096;
constexpr size_t kTracerSize = 1024;
constexpr int kFirstOutputRow = 3;
constexpr int kLastOutputRow = 24;
constexpr int kFirstScrolledRow = 4;

// The console and its row. Recursive: the console writer moves the row on between lines.
std::recursive_mutex g_consoleMutex;
VMConsoleWindow* g_engineConsole = nullptr;
int g_outputRow = 0;

std::atomic<bool> g_traceForwarding{false};

// The host sink, and the calls into sinks in progress (sink, calling thread).
std::mutex g_sinkMutex;
std::condition_variable g_sinkIdle;
VMHostWindowSink* g_sink = nullptr;
std::vector<std::pair<VMHostWindowSink*, std::thread::id>> g_sinkCalls;

// The length of text[0, length) without a UTF-8 sequence that the end cuts in two.
size_t WholeCharacters(const char* text, size_t length) {
  if (length == 0) return 0;
  size_t k = length - 1;
  while (k > 0 && length - k < 4 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
  unsigned char lead = static_cast<unsigned char>(text[k]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return (lead >= 0xC0 && k + need > length) ? k : length;
}

// Formats into buffer (size bytes), cut at a character boundary when too long.
void FormatInto(char* buffer, size_t size, const char* format, va_list args) {
  if (!format) {
    buffer[0] = 0;
    return;
  }
  int n = hx::CVsnprintf(buffer, size, format, args);
  if (n < 0) buffer[0] = 0;
  else if (static_cast<size_t>(n) >= size) buffer[WholeCharacters(buffer, size - 1)] = 0;
}

// prefix + text + suffix in buffer (size bytes); the text is cut so that the framing
// always stays whole.
void Wrap(char* buffer, size_t size, const char* prefix, const char* text, const char* suffix) {
  size_t p = strlen(prefix), s = strlen(suffix), t = strlen(text);
  size_t room = size - 1 - p - s;
  if (t > room) t = WholeCharacters(text, room);
  memcpy(buffer, prefix, p);
  memcpy(buffer + p, text, t);
  memcpy(buffer + p + t, suffix, s);
  buffer[p + t + s] = 0;
}

// Writes to the console when one is open; false when there is none.
bool WriteToConsole(const char* text, int colourKind) {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  if (!g_engineConsole) return false;
  AdvanceOutputRow(&g_outputRow, 0);
  g_engineConsole->WriteLines(colourKind, 0, g_outputRow, text);
  return true;
}

void WriteToStderr(const char* text) {
  fwrite(text, 1, strlen(text), stderr);  // one call: stdio keeps the text whole
  fflush(stderr);
}

enum class Framing { Message, Error, None };

void Deliver(const char* text, Framing framing) {
  char wrapped[kTextSize];
  const char* consoleText = text;
  const char* hostText = text;
  char hostWrapped[kTextSize];
  switch (framing) {
    case Framing::Message:
      Wrap(wrapped, sizeof wrapped, "[ ", text, " ]\r\n");
      Wrap(hostWrapped, sizeof hostWrapped, "", text, "\r\n");
      consoleText = wrapped;
      hostText = hostWrapped;
      break;
    case Framing::Error:
      Wrap(wrapped, sizeof wrapped, "Error:[ ", text, " ]\r\n");
      consoleText = hostText = wrapped;
      break;
    case Framing::None:
      break;
  }
  int colour = framing == Framing::Error ? VMConsoleWindow::COLOUR_ERROR : VMConsoleWindow::COLOUR_KEEP;
  if (WriteToConsole(consoleText, colour)) return;
  if (SendToHostWindow(WM_ENGINE_OUTPUT, 0, hostText)) return;
  WriteToStderr(consoleText);
}

void ForwardToTracer(const char* text) { SendToApiTracer("%s", text); }

}  // namespace

// ---- output routing -------------------------------------------------------------------------

void PrintMessage(const char* format, ...) {
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  Deliver(text, Framing::Message);
}

void PrintError(const char* format, ...) {
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  Deliver(text, Framing::Error);
  g_traceForwarding.store(true);
  char wrapped[kTextSize];
  Wrap(wrapped, sizeof wrapped, "Error:[ ", text, " ]\r\n");
  ForwardToTracer(wrapped);
}

void PrintText(const char* text) {
  if (!text) return;
  Deliver(text, Framing::None);
}

int SendToApiTracer(const char* format, ...) {
  if (!g_traceForwarding.load()) return 0;
  char text[kTracerSize];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  return hx::SendToTraceViewer(kApiTracerName, text, strlen(text) + 1) ? 1 : 0;
}

bool IsTraceForwarding() { return g_traceForwarding.load(); }

void SetTraceForwarding(bool on) { g_traceForwarding.store(on); }

// ---- host window -------------------------------------------------------------------------------

VMHostWindowSink::~VMHostWindowSink() = default;

void RegisterHostWindowSink(VMHostWindowSink* sink) {
  if (!sink) return;
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_sink = sink;
}

void UnregisterHostWindowSink(VMHostWindowSink* sink) {
  if (!sink) return;
  std::unique_lock<std::mutex> lock(g_sinkMutex);
  if (g_sink == sink) g_sink = nullptr;
  const std::thread::id self = std::this_thread::get_id();
  // Calls on this thread (the sink unregistering itself from inside a call) cannot end
  // before we return; wait only for the others.
  g_sinkIdle.wait(lock, [&] {
    return std::none_of(g_sinkCalls.begin(), g_sinkCalls.end(),
                        [&](const auto& call) { return call.first == sink && call.second != self; });
  });
}

bool HasHostWindowSink() {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  return g_sink != nullptr;
}

bool SendToHostWindow(int message, intptr_t wParam, const char* text) {
  VMHostWindowSink* sink;
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    sink = g_sink;
    if (!sink) return false;
    g_sinkCalls.emplace_back(sink, self);
  }
  // The sink is called outside the lock: its call may block on another thread that prints.
  struct Done {
    VMHostWindowSink* sink;
    std::thread::id self;
    ~Done() {
      std::lock_guard<std::mutex> lock(g_sinkMutex);
      auto it = std::find(g_sinkCalls.begin(), g_sinkCalls.end(), std::make_pair(sink, self));
      if (it != g_sinkCalls.end()) g_sinkCalls.erase(it);
      g_sinkIdle.notify_all();
    }
  } done{sink, self};
  sink->OnEngineMessage(message, wParam, text ? text : "");
  return true;
}

// ---- console ------------------------------------------------------------------------------------

VMConsoleWindow* GetEngineConsole() {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  return g_engineConsole;
}

void SetEngineConsole(VMConsoleWindow* console) {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  g_engineConsole = console;
}

int GetOutputRow() {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  return g_outputRow;
}

void SetOutputRow(int row) {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  g_outputRow = row;
}

void AdvanceOutputRow(int* row, int mode) {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  if (!row) row = &g_outputRow;
  ++*row;
  if (*row <= kLastOutputRow) return;
  if (mode == 1) {
    *row = kFirstOutputRow;
    return;
  }
  *row = kLastOutputRow;
  if (g_engineConsole) {
    VMConsoleRect area{0, kFirstScrolledRow, 0, kLastOutputRow};
    g_engineConsole->ScrollUp(area);
  }
}

VMConsoleWindow* SetUpEngineConsole() {
  std::lock_guard<std::recursive_mutex> lock(g_consoleMutex);
  if (g_engineConsole) return g_engineConsole;
  if (VMConsoleWindow::IsConsoleOpen()) return nullptr;  // a console some other part opened
  auto* console = new VMConsoleWindow(true);
  if (!VMConsoleWindow::IsConsoleOpen()) {
    // No terminal: keep no console, so that output falls through to the other sinks.
    delete console;
    return nullptr;
  }
  g_outputRow = kFirstOutputRow;
  console->RedirectStdio();
  console->SetTitle("Tarvel");
  console->SetRows(25);
  console->SetColumns(80);
  console->SetWindowRows(25);
  console->DrawRule(0);
  console->WriteTitleLine(1, "Messages From Tarvel:");
  console->DrawRule(2);
  if (console->ConsoleCursorAtOrigin()) console->Clear();
  // The console is never closed by the engine; it lives as long as the process.
  g_engineConsole = console;
  return console;
}

int ConsoleControlHandler(uint32_t event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return 1;
    default:
      return 0;
  }
}
