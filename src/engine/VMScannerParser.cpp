#include "engine/VMScannerParser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/VMException.h"
#include "engine/VMOutput.h"
#include "platform/Numbers.h"

namespace {

// Opcodes of the line markers.
constexpr uint8_t kOpLine = 0x31;
constexpr uint8_t kOpFile = 0x32;

struct Keyword {
  const char* text;
  int token;
};
const Keyword kKeywords[] = {
    {"class", VMScannerParser::T_CLASS},       {"static", VMScannerParser::T_STATIC},
    {"if", VMScannerParser::T_IF},             {"else", VMScannerParser::T_ELSE},
    {"while", VMScannerParser::T_WHILE},       {"return", VMScannerParser::T_RETURN},
    {"for", VMScannerParser::T_FOR},           {"break", VMScannerParser::T_BREAK},
    {"continue", VMScannerParser::T_CONTINUE}, {"do", VMScannerParser::T_DO},
    {"new", VMScannerParser::T_NEW},           {"nil", VMScannerParser::T_NIL},
    {"function", VMScannerParser::T_FUNCTION}, {"local", VMScannerParser::T_LOCAL},
};

const char* const kOperatorNames[] = {
    "<=", "==", "!=", ">=", "<<", ">>", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=",
    "|=", "^=", "<<=", ">>=", "::", "->", "*->", "#import", "#define", "#const",
};

thread_local char t_charName[2];

}  // namespace

VMScannerParser::VMScannerParser() { m_szToken[0] = 0; }

VMScannerParser::~VMScannerParser() = default;

void VMScannerParser::Init(VMVirtualMachine* machine, FILE* stream) {
  m_pMachine = machine;
  m_pStream = stream;
  m_sCurrentLine.clear();
  m_sPreviousLine.clear();
  m_iCursor = 0;
  m_iLineNumber = 0;
  m_iSavedToken = -1;
  m_pushedBack.clear();
  m_iPendingToken = -1;
  m_iLastRead = 0;
  m_bEndOfFile = false;
}

const char* VMScannerParser::TokenName(int token) {
  if (token == T_EOF) return "<eof>";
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
  if (token >= T_LE && token <= T_CONST) return kOperatorNames[token - T_LE];
  return "none";
}

void VMScannerParser::EmitCodeByte(uint8_t b) {
  if (m_iCodeLength < 0) return;
  if (static_cast<size_t>(m_iCodeLength) >= m_code.size()) m_code.resize(static_cast<size_t>(m_iCodeLength) + 1);
  m_code[static_cast<size_t>(m_iCodeLength++)] = b;
}

void VMScannerParser::EmitCodeInt32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) EmitCodeByte(static_cast<uint8_t>(u >> (8 * i)));
}

bool VMScannerParser::ReadLine() {
  m_sPreviousLine = m_sCurrentLine;
  if (m_bEndOfFile || !m_pStream) {
    m_bEndOfFile = true;
    return false;
  }
  m_sCurrentLine.clear();
  int c;
  while ((c = getc(m_pStream)) != EOF && c != '\n') m_sCurrentLine += static_cast<char>(c);
  if (c == EOF) m_bEndOfFile = true;
  m_iLastRead = c;
  if (!m_sCurrentLine.empty() && m_sCurrentLine.back() == '\r') m_sCurrentLine.pop_back();  // Windows line ends
  m_sCurrentLine += '\n';
  ++m_iLineNumber;
  m_iCursor = 0;
  if (static_cast<int>(m_sCurrentLine.size()) - 1 > kMaxLine) RaiseParseError("Line too long");
  return true;
}

int VMScannerParser::GetChar() {
  if (!m_pushedBack.empty()) {
    int c = m_pushedBack.back();
    m_pushedBack.pop_back();
    return c;
  }
  if (m_iCursor < m_sCurrentLine.size()) return static_cast<unsigned char>(m_sCurrentLine[m_iCursor++]);
  if (!ReadLine()) return -1;
  return T_NEWLINE;
}

