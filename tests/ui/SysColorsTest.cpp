// System colours answered from the application's palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "engine/host/HostServices.h"
#include "ui/QtHostServices.h"
#include "ui/SysColors.h"

TEST(SysColorsTest, IndexesFollowThePaletteRoles) {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
  palette.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
  palette.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(10, 11, 12));
  // Expected colours are laid out 0x00BBGGRR, so QColor(1, 2, 3) becomes 0x030201. Indexes 0 and
  // 15 both take the button colour, 17 takes the disabled text, and -1 and 31 lie outside the
  // table and give 0.
  struct Case {
    int index;
    uint32_t color;
  } cases[] = {
      {5, 0x030201},  {8, 0x060504}, {0, 0x090807}, {15, 0x090807}, {17, 0x0C0B0A},
      {1, hx::DefaultSysColor(1)},  // no palette role: the default colour
      {-1, 0},        {31, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hx::ui::SysColorFromPalette(palette, c.index), c.color) << c.index;
}

TEST(SysColorsTest, RegisteredHostAnswersFromTheApplicationPalette) {
  // The palette belongs to the whole application, so it is saved here and put back at the end for
  // the other tests.
  QPalette saved = QApplication::palette();
  QPalette palette = saved;
  palette.setColor(QPalette::Active, QPalette::Base, QColor(250, 240, 230));
  QApplication::setPalette(palette);
  CQtHostServices host;
  host.Register();
  EXPECT_EQ(hx::Host().GetSysColor(5), 0xE6F0FAu);
  host.Unregister();
  // Without the registered host the built-in default answers, although the changed palette is
  // still in force.
  EXPECT_EQ(hx::Host().GetSysColor(5), hx::DefaultSysColor(5));
  QApplication::setPalette(saved);
}
