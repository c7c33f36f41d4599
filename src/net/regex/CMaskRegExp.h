#pragma once
// The regular-expression class of the masked edit: compiles a pattern into a compact
// program of nodes in two passes (sizing, then writing) and runs it with a backtracking
// matcher over a zero-terminated byte string. Finds the leftmost match, keeps a copy of
// the matched text and builds replacement texts from templates that name its groups.
//
// Syntax: alternatives separated by "|"; pieces are atoms with an optional "*", "+" or
// "?"; atoms are "^", "$", ".", sets in brackets (with ranges), groups in parentheses (at
// most nine), a backslash before any byte, and runs of ordinary bytes.
//
// Diagnostics go to the debug output (and are kept as the last trace). Matching is bounded
// in recursion depth and steps; past either bound Find traces "regexp too complex\n" and
// returns -1.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/FastString.h"

class CMaskRegExp {
 public:
  enum Opcode : uint8_t {
    OpEnd = 0,
    OpSubjectStart = 1,
    OpSubjectEnd = 2,
    OpAnyByte = 3,
    OpInSet = 4,
    OpNotInSet = 5,
    OpAlternative = 6,
    OpLoopBack = 7,
    OpLiteral = 8,
    OpEmpty = 9,
    OpRepeat0 = 10,
    OpRepeat1 = 11,
    OpGroupOpen = 20,   // + group number 1 to 9
    OpGroupClose = 30,  // + group number 1 to 9
  };
  static constexpr int kGroups = 10;          // group 0 (the whole match) and nine groups
  static constexpr int kMaxProgram = 32767;   // the 16-bit links reach no further
  static constexpr int kMaxDepth = 5000;
  static constexpr int64_t kMaxSteps = 10'000'000;

  CMaskRegExp();
  CMaskRegExp(const CMaskRegExp&) = delete;
  CMaskRegExp& operator=(const CMaskRegExp&) = delete;
  ~CMaskRegExp();

  // This object when the pattern compiled, null otherwise.
  CMaskRegExp* Compile(const char* pattern);
  // The offset of the leftmost match, -1 when there is none or on error.
  int Find(const char* subject);
  // The template with "&" and \1 .. \9 replaced by the groups of the last match; null
  // without a template, without a found text, or when memory runs out.
  std::unique_ptr<char[]> Substitute(const char* pattern);
  // 1 and the text the last substitution inserted for group n; -2 for n outside 1..9;
  // -3 when the last substitution inserted nothing (for that group).
  int GetSubstitutedPart(int n, FastString& part) const;
  int GetSubstitutionCount() const { return m_iSubstitutionCount; }

  bool IsCompiled() const { return m_bCompiled; }
  const char* GetFoundText() const { return m_pFoundText.get(); }
  // Group starts and ends point into the subject of the last Find (null: not set).
  const char* GetGroupStart(int n) const { return n >= 0 && n < kGroups ? m_pGroupStart[n] : nullptr; }
  const char* GetGroupEnd(int n) const { return n >= 0 && n < kGroups ? m_pGroupEnd[n] : nullptr; }
  const std::string& GetLastTrace() const { return m_sLastTrace; }
  const uint8_t* GetProgram() const { return m_pProgram.get(); }
  int GetProgramSize() const { return m_iProgramLength; }
  char GetFirstByte() const { return m_cFirstByte; }
  bool IsAnchored() const { return m_bAnchored; }
  std::string GetRequiredLiteral() const;

 private:
  static constexpr int kPlaceholder = -1;  // every node of the sizing pass
  static constexpr int kFail = -2;
  static constexpr int kWidth = 1;
  static constexpr int kSingle = 2;
  static constexpr int kLoopStart = 4;

  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Node(uint8_t opcode);
  void EmitByte(uint8_t byte);
  void Insert(uint8_t opcode, int operand);
  int Next(int node) const;
  void Tail(int node, int target);
  void OperandTail(int node, int target);
  int Reg(bool paren, int& flags);
  int Branch(int& flags);
  int Piece(int& flags);
  int Atom(int& flags);

  bool Try(const char* at);
  bool MatchNodes(int node, int depth);
  int Repeat(int node);
  bool Abort();

  bool m_bEmitting = false;
  bool m_bCompiled = false;
  std::unique_ptr<char[]> m_pFoundText;
  const char* m_pGroupStart[kGroups] = {};
  const char* m_pGroupEnd[kGroups] = {};
  char m_cFirstByte = 0;
  bool m_bAnchored = false;
  int m_iRequired = -1;  // offset of the required literal in the program
  int m_iRequiredLength = 0;
  std::unique_ptr<uint8_t[]> m_pProgram;
  int m_iProgramLength = 0;
  const char* m_pParse = nullptr;
  int m_iNextGroup = 1;
  int m_iEmit = 0;
  int64_t m_llProgramSize = 0;
  const char* m_pInput = nullptr;
  const char* m_pSubjectStart = nullptr;
  struct Part {
    int offset = 0;  // in the found text
    int length = 0;
    bool set = false;
  };
  Part m_aSubstituted[kGroups];
  int m_iSubstitutionCount = 0;
  int64_t m_llSteps = 0;
  bool m_bAborted = false;
  std::string m_sLastTrace;
};
