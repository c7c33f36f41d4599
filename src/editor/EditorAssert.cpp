/*
 * Holds the process-wide assertion handler in an atomic pointer, so it can be swapped while
 * another thread reports; a null argument becomes the default handler, which keeps the pointer
 * callable.
 */
#include "editor/EditorAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void DefaultHandler(const char* file, int line, const char* expression) {
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
  fflush(stderr);
  abort();
}

std::atomic<EditorAssertHandler> g_handler{&DefaultHandler};

}  // namespace

EditorAssertHandler SetEditorAssertHandler(EditorAssertHandler handler) {
  return g_handler.exchange(handler ? handler : &DefaultHandler);
}

void ReportEditorAssertion(const char* file, int line, const char* expression) {
  g_handler.load()(file, line, expression);
}
