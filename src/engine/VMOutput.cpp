#include "engine/VMOutput.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Numbers.h"

namespace {
constexpr size_t kTextSize = 4096;
}

void PrintMessage(const char* format, ...) {
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  hx::CVsnprintf(text, sizeof text, format, args);
  va_end(args);
  fprintf(stderr, "[ %s ]\r\n", text);
}

void PrintError(const char* format, ...) {
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  hx::CVsnprintf(text, sizeof text, format, args);
  va_end(args);
  fprintf(stderr, "Error:[ %s ]\r\n", text);
}

void PrintText(const char* text) { fputs(text ? text : "", stderr); }

int SendToApiTracer(const char*, ...) { return 0; }
