/*
 * Turns a pattern into a byte program of linked nodes and runs it by backtracking. Compile sends
 * the pattern twice through Reg, Branch, Piece and Atom; m_bEmitting decides whether Node,
 * EmitByte and Insert count bytes or write them, so both passes must take the same path. Find then
 * picks start positions for Try, and MatchNodes walks the links from node 0, with m_pInput as the
 * current place in the subject. Substitute and GetSubstitutedPart work on what the last successful
 * Find left behind.
 */
#include "net/regex/CMaskRegExp.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/DebugOutput.h"
#include "platform/Numbers.h"

namespace {

const char kMeta[] = "^$.[()|?+*\\";

bool IsRepeatOp(char c) { return c == '*' || c == '+' || c == '?'; }

}  // namespace

CMaskRegExp::CMaskRegExp() = default;

CMaskRegExp::~CMaskRegExp() = default;

void CMaskRegExp::Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_sLastTrace = hx::CFormatV(format, args);
  va_end(args);
  hx::OutputDebugString(m_sLastTrace.c_str());
}

std::string CMaskRegExp::GetRequiredLiteral() const {
  if (m_iRequired < 0 || !m_pProgram) return std::string();
  return std::string(reinterpret_cast<const char*>(m_pProgram.get() + m_iRequired),
                     static_cast<size_t>(m_iRequiredLength));
}

// ---- program building --------------------------------------------------------------

int CMaskRegExp::Node(uint8_t opcode) {
  // A node is an opcode, a two-byte link (low byte first) and, for some opcodes, an operand from
  // offset 3 on. The sizing pass hands out a negative placeholder, which makes Tail and
  // OperandTail do nothing.
  if (!m_bEmitting) {
    m_llProgramSize += 3;
    return kPlaceholder;
  }
  int at = m_iEmit;
  m_pProgram[at] = opcode;
  m_pProgram[at + 1] = 0;
  m_pProgram[at + 2] = 0;
  m_iEmit += 3;
  return at;
}

void CMaskRegExp::EmitByte(uint8_t byte) {
  if (!m_bEmitting) {
    ++m_llProgramSize;
    return;
  }
  m_pProgram[m_iEmit++] = byte;
}

// Puts a node in front of an operand already written. Links are relative, so those inside the
// moved bytes stay right, and Branch links earlier pieces only afterwards, so none points into the
// operand yet.
void CMaskRegExp::Insert(uint8_t opcode, int operand) {
  if (!m_bEmitting) {
    m_llProgramSize += 3;
    return;
  }
  memmove(m_pProgram.get() + operand + 3, m_pProgram.get() + operand, static_cast<size_t>(m_iEmit - operand));
  m_iEmit += 3;
  m_pProgram[operand] = opcode;
  m_pProgram[operand + 1] = 0;
  m_pProgram[operand + 2] = 0;
}

// A distance of 0 marks the end of a chain. Distances are stored as positive numbers and
// OpLoopBack alone points backwards, so its distance is subtracted.
int CMaskRegExp::Next(int node) const {
  int16_t distance = static_cast<int16_t>(m_pProgram[node + 1] | (m_pProgram[node + 2] << 8));
  if (distance == 0) return -1;
  return m_pProgram[node] == OpLoopBack ? node - distance : node + distance;
}

// Links the end of node's chain to target, not node itself, so a caller can pass the first node of
// a finished piece.
void CMaskRegExp::Tail(int node, int target) {
  if (!m_bEmitting || node < 0) return;
  int scan = node;
  for (int next = Next(scan); next >= 0; next = Next(scan)) scan = next;
  int distance = m_pProgram[scan] == OpLoopBack ? scan - target : target - scan;
  m_pProgram[scan + 1] = static_cast<uint8_t>(distance & 0xFF);
  m_pProgram[scan + 2] = static_cast<uint8_t>((distance >> 8) & 0xFF);
}

// An alternative has two ways out: its own link leads to the next choice, the chain in its operand
// to what follows a match. This sets the second one.
void CMaskRegExp::OperandTail(int node, int target) {
  if (!m_bEmitting || node < 0 || m_pProgram[node] != OpAlternative) return;
  Tail(node + 3, target);
}

