/*
 * Compiles a pattern into a flat list of items and records the different ways that list can match
 * a subject, overlapping ones included. SetPattern runs Compile, a byte-by-byte state machine
 * whose Read helpers move the shared position and return 0 on failure. Match then tries one start
 * after another: MatchItem walks the items with a stack of frames, NextContinuation yields one way
 * per call for the top frame, and OnMatch records each full path. Items and matches are owned raw
 * pointers, freed by ClearItems and ClearMatches.
 */
#include "net/regex/VMRegExCore.h"

#include <cstring>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWord(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// Searches by length rather than up to a terminator, because a code such as "/0/" can put a zero
// byte into a set.
bool Contains(const VMString& text, char c) {
  return text.GetLength() > 0 && memchr(text.GetText(), c, static_cast<size_t>(text.GetLength())) != nullptr;
}
bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the last character of a text: a whole UTF-8 sequence when the text ends
// with one, else one byte.
size_t LastCharLength(const std::string& text) {
  // Steps over at most three continuation bytes, then the lead byte must ask for exactly that
  // many. "a" followed by C3 A9 gives n = 3, k = 2 and length 2; a stray continuation byte counts
  // as one character.
  size_t n = text.size();
  size_t k = n;
  while (k > 0 && n - k < 3 && IsContinuation(text[k - 1])) --k;
  if (k > 0 && k < n) {
    unsigned char lead = static_cast<unsigned char>(text[k - 1]);
    size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (expected == n - k + 1) return expected;
  }
  return n ? 1 : 0;
}

}  // namespace

// The numbers are those passed to Fail while reading and compiling, plus the limits hit while
// matching. A new code needs its text here, or it shows as "Unknown error".
void GetErrorText(int code, VMString& text) {
  switch (code) {
    case 1: text = "Must preceed character before."; break;
    case 2: text = "Unexpected special char has been found."; break;
    case 3: text = "Not allowed sequence has been found"; break;
    case 4: text = "Must follow by character."; break;
    case 5: text = "Unexpected end of string has been reached."; break;
    case 6: text = "Only digit allowed."; break;
    case 7: text = "Unexpected end of the ASCII sequence."; break;
    case 8: text = "No ASCII value."; break;
    case 9: text = "Invalid ASCII number."; break;
    case 10: text = "No ending slash has been found while processing ASCII value."; break;
    case 11: text = "No values between parentheses."; break;
    case 12: text = "Too many commas in the sequence. Only one allowed."; break;
    case 13: text = "No closing parentheses has been found."; break;
    case 14: text = "Unexpected end of string."; break;
    case 15: text = "Second value must be greater first one."; break;
    case 16: text = "No such back reference."; break;
    case VMRegExCore::kErrorRepeatTooLarge: text = "Repetition count too large."; break;
    case VMRegExCore::kErrorTooManySteps: text = "Match took too many steps."; break;
    case VMRegExCore::kErrorTooManyMatches: text = "Match recorded too many matches."; break;
    default: text = "Unknown error"; break;
  }
}

// ---- construction ------------------------------------------------------------------

VMRegExCore::VMRegExCore() : m_sWhiteSpace(" \f\n\r\t\v") {}

// The items are rebuilt one by one because each object deletes its own. The list of recorded
// matches starts out empty.
VMRegExCore::VMRegExCore(const VMRegExCore& other)
    : m_sPattern(other.m_sPattern),
      m_iAttemptStart(other.m_iAttemptStart),
      m_iErrorCode(other.m_iErrorCode),
      m_sWhiteSpace(other.m_sWhiteSpace),
      m_sSubject(other.m_sSubject),
      m_iMatchCount(other.m_iMatchCount) {
  for (const RegExItem* item : other.m_vItems)
    AddItem(item->kind, item->text.GetText(), item->text.GetLength(), item->minimum, item->maximum);
}

VMRegExCore::~VMRegExCore() {
  ClearItems();
  ClearMatches();
}

void VMRegExCore::ClearItems() {
  for (RegExItem* item : m_vItems) delete item;
  m_vItems.clear();
}

void VMRegExCore::ClearMatches() {
  for (RegExMatch* match : m_vMatches) delete match;
  m_vMatches.clear();
}

