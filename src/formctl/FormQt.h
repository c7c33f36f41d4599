#pragma once
// Conversions between Qt and the device-context world the controls paint in: fonts and
// colours. (Rectangles: ToCRect and ToQRect of FormChild.h.)
#include <QColor>
#include <QFont>

#include "gdi/Color.h"
#include "gdi/GdiObjects.h"

// The device font that draws like the Qt font (its real pixel size, weight and style).
LOGFONT LogFontOf(const QFont& font);

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ToColorRef(const QColor& c) { return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }
