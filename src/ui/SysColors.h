#pragma once
// The system colours of the GUI: each COLOR_... index (0 to 30) stands for a role of the
// application's palette, so the editor's colours, the form controls and the scripts'
// Color("COLOR_...") follow the style in force. An index with no role in the palette
// answers the standard default colour. GUI thread (or before threads start).
#include <QPalette>

#include <cstdint>

namespace hx::ui {

struct SysColorRole {
  QPalette::ColorGroup eGroup;
  QPalette::ColorRole eRole;  // QPalette::NoRole: no palette role, the default colour
};

// The palette role of a system colour index (NoRole outside 0 to 30).
SysColorRole SysColorRoleOf(int index);

// The colour of a system colour index in a palette as a COLORREF (red in the low byte);
// 0 outside 0 to 30.
uint32_t SysColorFromPalette(const QPalette& palette, int index);

// The same from the application's palette (the default colours without a QApplication).
uint32_t SysColor(int index);

}  // namespace hx::ui