// Takes a length, so the text may contain zero bytes. A negative maximum means no limit; MatchItem
// turns it into a number once it knows the subject.
void VMRegExCore::AddItem(int kind, const char* text, int length, int minimum, int maximum) {
  auto* item = new RegExItem;
  item->kind = kind;
  if (text && length > 0) item->text.Append(text, length);
  item->minimum = minimum;
  item->maximum = maximum;
  m_vItems.push_back(item);
}

const RegExItem* VMRegExCore::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? m_vItems[static_cast<size_t>(index)] : nullptr;
}

const RegExMatch* VMRegExCore::GetMatch(int index) const {
  return index >= 0 && index < GetMatchListSize() ? m_vMatches[static_cast<size_t>(index)] : nullptr;
}

// Groups count from 0, so \0 names the first one. While Compile runs, only groups already closed
// are in the list, so a reference to a later group is not found.
bool VMRegExCore::GetGroupText(int n, VMString& text) const {
  if (n < 0 || n > 9) return false;
  int seen = 0;
  for (const RegExItem* item : m_vItems) {
    if (item->kind != kGroup) continue;
    if (seen++ == n) {
      text = item->text;
      return true;
    }
  }
  return false;
}

// The caller's position is where compiling starts and, afterwards, where it ended, which on
// failure points to the trouble. A failure also drops the old matches, while success keeps them
// until Match runs. An empty pattern fails with the error code still 0.
int VMRegExCore::SetPattern(const VMString& pattern, int* position) {
  ClearItems();
  m_iErrorCode = 0;
  int at = position ? *position : 0;
  int ok = Compile(pattern, at);
  if (position) *position = at;
  if (ok) {
    m_sPattern = pattern;
  } else {
    ClearItems();
    m_sPattern.Empty();
    ClearMatches();
  }
  return ok;
}

int VMRegExCore::SetPattern(const char* pattern, int* position) {
  VMString copy(pattern ? pattern : "");
  return SetPattern(copy, position);
}

// ---- reading helpers ---------------------------------------------------------------

int VMRegExCore::ReadEscape(const VMString& pattern, int& position, char& character) {
  // Expects position just past the backslash. The result is the kind of element; character is
  // filled only for a plain character or, as a value from 0 to 9, for a back reference.
  const int n = pattern.GetLength();
  if (position >= n) return Fail(5);
  char c = *pattern[position];
  ++position;
  // Without the test of c, strchr would find its own terminator for a zero byte and accept it.
  if (c && strchr("$()*+./?[\\]^{|}", c)) {
    character = c;
    return kLiteral;
  }
  switch (c) {
    case 'f': character = '\f'; return kLiteral;
    case 'n': character = '\n'; return kLiteral;
    case 'r': character = '\r'; return kLiteral;
    case 't': character = '\t'; return kLiteral;
    case 'v': character = '\v'; return kLiteral;
    case 'b': return kWordBoundary;
    case 'B': return kNotWordBoundary;
    case 'd': return kDigit;
    case 'D': return kNonDigit;
    case 's': return kWhiteSpace;
    case 'S': return kNonWhiteSpace;
    case 'w': return kWordChar;
    case 'W': return kNonWordChar;
    default: break;
  }
  if (IsDigit(c)) {
    character = static_cast<char>(c - '0');
    return kBackReference;
  }
  // Steps back so that position points at the refused byte.
  --position;
  return Fail(2);
}

// Reads a decimal byte value up to its closing slash; the opening one is already consumed. For
// "/65/" value goes 6, 65 and the result is "A". Three digits at most keep value small until the
// test against 255.
int VMRegExCore::ReadCharCode(const VMString& pattern, int& position, char& character) {
  const int n = pattern.GetLength();
  int digits = 0;
  int value = 0;
  for (;;) {
    if (position >= n) return Fail(digits == 0 ? 7 : 10);
    char c = *pattern[position];
    if (c == '/') {
      if (digits == 0) return Fail(8);
      ++position;
      break;
    }
    if (!IsDigit(c)) return Fail(6);
    if (digits == 3) return Fail(9);
    value = value * 10 + (c - '0');
    ++digits;
    ++position;
  }
  if (value > 255) return Fail(9);
  character = static_cast<char>(value);
  return 1;
}