// Parses alternatives and returns the first node. In flags, kWidth survives only if no alternative
// can match empty text, whereas kLoopStart is set as soon as one of them starts with a repeat.
int CMaskRegExp::Reg(bool paren, int& flags) {
  flags = kWidth;
  int ret = kPlaceholder;
  int group = 0;
  if (paren) {
    if (m_iNextGroup >= kGroups) {
      Trace("Too many (). NSUBEXP is set to %d\n", kGroups);
      return kFail;
    }
    group = m_iNextGroup++;
    ret = Node(static_cast<uint8_t>(OpGroupOpen + group));
  }
  int branchFlags = 0;
  int branch = Branch(branchFlags);
  if (branch == kFail) return kFail;
  if (paren) Tail(ret, branch);
  else ret = branch;
  if (!(branchFlags & kWidth)) flags &= ~kWidth;
  flags |= branchFlags & kLoopStart;
  while (*m_pParse == '|') {
    ++m_pParse;
    branch = Branch(branchFlags);
    if (branch == kFail) return kFail;
    Tail(ret, branch);
    if (!(branchFlags & kWidth)) flags &= ~kWidth;
    flags |= branchFlags & kLoopStart;
  }
  int ender = Node(static_cast<uint8_t>(paren ? OpGroupClose + group : OpEnd));
  Tail(ret, ender);
  // Each alternative's operand must continue at the closing node too, or MatchNodes would run off
  // the end of its chain.
  if (m_bEmitting)
    for (int b = ret; b >= 0; b = Next(b)) OperandTail(b, ender);
  if (paren) {
    if (*m_pParse != ')') {
      Trace("unterminated ()\n");
      return kFail;
    }
    ++m_pParse;
  } else if (*m_pParse != '\0') {
    Trace(*m_pParse == ')' ? "unmatched ()\n" : "internal error: junk on end\n");
    return kFail;
  }
  return ret;
}

// Chains the pieces of one alternative. One piece with width gives the branch width, but only the
// first piece can set kLoopStart.
int CMaskRegExp::Branch(int& flags) {
  flags = 0;
  int ret = Node(OpAlternative);
  int chain = kPlaceholder;
  bool first = true;
  while (*m_pParse != '\0' && *m_pParse != '|' && *m_pParse != ')') {
    int pieceFlags = 0;
    int latest = Piece(pieceFlags);
    if (latest == kFail) return kFail;
    flags |= pieceFlags & kWidth;
    if (first) flags |= pieceFlags & kLoopStart;
    else Tail(chain, latest);
    chain = latest;
    first = false;
  }
  // An empty alternative, as in "a|", still needs a node in its operand to link from.
  if (first) Node(OpEmpty);
  return ret;
}

int CMaskRegExp::Piece(int& flags) {
  int atomFlags = 0;
  int ret = Atom(atomFlags);
  if (ret == kFail) return kFail;
  const char op = *m_pParse;
  if (!IsRepeatOp(op)) {
    flags = atomFlags;
    return ret;
  }
  // An operand that can match nothing would let the loop go round without advancing, so "(a*)*" is
  // refused. "?" uses its operand at most once.
  if (!(atomFlags & kWidth) && op != '?') {
    Trace("*+ operand could be empty\n");
    return kFail;
  }
  flags = op == '*' ? kLoopStart : op == '+' ? (kWidth | kLoopStart) : 0;
  if (op == '*' && (atomFlags & kSingle)) {
    Insert(OpRepeat0, ret);
  } else if (op == '*') {
    // x* becomes a choice between x followed by a jump back, and nothing.
    Insert(OpAlternative, ret);
    // For "(ab)*" the operand ends in OpLoopBack, which links back to the inserted alternative.
    // That one links to a second alternative and on to OpEmpty, where the following piece is
    // attached.
    OperandTail(ret, Node(OpLoopBack));
    OperandTail(ret, ret);
    Tail(ret, Node(OpAlternative));
    Tail(ret, Node(OpEmpty));
  } else if (op == '+' && (atomFlags & kSingle)) {
    Insert(OpRepeat1, ret);
  } else if (op == '+') {
    // x+ becomes x followed by a choice between a jump back to x, and nothing.
    int next = Node(OpAlternative);
    // The operand stands before the choice, so it must match once. The last Tail walks from ret
    // over both alternatives to hang OpEmpty on the second.
    Tail(ret, next);
    Tail(Node(OpLoopBack), ret);
    Tail(next, Node(OpAlternative));
    Tail(ret, Node(OpEmpty));
  } else {
    // x? becomes a choice between x and nothing.
    Insert(OpAlternative, ret);
    Tail(ret, Node(OpAlternative));
    int next = Node(OpEmpty);
    Tail(ret, next);
    OperandTail(ret, next);
  }
  ++m_pParse;
  if (IsRepeatOp(*m_pParse)) {
    Trace("nested *?+\n");
    return kFail;
  }
  return ret;
}

