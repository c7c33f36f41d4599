#pragma once
// A push button painted by hand: an icon beside its caption, an optional default frame and
// an optional coloured triangle in its top left corner. The painting runs on a device
// context (DrawItem) so a grab and a recording agree.
#include <QImage>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "gdi/DC.h"
#include "gdi/DibData.h"

class CBitmapTextButton : public QPushButton {
 public:
  // What a painting covers and the state it paints in (the system's owner-draw values).
  enum : uint32_t { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
  enum : uint32_t { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };

  explicit CBitmapTextButton(QWidget* parent = nullptr);

  // Loads the resource icon at the size given; false (nothing changed) when it is missing.
  bool SetIcon(int id, int width, int height);
  // The same with a picture already at hand (a null image fails).
  bool SetIconImage(const QImage& image, int width, int height);
  // Loads the resource bitmap twice, the colour to map (when given) turned into the button
  // face in one copy and into white in the other (the disabled look), each at the size
  // given; false (nothing changed) when it is missing. Drops the icon.
  bool SetBitmap(int id, int width, int height);
  bool SetBitmap(int id, int width, int height, COLORREF mapColor);
  // The same with a bitmap already at hand.
  bool SetBitmapData(const CDibData& bitmap, int width, int height, const COLORREF* mapColor);
  bool HasBitmap() const { return !m_bitmap.isNull(); }
  bool HasIcon() const { return !m_icon.isNull(); }
  void SetCornerTriangle(COLORREF color);
  // Makes the button its dialog's default whatever the flag; the flag only says whether it
  // draws its own default frame. Returns the previous flag.
  bool SetDefault(bool isDefault);
  int SetImageMargin(int pixels);
  int SetTextGap(int pixels);
  CPoint SetImagePos(CPoint point);
  CPoint SetTextPos(CPoint point);

  // Paints the button in rect; action and state as the enums above.
  void DrawItem(CDC& dc, const CRect& rect, uint32_t action, uint32_t state);

  // The inset of the focus rectangle for a rectangle of this size.
  static int FocusInset(int width, int height);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Stores a layout value, turns automatic layout on or off, repaints; gives the old value.
  template <typename T>
  T ReplaceLayout(T& field, T value, bool automatic) {
    const T previous = field;
    field = value;
    m_bAutoLayout = automatic;
    update();
    return previous;
  }

  bool m_bAutoLayout = true;
  CPoint m_ptImage{-1, -1};
  CPoint m_ptText{-1, -1};
  int m_iImageMargin = 4;
  int m_iTextGap = 8;
  QImage m_icon;
  QImage m_bitmap;          // on the button face
  QImage m_bitmapDisabled;  // the mapped colour white, for the disabled look
  int m_iImageWidth = 0;
  int m_iImageHeight = 0;
  bool m_bCorner = false;
  COLORREF m_crCorner = 0;
  bool m_bDefault = false;
  uint32_t m_uLastAction = 0;
  uint32_t m_uLastState = 0;
};