// Reads a count after its opening brace. "{3}" gives 3 and 3, "{2,}" gives 2 and no limit, "{,4}"
// gives 0 and 4. The return code tells these forms apart, and callers choose the item by it.
int VMRegExCore::ReadRepeat(const VMString& pattern, int& position, int& minimum, int& maximum) {
  const int n = pattern.GetLength();
  bool comma = false;
  int commaAt = 0;
  long first = -1, second = -1;
  for (;;) {
    if (position >= n) return Fail(13);
    char c = *pattern[position];
    if (c == '}') {
      ++position;
      break;
    }
    if (c == ',') {
      if (comma) return Fail(12);
      comma = true;
      commaAt = ++position;
      continue;
    }
    if (!IsDigit(c)) return Fail(6);
    long& value = comma ? second : first;
    // -1 stands for no digit seen yet, which keeps "{}" apart from "{0}".
    value = (value < 0 ? 0 : value) * 10 + (c - '0');
    if (value > kMaxRepeat) return Fail(kErrorRepeatTooLarge);
    ++position;
  }
  if (!comma) {
    if (first < 0) return Fail(11);
    minimum = maximum = static_cast<int>(first);
    return kRepeat;
  }
  minimum = first < 0 ? 0 : static_cast<int>(first);
  if (second < 0) {
    maximum = -1;
    return kLiteralAtLeast;
  }
  // Equal bounds are refused too, so "{2,2}" has to be written "{2}". The position goes back to
  // the second number.
  if (second <= minimum) {
    position = commaAt;
    return Fail(15);
  }
  maximum = static_cast<int>(second);
  return kLiteralRange;
}

// Reads one byte to the right of a bar. Escapes that name a class, such as \d, are refused because
// the result goes into a set of plain bytes.
int VMRegExCore::ReadAlternative(const VMString& pattern, int& position, char& character) {
  if (position >= pattern.GetLength()) return Fail(4);
  char c = *pattern[position];
  if (c == '/') {
    ++position;
    return ReadCharCode(pattern, position, character);
  }
  if (c == '\\') {
    ++position;
    int code = ReadEscape(pattern, position, character);
    if (code == 0) return 0;
    if (code != kLiteral) return Fail(2);
    return 1;
  }
  if (c && strchr("()*+.?[]{|}", c)) return Fail(2);
  character = c;
  ++position;
  return 1;
}

// ---- compiling ---------------------------------------------------------------------