int CMaskRegExp::Atom(int& flags) {
  flags = 0;
  int ret = kPlaceholder;
  switch (*m_pParse) {
    case '^':
      ++m_pParse;
      return Node(OpSubjectStart);
    case '$':
      ++m_pParse;
      return Node(OpSubjectEnd);
    case '.':
      ++m_pParse;
      flags = kWidth | kSingle;
      return Node(OpAnyByte);
    case '[': {
      ++m_pParse;
      const bool negated = *m_pParse == '^';
      if (negated) ++m_pParse;
      ret = Node(negated ? OpNotInSet : OpInSet);
      // A leading "]" or "-" is a member, so "[]a]" matches "]" or "a". A backslash has no special
      // meaning in a set.
      if (*m_pParse == ']' || *m_pParse == '-') EmitByte(static_cast<uint8_t>(*m_pParse++));
      while (*m_pParse != '\0' && *m_pParse != ']') {
        if (*m_pParse != '-') {
          EmitByte(static_cast<uint8_t>(*m_pParse++));
          continue;
        }
        ++m_pParse;
        if (*m_pParse == ']' || *m_pParse == '\0') {
          EmitByte('-');
          continue;
        }
        // The ends of a range compare as signed bytes; the start is already a member.
        int from = static_cast<signed char>(m_pParse[-2]);
        int to = static_cast<signed char>(*m_pParse);
        if (from > to) {
          Trace("invalid [] range\n");
          return kFail;
        }
        // For "[a-c]" the "a" is already stored, so the loop adds "b" and "c". Zero is left out
        // because it would end the stored set early.
        for (int b = from + 1; b <= to; ++b)
          if (b != 0) EmitByte(static_cast<uint8_t>(b));
        ++m_pParse;
      }
      EmitByte(0);
      if (*m_pParse != ']') {
        Trace("unmatched []\n");
        return kFail;
      }
      ++m_pParse;
      flags = kWidth | kSingle;
      return ret;
    }
    case '(': {
      ++m_pParse;
      int groupFlags = 0;
      ret = Reg(true, groupFlags);
      if (ret == kFail) return kFail;
      flags = groupFlags & (kWidth | kLoopStart);
      return ret;
    }
    case '\0':
    case '|':
    case ')':
      Trace("internal error: \\0|) unexpected\n");
      return kFail;
    case '?':
    case '+':
    case '*':
      Trace("?+* follows nothing\n");
      return kFail;
    case '\\':
      ++m_pParse;
      if (*m_pParse == '\0') {
        Trace("trailing \\\n");
        return kFail;
      }
      ret = Node(OpLiteral);
      EmitByte(static_cast<uint8_t>(*m_pParse++));
      EmitByte(0);
      flags = kWidth | kSingle;
      return ret;
    default: {
      // In "abc*" the run is 3 bytes long and gives one back: "ab" becomes one literal and "c" a
      // single-byte atom for the operator.
      size_t length = strcspn(m_pParse, kMeta);
      if (length == 0) {
        Trace("internal error: strcspn 0\n");
        return kFail;
      }
      // Before an operator the last byte is left for the next atom.
      if (length > 1 && IsRepeatOp(m_pParse[length])) --length;
      flags = kWidth | (length == 1 ? kSingle : 0);
      ret = Node(OpLiteral);
      while (length--) EmitByte(static_cast<uint8_t>(*m_pParse++));
      EmitByte(0);
      return ret;
    }
  }
}

