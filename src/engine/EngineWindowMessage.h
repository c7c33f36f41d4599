#pragma once
// The numbered messages that engine threads send to the environment's main frame. They are
// sent, not posted: the sender waits until the main frame has handled them on its thread.
#include <cstdint>

enum EngineWindowMessage : int {
  // Open a script's document (the debugger bridge; wParam = the file id).
  WM_ENGINE_OPEN_DOCUMENT = 1357,
  // Rows of the variables and call-stack panes (wParam: ENGINE_ROWS_*).
  WM_ENGINE_DEBUG_ROWS = 1579,
  // One text of engine output (wParam 0; the text ends in "\r\n" and may hold several lines).
  WM_ENGINE_OUTPUT = 5591,
  // A compile error (wParam = the error's line; the text is the script path or location).
  WM_ENGINE_COMPILE_ERROR = 5601,
  // Run a form on the user-interface thread (wParam ENGINE_RUN_FORM_WPARAM).
  WM_ENGINE_RUN_FORM = 10000,
};

// wParam values of WM_ENGINE_DEBUG_ROWS.
constexpr intptr_t ENGINE_ROWS_ADD = 0;
constexpr intptr_t ENGINE_ROWS_BEGIN = 1;
constexpr intptr_t ENGINE_ROWS_END = 2;

// The wParam that goes with WM_ENGINE_RUN_FORM.
constexpr intptr_t ENGINE_RUN_FORM_WPARAM = 36284;
