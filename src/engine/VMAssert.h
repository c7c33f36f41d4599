#pragma once
// Preconditions of the engine's core types. A failed one reports its expression text,
// source unit and line through the engine's error output, and execution continues: the
// caller then takes the safe path it has for that case.

// Reports a failed precondition: "Assertion failed: %s, %s(%d)".
void VMAssertionFailed(const char* expression, const char* sourceUnit, int line);

// Evaluates to the condition, so a caller can write: if (!VM_ASSERT(p, ...)) return;
#define VM_ASSERT(condition, text, unit, line) \
  ((condition) ? true : (VMAssertionFailed((text), (unit), (line)), false))
