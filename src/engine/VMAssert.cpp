/*
 * Prints a failed precondition through PrintError, with null texts shown as empty.
 */
#include "engine/VMAssert.h"

#include "engine/VMOutput.h"

void VMAssertionFailed(const char* expression, const char* sourceUnit, int line) {
  PrintError("Assertion failed: %s, %s(%d)", expression ? expression : "", sourceUnit ? sourceUnit : "",
             line);
}
