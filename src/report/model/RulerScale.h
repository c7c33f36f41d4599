#pragma once
// The report designer's ruler scale as a pure function: where the minor and major ticks of
// a ruler fall and which number each major tick shows, for the units (0 pixels, 1 inches,
// 2 centimetres), the zoom and the scroll offset. Every ruler uses the horizontal
// resolution. No Qt.
#include <cstdint>
#include <vector>

namespace hx::report {

struct RulerTick {
  int32_t iPos = 0;     // along the ruler, in its own pixels
  bool bMajor = false;  // a major tick carries iLabel
  int32_t iLabel = 0;
};

// Step in pixels at zoom 1 and subdivisions of the units: 100 and 10 in pixels, ppi and 8 in
// inches, ppi / 2.54 and 2 in centimetres.
void RulerStep(int32_t units, int32_t ppi, double& step, int32_t& subdivisions);

// The ticks of a ruler length pixels long. A major step below 1 pixel draws no scale (the
// walk would never advance).
std::vector<RulerTick> RulerTicks(int32_t units, int32_t ppi, double zoom, int32_t startOffset, int32_t length);

}  // namespace hx::report
