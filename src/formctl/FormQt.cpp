/*
 * Builds a LOGFONT from the size and family Qt resolved and the style the font asks for.
 */
#include "formctl/FormQt.h"

#include <QFontInfo>

LOGFONT LogFontOf(const QFont& font) {
  LOGFONT log{};
  QFontInfo info(font);
  // Negative means character height; 0 would select a default size.
  log.lfHeight = -std::max(1, info.pixelSize());
  log.lfWeight = font.weight();
  log.lfItalic = font.italic() ? 1 : 0;
  log.lfUnderline = font.underline() ? 1 : 0;
  log.lfStrikeOut = font.strikeOut() ? 1 : 0;
  CopyFaceName(log.lfFaceName, info.family().toUtf8().constData());
  return log;
}
