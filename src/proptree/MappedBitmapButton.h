#pragma once
// A button whose four faces (normal, pressed, focused, disabled) come from one bitmap
// resource of four equal pictures side by side. The standard button colours of the bitmap
// are mapped to the host's system colours when it loads, and it loads again when the
// palette changes, so the button follows the colour scheme. It is a form child so that a
// dialog finds it by its id. GUI thread.
#include <QPushButton>

#include <cstdint>
#include <vector>

#include "formctl/FormChild.h"
#include "gdi/DC.h"
#include "gdi/Dib.h"
#include "proptree/MappedBitmap.h"

class CMappedBitmapButton : public QPushButton, public CFormChild {
 public:
  enum : uint32_t { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };

  explicit CMappedBitmapButton(QWidget* parent = nullptr);

  // The framework's default map: black, grey 128, grey 192 and white to the button text,
  // shadow, face and highlight colours of the host.
  static ColorMap DefaultColorMap();
  // The face a state shows: 1 pressed, else 2 focused, else 3 disabled, else 0.
  static int FaceIndex(uint32_t state);

  // Loads ":/bitmaps/<id>.bmp" with the colours mapped and cuts it into four faces; false
  // (no faces) when it cannot be loaded. A width that is not a multiple of 4 gives faces
  // of width / 4 (a debug build asserts).
  bool LoadBitmaps(int bitmapId);
  // Resizes the button to one face, without moving it.
  void SizeToContent();
  // Puts this button in the place of the parent's child of that id (geometry, id, caption
  // and tab position kept; the old one is deleted), then loads and sizes it.
  bool AttachToItem(int id, QWidget* parent, int bitmapId);

  int GetImageCount() const { return int(m_faces.size()); }
  const CDibPixels& GetFace(int index) const { return m_faces[size_t(index)]; }
  int GetBitmapId() const { return m_nBitmapId; }
  void DrawItem(CDC& dc, const CRect& rect, uint32_t state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::vector<CDibPixels> m_faces;
  int m_nBitmapId = -1;
};
