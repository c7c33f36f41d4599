/*
 * Feeds the compiler tokens one at a time from a line buffer. NextToken returns a saved token or
 * calls Scan, which settles '#' directives over ScanToken, which in turn draws characters from
 * GetChar, and GetChar calls ReadLine when the line runs out. The start of a line travels in that
 * character stream as the value T_NEWLINE, and ScanToken answers it by writing line markers into
 * the code buffer, so asking for a token can also emit code. Init has to come before the first
 * token, and AllocateCodeBuffer before anything is emitted into a body. Errors leave by exception
 * from RaiseParseError.
 */
#include "engine/VMScannerParser.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/TarvelBytecode.h"
#include "engine/VMException.h"
#include "engine/VMOutput.h"
#include "platform/Numbers.h"

namespace {

struct Keyword {
  const char* text;
  int token;
};
// Searched in this order.
const Keyword kKeywords[] = {
    {"class", VMScannerParser::T_CLASS},       {"static", VMScannerParser::T_STATIC},
    {"if", VMScannerParser::T_IF},             {"else", VMScannerParser::T_ELSE},
    {"while", VMScannerParser::T_WHILE},       {"return", VMScannerParser::T_RETURN},
    {"for", VMScannerParser::T_FOR},           {"break", VMScannerParser::T_BREAK},
    {"continue", VMScannerParser::T_CONTINUE}, {"do", VMScannerParser::T_DO},
    {"new", VMScannerParser::T_NEW},           {"nil", VMScannerParser::T_NIL},
    {"function", VMScannerParser::T_FUNCTION}, {"local", VMScannerParser::T_LOCAL},
};

// Names of tokens 271 to 296.
const char* const kOperatorNames[] = {
    "<=", "==", "!=", ">=", "<<", ">>", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=",
    "|=", "^=", "<<=", ">>=", "::", "->", "*->", "#import", "#define", "#const",
};

thread_local char t_charName[2];

// ASCII classes: the process locale never changes what a script means.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

}  // namespace

VMScannerParser::VMScannerParser() { m_szToken[0] = 0; }

VMScannerParser::~VMScannerParser() = default;

// Resets the reading state, with the line number at 0 so that the first ReadLine makes it 1. The
// file id, the source file name, the show-lines switch and the code buffer keep their values and
// are set separately. The stream is borrowed: nothing in this class closes it.
void VMScannerParser::Init(VMVirtualMachine* machine, FILE* stream) {
  m_pMachine = machine;
  m_pStream = stream;
  m_sCurrentLine.clear();
  m_sPreviousLine.clear();
  m_iCursor = 0;
  m_iLineNumber = 0;
  m_iSavedToken = -1;
  m_aiPushedBack.clear();
  m_iPendingToken = -1;
  m_iLastRead = 0;
  m_bEndOfFile = false;
}

const char* VMScannerParser::TokenName(int token) {
  if (token == T_EOF) return "<eof>";
  // Single-character tokens are their own character code; the named tokens begin at 255.
  if (token > 0 && token < 255) {
    t_charName[0] = static_cast<char>(token);
    t_charName[1] = 0;
    return t_charName;
  }
  switch (token) {
    case T_DOUBLE: return "<double>";
    case T_STRING: return "<string>";
    case T_IDENTIFIER: return "<identifier>";
    case T_NUMBER: return "<number>";
    case T_FUNCTION: return "function";
    case T_LOCAL: return "local";
    case T_PRAGMA: return "#pragma";
    case T_NEWLINE: return "line.number";
    default: break;
  }
  if (token >= T_CLASS && token <= T_NIL) {
    for (const Keyword& k : kKeywords)
      if (k.token == token) return k.text;
  }
  // The table follows the token numbering without gaps, so T_CC (291) reads entry 20, "::". A
  // token inserted in this range needs its name at the same position.
  if (token >= T_LE && token <= T_CONST) return kOperatorNames[token - T_LE];
  return "none";
}

// ---------------------------------------------------------------------------------------
// The code buffer

