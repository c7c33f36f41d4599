#pragma once
// Stand-in for the system debugger output: texts are appended to the file named by the
// environment variable HALVEX_DEBUG_OUTPUT when it is set, else dropped.
namespace hx {
void OutputDebugString(const char* text);
}
