#pragma once
// Helpers that cut reply and listing lines of the protocol clients into fields. They work on
// zero-ended texts and never read or write outside them.

// Each of the last two characters that is CR or LF becomes a terminator (the two positions are
// looked at one after the other from the end). A null text is ignored.
void StripLineEnd(char* text);
// 1 when the last character is CR or LF; 0 for a null or empty text.
int EndsWithLineBreak(const char* text);
// Copies field number index (from 0) into field. Fields are runs of non-delimiters; runs of
// delimiters separate once and leading delimiters are skipped, so no field is empty. A quote
// character other than 0 switches a stretch on and off in which delimiters do not separate
// (the quotes stay in the field). The field is copied only when it is shorter than size;
// otherwise, and when there is no such field, field becomes "" (for size > 0). Returns 0.
int GetToken(const char* text, const char* delimiters, int index, char* field, int size, char quote = 0);
// Field number index (at most 59 characters) read as a decimal integer into value (0 when
// the field is missing); returns the same number.
long GetTokenNumber(const char* text, const char* delimiters, int index, long* value);
// The number of fields in the sense of GetToken (without quoting); 0 for an empty text.
int CountTokens(const char* text, const char* delimiters);
// Removes trailing and then leading spaces in place.
void TrimSpaces(char* text);