// A failure in the sizing pass leaves the old program in memory, but m_bCompiled is already false,
// so Find will not run it.
CMaskRegExp* CMaskRegExp::Compile(const char* pattern) {
  if (!pattern) return nullptr;
  m_bCompiled = false;
  // Sizing pass.
  m_bEmitting = false;
  m_llProgramSize = 0;
  m_pParse = pattern;
  m_iNextGroup = 1;
  int flags = 0;
  if (Reg(false, flags) == kFail) return nullptr;
  if (m_llProgramSize > kMaxProgram) {
    Trace("regular expression too big\n");
    return nullptr;
  }
  // Writing pass into a program of exactly the counted size.
  m_pProgram.reset();
  m_iProgramLength = 0;
  m_iRequired = -1;
  m_iRequiredLength = 0;
  m_pProgram.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_llProgramSize)]());
  if (!m_pProgram) return nullptr;
  m_iProgramLength = static_cast<int>(m_llProgramSize);
  m_bEmitting = true;
  m_pParse = pattern;
  m_iNextGroup = 1;
  m_iEmit = 0;
  if (Reg(false, flags) == kFail) return nullptr;

  // Hints.
  m_cFirstByte = 0;
  m_bAnchored = false;
  int scan = 0;  // the first top-level alternative
  // The hints need a single top-level alternative, whose link leads straight to OpEnd; several
  // alternatives need not share a start.
  int next = Next(scan);
  if (next >= 0 && m_pProgram[next] == OpEnd) {
    scan += 3;
    if (m_pProgram[scan] == OpLiteral) m_cFirstByte = static_cast<char>(m_pProgram[scan + 3]);
    else if (m_pProgram[scan] == OpSubjectStart) m_bAnchored = true;
    // The walk follows only top-level links, so it sees literals that a match must contain, not
    // those in groups or under an operator. A tie goes to the later one: "a*bc.de" requires "de".
    if (flags & kLoopStart) {
      int longest = -1;
      size_t length = 0;
      for (; scan >= 0; scan = Next(scan)) {
        if (m_pProgram[scan] != OpLiteral) continue;
        size_t n = strlen(reinterpret_cast<const char*>(m_pProgram.get() + scan + 3));
        if (n >= length) {
          longest = scan + 3;
          length = n;
        }
      }
      m_iRequired = longest;
      m_iRequiredLength = static_cast<int>(length);
    }
  }
  m_bCompiled = true;
  return this;
}

// ---- finding -----------------------------------------------------------------------

int CMaskRegExp::Find(const char* subject) {
  m_pFoundText.reset();
  // The substitution records pointed into the found text that is gone now.
  m_iSubstitutionCount = 0;
  for (Part& part : m_aSubstituted) part = Part();
  if (!subject) {
    Trace("NULL argument to regexec\n");
    return -1;
  }
  if (!m_bCompiled) {
    Trace("No regular expression provided yet.\n");
    return -1;
  }
  // A cheap test before any backtracking; the literal is zero-terminated in the program, so strstr
  // can read it in place.
  if (m_iRequired >= 0 && !strstr(subject, reinterpret_cast<const char*>(m_pProgram.get() + m_iRequired)))
    return -1;
  m_pSubjectStart = subject;
  m_llSteps = 0;
  m_bAborted = false;
  bool found = false;
  if (m_bAnchored) {
    found = Try(subject);
  } else if (m_cFirstByte) {
    found = Try(subject);
    // With "b" as first byte, "abcb" is tried at 0, 1 and 3. Testing *p keeps the search from
    // stepping past the terminator.
    for (const char* p = subject; !found && !m_bAborted && *p;) {
      p = strchr(p + 1, m_cFirstByte);
      if (!p) break;
      found = Try(p);
    }
  } else {
    // The terminator is tried as a start too, so "$" finds the empty text at the end of "ab".
    for (const char* p = subject;; ++p) {
      found = Try(p);
      if (found || m_bAborted || !*p) break;
    }
  }
  if (m_bAborted || !found) return -1;
  size_t length = static_cast<size_t>(m_pGroupEnd[0] - m_pGroupStart[0]);
  m_pFoundText.reset(new (std::nothrow) char[length + 1]);
  if (!m_pFoundText) return -1;
  memcpy(m_pFoundText.get(), m_pGroupStart[0], length);
  m_pFoundText[length] = 0;
  return static_cast<int>(m_pGroupStart[0] - subject);
}