int VMRegExCore::Compile(const VMString& pattern, int& position) {
  const int n = pattern.GetLength();
  if (n == 0 || position < 0 || position >= n) return 0;
  // A class such as \d or "." waits in PendingClass for one more byte, since a repeat may follow
  // it. Groups and sets collect their text until closed, then return to Literal.
  enum class State { Literal, PendingClass, Group, Set } state = State::Literal;
  std::string run;  // the literal run
  int pendingKind = 0;
  std::string group;
  std::string set;
  int setKind = kSet;
  bool setStart = true;

  auto flush = [&]() {
    if (!run.empty()) AddItem(kLiteral, run.data(), static_cast<int>(run.size()), 1, 1);
    run.clear();
  };
  // Takes the last character (a whole UTF-8 sequence) off the run, flushing the rest.
  auto takeLast = [&]() {
    // For "abc" this adds "ab" as an item and returns "c", the part an operator applies to.
    // Callers first check that run is not empty.
    size_t k = LastCharLength(run);
    std::string last = run.substr(run.size() - k);
    run.resize(run.size() - k);
    flush();
    return last;
  };

  while (position < n) {
    const char c = *pattern[position];
    switch (state) {
      case State::Literal: {
        switch (c) {
          case '/': {
            ++position;
            char code = 0;
            if (!ReadCharCode(pattern, position, code)) return 0;
            run += code;
            break;
          }
          case '\\': {
            ++position;
            char plain = 0;
            int code = ReadEscape(pattern, position, plain);
            if (code == 0) return 0;
            if (code == kLiteral) {
              run += plain;
            } else if (code == kBackReference) {
              VMString text;
              // Groups hold fixed text, so a back reference is resolved here: the group's text
              // joins the literal run as if it had been typed.
              if (!GetGroupText(plain, text)) {
                // Back over the digit and the backslash, to where the reference begins.
                position -= 2;
                return Fail(16);
              }
              run.append(text.GetText(), static_cast<size_t>(text.GetLength()));
            } else if (code == kWordBoundary || code == kNotWordBoundary) {
              flush();
              AddItem(code, 1, 1);
            } else {
              flush();
              pendingKind = code;
              state = State::PendingClass;
            }
            break;
          }
          case '.':
            ++position;
            flush();
            pendingKind = kAnyChar;
            state = State::PendingClass;
            break;
          case '^':
          case '$':
            ++position;
            flush();
            AddItem(c == '^' ? kLineStart : kLineEnd, 1, 1);
            break;
          case '(':
            ++position;
            flush();
            group.clear();
            state = State::Group;
            break;
          case '[':
            ++position;
            flush();
            set.clear();
            setKind = kSet;
            setStart = true;
            state = State::Set;
            break;
          case '*':
          case '+':
          case '?': {
            // run is empty after a group, a set or another operator, so "(ab)*", "[ab]+" and "a**"
            // all fail here.
            if (run.empty()) return Fail(1);
            ++position;
            std::string last = takeLast();
            AddItem(kLiteral, last.data(), static_cast<int>(last.size()), c == '+' ? 1 : 0, c == '?' ? 1 : -1);
            break;
          }
          case '{': {
            if (run.empty()) return Fail(1);
            ++position;
            std::string last = takeLast();
            int minimum = 0, maximum = 0;
            int code = ReadRepeat(pattern, position, minimum, maximum);
            if (code == 0) return 0;
            // A fixed count is unrolled: "ab{3}" gives the items "a" and "bbb", and a count of 0
            // drops the character. Other counts keep one copy and let the matcher repeat it.
            if (code == kRepeat) {
              std::string text;
              for (int i = 0; i < minimum; ++i) text += last;
              if (!text.empty()) AddItem(kLiteral, text.data(), static_cast<int>(text.size()), 1, 1);
            } else {
              AddItem(code, last.data(), static_cast<int>(last.size()), minimum, maximum);
            }
            break;
          }
          case '|': {
            // "ab|c|d" becomes the literal "a" and the set "bcd": a bar chooses between single
            // bytes, not between whole words.
            if (run.empty()) return Fail(1);
            ++position;
            // The character before the bar and every alternative after it form one set.
            set.assign(1, run.back());
            run.pop_back();
            flush();
            for (;;) {
              char alternative = 0;
              if (!ReadAlternative(pattern, position, alternative)) return 0;
              if (!Contains(set, alternative)) set += alternative;
              if (position < n && *pattern[position] == '|') {
                ++position;
                if (position >= n) return Fail(4);
                continue;
              }
              break;
            }
            AddItem(kSet, set.data(), static_cast<int>(set.size()), 1, 1);
            break;
          }
          case ')':
          case ']':
          case '}':
            return Fail(2);
          default:
            run += c;
            ++position;
            break;
        }
        break;
      }
      case State::PendingClass: {
        if (c == '*' || c == '+' || c == '?') {
          ++position;
          AddItem(pendingKind, c == '+' ? 1 : 0, c == '?' ? 1 : -1);
          state = State::Literal;
        } else if (c == '{') {
          ++position;
          int minimum = 0, maximum = 0;
          int code = ReadRepeat(pattern, position, minimum, maximum);
          if (code == 0) return 0;
          AddItem(pendingKind, minimum, code == kRepeat ? minimum : maximum);
          state = State::Literal;
        } else if (c == '|') {
          return Fail(1);
        } else {
          // Any other character starts the next element, in the literal state.
          AddItem(pendingKind, 1, 1);
          // position stays put, so the next round reads the same byte again in the literal state.
          state = State::Literal;
        }
        break;
      }
      case State::Group: {
        ++position;
        if (c == ')') {
          AddItem(kGroup, group.data(), static_cast<int>(group.size()), 1, 1);
          state = State::Literal;
        } else if (c == '/') {
          char code = 0;
          if (!ReadCharCode(pattern, position, code)) return 0;
          group += code;
        } else if (c == '\\') {
          char plain = 0;
          int code = ReadEscape(pattern, position, plain);
          if (code == 0) return 0;
          if (code != kLiteral) return Fail(2);
          group += plain;
        } else if (c == '{') {
          if (group.empty()) return Fail(1);
          int minimum = 0, maximum = 0;
          int code = ReadRepeat(pattern, position, minimum, maximum);
          if (code == 0) return 0;
          if (code != kRepeat) return Fail(3);
          // Adds copies of the last byte until the group ends in at least minimum of them. In
          // "(ab{3})" have starts at 1, two are added and the text is "abbb".
          char last = group.back();
          int have = 0;
          for (auto it = group.rbegin(); it != group.rend() && *it == last; ++it) ++have;
          for (; have < minimum; ++have) group += last;
        } else if (strchr("(*+.?[|}]^$", c) && c) {
          // position was already moved at the top of this state; going back makes it point at the
          // refused byte.
          --position;
          return Fail(2);
        } else {
          group += c;
        }
        break;
      }
      case State::Set: {
        ++position;
        // "^" negates only as the very first byte of the set; later it is a tag.
        const bool first = setStart;
        setStart = false;
        if (c == ']') {
          AddItem(setKind, set.data(), static_cast<int>(set.size()), 1, 1);
          state = State::Literal;
        } else if (c == '^' && first) {
          setKind = kNegatedSet;
        } else if (c == '^' || c == '$') {
          // A tag: the set also matches the tag character itself.
          const bool negated = setKind == kNegatedSet || setKind == kNegatedSetStart ||
                               setKind == kNegatedSetEnd || setKind == kNegatedSetBoth;
          bool hasStart = setKind == kSetStart || setKind == kNegatedSetStart || setKind == kSetBoth ||
                          setKind == kNegatedSetBoth;
          bool hasEnd = setKind == kSetEnd || setKind == kNegatedSetEnd || setKind == kSetBoth ||
                        setKind == kNegatedSetBoth;
          (c == '^' ? hasStart : hasEnd) = true;
          int kind = hasStart && hasEnd ? kSetBoth : hasStart ? kSetStart : kSetEnd;
          // Relies on each negated kind directly following its plain kind. Tags add up, so
          // "[^a^$]" ends as the negated kind with both tags.
          setKind = negated ? kind + 1 : kind;
        } else if (c == '/') {
          char code = 0;
          if (!ReadCharCode(pattern, position, code)) return 0;
          if (!Contains(set, code)) set += code;
        } else if (c == '\\') {
          char plain = 0;
          int code = ReadEscape(pattern, position, plain);
          if (code == 0) return 0;
          if (code != kLiteral) return Fail(2);
          if (!Contains(set, plain)) set += plain;
        } else if (c == '{') {
          // The count is read only to check it; repeating a member would not change a set.
          if (set.empty()) return Fail(1);
          int minimum = 0, maximum = 0;
          int code = ReadRepeat(pattern, position, minimum, maximum);
          if (code == 0) return 0;
          if (code != kRepeat) return Fail(3);
        } else if (c && strchr("()*+.?[|}", c)) {
          --position;
          return Fail(2);
        } else if (!Contains(set, c)) {
          // There are no ranges: "-" lands here as an ordinary member, so "[a-z]" holds "a", "-"
          // and "z".
          set += c;
        }
        break;
      }
    }
  }
  switch (state) {
    case State::Literal: flush(); break;
    // A class at the very end had no following byte to complete it, so it is added here with a
    // count of one.
    case State::PendingClass: AddItem(pendingKind, 1, 1); break;
    case State::Group: return Fail(14);
    case State::Set: return Fail(4);
  }
  return 1;
}

