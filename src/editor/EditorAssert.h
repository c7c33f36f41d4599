#pragma once
// Debug assertions of the editor model.
//
// The buffer reports misuse (an operation on an uninitialised buffer, a line or position
// out of range, a reversed range, a flag argument that is not one bit) by an assertion
// with the source file and line in debug builds. In release builds nothing is reported;
// the operation still refuses the call and returns its failure value, so a bad line index
// coming from a compile error or the debugger changes nothing.
//
// The default handler prints the assertion on standard error and aborts. Tests install a
// handler of their own to count assertions instead.

using EditorAssertHandler = void (*)(const char* file, int line, const char* expression);

// Installs handler (null restores the default) and returns the previous one.
EditorAssertHandler SetEditorAssertHandler(EditorAssertHandler handler);

// Calls the installed handler.
void ReportEditorAssertion(const char* file, int line, const char* expression);

#ifdef NDEBUG
#define HX_EDITOR_ASSERT(expr) ((void)0)
#define HX_EDITOR_ASSERT_FAILED(text) ((void)0)
#else
#define HX_EDITOR_ASSERT(expr) \
  ((expr) ? (void)0 : ReportEditorAssertion(__FILE__, __LINE__, #expr))
#define HX_EDITOR_ASSERT_FAILED(text) ReportEditorAssertion(__FILE__, __LINE__, text)
#endif

// Checks a precondition in every build: when it does not hold, reports it (debug builds)
// and returns from the calling function with the given value (nothing for void).
#define HX_EDITOR_REQUIRE(expr, ...)   \
  do {                                 \
    if (!(expr)) {                     \
      HX_EDITOR_ASSERT_FAILED(#expr);  \
      return __VA_ARGS__;              \
    }                                  \
  } while (0)