bool VMScannerParser::AllocateCodeBuffer(int32_t size) {
  // The old buffer and its limits go first, so a failed call leaves no buffer, limit 0 and length
  // -1 instead of a mix of old and new.
  m_abCode.reset();
  m_iCodeLimit = 0;
  m_iCodeBufferSize = 0;
  m_iCodeLength = -1;
  if (size < 0) return false;
  // A request for 100,000 bytes gets a limit of 65,536, while m_iCodeBufferSize still records the
  // 100,000 asked for.
  int32_t limit = size < kMaxFunctionCode ? size : kMaxFunctionCode;
  try {
    m_abCode.reset(new uint8_t[static_cast<size_t>(limit)]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_iCodeLimit = limit;
  m_iCodeBufferSize = size;
  return true;
}

void VMScannerParser::RequireCodeSpace(int32_t n) {
  if (m_iCodeLength < 0) return;
  // Compared by subtraction, so a large n cannot overflow the sum. With a limit of 100 and 96
  // bytes written, n = 4 passes and n = 5 raises.
  if (n > m_iCodeLimit - m_iCodeLength) RaiseParseError("Insufficient code space");
}

void VMScannerParser::EmitByte(int b) {
  if (m_iCodeLength < 0) return;
  RequireCodeSpace(1);
  m_abCode[static_cast<size_t>(m_iCodeLength++)] = static_cast<uint8_t>(b);
}

void VMScannerParser::EmitInt32(int32_t v) {
  if (m_iCodeLength < 0) return;
  // Room for the whole value is checked first, so an integer is not left half written when the
  // limit is reached.
  RequireCodeSpace(4);
  uint32_t u = static_cast<uint32_t>(v);
  // Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) m_abCode[static_cast<size_t>(m_iCodeLength++)] = static_cast<uint8_t>(u >> (8 * i));
}

// Overwrites two bytes already emitted, low byte first, without changing the length; this lets a
// branch operand be filled in once its target is known. An offset outside the written code is
// ignored, and only the low 16 bits of v are kept.
void VMScannerParser::EmitInt16At(int32_t offset, int32_t v) {
  if (offset < 0 || offset + 2 > m_iCodeLength) return;
  m_abCode[static_cast<size_t>(offset)] = static_cast<uint8_t>(v & 0xFF);
  m_abCode[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Reads back what EmitInt16At stores, as an unsigned value: the bytes FE FF give 65534, not -2.
// Outside the written code the result is 0.
int32_t VMScannerParser::ReadInt16At(int32_t offset) const {
  if (offset < 0 || offset + 2 > m_iCodeLength) return 0;
  return m_abCode[static_cast<size_t>(offset)] | (m_abCode[static_cast<size_t>(offset) + 1] << 8);
}

void VMScannerParser::WriteLineMarkers() {
  if (!m_bShowLines || m_iCodeLength < 0) return;
  // The pair is written whole or not at all: the interpreter reads LINE right after FILE.
  RequireCodeSpace(10);
  EmitByte(TarvelBytecode::OP_FILE);
  EmitInt32(m_iFileId);
  EmitByte(TarvelBytecode::OP_LINE);
  EmitInt32(m_iLineNumber);
}

// ---------------------------------------------------------------------------------------
// Characters

bool VMScannerParser::ReadLine() {
  m_sPreviousLine = m_sCurrentLine;
  // The end is reported one call late: the call that meets the end of the stream still delivers
  // its line, and the next one returns false. Text ending in a newline therefore gives one more,
  // empty line before the end.
  if (m_bEndOfFile || !m_pStream) {
    m_bEndOfFile = true;
    return false;
  }
  m_sCurrentLine.clear();
  ++m_iLineNumber;
  m_iCursor = 0;
  int c;
  // One character more than a line may hold tells a long line; the rest is never read.
  while ((c = getc(m_pStream)) != EOF && c != '\n') {
    m_sCurrentLine += static_cast<char>(c);
    // The extra character leaves room for the '\r' of a Windows line end: 498 characters and a
    // '\r' make 499 and are read through to the newline, while the 500th stops the loop.
    if (m_sCurrentLine.size() > static_cast<size_t>(kMaxLine) + 1) break;
  }
  if (c == EOF) m_bEndOfFile = true;
  m_iLastRead = c;
  // Many editors start a UTF-8 file with a byte-order mark; it is no part of the script,
  // and dropping it here keeps columns as they are without it.
  if (m_iLineNumber == 1 && m_sCurrentLine.compare(0, 3, "\xEF\xBB\xBF") == 0) m_sCurrentLine.erase(0, 3);
  if (!m_sCurrentLine.empty() && m_sCurrentLine.back() == '\r') m_sCurrentLine.pop_back();  // Windows line ends
  if (m_sCurrentLine.size() > static_cast<size_t>(kMaxLine)) {
    // The line is cut and ended before the report, because RaiseParseError prints it. The cursor
    // at its end puts the caret just past the last character kept.
    m_sCurrentLine.resize(static_cast<size_t>(kMaxLine));
    m_sCurrentLine += '\n';
    m_iCursor = m_sCurrentLine.size();
    RaiseParseError("Line too long");
  }
  m_sCurrentLine += '\n';
  return true;
}

// Characters come from three places in this order: those handed back, the rest of the current
// line, then a new line. The result is a byte from 0 to 255, T_NEWLINE at the start of a line, or
// -1 at the end. A line's own '\n' is delivered first and T_NEWLINE on the following call, so the
// two are different events. T_NEWLINE and -1 may be handed back like any character.
int VMScannerParser::GetChar() {
  if (!m_aiPushedBack.empty()) {
    int c = m_aiPushedBack.back();
    m_aiPushedBack.pop_back();
    return c;
  }
  // The cast keeps byte 0xFF at 255; as a signed char it would become -1 and look like the end of
  // input.
  if (m_iCursor < m_sCurrentLine.size()) return static_cast<unsigned char>(m_sCurrentLine[m_iCursor++]);
  if (!ReadLine()) return -1;
  return T_NEWLINE;
}

void VMScannerParser::AppendTokenChar(char c, int& n, const char* tooLong) {
  // Refusing at 255 characters leaves the last place of m_szToken for the terminating zero.
  if (n >= kMaxTokenText) RaiseParseError(tooLong);
  m_szToken[n++] = c;
  m_szToken[n] = 0;
}

// ---------------------------------------------------------------------------------------
// Tokens

int VMScannerParser::NextToken() {
  // There is one slot, so a second SaveToken replaces the first. It holds the token number alone:
  // the text and number values stay as the latest scan left them.
  if (m_iSavedToken != -1) {
    int t = m_iSavedToken;
    m_iSavedToken = -1;
    if (t != ' ' && t != '\t' && t != '\n' && t != '\r') return t;
  }
  return Scan();
}

// Reads the character after a backslash. Only n, r and t have a special meaning, so \0 gives the
// digit 0. A backslash at the end of a line gives the '\n' itself, which keeps the line break in
// the text.
int VMScannerParser::ReadEscape() {
  int c = GetChar();
  switch (c) {
    case -1: return '\\';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;  // '"', '\\' and any other character stand for themselves
  }
}

// Collects the text up to the closing quote or the end of input into m_szToken. A literal may run
// over several lines; the T_NEWLINE values are swallowed here, so lines begun inside it write no
// line markers.
int VMScannerParser::ScanString() {
  int n = 0;
  m_szToken[0] = 0;
  for (;;) {
    int c = GetChar();
    if (c == -1 || c == '"') break;
    if (c == T_NEWLINE) continue;  // the newline before the line start stays in the text
    if (c == '\\') c = ReadEscape();
    if (c == T_NEWLINE) continue;
    if (c == -1) break;
    AppendTokenChar(static_cast<char>(c), n, "String literal too long");
  }
  return T_STRING;
}

// A character literal is a number token holding the byte's code: 'A' gives 65, and a byte above
// 127 gives its unsigned value.
int VMScannerParser::ScanCharacter() {
  int c = GetChar();
  if (c == '\\') c = ReadEscape();
  if (c < 0 || c == T_NEWLINE) c = 0;
  m_iValue = c;
  m_szToken[0] = static_cast<char>(c);
  m_szToken[1] = 0;
  if (GetChar() != '\'') RaiseParseError("Expecting a closing single quote");
  return T_NUMBER;
}

// Takes the run of digits and points that begins with first. A sign is not part of it: '-' is a
// token of its own. A point anywhere makes a T_DOUBLE in m_dValue, otherwise m_iValue gets the low
// 32 bits, so 4294967297 gives 1 and twenty nines, clamped first, give -1. m_szToken is left
// alone.
int VMScannerParser::ScanNumber(int first) {
  char buffer[kMaxNumber + 1];
  int n = 0;
  bool point = false;
  int c = first;
  while (IsDigit(c) || c == '.') {
    if (n >= kMaxNumber) RaiseParseError("Number too long");
    if (c == '.') point = true;
    buffer[n++] = static_cast<char>(c);
    c = GetChar();
  }
  buffer[n] = 0;
  // The character that ended the run belongs to the next token. It may be T_NEWLINE, which has to
  // come back for its line markers to be written.
  UngetChar(c);
  if (point) {
    m_dValue = hx::CAtof(buffer);
    return T_DOUBLE;
  }
  // As the C library's atoi does here: the low 32 bits of the (clamped) value.
  m_iValue = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(strtoll(buffer, nullptr, 10))));
  return T_NUMBER;
}

// Reads the whole word before comparing it with the keywords, so "iffy" is an identifier and not
// "if" with a rest. The match is case-sensitive, and m_szToken holds the word for keywords too.
int VMScannerParser::ScanIdentifier(int first) {
  int n = 0;
  m_szToken[0] = 0;
  int c = first;
  while (IsWordChar(c)) {
    AppendTokenChar(static_cast<char>(c), n, "Identifier too long");
    c = GetChar();
  }
  UngetChar(c);
  for (const Keyword& k : kKeywords)
    if (strcmp(k.text, m_szToken) == 0) return k.token;
  return T_IDENTIFIER;
}

int VMScannerParser::Scan() {
  // '#' takes the token after it: a directive word makes the directive; anything else is
  // dropped with the '#'. Nested '#'s resolve innermost first, as a recursive scan would,
  // but without recursion.
  int pending = 0;
  int t = ScanToken();
  for (;;) {
    if (t == kDirectiveMark) {
      ++pending;
      t = ScanToken();
      continue;
    }
    // Input that ends after a '#' gives T_EOF at once, however many marks are still open.
    if (pending == 0 || t == T_EOF) return t;
    --pending;
    if (t == T_IDENTIFIER) {
      // Directive words are matched here and not in the keyword table, so without a '#' before it
      // "import" is an ordinary identifier. "#import" counts one mark, turns the word into
      // T_IMPORT and returns it on the next round. In "##import x" the inner mark makes T_IMPORT,
      // the outer one then drops it, and x is returned.
      if (strcmp(m_szToken, "import") == 0) {
        t = T_IMPORT;
        continue;
      }
      if (strcmp(m_szToken, "define") == 0) {
        t = T_DEFINE;
        continue;
      }
      if (strcmp(m_szToken, "const") == 0) {
        t = T_CONST;
        continue;
      }
      if (strcmp(m_szToken, "pragma") == 0) {
        t = T_PRAGMA;
        continue;
      }
    }
    // The token after '#' was no directive word: it is dropped and the one behind it takes its
    // place, so "#foo bar" gives bar.
    t = ScanToken();
  }
}

// Gives the next raw token, with '#' as kDirectiveMark, and prefers the longest operator: a
// character read too far is handed back with UngetChar. Blanks, comments and line starts go round
// the loop again.
int VMScannerParser::ScanToken() {
  if (m_iPendingToken != -1) {
    int t = m_iPendingToken;
    m_iPendingToken = -1;
    return t;
  }
  for (;;) {
    int c = GetChar();
    while (c >= 0 && c < 256 && IsSpace(c)) c = GetChar();
    // T_NEWLINE lies above 255, so the blank-skipping loop stops at it and the markers of the new
    // line are written before its first token is returned.
    if (c == T_NEWLINE) {
      WriteLineMarkers();
      continue;
    }
    if (c == -1) return T_EOF;
    int next;
    switch (c) {
      case '!':
        if ((next = GetChar()) == '=') return T_NE;
        UngetChar(next);
        return '!';
      case '&':
        next = GetChar();
        if (next == '&') return T_AND;
        if (next == '=') return T_ANDEQ;
        UngetChar(next);
        return '&';
      case '*':
        next = GetChar();
        if (next == '=') return T_MULEQ;
        // "*->" needs two characters of look-ahead. When the third is no '>', it is handed back
        // and the '-' waits as a finished token: "*-5" gives '*', then '-', then the number 5.
        if (next == '-') {
          int third = GetChar();
          if (third == '>') return T_SUPER;
          UngetChar(third);
          m_iPendingToken = '-';
          m_szToken[0] = '*';
          m_szToken[1] = 0;
          return '*';
        }
        UngetChar(next);
        return '*';
      case '+':
        next = GetChar();
        if (next == '+') return T_INC;
        if (next == '=') return T_ADDEQ;
        UngetChar(next);
        return '+';
      case '-':
        next = GetChar();
        if (next == '-') return T_DEC;
        if (next == '=') return T_SUBEQ;
        if (next == '>') return T_MEMREF;
        UngetChar(next);
        return '-';
      case '/':
        next = GetChar();
        if (next == '*') {
          // Block comment up to the next "*/"; the '*' of the opening "/*" does not count.
          int prev = 0;
          for (;;) {
            // Line starts are consumed along with the comment, so no markers are written for lines
            // that begin inside it.
            int d = GetChar();
            if (d == -1) return T_EOF;
            if (d == '/' && prev == '*') break;
            prev = d;
          }
          continue;
        }
        if (next == '/') {
          int d;
          while ((d = GetChar()) != T_NEWLINE && d != -1) {
          }
          // The line start is handed back so that the main loop still writes its markers.
          UngetChar(d);
          continue;
        }
        if (next == '=') return T_DIVEQ;
        UngetChar(next);
        return '/';
      case ':':
        if ((next = GetChar()) == ':') return T_CC;
        UngetChar(next);
        return ':';
      case '<':
        next = GetChar();
        if (next == '<') {
          // "<<=" gives T_SHLEQ; in "<<1" the '1' is handed back and T_SHL returned.
          int third = GetChar();
          if (third == '=') return T_SHLEQ;
          UngetChar(third);
          return T_SHL;
        }
        if (next == '=') return T_LE;
        UngetChar(next);
        return '<';
      case '=':
        if ((next = GetChar()) == '=') return T_EQ;
        UngetChar(next);
        return '=';
      case '>':
        next = GetChar();
        if (next == '=') return T_GE;
        if (next == '>') {
          int third = GetChar();
          if (third == '=') return T_SHREQ;
          UngetChar(third);
          return T_SHR;
        }
        UngetChar(next);
        return '>';
      case '^':
        if ((next = GetChar()) == '=') return T_XOREQ;
        UngetChar(next);
        return '^';
      case '|':
        next = GetChar();
        if (next == '=') return T_OREQ;
        if (next == '|') return T_OR;
        UngetChar(next);
        return '|';
      case '"':
        return ScanString();
      case '\'':
        return ScanCharacter();
      case '#':
        return kDirectiveMark;
      default:
        break;
    }
    if (IsDigit(c)) return ScanNumber(c);
    if (IsLetter(c) || c == '_') return ScanIdentifier(c);
    // Token numbers from 255 up are taken, and 0 is the end of input.
    if (c == 0 || c >= 0x80) RaiseParseError("Illegal character");
    // The remaining ASCII characters, such as '(' or '%', are tokens equal to their own code, with
    // the text set to match.
    m_szToken[0] = static_cast<char>(c);
    m_szToken[1] = 0;
    return c;
  }
}

void VMScannerParser::RaiseParseError(const char* message) {
  std::string first = hx::CFormat("%s in line %d", message ? message : "", m_iLineNumber);
  // Texts go through "%s" because source lines may contain percent signs that would otherwise be
  // read as format directives.
  PrintError("%s", first.c_str());
  std::string context = "Compiler context:" + m_sPreviousLine + m_sCurrentLine;
  PrintError("%s", context.c_str());
  std::string marker;
  // The cursor stands one past the last character taken from the line, so a cursor of 5 gives four
  // blanks and the caret under the fifth character. Handing a character back does not move the
  // cursor. Tabs are repeated as tabs to keep the caret aligned.
  size_t upTo = m_iCursor > 0 ? m_iCursor - 1 : 0;
  for (size_t i = 0; i < upTo && i < m_sCurrentLine.size(); ++i) marker += m_sCurrentLine[i] == '\t' ? '\t' : ' ';
  marker += "^\n";
  PrintError("%s", marker.c_str());
  // The exception is a heap object thrown by pointer: a handler has to catch VMException*, and
  // nothing frees the object by itself.
  throw new VMException(m_sSourceFile.c_str(), m_iLineNumber - 1, "Parsing Error", VMException::KIND_INFO);
}