void VMScannerParser::AppendTokenChar(char c, int& n, const char* tooLong) {
  if (n >= kMaxTokenText) RaiseParseError(tooLong);
  m_szToken[n++] = c;
  m_szToken[n] = 0;
}

int VMScannerParser::NextToken() {
  if (m_iSavedToken != -1) {
    int t = m_iSavedToken;
    m_iSavedToken = -1;
    if (t != ' ' && t != '\t' && t != '\n' && t != '\r') return t;
  }
  return Scan();
}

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

int VMScannerParser::ScanNumber(int first) {
  char buffer[kMaxNumber + 1];
  int n = 0;
  bool point = false;
  int c = first;
  while ((c >= '0' && c <= '9') || c == '.') {
    if (n >= kMaxNumber) RaiseParseError("Number too long");
    if (c == '.') point = true;
    buffer[n++] = static_cast<char>(c);
    c = GetChar();
  }
  buffer[n] = 0;
  UngetChar(c);
  if (point) {
    m_dValue = hx::CAtof(buffer);
    return T_DOUBLE;
  }
  m_iValue = atoi(buffer);
  return T_NUMBER;
}

int VMScannerParser::ScanIdentifier(int first) {
  int n = 0;
  m_szToken[0] = 0;
  int c = first;
  while (c >= 0 && c < 256 && (isalnum(c) || c == '_')) {
    AppendTokenChar(static_cast<char>(c), n, "Identifier too long");
    c = GetChar();
  }
  UngetChar(c);
  for (const Keyword& k : kKeywords)
    if (strcmp(k.text, m_szToken) == 0) return k.token;
  return T_IDENTIFIER;
}

int VMScannerParser::Scan() {
  if (m_iPendingToken != -1) {
    int t = m_iPendingToken;
    m_iPendingToken = -1;
    return t;
  }
  for (;;) {
    int c = GetChar();
    while (c >= 0 && c < 256 && isspace(c)) c = GetChar();
    if (c == T_NEWLINE) {
      if (m_bShowLines && m_iCodeLength >= 0) {
        EmitCodeByte(kOpFile);
        EmitCodeInt32(m_iFileId);
        EmitCodeByte(kOpLine);
        EmitCodeInt32(m_iLineNumber);
      }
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
      case '#': {
        int t = Scan();
        if (t == T_IDENTIFIER) {
          if (strcmp(m_szToken, "import") == 0) return T_IMPORT;
          if (strcmp(m_szToken, "define") == 0) return T_DEFINE;
          if (strcmp(m_szToken, "const") == 0) return T_CONST;
          if (strcmp(m_szToken, "pragma") == 0) return T_PRAGMA;
        }
        if (t == T_EOF) return T_EOF;
        continue;  // an unknown directive word is dropped with its '#'
      }
      default:
        break;
    }
    if (c >= '0' && c <= '9') return ScanNumber(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return ScanIdentifier(c);
    if (c == 0 || c >= 0x80) RaiseParseError("Illegal character");
    m_szToken[0] = static_cast<char>(c);
    m_szToken[1] = 0;
    return c;
  }
}

void VMScannerParser::RaiseParseError(const char* message) {
  std::string first = hx::CFormat("%s in line %d", message ? message : "", m_iLineNumber);
  PrintError("%s", first.c_str());
  std::string context = "Compiler context:" + m_sPreviousLine + m_sCurrentLine;
  PrintError("%s", context.c_str());
  std::string marker;
  size_t upTo = m_iCursor > 0 ? m_iCursor - 1 : 0;
  for (size_t i = 0; i < upTo && i < m_sCurrentLine.size(); ++i) marker += m_sCurrentLine[i] == '\t' ? '\t' : ' ';
  marker += "^\n";
  PrintError("%s", marker.c_str());
  throw new VMException(m_sSourceFile.c_str(), m_iLineNumber - 1, "Parsing Error", VMException::KIND_INFO);
}
