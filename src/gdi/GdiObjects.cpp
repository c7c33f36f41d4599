/*
 * Builds pens, brushes and fonts as self-contained records, from stock numbers or explicit values.
 * A stock object is a fresh value on each call, so changing one does not affect another.
 * CreateFont fills a cleared record and CreatePointFont starts from the constructor's defaults;
 * both pass the face name through CopyFaceName, which keeps it terminated within its buffer.
 */
#include "gdi/GdiObjects.h"

#include <cstring>

#include "gdi/Geometry.h"
#include "platform/Utf8.h"

void CopyFaceName(char (&dest)[kFaceNameSize], const char* face) {
  // A null or empty face leaves n at 0 and yields an empty name.
  size_t n = face ? strlen(face) : 0;
  if (n > kFaceNameSize - 1) {
    // Back off to the start of a UTF-8 sequence, so that no character is cut.
    n = hx::Utf8SequenceStart(face, kFaceNameSize - 1);
  }
  if (n) memcpy(dest, face, n);
  dest[n] = '\0';
}

CPen CPen::Stock(int32_t stockObject) {
  switch (stockObject) {
    case WHITE_PEN: return CPen(PS_SOLID, 0, RGB(255, 255, 255));
    case NULL_PEN: return CPen(PS_NULL, 0, 0);
    // BLACK_PEN lands here, as does any number that is not a pen.
    default: return CPen(PS_SOLID, 0, RGB(0, 0, 0));
  }
}

CBrush CBrush::Stock(int32_t stockObject) {
  switch (stockObject) {
    case LTGRAY_BRUSH: return CBrush(RGB(192, 192, 192));
    case GRAY_BRUSH: return CBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return CBrush(RGB(64, 64, 64));
    case BLACK_BRUSH: return CBrush(RGB(0, 0, 0));
    case NULL_BRUSH: return Hollow();
    default: return CBrush(RGB(255, 255, 255));
  }
}

CFont::CFont() {
  memset(&m_log, 0, sizeof m_log);
  m_log.lfWeight = FW_NORMAL;
  m_log.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
}

CFont CFont::Stock(int32_t stockObject) {
  CFont font;
  // The stock fonts: a proportional sans-serif face of the device's default size.
  (void)stockObject;
  return font;
}

void CFont::CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                       uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet,
                       uint8_t outPrecision, uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily,
                       const char* face) {
  memset(&m_log, 0, sizeof m_log);
  m_log.lfHeight = height;
  m_log.lfWidth = width;
  m_log.lfEscapement = escapement;
  m_log.lfOrientation = orientation;
  m_log.lfWeight = weight;
  m_log.lfItalic = italic;
  m_log.lfUnderline = underline;
  m_log.lfStrikeOut = strikeOut;
  m_log.lfCharSet = charSet;
  m_log.lfOutPrecision = outPrecision;
  m_log.lfClipPrecision = clipPrecision;
  m_log.lfQuality = quality;
  m_log.lfPitchAndFamily = pitchAndFamily;
  CopyFaceName(m_log.lfFaceName, face);
}

void CFont::CreatePointFont(int32_t pointSizeTenths, const char* face, int32_t logPixelsY) {
  CFont font;
  // Starts from the defaults, so nothing of the previous font survives.
  m_log = font.m_log;
  // 720 is 72 points per inch times ten: 9 points (90) at 96 dpi give 90 x 96 / 720 = 12, stored
  // as -12 to mean character height.
  m_log.lfHeight = -MulDiv(pointSizeTenths, logPixelsY, 720);
  CopyFaceName(m_log.lfFaceName, face);
}
