#pragma once
// A combo box listing the installed TrueType faces (symbol fonts left out), each name
// drawn in its own face at 9 points, handing the chosen face back as a font record. In
// mode 0 it fills itself once its creator has finished (a queued call made at
// construction); in any other mode it neither fills nor draws. GUI thread.
#include <QComboBox>

#include <cstdint>

#include "gdi/DC.h"
#include "gdi/GdiObjects.h"

constexpr uint32_t WM_FONTCOMBO_FILL = 0x0400 + 123;

class CFontCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CFontCombo(QWidget* parent = nullptr, int mode = 0);

  int GetMode() const { return m_nMode; }
  bool IsFilled() const { return m_bFilled; }
  void FillFonts();
  // The selected index with its record copied, or -1 (record untouched) without one.
  int GetSelectedFont(LOGFONT& lf) const;
  // The record of an entry (mode 0).
  LOGFONT GetItemFont(int index) const;
  static constexpr int kItemHeight = 14;
  void DrawItem(CDC& dc, int index, const CRect& rect, bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nMode;
  bool m_bFilled = false;
  COLORREF m_crHighlight, m_crText, m_crHighlightText, m_crBackground;
};
