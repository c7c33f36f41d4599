/*
 * Feeds short source texts to the scanner through an in-memory stream and checks the tokens,
 * literal values, error lines and code bytes that come out. TestScanner opens the stream and hands
 * it to Init, after which a test pulls tokens one by one with NextToken or drains them with All.
 * Scanning errors arrive as thrown VMException pointers that the catcher must free; ErrorOf wraps
 * this and returns null for a text that scans to its end. Tests of line markers also call
 * BeginBody, because markers go into the code buffer of a function body.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/VMException.h"
#include "engine/VMScannerParser.h"

namespace {

class TestScanner : public VMScannerParser {
 public:
  explicit TestScanner(const std::string& text) : m_text(text) {
    // The stream reads the storage of m_text itself, so that member must stay unchanged while the
    // stream is open. Passing the size, not relying on a terminator, lets a text contain NUL
    // bytes.
    m_stream = fmemopen(m_text.data(), m_text.size(), "r");
    Init(nullptr, m_stream);
  }
  // m_text is destroyed only after this body has run, so the stream never outlives the memory it
  // reads.
  ~TestScanner() override { fclose(m_stream); }
  // T_EOF ends the loop and is not stored, so expected lists leave it out. A scanning error leaves
  // the loop as an exception and the tokens gathered so far are lost.
  std::vector<int> All() {
    std::vector<int> out;
    for (int t = NextToken(); t != T_EOF; t = NextToken()) out.push_back(t);
    return out;
  }
  // The buffer has to exist before BeginCode. A failed ASSERT returns from this helper only; the
  // calling test goes on.
  void BeginBody(int size = 1000) {
    ASSERT_TRUE(AllocateCodeBuffer(size));
    BeginCode();
  }
  // A negative code length counts as zero here, since it would otherwise put the end of the range
  // before its start.
  std::vector<uint8_t> Code() const {
    return std::vector<uint8_t>(m_abCode.get(), m_abCode.get() + (m_iCodeLength < 0 ? 0 : m_iCodeLength));
  }
  int32_t Limit() const { return m_iCodeLimit; }
  using VMScannerParser::AllocateCodeBuffer;

 private:
  std::string m_text;
  FILE* m_stream;
};

using T = VMScannerParser;
constexpr int ID = T::T_IDENTIFIER;

// Runs the scanner until it raises; returns the exception (owned by the caller).
std::unique_ptr<VMException> ErrorOf(const std::string& text) {
  TestScanner s(text);
  try {
    s.All();
  } catch (VMException* e) {
    return std::unique_ptr<VMException>(e);
  }
  return nullptr;
}

}  // namespace

// Single characters come back as their own character code, longer operators as one T_ constant. A
// blank breaks an operator up: "a<<=b" has one T_SHLEQ, "a< <=b" has '<' and then T_LE. In the
// number row, "1.2.3" is one T_DOUBLE, ".5" is a point and a number, and "1e5" is the number 1
// followed by the identifier e5.
TEST(VMScannerParser, OperatorsTakeTheLongestForm) {
  struct Case { const char* text; std::vector<int> tokens; };
  const Case cases[] = {
      {"a<<=b", {ID, T::T_SHLEQ, ID}},
      {"a< <=b", {ID, '<', T::T_LE, ID}},
      {"x*->m", {ID, T::T_SUPER, ID}},
      {"a*-b", {ID, '*', '-', ID}},
      {"a>>=b>>c>=d", {ID, T::T_SHREQ, ID, T::T_SHR, ID, T::T_GE, ID}},
      {"i++ --j k+=1", {ID, T::T_INC, T::T_DEC, ID, ID, T::T_ADDEQ, T::T_NUMBER}},
      {"a&&b||c&=d|=e^=f", {ID, T::T_AND, ID, T::T_OR, ID, T::T_ANDEQ, ID, T::T_OREQ, ID, T::T_XOREQ, ID}},
      {"C::f o->m !x a!=b a==b", {ID, T::T_CC, ID, ID, T::T_MEMREF, ID, '!', ID, ID, T::T_NE, ID, ID, T::T_EQ, ID}},
      {"x %= 2", {ID, '%', '=', T::T_NUMBER}},
      {"#include x", {ID}},
      {"#import #define #const #pragma", {T::T_IMPORT, T::T_DEFINE, T::T_CONST, T::T_PRAGMA}},
      {"class static if else while return for break continue do new nil function local",
       {T::T_CLASS, T::T_STATIC, T::T_IF, T::T_ELSE, T::T_WHILE, T::T_RETURN, T::T_FOR, T::T_BREAK, T::T_CONTINUE,
        T::T_DO, T::T_NEW, T::T_NIL, T::T_FUNCTION, T::T_LOCAL}},
      {"a /* x ** y */ b // c\nd", {ID, ID, ID}},
      {"a /**/ b", {ID, ID}},
      {"3.14 .5 1.2.3 1e5", {T::T_DOUBLE, '.', T::T_NUMBER, T::T_DOUBLE, T::T_NUMBER, ID}},
  };
  for (const Case& c : cases) {
    TestScanner s(c.text);
    EXPECT_EQ(s.All(), c.tokens) << c.text;
  }
}

// A character literal is delivered as T_NUMBER with the character's code as its value, so '\n'
// gives 10 and the escaped double quote 34.
TEST(VMScannerParser, Literals) {
  {
    TestScanner s("'\\n' '\\\"' 'x' '\\0'");
    ASSERT_EQ(s.NextToken(), T::T_NUMBER);
    EXPECT_EQ(s.GetIntegerValue(), 10);
    s.NextToken();
    EXPECT_EQ(s.GetIntegerValue(), 34);
    s.NextToken();
    EXPECT_EQ(s.GetIntegerValue(), 'x');
    s.NextToken();
    // An escaped 0 stands for the digit character, code 48, not for a zero byte.
    EXPECT_EQ(s.GetIntegerValue(), '0');
  }
  {
    // A string literal may run across a line break, which stays in its text. Each escape shrinks
    // to one character.
    TestScanner s("\"a\\\"b\" \"one\ntwo\" \"t\\tr\\r\\\\\"");
    ASSERT_EQ(s.NextToken(), T::T_STRING);
    EXPECT_STREQ(s.GetTokenText(), "a\"b");
    s.NextToken();
    EXPECT_STREQ(s.GetTokenText(), "one\ntwo");
    s.NextToken();
    EXPECT_STREQ(s.GetTokenText(), "t\tr\r\\");
  }
  {
    TestScanner s("3.25 42");
    s.NextToken();
    EXPECT_DOUBLE_EQ(s.GetRealValue(), 3.25);
    s.NextToken();
    EXPECT_EQ(s.GetIntegerValue(), 42);
  }
}

TEST(VMScannerParser, TokenNames) {
  EXPECT_STREQ(T::TokenName(0), "<eof>");
  EXPECT_STREQ(T::TokenName(')'), ")");
  EXPECT_STREQ(T::TokenName(T::T_IDENTIFIER), "<identifier>");
  EXPECT_STREQ(T::TokenName(T::T_SUPER), "*->");
  EXPECT_STREQ(T::TokenName(T::T_REMEQ), "%=");
  EXPECT_STREQ(T::TokenName(T::T_CONST), "#const");
  EXPECT_STREQ(T::TokenName(T::T_LOCAL), "local");
  EXPECT_STREQ(T::TokenName(T::T_NEWLINE), "line.number");
}

TEST(VMScannerParser, ParseErrorsCarryTheLineBefore) {
  // A character literal holds one character, so 'xy' on the third line raises the error.
  auto e = ErrorOf("a\nb\n'xy'\n");
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->GetDescription(), "Parsing Error");
  EXPECT_EQ(e->GetLine(), 2);
  EXPECT_EQ(e->GetKind(), 0);
  // The text is a std::string so that the NUL case keeps what follows its zero byte: the length 5
  // covers a, blank, NUL, blank and b.
  struct Case { std::string text; const char* why; };
  const Case cases[] = {
      {"\"" + std::string(300, 'a') + "\"", "long string literal"},
      {std::string(300, 'a'), "long identifier"},
      {std::string(60, '1'), "long number"},
      {"x = " + std::string(600, ' ') + "1;", "long line"},
      {"a \x80 b", "byte above 127 outside a literal"},
      {std::string("a \0 b", 5), "NUL byte"},
  };
  for (const Case& c : cases) EXPECT_TRUE(ErrorOf(c.text)) << c.why;
}

TEST(VMScannerParser, HighBytesInLiteralsAndWindowsLineEnds) {
  // The carriage returns yield no tokens: after the string come only x and the end of the text.
  TestScanner s("\"caf\xc3\xa9 \xff\"\r\nx\r\n");
  ASSERT_EQ(s.NextToken(), T::T_STRING);
  EXPECT_STREQ(s.GetTokenText(), "caf\xc3\xa9 \xff");
  EXPECT_EQ(s.NextToken(), ID);
  EXPECT_EQ(s.NextToken(), T::T_EOF);
}