// The groups must be cleared because MatchNodes fills only unset ones. Group 0 has no nodes in the
// program and is set here.
bool CMaskRegExp::Try(const char* at) {
  for (int i = 0; i < kGroups; ++i) m_pGroupStart[i] = m_pGroupEnd[i] = nullptr;
  m_pInput = at;
  if (!MatchNodes(0, 0)) return false;
  m_pGroupStart[0] = at;
  m_pGroupEnd[0] = m_pInput;
  return true;
}

// Callers test the flag after a failed recursion, so the whole search unwinds instead of trying
// further choices.
bool CMaskRegExp::Abort() {
  if (!m_bAborted) {
    m_bAborted = true;
    Trace("regexp too complex\n");
  }
  return false;
}

// Returns true only on reaching OpEnd, with m_pInput at the end of the match. After a failure
// m_pInput may have moved, so callers with more choices restore it. Only choices, repeats and
// group nodes recurse.
bool CMaskRegExp::MatchNodes(int node, int depth) {
  if (depth > kMaxDepth) return Abort();
  int scan = node;
  while (scan >= 0) {
    if (m_bAborted || ++m_llSteps > kMaxSteps) return Abort();
    int next = Next(scan);
    const uint8_t op = m_pProgram[scan];
    const char* operand = reinterpret_cast<const char*>(m_pProgram.get() + scan + 3);
    switch (op) {
      case OpEnd:
        return true;
      case OpSubjectStart:
        if (m_pInput != m_pSubjectStart) return false;
        break;
      case OpSubjectEnd:
        if (*m_pInput != '\0') return false;
        break;
      case OpAnyByte:
        if (*m_pInput == '\0') return false;
        ++m_pInput;
        break;
      case OpLiteral: {
        if (*operand != *m_pInput) return false;
        size_t length = strlen(operand);
        if (length > 1 && strncmp(operand, m_pInput, length) != 0) return false;
        m_pInput += length;
        break;
      }
      case OpInSet:
        // strchr also finds the set's terminator, so the end of the subject must be excluded
        // first.
        if (*m_pInput == '\0' || !strchr(operand, *m_pInput)) return false;
        ++m_pInput;
        break;
      case OpNotInSet:
        if (*m_pInput == '\0' || strchr(operand, *m_pInput)) return false;
        ++m_pInput;
        break;
      case OpEmpty:
      case OpLoopBack:
        break;
      case OpAlternative: {
        if (next < 0 || m_pProgram[next] != OpAlternative) {
          next = scan + 3;  // no choice: straight into the operand
          break;
        }
        // Each alternative is run together with all that follows it, so a later failure comes back
        // here. The first success wins, not the longest: "a|ab" on "ab" finds "a".
        do {
          const char* save = m_pInput;
          if (MatchNodes(scan + 3, depth + 1)) return true;
          if (m_bAborted) return false;
          m_pInput = save;
          scan = Next(scan);
        } while (scan >= 0 && m_pProgram[scan] == OpAlternative);
        return false;
      }
      case OpRepeat0:
      case OpRepeat1: {
        // With a literal next, lengths followed by another byte are skipped without recursion.
        // "a*ab" on "aaab" first takes 3 bytes, skips that length because "b" is not "a", then
        // gives one back and matches.
        const char lookahead = next >= 0 && m_pProgram[next] == OpLiteral ? static_cast<char>(m_pProgram[next + 3]) : 0;
        const int minimum = op == OpRepeat0 ? 0 : 1;
        const char* save = m_pInput;
        int count = Repeat(scan + 3);
        while (count >= minimum) {
          if (lookahead == 0 || *m_pInput == lookahead) {
            if (MatchNodes(next, depth + 1)) return true;
            if (m_bAborted) return false;
          }
          --count;
          m_pInput = save + count;
        }
        return false;
      }
      default:
        if (op > OpGroupOpen && op < OpGroupOpen + kGroups) {
          const int n = op - OpGroupOpen;
          const char* save = m_pInput;
          // The rest is matched first and the position stored on the way back, so failed paths
          // leave no trace. In a loop the last round is stored first and stays: "(a|b)*" on "ab"
          // gives "b" for group 1.
          if (!MatchNodes(next, depth + 1)) return false;
          if (!m_pGroupStart[n]) m_pGroupStart[n] = save;
          return true;
        }
        if (op > OpGroupClose && op < OpGroupClose + kGroups) {
          const int n = op - OpGroupClose;
          const char* save = m_pInput;
          if (!MatchNodes(next, depth + 1)) return false;
          if (!m_pGroupEnd[n]) m_pGroupEnd[n] = save;
          return true;
        }
        Trace("regexp corruption\n");
        return false;
    }
    scan = next;
  }
  Trace("corrupted pointers\n");
  return false;
}

