#pragma once
// The engine's output routing: every text the engine prints goes to the engine console
// when one is open, else to the host window's sink, else to standard error.
// (First cut: standard error only; the console, host sink and trace viewer follow.)

void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintText(const char* text);
int SendToApiTracer(const char* format, ...) __attribute__((format(printf, 1, 2)));
