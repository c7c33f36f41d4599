#pragma once
// Text helpers of the design-line formats: the escapes that keep a title or a name inside
// its field, blank trimming, and the attribute escape of the XML form export.
//
// The escapes run in a fixed order and a backslash is never escaped itself, so a text that
// holds the literal word "\comma" reads back as ",": that is the format, not a fault.
#include <string>
#include <string_view>

namespace hx {

// ":" -> "\colon", ";" -> "\semicolon", "," -> "\comma", then CR LF -> "\newline", then
// a lone LF -> "\newline" too (an edit that gives bare line feeds must not split the line).
std::string EscapeDesignText(std::string_view text);
// The reverse, in the same order: "\colon", "\semicolon", "\comma", "\newline" (-> CR LF).
std::string UnescapeDesignText(std::string_view text);

// Every occurrence of from replaced by to, left to right (an empty from changes nothing).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// White space (blank, tab, CR, LF, VT, FF) removed at both ends.
std::string TrimBlanks(std::string_view text);

// ASCII-only case folding and comparison: bytes outside A-Z / a-z stay as they are.
std::string AsciiUpper(std::string_view text);
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

// An attribute value of the XML form document: ' " > become "&sqt;", "&dqt;", "&gt;"; "<"
// and "&" stay. The forms reader ends a value at either quote and a tag at ">", and it
// decodes exactly these entities, so this is what survives a round trip.
std::string XmlAttributeEscape(std::string_view text);

}  // namespace hx
