#pragma once
// UTF-8 sequences: decoding one at a time with the well-formedness rules every reader of
// this system applies (no overlong forms, no surrogates, nothing past U+10FFFF), and
// finding where the sequence that holds a byte starts, for texts cut to a size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hx {

// Decodes the sequence that starts at text[at] (at < text.size()). True with its code
// point and length for a well-formed one (ASCII included). False where the bytes there are
// none: a byte that cannot lead, too few continuation bytes, an overlong form, a surrogate
// or a value past U+10FFFF; length is then the bytes the broken sequence takes up (the
// lead byte and the continuation bytes that follow it), and codePoint is left alone.
bool DecodeUtf8Sequence(std::string_view text, size_t at, uint32_t* codePoint, size_t* length);

// The start of the sequence that holds text[at]: at, moved back over continuation bytes,
// never before 0.
size_t Utf8SequenceStart(const char* text, size_t at);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, uint32_t codePoint);

// The number of characters a user sees in the text: well-formed sequences count one each,
// and so does every broken sequence (as DecodeUtf8Sequence measures it).
size_t Utf8Length(std::string_view text);

}  // namespace hx