// ---- matching ----------------------------------------------------------------------

bool VMRegExCore::IsWhite(char c) const { return Contains(m_sWhiteSpace, c); }

// position must lie inside the subject, since its byte is read at once. advance is 1 for
// single-byte kinds and the text's length for the others, and it is set on a mismatch too.
bool VMRegExCore::ItemMatches(const RegExItem& item, const VMString& subject, int position, int& advance) const {
  const char c = *subject[position];
  advance = 1;
  switch (item.kind) {
    case kLiteral:
    case kGroup:
    case kLiteralAtLeast:
    case kLiteralRange: {
      int n = item.text.GetLength();
      advance = n;
      // The length test has to come first; it keeps memcmp inside the subject.
      return n <= subject.GetLength() - position && memcmp(subject[position], item.text.GetText(), static_cast<size_t>(n)) == 0;
    }
    case kAnyChar: return c != '\n';
    case kSet: return Contains(item.text, c);
    case kNegatedSet: return !Contains(item.text, c);
    case kSetStart:
    case kNegatedSetStart:
    case kSetEnd:
    case kNegatedSetEnd:
    case kSetBoth:
    case kNegatedSetBoth: {
      const bool tagStart = item.kind == kSetStart || item.kind == kNegatedSetStart || item.kind == kSetBoth ||
                            item.kind == kNegatedSetBoth;
      const bool tagEnd = item.kind == kSetEnd || item.kind == kNegatedSetEnd || item.kind == kSetBoth ||
                          item.kind == kNegatedSetBoth;
      bool member = Contains(item.text, c) || (tagStart && c == '^') || (tagEnd && c == '$');
      // Plain kinds must be odd and negated kinds even, in step with Compile adding 1 for a
      // negated set.
      return (item.kind % 2 == 1) ? member : !member;
    }
    case kDigit: return IsDigit(c);
    case kNonDigit: return !IsDigit(c);
    case kWhiteSpace: return IsWhite(c);
    case kNonWhiteSpace: return !IsWhite(c);
    case kWordChar: return IsWord(c);
    case kNonWordChar: return !IsWord(c);
    default: return false;
  }
}