TEST(VMScannerParser, LineMarkersInsideFunctionBodies) {
  TestScanner s("a\nb\n");
  s.SetShowLines(true);
  s.SetFileId(7);
  EXPECT_EQ(s.NextToken(), ID);  // line 1: no body yet, so no marker
  s.BeginBody();
  EXPECT_EQ(s.NextToken(), ID);  // line 2 starts inside the body
  std::vector<uint8_t> expected = {0x32, 7, 0, 0, 0, 0x31, 2, 0, 0, 0};
  EXPECT_EQ(s.Code(), expected);
}

TEST(VMScannerParser, SavedTokens) {
  TestScanner s("a b");
  EXPECT_EQ(s.NextToken(), ID);
  // A saved token is returned ahead of the stream, so ';' appears between a and b although the
  // text has none.
  s.SaveToken(';');
  EXPECT_EQ(s.NextToken(), ';');
  s.SaveToken(' ');
  EXPECT_EQ(s.NextToken(), ID);  // a saved blank is dropped
  EXPECT_EQ(s.NextToken(), T::T_EOF);
}

namespace {

TEST(VMScannerParser, DirectivesResolveWithoutRecursion) {
  {
    TestScanner s("##import x #\n define");
    EXPECT_EQ(s.All(), (std::vector<int>{ID, T::T_DEFINE}));  // "##import" drops the import
  }
  std::string many;
  // One nested call for each '#' would take 200000 stack frames, enough to exhaust a usual stack.
  // The newline after each '#' keeps every line far below the length limit.
  for (int i = 0; i < 200000; ++i) many += "#\n";
  TestScanner s(many + "import");
  EXPECT_EQ(s.All(), std::vector<int>{});  // every '#' takes the next one's result and drops it
}

TEST(VMScannerParser, CharacterClassesAreAscii) {
  // A no-break space (0xA0 in Latin-1, C2 A0 in UTF-8) separates nothing, whatever the
  // locale says; in comments and literals any byte is a character, 0xFF included.
  EXPECT_TRUE(ErrorOf("a \xa0 b"));
  EXPECT_TRUE(ErrorOf("caf\xe9 = 1"));
  // 0xFF stored in a signed char equals EOF, so this text shows that it is not mistaken for the
  // end: b, the string and c are still found after it.
  TestScanner s("a /* \xff */ b // \xff\n\"\xff\" c");
  EXPECT_EQ(s.All(), (std::vector<int>{ID, ID, T::T_STRING, ID}));
}

TEST(VMScannerParser, LongLinesAreRefusedWithoutReadingThemWhole) {
  std::string line(10000000, 'x');
  auto e = ErrorOf("a\n" + line + "\nb");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetLine(), 1);  // line 2, counted from 0 in the exception
  std::string words;
  // 249 rounds of two characters make 498. One character more, 499, must raise even with no line
  // end behind it.
  for (int i = 0; i < 249; ++i) words += "a ";
  EXPECT_FALSE(ErrorOf(words + "\r\n"));  // 498 characters and a Windows line end fit
  EXPECT_TRUE(ErrorOf(words + "a"));
}

TEST(VMScannerParser, LineMarkersAreHeldToTheCodeBuffer) {
  TestScanner s("a\nb\nc\n");
  s.SetShowLines(true);
  s.SetFileId(1);
  EXPECT_EQ(s.NextToken(), ID);  // line 1 began before the body
  s.BeginBody(15);
  EXPECT_EQ(s.NextToken(), ID);  // line 2: 10 bytes
  EXPECT_EQ(s.Code().size(), 10u);
  // Line 3 needs 10 more: refused whole, never half a pair.
  try {
    s.NextToken();
    ADD_FAILURE() << "no error";
  } catch (VMException* e) {
    delete e;
  }
  EXPECT_EQ(s.Code().size(), 10u);
  // A request of 600000 succeeds with the limit held at kMaxFunctionCode, while a negative size
  // returns false.
  ASSERT_TRUE(s.AllocateCodeBuffer(600000));
  EXPECT_EQ(s.Limit(), VMScannerParser::kMaxFunctionCode);
  EXPECT_FALSE(s.AllocateCodeBuffer(-1));
}

}  // namespace
