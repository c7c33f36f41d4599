/*
 * Answers the tick from a replaceable function when one is set, otherwise from the steady clock,
 * whose milliseconds are cut to 32 bits.
 */
#include "formctl/FormClock.h"

#include <chrono>

namespace {
std::function<uint32_t()>& Source() {
  static std::function<uint32_t()> source;
  return source;
}
}  // namespace

uint32_t CFormClock::GetTickCount() {
  if (Source()) return Source()();
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CFormClock::SetTickSource(std::function<uint32_t()> source) { Source() = std::move(source); }
