#pragma once
// The line edit the form's edits are made of: QLineEdit without Qt's frame, painting the
// borders its extended style asks for (client edge, the focus frame) through a CDC in its
// own rectangle, with the text kept inside them, and the four colours of the form
// controls (normal and focused, background and text) as the palette. Which pair paints
// while focused is the subclass's choice. Texts cross as UTF-8. GUI thread only.
#include <QLineEdit>

#include <cstdint>
#include <string>

#include "gdi/Color.h"

class CFormLineEdit : public QLineEdit {
 public:
  explicit CFormLineEdit(QWidget* parent = nullptr);

  bool SetBackColor(COLORREF color);
  bool SetTextColor(COLORREF color);
  bool SetFocusBackColor(COLORREF color);
  bool SetFocusTextColor(COLORREF color);
  bool GetBackColor(COLORREF* color) const;
  bool GetTextColor(COLORREF* color) const;
  bool GetFocusBackColor(COLORREF* color) const;
  bool GetFocusTextColor(COLORREF* color) const;

  std::string GetWindowText() const { return text().toStdString(); }
  void SetWindowText(const std::string& text) { setText(QString::fromUtf8(text.data(), int(text.size()))); }
  // Characters (not bytes) of the text.
  int32_t GetTextLength() const;

 protected:
  // The extended style whose borders are painted.
  virtual uint32_t BorderStyle() const = 0;
  // Which pair paints (the focus pair while the subclass says so).
  void UseFocusColors(bool focus) {
    m_bFocusColors = focus;
    ApplyColors();
  }
  // Palette and margins after a colour, focus or style change.
  void ApplyColors();
  void ApplyMargins();
  void paintEvent(QPaintEvent* event) override;

 private:
  COLORREF m_crFocusText;
  COLORREF m_crFocusBack;
  COLORREF m_crText;
  COLORREF m_crBack;
  bool m_bFocusColors = false;
};
