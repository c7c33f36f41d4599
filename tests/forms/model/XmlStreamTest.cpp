#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/model/XmlStream.h"

namespace {

// Writes each observer call as one line: O name, S name|attributes, L name|content|attributes, E name.
class CRecordingObserver : public CXMLParserObserver {
 public:
  void OnStartElement(const std::string& n, const std::string& a) override { m_vCalls.push_back("S " + n + "|" + a); }
  void OnLeafElement(const std::string& n, const std::string& c, const std::string& a) override {
    m_vCalls.push_back("L " + n + "|" + c + "|" + a);
  }
  void OnOpenElement(const std::string& n, const std::string& e1, const std::string& e2) override {
    EXPECT_TRUE(e1.empty() && e2.empty());
    m_vCalls.push_back("O " + n);
  }
  void OnEndElement(const std::string& n, const std::string& e1, const std::string& e2) override {
    EXPECT_TRUE(e1.empty() && e2.empty());
    m_vCalls.push_back("E " + n);
  }
  std::vector<std::string> m_vCalls;
};

std::vector<std::string> Scan(const std::string& text) {
  CRecordingObserver observer;
  CXMLStream stream(&observer);
  EXPECT_TRUE(stream.Parse(text.data(), int64_t(text.size())));
  EXPECT_EQ(static_cast<const std::string&>(stream), text);
  return observer.m_vCalls;
}

using Calls = std::vector<std::string>;

TEST(XmlStream, ReportsElementsAsWritten) {
  struct Case {
    const char* text;
    Calls calls;
  } cases[] = {
      {"<A x='1'><B y='2'/><C>text</C></A>",
       {"O A", "S A|x='1'", "L B||y='2'/", "L C|text|", "E A"}},
      {"<B/>", {"L B||"}},
      {"<A x='1' />", {"L A||x='1' /"}},
      {"<A x></A>", {"L A||"}},                       // a one-character attribute text is dropped
      {"<A></A>", {"L A||"}},
      {"<A>&lt;b</A>", {"L A|&lt;b|"}},                // references pass unchanged
      {"<A>a < b</A>", {"O A", "S A|", "E A"}},        // a bare '<' makes children, none complete
      {"<A>x</A><B/>", {"L A|x|", "L B||"}},
      {"<?xml version='1.0'?><A/>", {}},               // no end tag for ?xml: the level ends
      {"<!-- c --><A/>", {}},
      {"<A><A>x</A></A>", {"O A", "S A|", "E A"}},     // the first end tag closes the outer one
      {"<PAGE\r\n name='x'></PAGE>", {}},              // a line break joins the name
      {"junk <A/> more <B>c</B> tail", {"L A||", "L B|c|"}},
      {"<A><B/></A><C/>", {"O A", "S A|", "L B||", "E A", "L C||"}},  // the sibling is still reported
      {"<A>", {}},
      {"<A", {}},
      {"< x/>", {}},                                   // an empty name reports nothing
      {"<A\tb='1'/>", {"L A\tb='1'||"}},               // only a blank ends a name
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text), c.calls) << c.text;
}

TEST(XmlStream, NullAndEmptyTextsReportNothing) {
  CRecordingObserver observer;
  CXMLStream stream(&observer);
  EXPECT_FALSE(stream.Parse(nullptr, 5));
  EXPECT_FALSE(stream.Parse("<A/>", 0));
  EXPECT_TRUE(observer.m_vCalls.empty());
  // The length counts: the text need not end there.
  EXPECT_TRUE(stream.Parse("<A/><B/>", 4));
  EXPECT_EQ(observer.m_vCalls, Calls{"L A||"});
  char copy[4];
  EXPECT_TRUE(stream.CopyText(copy));
  EXPECT_EQ(std::string(copy, 4), "<A/>");
  EXPECT_FALSE(stream.SetText(nullptr));
  EXPECT_TRUE(stream.SetText("held"));
  EXPECT_EQ(static_cast<const std::string&>(stream), "held");
}

TEST(XmlStream, DeepNestingStopsAtTheLimit) {
  std::string text;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) text += "<E" + std::to_string(i) + ">";
  text += "x";
  for (int i = depth - 1; i >= 0; --i) text += "</E" + std::to_string(i) + ">";
  Calls calls = Scan(text);
  // Every scanned level opens, starts and ends; the innermost levels are not scanned.
  EXPECT_EQ(calls.size(), size_t(3 * CXMLStream::kMaxDepth));
  EXPECT_EQ(calls.front(), "O E0");
  EXPECT_EQ(calls.back(), "E E0");
}

TEST(XmlStream, FormDocumentOfTheDesigner) {
  std::string doc =
      "  <SHEET>\r\n  <PAGE name = 'Orders' \r\n        back.color = '1,2,3' />\r\n"
      "<PAGE_CAPTION value = 'Enter' />\r\n    <CONTROLS>\r\n<CONTROL>\r\n<CTRL_TYPE value = 'button' />\r\n"
      "</CONTROL>\r\n    </CONTROLS>\r\n  </PAGE>\r\n</SHEET>\r\n";
  Calls calls = Scan(doc);
  // PAGE closes itself ("/>") while its children follow: they are the SHEET's.
  EXPECT_EQ(calls, (Calls{"O SHEET", "S SHEET|", "L PAGE||name = 'Orders' \r\n        back.color = '1,2,3' /",
                          "L PAGE_CAPTION||value = 'Enter' /", "O CONTROLS", "S CONTROLS|", "O CONTROL",
                          "S CONTROL|", "L CTRL_TYPE||value = 'button' /", "E CONTROL", "E CONTROLS", "E SHEET"}));
}

}  // namespace