// Each call delivers one way for the frame's item to match, with next as the place where the
// following item starts, and false when there are no more. The frame remembers how far it got, so
// shorter ways come before longer ones.
bool VMRegExCore::NextContinuation(const VMString& subject, Frame& frame, int& next) {
  const RegExItem& item = *m_vItems[static_cast<size_t>(frame.item)];
  const int length = subject.GetLength();
  const int p = frame.start;
  switch (item.kind) {
    case kLineStart:
    case kLineEnd:
    case kWordBoundary:
    case kNotWordBoundary: {
      // Zero-width items continue once, when they hold.
      if (frame.skipTried) return false;
      frame.skipTried = true;
      ++m_llSteps;
      bool holds = false;
      next = p;
      if (item.kind == kLineStart) {
        // At a line feed the item holds as well and steps over it, so the match then includes the
        // line feed.
        if (p == 0) holds = true;
        else if (p < length && *subject[p] == '\n') holds = true, next = p + 1;
      } else if (item.kind == kLineEnd) {
        if (p == length) holds = true;
        else if (*subject[p] == '\n') holds = true, next = p + 1;
      } else if (p < length) {
        // Boundaries lie where white space and other bytes meet: "ab cd" has them at 0, 2 and 3.
        // At the end of the subject neither kind holds.
        bool white = IsWhite(*subject[p]);
        bool boundary = p == 0 ? !white : white != IsWhite(*subject[p - 1]);
        holds = item.kind == kWordBoundary ? boundary : !boundary;
      }
      return holds;
    }
    default:
      break;
  }
  if (!frame.skipTried) {
    frame.skipTried = true;
    // An item that may be left out is first skipped, except that a pattern of one item
    // records no empty match.
    if (item.minimum == 0 && m_vItems.size() > 1) {
      next = p;
      return true;
    }
  }
  // Repeats below the minimum are consumed without returning, so the first result for "\d{2,}"
  // stands after two digits. Later calls add one each.
  while (frame.repeats < frame.maximum) {
    ++m_llSteps;
    int advance = 0;
    if (frame.position >= length || !ItemMatches(item, subject, frame.position, advance)) {
      frame.repeats = frame.maximum;
      return false;
    }
    frame.position += advance;
    ++frame.repeats;
    if (frame.repeats >= item.minimum) {
      next = frame.position;
      return true;
    }
  }
  return false;
}

