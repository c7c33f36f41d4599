#pragma once
// Pens, brushes and fonts as plain values. A device context keeps copies of the objects
// selected into it, so an object never outlives or dangles behind a context, and "deleting"
// one is simply letting it go out of scope.
#include <cstdint>
#include <string>

#include "gdi/Color.h"

// Pen styles.
enum : int32_t {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_STYLE_MASK = 0xF,
};

// Brush styles and hatches.
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2 };
enum : int32_t {
  HS_HORIZONTAL = 0,
  HS_VERTICAL = 1,
  HS_FDIAGONAL = 2,
  HS_BDIAGONAL = 3,
  HS_CROSS = 4,
  HS_DIAGCROSS = 5,
};

// Stock objects.
enum : int32_t {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  HOLLOW_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  ANSI_VAR_FONT = 12,
  SYSTEM_FONT = 13,
  DEFAULT_GUI_FONT = 17,
};

// Font weights, character sets, precisions, qualities, pitches and families.
enum : int32_t {
  FW_DONTCARE = 0,
  FW_THIN = 100,
  FW_LIGHT = 300,
  FW_NORMAL = 400,
  FW_MEDIUM = 500,
  FW_SEMIBOLD = 600,
  FW_BOLD = 700,
  FW_HEAVY = 900,
};
enum : uint8_t {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
  OUT_DEFAULT_PRECIS = 0,
  OUT_STROKE_PRECIS = 3,
  CLIP_DEFAULT_PRECIS = 0,
  CLIP_STROKE_PRECIS = 2,
  DEFAULT_QUALITY = 0,
  PROOF_QUALITY = 2,
  DEFAULT_PITCH = 0,
  FIXED_PITCH = 1,
  VARIABLE_PITCH = 2,
  FF_DONTCARE = 0x00,
  FF_ROMAN = 0x10,
  FF_SWISS = 0x20,
  FF_MODERN = 0x30,
  FF_SCRIPT = 0x40,
  FF_DECORATIVE = 0x50,
};

constexpr int kFaceNameSize = 32;  // 31 characters and the terminator

struct LOGPEN {
  int32_t lopnStyle;
  int32_t lopnWidth;  // logical units; 0 draws one device pixel wide
  COLORREF lopnColor;
};

struct LOGBRUSH {
  uint32_t lbStyle;
  COLORREF lbColor;
  int32_t lbHatch;
};

struct LOGFONT {
  int32_t lfHeight;  // < 0: character height, > 0: cell height, 0: the default size
  int32_t lfWidth;   // average character width, 0 for the face's own
  int32_t lfEscapement;  // tenths of a degree, counter-clockwise
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[kFaceNameSize];
};

struct TEXTMETRIC {
  int32_t tmHeight;
  int32_t tmAscent;
  int32_t tmDescent;
  int32_t tmInternalLeading;
  int32_t tmExternalLeading;
  int32_t tmAveCharWidth;
  int32_t tmMaxCharWidth;
  int32_t tmWeight;
  int32_t tmOverhang;
  int32_t tmDigitizedAspectX;
  int32_t tmDigitizedAspectY;
  char tmFirstChar;
  char tmLastChar;
  char tmDefaultChar;
  char tmBreakChar;
  uint8_t tmItalic;
  uint8_t tmUnderlined;
  uint8_t tmStruckOut;
  uint8_t tmPitchAndFamily;
  uint8_t tmCharSet;
};

// Copies a face name into a LOGFONT face buffer: at most 31 bytes, never splitting a UTF-8
// sequence, always terminated.
void CopyFaceName(char (&dest)[kFaceNameSize], const char* face);

class CPen {
 public:
  CPen() : m_log{PS_SOLID, 0, RGB(0, 0, 0)} {}
  CPen(int32_t style, int32_t width, COLORREF color) : m_log{style, width, color} {}
  explicit CPen(const LOGPEN& log) : m_log(log) {}
  static CPen Stock(int32_t stockObject);

  void CreatePen(int32_t style, int32_t width, COLORREF color) { m_log = {style, width, color}; }
  const LOGPEN& GetLogPen() const { return m_log; }
  int32_t GetStyle() const { return m_log.lopnStyle & PS_STYLE_MASK; }
  bool IsNull() const { return GetStyle() == PS_NULL; }

 private:
  LOGPEN m_log;
};

class CBrush {
 public:
  CBrush() : m_log{BS_SOLID, RGB(255, 255, 255), 0} {}
  explicit CBrush(COLORREF color) : m_log{BS_SOLID, color, 0} {}
  CBrush(int32_t hatch, COLORREF color) : m_log{BS_HATCHED, color, hatch} {}
  explicit CBrush(const LOGBRUSH& log) : m_log(log) {}
  // The stock brushes: white, light grey (192), grey (128), dark grey (64), black, hollow.
  static CBrush Stock(int32_t stockObject);
  static CBrush Hollow() { return CBrush(LOGBRUSH{BS_NULL, 0, 0}); }

  void CreateSolidBrush(COLORREF color) { m_log = {BS_SOLID, color, 0}; }
  const LOGBRUSH& GetLogBrush() const { return m_log; }
  bool IsNull() const { return m_log.lbStyle == BS_NULL; }
  COLORREF GetColor() const { return m_log.lbColor; }

 private:
  LOGBRUSH m_log;
};

class CFont {
 public:
  CFont();
  explicit CFont(const LOGFONT& log) : m_log(log) {}
  static CFont Stock(int32_t stockObject);

  void CreateFontIndirect(const LOGFONT& log) { m_log = log; }
  // The classic fourteen-argument form.
  void CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                  uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet, uint8_t outPrecision,
                  uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily, const char* face);
  // A font of pointSize tenths of a point for a device with logPixelsY pixels per inch.
  void CreatePointFont(int32_t pointSizeTenths, const char* face, int32_t logPixelsY);
  const LOGFONT& GetLogFont() const { return m_log; }
  LOGFONT& GetLogFont() { return m_log; }

 private:
  LOGFONT m_log;
};
