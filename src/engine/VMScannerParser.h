#pragma once
// The Tarvel scanner: turns the characters of one source stream into tokens for the
// compiler, one line at a time, keeping the previous line for error reports and writing
// FILE/LINE markers into the compiler's code at every new source line of a function body.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class VMVirtualMachine;

// Base of every compiler-side object; only its destructor is virtual.
class VMScreenInfo {
 public:
  virtual ~VMScreenInfo() = default;
};

class VMScannerParser : public VMScreenInfo {
 public:
  enum Token : int {
    T_EOF = 0,
    T_DOUBLE = 255,
    T_STRING = 256,
    T_IDENTIFIER = 257,
    T_NUMBER = 258,
    T_CLASS = 259,
    T_STATIC = 260,
    T_IF = 261,
    T_ELSE = 262,
    T_WHILE = 263,
    T_RETURN = 264,
    T_FOR = 265,
    T_BREAK = 266,
    T_CONTINUE = 267,
    T_DO = 268,
    T_NEW = 269,
    T_NIL = 270,
    T_LE = 271,
    T_EQ = 272,
    T_NE = 273,
    T_GE = 274,
    T_SHL = 275,
    T_SHR = 276,
    T_AND = 277,
    T_OR = 278,
    T_INC = 279,
    T_DEC = 280,
    T_ADDEQ = 281,
    T_SUBEQ = 282,
    T_MULEQ = 283,
    T_DIVEQ = 284,
    T_REMEQ = 285,  // reserved, never produced
    T_ANDEQ = 286,
    T_OREQ = 287,
    T_XOREQ = 288,
    T_SHLEQ = 289,
    T_SHREQ = 290,
    T_CC = 291,
    T_MEMREF = 292,
    T_SUPER = 293,  // "*->"
    T_IMPORT = 294,
    T_DEFINE = 295,
    T_CONST = 296,
    T_FUNCTION = 298,
    T_LOCAL = 299,
    T_PRAGMA = 301,
    T_NEWLINE = 302,
  };

  // Fixed limits of the scanner's buffers; longer input is a parse error.
  static constexpr int kMaxTokenText = 255;
  static constexpr int kMaxLine = 498;
  static constexpr int kMaxNumber = 49;

  VMScannerParser();
  ~VMScannerParser() override;

  void Init(VMVirtualMachine* machine, FILE* stream);
  int NextToken();
  void SaveToken(int token) { m_iSavedToken = token; }
  static const char* TokenName(int token);
  [[noreturn]] void RaiseParseError(const char* message);

  const char* GetTokenText() const { return m_szToken; }
  int32_t GetIntegerValue() const { return m_iValue; }
  double GetRealValue() const { return m_dValue; }
  int32_t GetLineNumber() const { return m_iLineNumber; }
  bool GetShowLines() const { return m_bShowLines; }
  void SetShowLines(bool on) { m_bShowLines = on; }
  int32_t GetFileId() const { return m_iFileId; }
  void SetFileId(int32_t id) { m_iFileId = id; }
  const char* GetSourceFileName() const { return m_sSourceFile.c_str(); }
  void SetSourceFileName(const char* path) { m_sSourceFile = path ? path : ""; }
  VMVirtualMachine* GetMachine() const { return m_pMachine; }

 protected:
  // The compiler's code buffer: the bytes of the function being compiled. The length is
  // -1 while no function body is being compiled (no line markers are written then).
  std::vector<uint8_t> m_code;
  int32_t m_iCodeLength = -1;
  void EmitCodeByte(uint8_t b);
  void EmitCodeInt32(int32_t v);

  char m_szToken[kMaxTokenText + 1];
  int32_t m_iValue = 0;
  double m_dValue = 0;

 private:
  int GetChar();
  void UngetChar(int c) { m_pushedBack.push_back(c); }
  int Scan();
  int ScanString();
  int ScanCharacter();
  int ScanNumber(int first);
  int ScanIdentifier(int first);
  int ReadEscape();
  bool ReadLine();
  void AppendTokenChar(char c, int& n, const char* tooLong);

  int32_t m_iLineNumber = 0;
  bool m_bShowLines = false;
  int32_t m_iFileId = -1;
  std::string m_sSourceFile;
  FILE* m_pStream = nullptr;
  int m_iSavedToken = -1;
  std::vector<int> m_pushedBack;  // characters handed back, last in first out
  int m_iPendingToken = -1;       // a token already scanned, returned by the next Scan
  int m_iLastRead = 0;
  bool m_bEndOfFile = false;
  std::string m_sCurrentLine;
  std::string m_sPreviousLine;
  size_t m_iCursor = 0;
  VMVirtualMachine* m_pMachine = nullptr;
};
