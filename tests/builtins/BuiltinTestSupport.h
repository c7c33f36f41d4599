#pragma once
// Helpers every built-in test shares: standard error captured through a pipe, and the
// cells the tests push as arguments.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../common/StderrCapture.h"
#include "engine/VMValueCell.h"
#include "platform/WinTypes.h"

namespace builtintest {

using ::StderrCapture;

// Argument cells of the plain types; the fixtures add the strings of their own machine.
struct CellMakers {
  static VMValueCell Int(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
  static VMValueCell Byte(uint8_t b) {
    VMValueCell c;
    c.MakeByte(b);
    return c;
  }
  static VMValueCell Dword(uint32_t v) {
    VMValueCell c;
    c.MakeDword(v);
    return c;
  }
  static VMValueCell Dbl(double d) {
    VMValueCell c;
    c.MakeDouble(d);
    return c;
  }
  static VMValueCell Date(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    VMValueCell c;
    c.MakeDateTime(st);
    return c;
  }
};

}  // namespace builtintest