// A continuation enters the next item; a frame without one is popped, and the item before it tries
// its next way. A match does not end the search, so "ab*" on "abb" records "a", "ab" and "abb".
// Returns kMatched and kStop combined, or 0.
int VMRegExCore::MatchItem(const VMString& subject, int itemIndex, int& position) {
  const int last = GetItemCount() - 1;
  if (itemIndex < 0 || itemIndex > last) return 0;
  const int length = subject.GetLength();
  auto enter = [&](int item, int at) {
    const RegExItem& it = *m_vItems[static_cast<size_t>(item)];
    // An unlimited item cannot repeat more often than there are bytes left, so that number serves
    // as its limit.
    int maximum = it.maximum < 0 ? length - at : it.maximum;
    m_vFrames.push_back({item, at, at, 0, maximum, false});
  };
  // Depth-first over the ways the items can match, with an explicit stack in place of
  // recursion, so that long patterns cannot exhaust the thread's stack.
  m_vFrames.clear();
  enter(itemIndex, position);
  int flags = 0;
  while (!m_vFrames.empty()) {
    // m_llSteps runs on over all starts of one Match, so the limit covers the whole call.
    if (m_llSteps > kMaxSteps) {
      m_iErrorCode = kErrorTooManySteps;
      m_bAborted = true;
      return flags | kStop;
    }
    Frame& frame = m_vFrames.back();
    // OnMatch reads this to find the item whose text it stores.
    m_iCurrentItem = frame.item;
    int next = 0;
    if (!NextContinuation(subject, frame, next)) {
      m_vFrames.pop_back();
      continue;
    }
    if (frame.item < last) {
      // The push may move the vector's storage, so frame must not be used after this call.
      enter(frame.item + 1, next);
      continue;
    }
    ++m_iMatchCount;
    if (!OnMatch(m_iAttemptStart, next - m_iAttemptStart)) return flags | kStop;
    flags |= kMatched;
  }
  return flags;
}

// Stores a match, or returns false to stop the search. Number and total bytes are both limited,
// because an open repeat can record one match for each length at each start.
bool VMRegExCore::OnMatch(int start, int length) {
  const int available = m_sSubject.GetLength() - start;
  if (length > available) length = available;
  if (length < 0) length = 0;
  const RegExItem* item = GetItem(m_iCurrentItem);
  int64_t bytes = length + (item ? item->text.GetLength() : 0);
  if (GetMatchListSize() >= kMaxMatches || m_llMatchBytes + bytes > kMaxMatchBytes) {
    m_iErrorCode = kErrorTooManyMatches;
    m_bAborted = true;
    return false;
  }
  m_llMatchBytes += bytes;
  auto* match = new RegExMatch;
  // Only kinds that carry text pass it on. The range test needs the set kinds numbered without
  // foreign kinds between kSet and kNegatedSetBoth.
  if (item && (item->kind == kLiteral || item->kind == kGroup || item->kind == kLiteralAtLeast ||
               item->kind == kLiteralRange || (item->kind >= kSet && item->kind <= kNegatedSetBoth)))
    match->itemText = item->text;
  if (start >= 0 && length > 0) match->matchedText.Append(m_sSubject[start], length);
  match->start = start;
  match->length = length;
  m_vMatches.push_back(match);
  return true;
}

// Returns the number of matches, 0 for none and -1 when a limit was hit; the matches recorded up
// to then stay in the list.
int VMRegExCore::Match(const VMString& subject) {
  ClearMatches();
  m_llMatchBytes = 0;
  if (subject.GetLength() == 0 || m_vItems.empty()) return 0;
  // Must be set before the search, since OnMatch cuts the matched text out of this copy.
  m_sSubject = subject;
  m_iMatchCount = 0;
  m_iErrorCode = 0;
  m_llSteps = 0;
  m_bAborted = false;
  int flags = 0;
  // Starts inside an earlier match count too, so "aa" is found twice in "aaa". The end of the
  // subject is not tried as a start.
  for (int s = 0; s < m_sSubject.GetLength(); ++s) {
    m_iAttemptStart = s;
    int p = s;
    flags |= MatchItem(m_sSubject, 0, p);
    if (flags & kStop) break;
  }
  // The stack can hold one frame per item, and clear alone would keep that storage until the next
  // call.
  m_vFrames.clear();
  m_vFrames.shrink_to_fit();
  if (m_bAborted) return -1;
  return flags ? m_iMatchCount : 0;
}
