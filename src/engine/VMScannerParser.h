#pragma once
// The Tarvel scanner: turns the characters of one source stream into tokens for the
// compiler, one line at a time, keeping the previous line for error reports and writing
// FILE/LINE markers into the compiler's code at every new source line of a function body.
//
// Input is read as bytes. Every line, the last one included, ends in a newline for the
// scanner (a trailing '\r' of a Windows line end is dropped); a line holds at most 498
// characters, a token text (identifier, string literal) at most 255 and a number at most
// 49: longer ones are parse errors, never an overflow. Bytes above 127 are characters in
// literals and comments; outside them (and the byte 0) they are refused as "Illegal
// character". Character classes are ASCII whatever the process locale.
//
// The code buffer of the function being compiled lives here, because the line markers
// are written from inside the scanner: its length is -1 between function bodies (no
// markers then), and every write is held to the buffer's limit ("Insufficient code
// space" otherwise).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/VMScreenInfo.h"

class VMVirtualMachine;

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
    T_REMEQ = 285,  // reserved, never produced: '%' is always a single character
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
    T_NEWLINE = 302,  // internal: a new source line; never returned by NextToken
  };

  // Fixed limits of the scanner's buffers; longer input is a parse error.
  static constexpr int kMaxTokenText = 255;
  static constexpr int kMaxLine = 498;
  static constexpr int kMaxNumber = 49;
  // Branch operands are 16-bit offsets from the start of a function's code, so no
  // function's code may grow past 65,536 bytes, whatever size the code buffer has.
  static constexpr int32_t kMaxFunctionCode = 65536;

  VMScannerParser();
  ~VMScannerParser() override;

  // Stores both, empties the current line; line number 0, no saved token, nothing pushed
  // back.
  void Init(VMVirtualMachine* machine, FILE* stream);
  // The next token; a saved token first (a saved blank, tab, newline or carriage return
  // is dropped and a fresh token scanned).
  int NextToken();
  // Hands one token back: the next NextToken returns it.
  void SaveToken(int token) { m_iSavedToken = token; }
  // The token's name for messages; a single character is held in a buffer of the calling
  // thread that the next such call overwrites.
  static const char* TokenName(int token);
  // Prints "%s in line %d", "Compiler context:%s%s" (previous and current line) and a
  // marker line through the engine's error output, then throws a VMException of kind 0
  // "Parsing Error" located at the source file name and the line number minus one.
  [[noreturn]] void RaiseParseError(const char* message);

  const char* GetTokenText() const { return m_szToken; }
  int32_t GetIntegerValue() const { return m_iValue; }
  double GetRealValue() const { return m_dValue; }
  int32_t GetLineNumber() const { return m_iLineNumber; }
  bool GetShowLines() const { return m_bShowLines; }
  void SetShowLines(bool on) { m_bShowLines = on; }
  int32_t GetFileId() const { return m_iFileId; }
  void SetFileId(int32_t id) { m_iFileId = id; }
  // The path of the file being compiled (empty for a stream without a name).
  const char* GetSourceFileName() const { return m_sSourceFile.c_str(); }
  void SetSourceFileName(const char* path) { m_sSourceFile = path ? path : ""; }
  VMVirtualMachine* GetMachine() const { return m_pMachine; }

 protected:
  // A zero-filled code buffer of size bytes; writes are held to min(size, 65,536) bytes.
  // False (and no buffer) when size is negative or the memory cannot be had.
  bool AllocateCodeBuffer(int32_t size);
  // Starts the code of a function body at length 0.
  void BeginCode() { m_iCodeLength = 0; }
  // Ends it: no code, no line markers until the next body.
  void EndCode() { m_iCodeLength = -1; }
  // Appends bytes; a write that would end past the limit raises "Insufficient code
  // space". Nothing is written while the length is negative.
  void EmitByte(int b);
  void EmitInt32(int32_t v);
  void EmitInt16At(int32_t offset, int32_t v);
  int32_t ReadInt16At(int32_t offset) const;
  // Raises "Insufficient code space" unless n more bytes fit.
  void RequireCodeSpace(int32_t n);

  // The code buffer: only the bytes written so far (m_iCodeLength) are ever read, so it is
  // not zero-filled.
  std::unique_ptr<uint8_t[]> m_abCode;
  int32_t m_iCodeLength = -1;     // bytes written; -1 between function bodies
  int32_t m_iCodeLimit = 0;       // bytes a function may use
  int32_t m_iCodeBufferSize = 0;  // the size asked for

  char m_szToken[kMaxTokenText + 1];
  int32_t m_iValue = 0;
  double m_dValue = 0;
  std::string m_sSourceFile;

 private:
  // The token Scan gives for '#': the directive word follows.
  static constexpr int kDirectiveMark = -2;

  int GetChar();
  void UngetChar(int c) { m_aiPushedBack.push_back(c); }
  int Scan();
  int ScanToken();
  int ScanString();
  int ScanCharacter();
  int ScanNumber(int first);
  int ScanIdentifier(int first);
  int ReadEscape();
  bool ReadLine();
  void AppendTokenChar(char c, int& n, const char* tooLong);
  void WriteLineMarkers();

  int32_t m_iLineNumber = 0;
  bool m_bShowLines = false;
  int32_t m_iFileId = -1;
  FILE* m_pStream = nullptr;
  int m_iSavedToken = -1;
  std::vector<int> m_aiPushedBack;  // characters handed back, last in first out
  int m_iPendingToken = -1;         // a token already scanned ('-' of "*-"), returned next
  int m_iLastRead = 0;
  bool m_bEndOfFile = false;
  std::string m_sCurrentLine;
  std::string m_sPreviousLine;
  size_t m_iCursor = 0;
  VMVirtualMachine* m_pMachine = nullptr;
};
