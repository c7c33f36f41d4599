/*
 * Tests the general markup parser and its writer from the outside. A table of inputs pins the
 * return value, tree dump and error numbers; further tests cover error positions and messages,
 * entities, limits on nesting and expansion, and parsing on two threads. The writer tests save
 * trees that were parsed or built in code, then compare the bytes, parse the file again or hand it
 * to xmllint. Files go into a temporary directory that each test owns.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TreeDump.h"
#include "net/markup/VMParser.h"

using markup_test::Dump;
using markup_test::ErrorLog;

namespace {

// mkdtemp fills in the X characters and creates the directory, so tests cannot meet in the same
// path. The destructor removes everything below it, also when a failed ASSERT leaves the test
// early.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/hx-markup-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const char* name) const { return path + "/" + name; }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// In the table below every row with result 0 expects an empty tree and one error. A row with
// result 1 can list errors too: those were reported and the parse went on.
struct ParseCase {
  const char* name;
  const char* input;
  int result;
  const char* dump;
  std::vector<int> errors;
};

// The dump shows integer values bare and text values in quotes, without encoding anything again. A
// reference that cannot be decoded stays in the text as written: 1114112 is hex 110000, one past
// the last Unicode code point, so it is kept and reported as 108. An unknown reference inside a
// declared entity's value is kept as well, but without an error. The value -2147483648 is the
// smallest 32-bit int, whose digits alone would not fit a positive one.
const ParseCase kParseCases[] = {
    {"empty", "", 1, "", {}},
    {"only_white_space", " \r\n\t ", 1, "", {}},
    {"entity_in_text", "<a>a&gt;b</a>", 1, "<a>\n  \"a>b\"\n", {}},
    {"numeric_references", "<a>&#65;&#x41;&#X41;</a>", 1, "<a>\n  \"AAA\"\n", {}},
    {"numeric_references_are_utf8", "<a>&#233;&#x20AC;&#x1F600;</a>", 1,
     "<a>\n  \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"\n", {}},
    {"reference_without_digits", "<a>&#;x</a>", 1, "<a>\n  \"&#;x\"\n", {108}},
    {"reference_to_a_surrogate", "<a>&#xD800;&#1114112;</a>", 1, "<a>\n  \"&#xD800;&#1114112;\"\n", {108, 108}},
    {"undeclared_and_unterminated", "<a>&nope; &amp</a>", 1, "<a>\n  \"&nope; &amp\"\n", {108, 108}},
    {"mixed_content", "<a>one<b/>two<!--c-->three</a>", 1,
     "<a>\n  \"one\"\n  <b>\n  \"two\"\n  !--c\n  \"three\"\n", {}},
    {"unclosed_element", "<a><b></b>", 0, "", {107}},
    {"text_to_the_end", "<a>text", 0, "", {107}},
    {"mismatched_end_tag", "<a></b></a>", 0, "", {107}},
    {"end_tag_at_top_level", "</x><a/>", 1, "<a>\n", {201}},
    {"end_tags_match_without_case", "<A></a>", 1, "<A>\n", {}},
    {"attribute_without_equals", "<a b></a>", 0, "", {106}},
    {"integer_attributes", "<a x=12 y=-3 z=+4/>", 1, "<a x=12 y=-3 z=4>\n", {}},
    {"unquoted_letters", "<a x=abc/>", 0, "", {106}},
    {"integer_out_of_range", "<a x=99999999999/>", 0, "", {109}},
    {"smallest_integer", "<a x=-2147483648/>", 1, "<a x=-2147483648>\n", {}},
    {"quoted_values_decode_entities", "<a t=\"x &amp; &quot;y&quot;\" u='it&apos;s' v=\"&#233;\"/>", 1,
     "<a t=\"x & \"y\"\" u=\"it's\" v=\"\xC3\xA9\">\n", {}},
    {"cdata_keeps_markup", "<a><![CDATA[<&>]]></a>", 1, "<a>\n  CDATA <&>\n", {}},
    {"comment_to_first_end", "<a><!-- x -- y --></a>", 1, "<a>\n  !-- x -- y \n", {}},
    {"processing_instruction", "<?xml version=\"1.0\"?><r/>", 1, "?xml version=\"1.0\"\n<r>\n", {}},
    {"doctype_entity_keeps_quoted_text", "<!DOCTYPE d [<!ENTITY e \"two words\">]><d>&e;</d>", 1,
     "!DOCTYPE d [<!ENTITY e \"two words\">]\n<d>\n  \"two words\"\n", {}},
    {"doctype_unquoted_entity", "<!DOCTYPE d [ <!ENTITY e value> ]><d>[&e;]</d>", 1,
     "!DOCTYPE d [ <!ENTITY e value> ]\n<d>\n  \"[value]\"\n", {}},
    {"doctype_value_references", "<!DOCTYPE d [<!ENTITY e \"&#233;&amp;&other;\">]><d>&e;</d>", 1,
     "!DOCTYPE d [<!ENTITY e \"&#233;&amp;&other;\">]\n<d>\n  \"\xC3\xA9&&other;\"\n", {}},
    {"doctype_cannot_redefine_built_ins", "<!DOCTYPE d [<!ENTITY lt \"X\">]><d>&lt;</d>", 1,
     "!DOCTYPE d [<!ENTITY lt \"X\">]\n<d>\n  \"<\"\n", {}},
    {"other_declaration", "<!ELEMENT x ANY><x/>", 1, "!ELEMENT x ANY\n<x>\n", {}},
    {"unexpected_close", "<a>></a>", 0, "", {106}},
    {"end_tag_without_bracket", "<a></a x>", 0, "", {104}},
    {"start_tag_without_bracket", "<a x='1' =2>", 0, "", {110}},
    {"illegal_name_character", "<a&b/>", 0, "", {105}},
    {"unterminated_comment", "<a><!-- x", 0, "", {102}},
    {"unterminated_string", "<a x='1", 0, "", {102}},
    {"equals_starts_text", "<a>=1</a>", 1, "<a>\n  \"=1\"\n", {}},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, TreeAndErrors) {
  const ParseCase& c = GetParam();
  VMParser parser;
  ErrorLog log(parser);
  EXPECT_EQ(c.result, parser.ParseBuffer(c.input));
  EXPECT_EQ(c.dump, Dump(parser));
  EXPECT_EQ(c.errors, log.Numbers());
}

// The last part of each test name is the row's name, as in Markup/ParseTable.TreeAndErrors/empty,
// so a single row can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Markup, ParseTable, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parser, NullBufferAndFile) {
  VMParser parser;
  EXPECT_EQ(0, parser.ParseBuffer(nullptr));
  EXPECT_EQ(0, parser.ParseFile("/nonexistent/file.xml"));
  EXPECT_EQ(0, parser.SaveFile("/tmp/never-written.xml"));  // nothing to write
  EXPECT_EQ(1, parser.IsEmpty());
}

TEST(Parser, ErrorPositions) {
  VMParser parser;
  ErrorLog log(parser);
  parser.ParseBuffer("<a>\r\n\r\n&bad;</a>");
  ASSERT_EQ(1u, log.All().size());
  EXPECT_EQ(108, log.All()[0].number);
  EXPECT_EQ("Bad character entity '&bad;' encountered.", log.All()[0].message);
  EXPECT_EQ(3, log.All()[0].line);
  EXPECT_EQ(5, log.All()[0].column);
}

TEST(Parser, LongMessagesAreCutAtACharacterBoundary) {
  // The name alone takes 600 bytes, more than the 511 a message may have. The text before it takes
  // 23 bytes, so 488 are left for it: exactly 244 two-byte characters. One byte of padding leaves
  // 487, and a plain cut would halve the last character, so the padding has to try odd and even.
  for (int pad = 0; pad < 3; ++pad) {
    std::string name(static_cast<size_t>(pad), 'x');
    for (int i = 0; i < 300; ++i) name += "\xC3\xA9";
    VMParser parser;
    ErrorLog log(parser);
    parser.ParseBuffer(("<a>&" + name + ";</a>").c_str());
    ASSERT_EQ(1u, log.All().size());
    const std::string& message = log.All()[0].message;
    EXPECT_LE(message.size(), 511u);
    EXPECT_GT(message.size(), 500u);
    size_t e = message.rfind('\xC3');
    ASSERT_NE(std::string::npos, e);
    EXPECT_EQ(e + 2, message.size()) << pad;  // the last character is whole
  }
}

TEST(Parser, DeclaredEntitiesBelongToOneDocument) {
  VMParser parser;
  ErrorLog log(parser);
  ASSERT_EQ(1, parser.ParseBuffer("<!DOCTYPE d [<!ENTITY e 'x'>]><d>&e;</d>"));
  EXPECT_EQ("!DOCTYPE d [<!ENTITY e 'x'>]\n<d>\n  \"x\"\n", Dump(parser));
  // The same parser reads a second document without the declaration. The entity must be gone by
  // then, so the single 108 in the log comes from this parse.
  ASSERT_EQ(1, parser.ParseBuffer("<d>&e;</d>"));
  EXPECT_EQ("<d>\n  \"&e;\"\n", Dump(parser));
  EXPECT_EQ(std::vector<int>{108}, log.Numbers());
}

TEST(Parser, StrictEndTagsOff) {
  // The flag is set from a derived class's constructor. With it off, an end tag that does not
  // match the open element is still reported as 107, but it is dropped and the parse goes on; the
  // table above shows the same mistake ending a strict parse. The dropped tag still splits the
  // text into two nodes.
  struct Lenient : VMParser {
    Lenient() { m_bStrictEndTags = 0; }
  } parser;
  ErrorLog log(parser);
  EXPECT_EQ(1, parser.ParseBuffer("<a>x</b>y</a>"));
  EXPECT_EQ("<a>\n  \"x\"\n  \"y\"\n", Dump(parser));
  EXPECT_EQ(std::vector<int>{107}, log.Numbers());
}

// kMaxDepth is inclusive: that many open elements still parse, and one more gives 111.
TEST(Parser, NestingDepthIsBounded) {
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  VMParser parser;
  ErrorLog log(parser);
  EXPECT_EQ(1, parser.ParseBuffer(nested(VMParser::kMaxDepth).c_str()));
  EXPECT_TRUE(log.Numbers().empty());
  EXPECT_EQ(0, parser.ParseBuffer(nested(VMParser::kMaxDepth + 1).c_str()));
  EXPECT_EQ(std::vector<int>{111}, log.Numbers());
  // A hostile document fails fast, without exhausting the stack.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<e>";
  EXPECT_EQ(0, parser.ParseBuffer(deep.c_str()));
}

// About 61,000 characters of input would expand to 20000 * 1000, or 20 million. The limit has to
// apply to the expanded text, since the input itself is small.
TEST(Parser, EntityExpansionIsBounded) {
  std::string value(1000, 'v');
  std::string text = "<!DOCTYPE d [<!ENTITY e '" + value + "'>]><d>";
  for (int i = 0; i < 20000; ++i) text += "&e;";
  text += "</d>";
  VMParser parser;
  ErrorLog log(parser);
  EXPECT_EQ(0, parser.ParseBuffer(text.c_str()));
  EXPECT_EQ(std::vector<int>{112}, log.Numbers());
}

// No ErrorLog is attached here, so the parser's own report runs and writes to the file named by
// the environment variable. The columns point just past the item: the first end tag takes four
// characters and gives 5, and the bad reference ends at the tenth and gives 11.
TEST(Parser, DefaultReportGoesToTheDebugOutput) {
  TempDir dir;
  std::string log = dir.File("debug.txt");
  setenv("HALVEX_DEBUG_OUTPUT", log.c_str(), 1);
  VMParser parser;
  parser.ParseBuffer("</x><a>&q;</a>");
  // The environment belongs to the whole process, so the variable is removed before the checks and
  // cannot redirect reports of later tests.
  unsetenv("HALVEX_DEBUG_OUTPUT");
  EXPECT_EQ(
      "VMParser: Warning (201) at line 1, col 5: Unexpected end tag 'x'.\n"
      "VMParser: Error (108) at line 1, col 11: Bad character entity '&q;' encountered.\n",
      ReadFile(log));
  EXPECT_STREQ("Missing end tag", parser.GetErrorText(107));
  EXPECT_STREQ("Unknown Error", parser.GetErrorText(42));
}

// Each level indents by three spaces and lines end in \r\n. The integer n=5 is written in quotes,
// so it comes back as a text value when parsed again.
TEST(ParserWriter, IndentsAndShortForms) {
  TempDir dir;
  VMParser parser;
  ASSERT_EQ(1, parser.ParseBuffer("<?xml version=\"1.0\"?><r a=\"1\" n=5><b/><c>hello</c><!--note--></r>"));
  std::string path = dir.File("out.xml");
  ASSERT_EQ(1, parser.SaveFile(path.c_str()));
  EXPECT_EQ(
      "<?xml version=\"1.0\"?>\r\n"
      "<r a=\"1\" n=\"5\">\r\n"
      "   <b/>\r\n"
      "   <c>\r\n"
      "      hello\r\n"
      "   </c>\r\n"
      "   <!--note-->\r\n"
      "</r>\r\n",
      ReadFile(path));
  EXPECT_EQ(0, parser.SaveFile((dir.path + "/missing/out.xml").c_str()));
}

TEST(ParserWriter, WrapsLongTextBelowTheLineWidth) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  VMParser parser;
  ASSERT_EQ(1, parser.ParseBuffer(("<r><t>" + words + "</t></r>").c_str()));
  TempDir dir;
  std::string path = dir.File("wrap.xml");
  ASSERT_EQ(1, parser.SaveFile(path.c_str()));
  std::istringstream in(ReadFile(path));
  std::string line, joined;
  int lines = 0;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty());
    // getline strips only the line feed, so the carriage return is still there; it is checked and
    // then removed before the width is measured.
    EXPECT_EQ('\r', line.back());
    line.pop_back();
    EXPECT_LT(line.size(), 80u) << line;
    // Text inside r and t is two levels deep, hence six spaces. The writer drops the space at
    // which it wraps, so one is added back per line and the joined lines must equal the original
    // words.
    if (line.rfind("      word", 0) == 0) {
      ++lines;
      joined += line.substr(6) + " ";
    }
  }
  EXPECT_GT(lines, 3);
  EXPECT_EQ(words, joined);
}

// Text and attribute values are encoded differently. In both, the less-than sign and the ampersand
// become entities, but double quotes do so only in attributes. A greater-than sign stays as it is
// except in text, where it is encoded at the very start and after two closing brackets. A kRawText
// node is written unchanged, so its content must already be markup.
TEST(ParserWriter, EncodesOnlyWhatTheMarkupNeeds) {
  VMParserElement* r;
  VMParser parser;
  r = parser.GetRoot().AddChildElement("r");
  r->AddAttribute("q", "say \"<hi>\" & 'bye'");
  r->AddChildElement("a")->AppendChild(new VMParserObject(nullptr, VMParserObject::kText, "x < y & z > w ]]> caf\xC3\xA9"));
  r->AddChildElement("b")->AppendChild(new VMParserObject(nullptr, VMParserObject::kText, "> starts"));
  r->AddChildElement("c")->AppendChild(new VMParserObject(nullptr, VMParserObject::kRawText, "<raw/>"));
  TempDir dir;
  std::string path = dir.File("enc.xml");
  ASSERT_EQ(1, parser.SaveFile(path.c_str()));
  EXPECT_EQ(
      "<r q=\"say &quot;&lt;hi>&quot; &amp; 'bye'\">\r\n"
      "   <a>\r\n"
      "      x &lt; y &amp; z > w ]]&gt; caf\xC3\xA9\r\n"
      "   </a>\r\n"
      "   <b>\r\n"
      "      &gt; starts\r\n"
      "   </b>\r\n"
      "   <c>\r\n"
      "      <raw/>\r\n"
      "   </c>\r\n"
      "</r>\r\n",
      ReadFile(path));
}

// Text nodes with white space collapsed and every attribute value as text: what a save
// and a parse must keep.
std::string Structure(const VMParserObject* node, int depth = 0) {
  std::string out(static_cast<size_t>(depth) * 2, ' ');
  // The type has to be checked before the cast, since only kElement nodes are VMParserElement
  // objects.
  if (node->GetType() == VMParserObject::kElement) {
    auto* e = static_cast<const VMParserElement*>(node);
    out += "<" + std::string(e->GetText());
    for (int i = 0; i < e->GetAttributeCount(); ++i)
      out += " " + std::string(e->GetAttribute(i)->GetText()) + "=" + e->GetAttribute(i)->GetValueText();
    out += ">\n";
    for (int i = 0; i < e->GetChildCount(); ++i) out += Structure(e->GetChild(i), depth + 1);
    return out;
  }
  // Works on a copy, so the tree is not changed. Only kText is collapsed, because the writer
  // indents and wraps such text; comments, CDATA and the like must match exactly.
  VMParserString text(node->GetText());
  if (node->GetType() == VMParserObject::kText) text.CollapseWhiteSpace();
  return out + std::to_string(node->GetType()) + " " + text.GetText() + "\n";
}

std::string Structure(const VMParser& parser) {
  std::string out;
  for (int i = 0; i < parser.GetRoot().GetChildCount(); ++i) out += Structure(parser.GetRoot().GetChild(i));
  return out;
}

// Shared by the round-trip and xmllint tests. The value price=12 has no quotes, which XML does not
// allow, so xmllint can accept the saved file only because the writer adds them. The long
// paragraph forces wrapping.
const char kRichDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE catalog [\n"
    "  <!ENTITY pub \"Halvex &amp; Sons\">\n"
    "]>\n"
    "<!-- a catalogue -->\n"
    "<catalog xmlns:x=\"urn:x\" version=\"2\">\n"
    "  <book id='b1' x:lang=\"fr\" price=12>\n"
    "    <title>Caf\xC3\xA9 &amp; cr\xC3\xA8me &lt;br&gt; &#x20AC;5 &quot;q&quot;</title>\n"
    "    <publisher>&pub;</publisher>\n"
    "    <note><![CDATA[if (a < b && c > d) { ]]></note>\n"
    "    <empty/>\n"
    "    <long>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
    "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat.</long>\n"
    "    <odd attr=\"a &lt; b &amp; &quot;c&quot; 'd' &#233;\">]]&gt; &gt;x</odd>\n"
    "  </book>\n"
    "  <?render mode=\"fast\"?>\n"
    "  <book id=\"b2\"><title>Second</title>tail text</book>\n"
    "</catalog>\n";

TEST(ParserWriter, SaveThenParseKeepsTheStructure) {
  VMParser first;
  ErrorLog log(first);
  ASSERT_EQ(1, first.ParseBuffer(kRichDocument));
  ASSERT_TRUE(log.Numbers().empty());
  TempDir dir;
  std::string path = dir.File("round.xml");
  ASSERT_EQ(1, first.SaveFile(path.c_str()));
  VMParser second;
  ErrorLog secondLog(second);
  ASSERT_EQ(1, second.ParseFile(path.c_str()));
  EXPECT_TRUE(secondLog.Numbers().empty());
  // Integer attributes come back as text after a save, so the trees are compared through
  // Structure, which prints every value as text.
  EXPECT_EQ(Structure(first), Structure(second));
  // And once more: a saved file saves to the same bytes.
  std::string again = dir.File("again.xml");
  ASSERT_EQ(1, second.SaveFile(again.c_str()));
  EXPECT_EQ(ReadFile(path), ReadFile(again));
}

TEST(ParserWriter, XmllintAcceptsWhatTheWriterWrites) {
  TempDir dir;
  // The check must be able to fail.
  std::string bad = dir.File("bad.xml");
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // xmllint reads it.
  std::ofstream(bad) << "<a><b></a>";
  ASSERT_NE(0, std::system(("xmllint --noout '" + bad + "' 2>/dev/null").c_str())) << "xmllint missing?";

  VMParser parser;
  ASSERT_EQ(1, parser.ParseBuffer(kRichDocument));
  std::string path = dir.File("lint.xml");
  ASSERT_EQ(1, parser.SaveFile(path.c_str()));
  EXPECT_EQ(0, std::system(("xmllint --noout '" + path + "'").c_str())) << ReadFile(path);

  // A tree built in code, with every character the markup must encode.
  VMParser built;
  VMParserElement* r = built.GetRoot().AddChildElement("r");
  r->AddAttribute("q", "\"<&>'");
  r->AddAttribute("n", -7);
  // This attribute has a name but no value. XML requires a value, so the writer has to supply one
  // for xmllint to accept the file.
  auto* none = new VMAttribute();
  none->SetText("e");
  r->AppendAttribute(none);
  r->AddChildElement("t")->AppendChild(new VMParserObject(nullptr, VMParserObject::kText, "]]> & < > \" ' \xE2\x82\xAC"));
  r->AddChildElement("u")->AppendChild(new VMParserObject(nullptr, VMParserObject::kText, "-->x"));
  std::string builtPath = dir.File("built.xml");
  ASSERT_EQ(1, built.SaveFile(builtPath.c_str()));
  EXPECT_EQ(0, std::system(("xmllint --noout '" + builtPath + "'").c_str())) << ReadFile(builtPath);
}

TEST(ParserWriter, RefusesTreesTooDeepToReadBack) {
  VMParser parser;
  VMParserElement* e = parser.GetRoot().AddChildElement("e");
  // AddChildElement returns the new child, so the loop goes one level down each time and the tree,
  // with its leaf, ends up kMaxDepth + 7 deep. Saving it would make a file that the parser itself
  // refuses.
  for (int i = 0; i < VMParser::kMaxDepth + 5; ++i) e = e->AddChildElement("e");
  e->AddChildElement("leaf");
  TempDir dir;
  EXPECT_EQ(0, parser.SaveFile(dir.File("deep.xml").c_str()));
}

// Each thread has its own parser, so the output can differ only if parsers share hidden state,
// such as one buffer for number text or decoded characters. The documents use different integers
// and references to make a mix-up visible.
TEST(Parser, TwoParsersOnTwoThreads) {
  const char* documents[] = {
      "<a n=1 m=-2>&#65;&#x263A;&lt;&amp;</a>",
      "<b k='&#233;&#233;' j=300><c>&#x1F600;x&#66;</c></b>",
  };
  std::string expected[2];
  for (int i = 0; i < 2; ++i) {
    VMParser parser;
    ASSERT_EQ(1, parser.ParseBuffer(documents[i]));
    expected[i] = Dump(parser);
  }
  std::vector<std::string> failures[2];
  auto work = [&](int which) {
    VMParser parser;
    for (int round = 0; round < 3000; ++round) {
      parser.ParseBuffer(documents[which]);
      std::string got = Dump(parser);
      // Each thread writes only to its own list and the lists are checked after both joins, so no
      // lock is needed.
      if (got != expected[which]) failures[which].push_back(got);
    }
  };
  std::thread t0(work, 0), t1(work, 1);
  t0.join();
  t1.join();
  EXPECT_TRUE(failures[0].empty());
  EXPECT_TRUE(failures[1].empty());
}

}  // namespace
