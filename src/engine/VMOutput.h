#pragma once
// The engine's output routing. Every text the engine prints goes, chosen afresh for each
// text, to the engine console when one is open, else to the host window's sink (the
// environment's messages pane), else to standard error:
//
//   messages  "[ %s ]\r\n" on the console and on standard error, "%s\r\n" to the host sink
//   errors    "Error:[ %s ]\r\n" everywhere (and then forwarded to the trace viewer)
//   texts     unchanged
//
// A formatted message is cut to the formatting buffer (4,096 bytes) with its framing kept
// whole. Texts that hold script data are passed as arguments, never as the format.
//
// All of the process-wide output state (console, console row, host sink, trace
// forwarding) is shared by every engine of the process and guarded, so engines on several
// threads may print at once.
#include <cstdint>

class VMConsoleWindow;

void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintText(const char* text);
// Forwards a formatted text (cut to 1,024 bytes) to the trace viewer once an error report
// has switched forwarding on; 1 when a listening viewer took it, else 0.
int SendToApiTracer(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The receiver of the engine's window messages (EngineWindowMessage.h): the environment
// implements it with a blocking call onto its user-interface thread. The call returns
// after the text has been handled; the text is valid only during the call.
class VMHostWindowSink {
 public:
  virtual ~VMHostWindowSink();
  virtual void OnEngineMessage(int message, intptr_t wParam, const char* text) = 0;
};

// Makes sink the process's host window (null changes nothing; a later registration
// replaces an earlier one). The owner keeps ownership.
void RegisterHostWindowSink(VMHostWindowSink* sink);
// Removes sink when it is the registered one, then waits until no other thread is still
// inside a call to it; after the return no engine calls it again. A sink whose calls wait
// for the unregistering thread must let them return (refuse them) before unregistering.
void UnregisterHostWindowSink(VMHostWindowSink* sink);
bool HasHostWindowSink();
// Sends a message to the host window; false when none is registered.
bool SendToHostWindow(int message, intptr_t wParam, const char* text);

// The trace viewer the error texts go to (the socket's name in the runtime directory).
constexpr const char* kApiTracerName = "Ombrix API Tracer";
// On from the first error report for the rest of the process.
bool IsTraceForwarding();
void SetTraceForwarding(bool on);

// The engine console (none until a host asks for one), and the row the last text line
// was written on.
VMConsoleWindow* GetEngineConsole();
// Makes console the engine console (null detaches it); the caller keeps ownership.
void SetEngineConsole(VMConsoleWindow* console);
int GetOutputRow();
void SetOutputRow(int row);
// Moves a console row on (row null: the process's output row): past row 24 it goes back
// to 3 with mode 1; otherwise it stays at 24 and rows 4..24 of the console scroll up by
// one, so the banner rows 0 to 2 never move.
void AdvanceOutputRow(int* row, int mode);

// Opens and sets up the engine console once per process: an 80x25 console titled
// "Tarvel" with the banner "Messages From Tarvel:" between two rules on rows 0 to 2; the
// first text then lands on row 4. Returns the engine console, or null when the process
// has no terminal (output then goes to the host window or standard error).
VMConsoleWindow* SetUpEngineConsole();

// Console control events and the engine's answer to them: TRUE (1) for Ctrl+C, close and
// shutdown, FALSE (0) for the rest. The terminal console installs no signal handler:
// SIGINT and SIGHUP keep their default action.
enum : uint32_t { CTRL_C_EVENT = 0, CTRL_BREAK_EVENT = 1, CTRL_CLOSE_EVENT = 2, CTRL_LOGOFF_EVENT = 5,
                  CTRL_SHUTDOWN_EVENT = 6 };
int ConsoleControlHandler(uint32_t event);