// Takes as many bytes as the one-byte operand at node can match and moves m_pInput past them. The
// counts stop at the subject's terminator.
int CMaskRegExp::Repeat(int node) {
  const char* operand = reinterpret_cast<const char*>(m_pProgram.get() + node + 3);
  int count = 0;
  switch (m_pProgram[node]) {
    case OpAnyByte:
      count = static_cast<int>(strlen(m_pInput));
      break;
    case OpLiteral:
      while (m_pInput[count] == *operand) ++count;
      break;
    case OpInSet:
      count = static_cast<int>(strspn(m_pInput, operand));
      break;
    case OpNotInSet:
      count = static_cast<int>(strcspn(m_pInput, operand));
      break;
    default:
      Trace("internal error: bad call of regrepeat\n");
      break;
  }
  m_pInput += count;
  return count;
}

// ---- substitution ------------------------------------------------------------------

std::unique_ptr<char[]> CMaskRegExp::Substitute(const char* pattern) {
  m_iSubstitutionCount = 0;
  for (Part& part : m_aSubstituted) part = Part();
  if (!pattern || !m_pFoundText) return nullptr;
  const size_t foundLength = strlen(m_pFoundText.get());
  std::unique_ptr<char[]> result;
  size_t length = 0;
  // The first pass measures, the second writes, so both must treat the template alike. With found
  // text "ab" and group 1 "b", "<\1&>" measures 1+1+2+1 = 5 and gives "<bab>".
  for (int pass = 0; pass < 2; ++pass) {
    size_t at = 0;
    for (const char* p = pattern; *p;) {
      char c = *p++;
      int n = -1;
      if (c == '&') n = 0;
      else if (c == '\\' && *p >= '0' && *p <= '9') n = *p++ - '0';
      if (n < 0) {
        // A backslash before "\" or "&" yields that byte alone; before other non-digits it is
        // copied as it is.
        if (c == '\\' && (*p == '\\' || *p == '&')) c = *p++;
        if (pass == 1) result[at] = c;
        ++at;
        continue;
      }
      const char* start = m_pGroupStart[n];
      const char* end = m_pGroupEnd[n];
      if (!start || !end || end <= start || !m_pGroupStart[0]) continue;
      // The group's bytes, taken from the found text (and never past it).
      ptrdiff_t offset = start - m_pGroupStart[0];
      // Only the distance between the pointers is used and the bytes come from m_pFoundText, so
      // the subject need not exist any more.
      if (offset < 0 || static_cast<size_t>(offset) > foundLength) continue;
      size_t count = static_cast<size_t>(end - start);
      if (count > foundLength - static_cast<size_t>(offset)) count = foundLength - static_cast<size_t>(offset);
      if (pass == 1) {
        memcpy(result.get() + at, m_pFoundText.get() + offset, count);
        m_aSubstituted[n] = {static_cast<int>(offset), static_cast<int>(count), true};
        // Counts insertions, so a group named twice counts twice while its record is rewritten.
        ++m_iSubstitutionCount;
      }
      at += count;
    }
    if (pass == 0) {
      length = at;
      result.reset(new (std::nothrow) char[length + 1]);
      if (!result) return nullptr;
    } else {
      result[at] = 0;
    }
  }
  return result;
}

int CMaskRegExp::GetSubstitutedPart(int n, FastString& part) const {
  if (n < 1 || n >= kGroups) return -2;
  // An empty group was never recorded, so it is reported like one the template did not name.
  if (m_iSubstitutionCount == 0 || !m_aSubstituted[n].set || !m_pFoundText) return -3;
  std::string text(m_pFoundText.get() + m_aSubstituted[n].offset, static_cast<size_t>(m_aSubstituted[n].length));
  part = text.c_str();
  return 1;
}
