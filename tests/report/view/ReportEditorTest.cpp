// The report canvas under QTest: the signals that keep rulers and corner box in step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include "report/model/ReportEntities.h"
#include "report/view/ReportEditor.h"

namespace {

// Sends synthetic mouse and wheel events, or plain setter calls, to a shown report canvas and
// checks both the signals it emits and the state its getters report afterwards. SetUp has to bind
// the editor to its container and show it before a test sends input. The Mouse and Wheel helpers
// use sendEvent, which is synchronous, so a test can read its QSignalSpy as soon as the helper
// returns. Spies are attached before the action they measure.
class ReportEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_editor.setFrameShape(QFrame::NoFrame);
    m_container.SetVirtualSize(CSize(816, 1056));
    m_editor.Create(&m_container, CSize(400, 300));
    m_editor.resize(400, 300);
    m_editor.show();
    QApplication::processEvents();
  }
  // A move carries NoButton as its own button because no button changed state; the held argument
  // is what separates a drag from an idle move.
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
    const QPointF local(x, y);
    QMouseEvent event(type, local, m_editor.viewport()->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(m_editor.viewport(), &event);
  }
  void Wheel(int delta) {
    const QPointF local(50, 50);
    QWheelEvent event(local, m_editor.viewport()->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_editor.viewport(), &event);
  }

  // Declared before the editor, so it is destroyed after it and the pointer given to Create stays
  // valid for the editor's whole life.
  CDiagramEntityContainer m_container;
  CReportEditor m_editor;
};

TEST_F(ReportEditorTest, WheelZoomSignalsTheZoomTheCanvasHolds) {
  m_editor.SetMouseWheelMode(1);
  m_editor.SetZoomMin(0.5);
  // One wheel event moves the zoom by this step, so from the 0.5 minimum the last two cases reach
  // 0.75 and then 1.0.
  m_editor.SetZoomFactor(0.25);
  m_editor.SetZoom(0.6);
  QSignalSpy spy(&m_editor, &CReportEditor::zoomChanged);
  const struct {
    int delta;
    double expected;
  } cases[] = {
      {120, 0.5},    // 0.35 asked: held at the minimum
      {120, 0.5},    // still the minimum, never 0 or less
      {-120, 0.75},  // wheel toward the user zooms in
      {-120, 1.0},
  };
  for (const auto& c : cases) {
    spy.clear();
    Wheel(c.delta);
    // One signal is expected per wheel event even when the zoom is already held at the minimum and
    // does not change, as in the second case.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy.at(0).at(0).toDouble(), c.expected);
    EXPECT_DOUBLE_EQ(m_editor.GetZoom(), c.expected);
  }
  // A direct call keeps fractions a percentage would cut (0.57 is not 56 %).
  spy.clear();
  m_editor.SetZoom(0.57);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy.at(0).at(0).toDouble(), 0.57);
}

TEST_F(ReportEditorTest, MovesSignalANullPointWhenIdleAndPointsWhileDragging) {
  auto* box = new CReportEntityBox();
  box->SetRect(20, 20, 120, 80);
  m_container.Add(box);
  QSignalSpy spy(&m_editor, &CReportEditor::mouseMoved);

  Mouse(QEvent::MouseMove, 200, 200, Qt::NoButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy.at(0).at(1).toBool());
  EXPECT_TRUE(spy.at(0).at(0).toPoint().isNull());

  spy.clear();
  // The point (60, 50) lies inside the box, so the press starts a drag. The press itself signals
  // nothing: the two moves alone make up the count of 2.
  Mouse(QEvent::MouseButtonPress, 60, 50, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 70, 55, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 90, 65, Qt::LeftButton);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_TRUE(spy.at(0).at(1).toBool());
  EXPECT_EQ(spy.at(0).at(0).toPoint(), QPoint(70, 55));
  EXPECT_EQ(spy.at(1).at(0).toPoint(), QPoint(90, 65));
  Mouse(QEvent::MouseButtonRelease, 90, 65, Qt::NoButton);

  spy.clear();
  Mouse(QEvent::MouseMove, 95, 70, Qt::NoButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy.at(0).at(1).toBool());
}

TEST_F(ReportEditorTest, ScrollSignalsCarryThePositionAsked) {
  QSignalSpy h(&m_editor, &CReportEditor::hScrollChanged);
  QSignalSpy v(&m_editor, &CReportEditor::vScrollChanged);
  m_editor.SetHScroll(-5);
  m_editor.SetVScroll(40);
  ASSERT_EQ(h.count(), 1);
  ASSERT_EQ(v.count(), 1);
  // The signal carries the raw request of -5, while the stored position is held at 0.
  EXPECT_EQ(h.at(0).at(0).toInt(), -5);
  EXPECT_EQ(m_editor.GetHScroll(), 0);
  EXPECT_EQ(v.at(0).at(0).toInt(), 40);
  EXPECT_EQ(m_editor.GetVScroll(), 40);

  QSignalSpy units(&m_editor, &CReportEditor::measurementChanged);
  m_editor.SendMeasurement(2);
  ASSERT_EQ(units.count(), 1);
  EXPECT_EQ(units.at(0).at(0).toInt(), 2);
}

}  // namespace
