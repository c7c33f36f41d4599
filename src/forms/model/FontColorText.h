#pragma once
// Fonts and colours of XML form documents as text. A font text is up to eight
// comma-separated parts (face, height, charset, output precision, weight, style letters,
// quality, pitch and family), read by position, untrimmed and case-sensitive; a text
// without a comma is no font at all. A system colour name gives the host's current colour
// of that index. Runs on the engine thread that reads the form: no Qt, colours come from
// hx::Host().GetSysColor.
#include <string>

#include "gdi/Color.h"
#include "gdi/GdiObjects.h"

namespace hx {

// Fills the whole LOGFONT (zero first); the face is cut to 31 bytes on a character boundary.
void ParseFontText(LOGFONT& font, const std::string& text);
// True for a known name (exact case); sets the colour for all but the five names that
// have no colour of their own.
bool LookupSysColorName(const std::string& name, COLORREF& color);

}  // namespace hx
