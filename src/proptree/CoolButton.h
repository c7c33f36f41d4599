#pragma once
// A flat button that reads as plain text until the mouse is over it: then a raised frame
// (sunken while pressed), a blue underlined caption and the divider's cursor. A 10 ms timer
// started by mouse moves reads the cursor through the tree's cursor source and ends the hot
// look on a tick even when no mouse event follows the leave. Whether the hot look has been
// painted since the mouse entered is one flag for all hover buttons (only one can be under
// the mouse). GUI thread.
#include <QPushButton>
#include <QTimer>

#include <cstdint>

#include "gdi/DC.h"

class CCoolButton : public QPushButton {
 public:
  static constexpr int kTimerMs = 10;
  enum : uint32_t { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };

  explicit CCoolButton(QWidget* parent = nullptr);

  // The erased background: button face with red and green lowered by 2 (above 1), blue
  // raised by 2 when both are then below 3 and blue is below 253.
  static COLORREF BackgroundColor(COLORREF face);
  void DrawItem(CDC& dc, const CRect& rect, uint32_t state);

  bool IsHot() const { return m_bHot; }
  bool IsPressed() const { return m_bPressed; }
  bool IsTimerActive() const { return m_timer.isActive(); }
  // Paints so far, and how many of them were hot.
  int PaintCount() const { return m_nPaints; }
  int HotPaintCount() const { return m_nHotPaints; }
  // Timer 1.
  void TimerTick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHot(bool hot);

  static bool s_bHotPainted;
  bool m_bPressed = false;
  bool m_bHot = false;
  QTimer m_timer;
  int m_nPaints = 0;
  int m_nHotPaints = 0;
};
