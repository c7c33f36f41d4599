#include "ui/SysColors.h"

#include <QApplication>

#include "engine/host/HostServices.h"

namespace hx::ui {
namespace {

constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup I = QPalette::Inactive;
constexpr QPalette::ColorGroup D = QPalette::Disabled;

// Indexed by the COLOR_... number.
constexpr SysColorRole kRoles[31] = {
    {A, QPalette::Button},           // 0 scroll bar
    {A, QPalette::NoRole},           // 1 desktop
    {A, QPalette::Highlight},        // 2 active caption
    {I, QPalette::Window},           // 3 inactive caption
    {A, QPalette::Window},           // 4 menu
    {A, QPalette::Base},             // 5 window
    {A, QPalette::Shadow},           // 6 window frame
    {A, QPalette::WindowText},       // 7 menu text
    {A, QPalette::Text},             // 8 window text
    {A, QPalette::HighlightedText},  // 9 caption text
    {A, QPalette::NoRole},           // 10 active border
    {A, QPalette::NoRole},           // 11 inactive border
    {A, QPalette::Dark},             // 12 application workspace
    {A, QPalette::Highlight},        // 13 highlight
    {A, QPalette::HighlightedText},  // 14 highlight text
    {A, QPalette::Button},           // 15 button face
    {A, QPalette::Dark},             // 16 button shadow
    {D, QPalette::Text},             // 17 grey text
    {A, QPalette::ButtonText},       // 18 button text
    {I, QPalette::WindowText},       // 19 inactive caption text
    {A, QPalette::Light},            // 20 button highlight
    {A, QPalette::Shadow},           // 21 3D dark shadow
    {A, QPalette::Midlight},         // 22 3D light
    {A, QPalette::ToolTipText},      // 23 tooltip text
    {A, QPalette::ToolTipBase},      // 24 tooltip background
    {A, QPalette::NoRole},           // 25 (unused)
    {A, QPalette::Link},             // 26 hot-tracked item
    {A, QPalette::NoRole},           // 27 gradient active caption
    {A, QPalette::NoRole},           // 28 gradient inactive caption
    {A, QPalette::Highlight},        // 29 menu highlight
    {A, QPalette::Window},           // 30 menu bar
};

}  // namespace

SysColorRole SysColorRoleOf(int index) {
  if (index < 0 || index > 30) return {A, QPalette::NoRole};
  return kRoles[index];
}

uint32_t SysColorFromPalette(const QPalette& palette, int index) {
  if (index < 0 || index > 30) return 0;
  const SysColorRole role = kRoles[index];
  if (role.eRole == QPalette::NoRole) return hx::DefaultSysColor(index);
  const QColor c = palette.color(role.eGroup, role.eRole);
  return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

uint32_t SysColor(int index) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return hx::DefaultSysColor(index);
  return SysColorFromPalette(QApplication::palette(), index);
}

}  // namespace hx::ui
