#pragma once
// The image control of the forms (kind 20): shows one bitmap or icon that an image source
// loads, centred or stretched, an icon optionally grey, a picture optionally in the
// embossed look of a disabled button. Painting goes through a CDC: the button face, then
// the picture by StretchDIBits (colour on colour, nearest pixel). With the transparent
// style the pixels of the transparent colour (the top-left pixel's unless one was set)
// are left out, and the picture is never embossed.
//
// Bitmaps are CDibData sections shared by shared_ptr: the control's bitmap object and an
// image it owns are one section, freed once. An icon is a 1-bit mask with an optional
// colour section (no colour: a monochrome icon, AND and XOR halves in the mask).
// GUI thread only.
#include <QWidget>

#include <memory>
#include <string>

#include "formctl/FormChild.h"
#include "gdi/DibSection.h"

class CDC;

enum : uint32_t { XMLFORM_IMAGE_ICON = 1, XMLFORM_IMAGE_BITMAP = 2, XMLFORM_IMAGE_OWNED = 4 };
enum XMLFormImageStyle : uint32_t {
  XMLFORM_IMAGE_TRANSPARENT = 0x10,
  XMLFORM_IMAGE_STRETCH = 0x20,
  XMLFORM_IMAGE_CENTER = 0x40,
  XMLFORM_IMAGE_DISABLED = 0x80,
  XMLFORM_IMAGE_GREY_ICON = 0x100,
};
constexpr COLORREF kImageColorUnset = 0xFF000000;

struct CIcon {
  std::shared_ptr<CDibData> pMask;   // 1 bit: AND mask (twice as high without colour)
  std::shared_ptr<CDibData> pColor;  // null for a monochrome icon
};

// A picture handed to SetImage: a bitmap or an icon (the kind bits say which it is meant
// to be).
struct CImageHandle {
  std::shared_ptr<CDibData> pBitmap;
  std::shared_ptr<CIcon> pIcon;
  bool IsNull() const { return !pBitmap && !pIcon; }
  bool operator==(const CImageHandle& o) const { return pBitmap == o.pBitmap && pIcon == o.pIcon; }
};

// CBitmap, the framework's bitmap object, is gdi/DibSection.h's.

class CXMLFormImageSource {
 public:
  explicit CXMLFormImageSource(uint32_t imageKind) : m_uImageKind(imageKind) {}
  virtual ~CXMLFormImageSource() = default;
  // Fills the control's bitmap; false when there is nothing to show.
  virtual bool Load(CBitmap& bitmap) = 0;
  uint32_t GetImageKind() const { return m_uImageKind; }

 protected:
  uint32_t m_uImageKind;
};

class CXMLFormBMPImage : public QWidget, public CFormChild {
 public:
  // Loads the source's picture at once (the source is owned from here on).
  CXMLFormBMPImage(QWidget* parent, std::unique_ptr<CXMLFormImageSource> source, uint32_t style);
  ~CXMLFormBMPImage() override;

  bool Create(const CRect& rect, int32_t id, uint32_t style = WS_CHILD | WS_VISIBLE);
  const char* GetWindowClassName() const override { return "Static"; }

  bool SetImage(const CImageHandle& image, uint32_t kind);
  CSize GetImageSize() const { return m_szImage; }
  COLORREF SetTransparentColor(COLORREF color);
  COLORREF GetTransparentColor() const { return m_crTransparent; }
  uint32_t GetImageStyle() const { return m_uStyle; }

  // Where the picture goes in area and at which size.
  static CRect PlaceImage(const CRect& area, const CSize& image, uint32_t style);
  void DrawImage(CDC& dc, const CRect& rect);
  // Every colour but the transparent one becomes its grey (30 R + 59 G + 11 B) / 100.
  static void MakeGreyBitmap(CDibData& dib, COLORREF transparent, bool useTransparent);
  // The monochrome look of a disabled picture: highlight one pixel right and down, then
  // shadow, where the 1-bit copy is black.
  static bool DrawEmbossed(CDC& dc, const CDibData& picture, const CRect& dest);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawBitmap(CDC& dc, const CDibData& dib, const CRect& dest);
  void DrawIcon(CDC& dc, const CIcon& icon, const CRect& dest);
  void DrawTransparentBitmap(CDC& dc, const CDibData& dib, const CRect& dest);

  uint32_t m_uKind = 0;
  uint32_t m_uStyle;
  CImageHandle m_image;
  CSize m_szImage;
  COLORREF m_crTransparent = 0;
  std::unique_ptr<CXMLFormImageSource> m_pSource;
  CBitmap m_bitmap;
};
