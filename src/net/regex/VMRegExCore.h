#pragma once
// A small backtracking regular-expression engine over 8-bit texts. A pattern compiles into
// a flat list of items; matching tries every start position of the subject and, from each,
// every way in which the items can match in turn, recording every match it finds (several
// lengths from one start included).
//
// Syntax: literal runs; "." and the class escapes \d \D \s \S \w \W; "^" and "$" (line
// start and line end); \b and \B (boundaries between white space and other characters);
// "*", "+", "?", {n}, {n,}, {n,m} on the last character or on a class; "x|y|z" (a set
// of single characters); "(text)" (a group, matched literally, recalled by \0 .. \9);
// "[...]" and "[^...]" sets without ranges (a "^" after the first character or a "$"
// inside a set also stands for itself); /nnn/ for the character of code nnn; escapes
// \f \n \r \t \v and a backslash before a special character.
//
// Matching is bounded: past kMaxSteps item tests, or past kMaxMatches recorded matches or
// kMaxMatchBytes of recorded text, Match stops and returns -1 with error code 18 or 19.
#include <cstdint>
#include <vector>

#include "engine/VMString.h"

struct RegExItem {
  VMString text;
  int kind = 0;
  int minimum = 1;
  int maximum = 1;  // -1: unbounded
};

struct RegExMatch {
  VMString itemText;     // the text of the pattern's last item (empty for classes and anchors)
  VMString matchedText;  // the matched characters
  int start = 0;
  int length = 0;
};

class VMRegExCore {
 public:
  // Item kinds.
  static constexpr int kLiteral = 1;
  static constexpr int kLineStart = 5;
  static constexpr int kLineEnd = 6;
  static constexpr int kAnyChar = 13;
  static constexpr int kGroup = 15;
  static constexpr int kRepeat = 18;  // {n}, a result of reading a repeat only
  static constexpr int kLiteralAtLeast = 23;
  static constexpr int kLiteralRange = 24;
  static constexpr int kSet = 25;
  static constexpr int kNegatedSet = 26;
  static constexpr int kSetStart = 27;
  static constexpr int kNegatedSetStart = 28;
  static constexpr int kSetEnd = 29;
  static constexpr int kNegatedSetEnd = 30;
  static constexpr int kSetBoth = 31;
  static constexpr int kNegatedSetBoth = 32;
  static constexpr int kWordBoundary = 33;
  static constexpr int kNotWordBoundary = 34;
  static constexpr int kDigit = 35;
  static constexpr int kNonDigit = 36;
  static constexpr int kWhiteSpace = 40;
  static constexpr int kNonWhiteSpace = 41;
  static constexpr int kWordChar = 44;
  static constexpr int kNonWordChar = 45;
  static constexpr int kBackReference = 46;  // a result of reading an escape only

  // Flags of MatchItem.
  static constexpr int kMatched = 1;
  static constexpr int kStop = 2;

  // Error codes past those of compiling.
  static constexpr int kErrorRepeatTooLarge = 17;
  static constexpr int kErrorTooManySteps = 18;
  static constexpr int kErrorTooManyMatches = 19;

  static constexpr int kMaxRepeat = 65535;
  static constexpr int64_t kMaxSteps = 20'000'000;
  static constexpr int kMaxMatches = 1'000'000;
  static constexpr int64_t kMaxMatchBytes = 64 * 1024 * 1024;

  VMRegExCore();
  VMRegExCore(const VMRegExCore& other);
  VMRegExCore& operator=(const VMRegExCore&) = delete;
  virtual ~VMRegExCore();

  // Compiles from *position (0 when null); *position receives where reading stopped.
  int SetPattern(const VMString& pattern, int* position);
  int SetPattern(const char* pattern, int* position);
  // The number of matches recorded (the list is emptied first); -1 when a bound was hit.
  int Match(const VMString& subject);

  virtual bool OnMatch(int start, int length);
  virtual int MatchItem(const VMString& subject, int itemIndex, int& position);
  virtual int Compile(const VMString& pattern, int& position);
  virtual int ReadEscape(const VMString& pattern, int& position, char& character);

  void AddItem(int kind, const char* text, int length, int minimum, int maximum);
  void AddItem(int kind, int minimum, int maximum) { AddItem(kind, nullptr, 0, minimum, maximum); }
  bool GetGroupText(int n, VMString& text) const;

  int GetErrorCode() const { return m_iErrorCode; }
  const VMString& GetPattern() const { return m_sPattern; }
  const VMString& GetWhiteSpace() const { return m_sWhiteSpace; }
  int GetMatchCount() const { return m_iMatchCount; }
  int GetItemCount() const { return static_cast<int>(m_vItems.size()); }
  const RegExItem* GetItem(int index) const;
  int GetMatchListSize() const { return static_cast<int>(m_vMatches.size()); }
  const RegExMatch* GetMatch(int index) const;

 protected:
  int ReadCharCode(const VMString& pattern, int& position, char& character);
  // The repeat code (18, 23 or 24, 0 on error) with its numbers.
  int ReadRepeat(const VMString& pattern, int& position, int& minimum, int& maximum);
  int ReadAlternative(const VMString& pattern, int& position, char& character);
  bool Fail(int code) {
    m_iErrorCode = code;
    return false;
  }
  void ClearItems();
  void ClearMatches();

  std::vector<RegExItem*> m_vItems;
  std::vector<RegExMatch*> m_vMatches;
  VMString m_sPattern;
  int m_iAttemptStart = -1;
  int m_iErrorCode = 0;
  VMString m_sWhiteSpace;
  VMString m_sSubject;
  int m_iMatchCount = 0;
  int m_iCurrentItem = 0;

 private:
  struct Frame {
    int item;
    int start;     // where the item was entered
    int position;  // after the repetitions made so far
    int repeats;
    int maximum;
    bool skipTried;
  };
  bool NextContinuation(const VMString& subject, Frame& frame, int& next);
  bool ItemMatches(const RegExItem& item, const VMString& subject, int position, int& advance) const;
  bool IsWhite(char c) const;

  std::vector<Frame> m_vFrames;
  int64_t m_llSteps = 0;
  int64_t m_llMatchBytes = 0;
  bool m_bAborted = false;
};

// The message of an error code.
void GetErrorText(int code, VMString& text);
