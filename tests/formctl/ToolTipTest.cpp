// The control tip: placement as a pure function and on screen, the first text staying,
// the light-red fill and the border.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormCtrlToolTip.h"

namespace {

// Checks where the tip is placed, first as plain arithmetic and then with a real tip on a form.
// PlaceTip turns the control's rectangle, the tip size and the placement bits into the tip
// rectangle, and WindowFor turns that into the window's. The fixture rebuilds the expected
// rectangle from the form's font and the same two functions. A tip is shown only after Create and
// while a widget has the focus, and once visible it ignores further texts until it is hidden.
TEST(ToolTipPlacement, EachPlacement) {
  const CRect control(100, 100, 200, 120);
  const CSize size(50, 20);
  struct Case {
    int placement;
    CRect tip;
  };
  const Case cases[] = {
      {0, CRect(100, 78, 150, 98)},    // above: bottom 2 pixels above the control
      {1, CRect(100, 122, 150, 142)},  // below: top 2 pixels below it
      {2, CRect(48, 100, 98, 120)},    // left
      {3, CRect(48, 100, 98, 120)},    // not exactly 1, bit 2: left
      {8, CRect(202, 100, 252, 120)},  // right
      {9, CRect(202, 100, 252, 120)},  // bit 8 wins over bit 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    CRect tip = CXMLFormCtrlToolTip::PlaceTip(control, size, c.placement, 2, 2);
    EXPECT_EQ(tip, c.tip);
    // The window reaches 3 pixels further left than the tip and lies 1 pixel higher: (100, 78,
    // 150, 98) gives (97, 77, 150, 97).
    EXPECT_EQ(CXMLFormCtrlToolTip::WindowFor(tip), CRect(c.tip.left - 3, c.tip.top - 1, c.tip.right, c.tip.bottom - 1));
  }
  // At the left screen edge a left tip lies partly off the screen; it is not moved back.
  EXPECT_EQ(CXMLFormCtrlToolTip::PlaceTip(CRect(0, 10, 40, 30), size, 2, 2, 2).left, -52);
}

class ToolTipOnForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    // Moved away from the screen corner, so that tips above and to the left have room.
    form->move(100, 100);
    control = new QLineEdit(form.get());
    control->setGeometry(40, 60, 120, 24);
    // Each test's setup creates this tip before any other, so the colour fixed for the process is
    // the same in whatever order the tests run.
    tip = std::make_unique<CXMLFormCtrlToolTip>(RGB(255, 129, 129));
    tip->Create(form.get());
    ASSERT_TRUE(ShowActive(form.get()));
    control->setFocus();
    QApplication::processEvents();
  }
  // The control's position is relative to the form, but the tip is a window of its own, so the
  // rectangle is converted to screen coordinates.
  CRect ControlScreenRect() const {
    QPoint o = control->mapToGlobal(QPoint(0, 0));
    return CRect(o.x(), o.y(), o.x() + control->width(), o.y() + control->height());
  }
  CRect Expected(const std::string& text, int placement) const {
    QFontMetrics fm(form->font());
    // The text is measured with its blank at each end. Two pixels are added in both directions,
    // and the height also gets the font's descent once more.
    CSize size(fm.horizontalAdvance(QString::fromStdString(" " + text + " ")) + 2, fm.height() + fm.descent() + 2);
    return CXMLFormCtrlToolTip::PlaceTip(ControlScreenRect(), size, placement, 2, 2);
  }
  std::unique_ptr<CFakeFormWindow> form;
  QLineEdit* control = nullptr;
  std::unique_ptr<CXMLFormCtrlToolTip> tip;
};

TEST_F(ToolTipOnForm, GeometryFromTheParentFont) {
  for (int placement : {0, 1, 2, 3, 8, 9}) {
    SCOPED_TRACE(placement);
    tip->m_iPlacement = placement;
    // A tip still visible from the previous placement would keep its old place, so it is hidden
    // before each new one.
    tip->HideTip();
    tip->ShowTip(control, "Wrong value");
    ASSERT_TRUE(tip->isVisible());
    const CRect expected = Expected("Wrong value", placement);
    EXPECT_EQ(tip->GetTipRect(), expected);
    const CRect window = CXMLFormCtrlToolTip::WindowFor(expected);
    EXPECT_EQ(tip->geometry(), ToQRect(window));
  }
  EXPECT_EQ(tip->objectName(), "XMFormCtrlToolTip");
  EXPECT_TRUE(tip->windowFlags() & Qt::ToolTip);
  EXPECT_TRUE(tip->testAttribute(Qt::WA_ShowWithoutActivating));
  // Showing the tip must not take the activation away from the form, or the user's typing would be
  // interrupted.
  EXPECT_EQ(QApplication::activeWindow(), form.get());
}

TEST_F(ToolTipOnForm, VisibleTipKeepsItsFirstTextAndPlace) {
  tip->m_iPlacement = 1;
  tip->ShowTip(control, "first");
  const QRect first = tip->geometry();
  // The control moves and the text gets longer, so a tip that was laid out again would show it in
  // its place or its size.
  control->move(10, 10);
  tip->ShowTip(control, "second and longer");
  EXPECT_EQ(tip->GetText(), " first ");
  EXPECT_EQ(tip->geometry(), first);
}

TEST_F(ToolTipOnForm, EmptyTextIsTwoBlanksWide) {
  tip->m_iPlacement = 1;
  tip->ShowTip(control, "");
  ASSERT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->GetText(), "  ");
  QFontMetrics fm(form->font());
  // The two added blanks give an empty text its width; nothing is treated as a special case.
  EXPECT_EQ(tip->GetTipRect().Width(), fm.horizontalAdvance(QStringLiteral("  ")) + 2);
}

TEST_F(ToolTipOnForm, NoFocusNoTip) {
  control->clearFocus();
  // The focus goes to the form and is then cleared there, so that no widget of the application
  // holds it.
  form->setFocus();
  form->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  tip->ShowTip(control, "nobody sees this");
  EXPECT_FALSE(tip->isVisible());
}

TEST_F(ToolTipOnForm, NotCreatedDoesNothing) {
  CXMLFormCtrlToolTip loose(RGB(1, 2, 3));
  loose.ShowTip(control, "x");
  // Hiding a tip that was never created has to be harmless too.
  loose.HideTip();
  EXPECT_FALSE(loose.isVisible());
  // The tip colour is the first construction's, for the whole process.
  EXPECT_EQ(CXMLFormCtrlToolTip::TipColor(), RGB(255, 129, 129));
}

TEST_F(ToolTipOnForm, PaintsLightRedInsideItsBorder) {
  tip->m_iPlacement = 1;
  tip->ShowTip(control, "Colour");
  ASSERT_TRUE(tip->isVisible());
  QImage image = tip->grab().toImage();
  EXPECT_EQ(PixelAt(image, 0, 0), SysColor(6));
  EXPECT_EQ(PixelAt(image, image.width() - 1, image.height() - 1), SysColor(6));
  // The border is one pixel thick, so the fill begins at (1, 1) and ends one pixel before the far
  // corner.
  EXPECT_EQ(PixelAt(image, 1, 1), RGB(255, 129, 129));
  EXPECT_EQ(PixelAt(image, image.width() - 2, image.height() - 2), RGB(255, 129, 129));
  // The text starts at (3, 1): no dark pixel left of x = 3 inside the border.
  for (int y = 1; y < image.height() - 1; ++y)
    for (int x = 1; x < 3; ++x) EXPECT_EQ(PixelAt(image, x, y), RGB(255, 129, 129)) << x << "," << y;
}

}  // namespace
