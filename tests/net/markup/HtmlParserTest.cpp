/*
 * Feeds short pages to the HTML parser and compares the return value, a text dump of the tree and
 * the reported error numbers. A table of cases drives one parameterised test; separate tests cover
 * the element table, styles around tables, the limit on copied fonts and the writer. The writer
 * tests save a tree to a temporary file, then compare its bytes or parse it again.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "TreeDump.h"
#include "net/markup/VMHtmlParser.h"

using markup_test::Dump;
using markup_test::ErrorLog;

namespace {

// The name becomes part of the test name, so gtest needs it unique and made of letters, digits and
// underscores. The rows with result 0 expect an empty tree, while result 1 may still come with
// errors.
struct HtmlCase {
  const char* name;
  const char* input;
  int result;
  const char* dump;
  std::vector<int> errors;
};

// An inline style does not stay where its tag stood: it is rebuilt around the text it covers, so a
// b holding an i around x dumps as I, then B, then x. Fonts also wrap the text, but nested ones
// merge into one element: size=1 overridden by SIZE=2 keeps its place after color, and the new
// face is added at the end.
const HtmlCase kHtmlCases[] = {
    {"styles_are_pushed_down", "a<b>b</b>c", 1, "<p>\n  \"a \"\n  <B>\n    \"b \"\n  \"c \"\n", {}},
    {"last_style_row_is_outermost", "<div><b><i>x</i></b></div>", 1, "<div>\n  <I>\n    <B>\n      \"x \"\n", {}},
    {"s_and_strike_share_a_bit", "<div><s>x</s></div>", 1, "<div>\n  <STRIKE>\n    <S>\n      \"x \"\n", {}},
    {"list_item_ends_the_open_item", "<ul><li>one<li>two</ul>", 1,
     "<ul>\n  <li>\n    \"one \"\n  <li>\n    \"two \"\n", {}},
    {"table_implied_ends", "<table><tr><td>1<td>2<tr><td>3</table>", 1,
     "<table>\n  <tr>\n    <td>\n      \"1 \"\n    <td>\n      \"2 \"\n  <tr>\n    <td>\n      \"3 \"\n", {}},
    {"table_end_closes_body_rows_and_cells", "<table><tbody><tr><td>x</table>", 1,
     "<table>\n  <tbody>\n    <tr>\n      <td>\n        \"x \"\n", {}},
    {"definition_lists", "<dl><dt>a<dd>b<dt>c</dl>", 1,
     "<dl>\n  <dt>\n    \"a \"\n  <dd>\n    \"b \"\n  <dt>\n    \"c \"\n", {}},
    {"options_end_at_any_tag", "<div><select><option>a<option>b</select></div>", 1,
     "<div>\n  <select>\n    <option>\n      \"a \"\n    <option>\n      \"b \"\n", {}},
    {"centred_elements_are_wrapped", "<center><table><tr><td>x</td></tr></table>text</center>", 1,
     "<center>\n  <table>\n    <tr>\n      <td>\n        \"x \"\n<center>\n  <p>\n    \"text \"\n", {}},
    {"pre_keeps_white_space", "<div><pre> a  \n b </pre></div>", 1, "<div>\n  <PRE>\n    \"a  \n b\"\n", {}},
    {"empty_elements_take_no_content", "<p>x<img src=a.png>y<br>z</p>", 1,
     "<p>\n  \"x \"\n  <img src=\"a.png\">\n  \"y \"\n  <br>\n  \"z \"\n", {}},
    {"unknown_top_level_tag_goes_into_a_paragraph", "<foo>bar</foo>", 1, "<P>\n  <foo>\n  \"bar \"\n", {107}},
    {"unknown_tag_closes_nothing", "<p>x<foo>y</foo></p>", 1, "<p>\n  \"x \"\n  <foo>\n    \"y \"\n", {}},
    {"font_attributes_wrap_the_text", "<div><font color=red>x</font>y</div>", 1,
     "<div>\n  <font color=\"red\">\n    \"x \"\n  \"y \"\n", {}},
    {"nested_fonts_merge", "<div><font color=red size=1><font SIZE=2 face=x>t</font></font></div>", 1,
     "<div>\n  <font color=\"red\" size=\"2\" face=\"x\">\n    \"t \"\n", {}},
    {"unclosed_body_and_paragraph", "<html><body><p>text", 1, "<html>\n  <body>\n    <p>\n      \"text \"\n", {}},
    {"unclosed_block_fails", "<div>text", 0, "", {107}},
    {"latin1_entities_decode_to_utf8", "<p>&Agrave;&agrave;&copy;&yuml;</p>", 1,
     "<p>\n  \"\xC3\x80\xC3\xA0\xC2\xA9\xC3\xBF \"\n", {}},
    {"no_space_after_a_no_break_space", "<p>a&nbsp;</p>", 1, "<p>\n  \"a\xC2\xA0\"\n", {}},
    {"lone_a0_byte_is_an_ordinary_character", "<p>a\xA0</p>", 1, "<p>\n  \"a\xA0 \"\n", {}},
    {"apos_is_not_an_html_entity", "<p>&apos;</p>", 1, "<p>\n  \"&apos; \"\n", {108}},
    {"head_content", "<head><title>T</title></head>", 1, "<head>\n  <title>\n    \"T \"\n", {}},
    {"attributes_without_values", "<input type=checkbox checked>", 1,
     "<input type=\"checkbox\" checked=\"\">\n", {}},
    {"attribute_values_decode_entities", "<div title=\"a &amp; b\" data-x='&eacute;' href=a&amp;b></div>", 1,
     "<div title=\"a & b\" data-x=\"\xC3\xA9\" href=\"a&b\">\n", {}},
    {"unquoted_value_before_slash", "<div><img src=x/></div>", 1, "<div>\n  <img src=\"x\">\n", {}},
    {"text_then_block", "hello<div>x</div>", 1, "<p>\n  \"hello \"\n<div>\n  \"x \"\n", {}},
    {"white_space_collapses", "<p>  one \t\n two  </p>", 1, "<p>\n  \"one two \"\n", {}},
    {"stray_slash_in_a_tag", "<div><opti/on a=1 / b>x</opti></div>", 1,
     "<div>\n  <opti on=\"\" a=\"1\" b=\"\">\n    \"x \"\n", {}},
    {"unterminated_attributes", "<div a=1", 0, "", {102}},
};

class HtmlTable : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTable, TreeAndErrors) {
  const HtmlCase& c = GetParam();
  VMHtmlParser parser;
  ErrorLog log(parser);
  EXPECT_EQ(c.result, parser.ParseBuffer(c.input));
  EXPECT_EQ(c.dump, Dump(parser));
  EXPECT_EQ(c.errors, log.Numbers());
}

INSTANTIATE_TEST_SUITE_P(Html, HtmlTable, ::testing::ValuesIn(kHtmlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlParser, ElementTable) {
  int count = 0;
  const VMHtmlParser::ElementRow* rows = VMHtmlParser::GetElementTable(count);
  ASSERT_EQ(91, count);
  const char* first[] = {"HTML", "HEAD", "TITLE", "BASE", "LINK", "META", "SCRIPT", "STYLE", "BODY", "FRAMESET"};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(first[i], rows[i].name);
  // From row 10 on the names must rise strictly, so a duplicate fails too. The loop starts at 11
  // because it compares with the row before, and row 10 need not sort after FRAMESET.
  for (int i = 11; i < count; ++i) EXPECT_LT(std::string(rows[i - 1].name), std::string(rows[i].name));
  VMHtmlParser parser;
  EXPECT_TRUE(VMHtmlParser::IsEmptyElement(parser.LookupElement("br")));
  EXPECT_TRUE(VMHtmlParser::IsStartTagOptional(parser.LookupElement("Body")));
  EXPECT_TRUE(VMHtmlParser::IsCentred(parser.LookupElement("p")));
  EXPECT_FALSE(VMHtmlParser::IsBlock(parser.LookupElement("nosuch")));
  EXPECT_STREQ("Unknown tag found", parser.GetErrorText(2001));
  EXPECT_STREQ("Missing end tag", parser.GetErrorText(107));
  // The index is the Latin-1 code less 160: nbsp is 160 and gives 0, yuml is 255 and gives 95.
  EXPECT_STREQ("nbsp", VMHtmlParser::GetLatin1EntityName(0));
  EXPECT_STREQ("yuml", VMHtmlParser::GetLatin1EntityName(95));
}

// A table start sets the open styles aside and its end brings them back: the cell text has no B
// around it, while the text after the table does.
TEST(HtmlParser, StyleStackFollowsTables) {
  VMHtmlParser parser;
  ASSERT_EQ(1, parser.ParseBuffer("<div><b><table><tr><td>in</td></tr></table>out</b></div>"));
  EXPECT_EQ(
      "<div>\n  <table>\n    <tr>\n      <td>\n        \"in \"\n  <B>\n    \"out \"\n",
      Dump(parser));
  EXPECT_EQ(0u, parser.GetCurrentStyle());
  // A table start tag read twice (its first reading ended the open paragraph) and a table
  // that the end of the text closes both leave the outer style as it was.
  ASSERT_EQ(1, parser.ParseBuffer("<div><b><p>x<table><tr><td>in</td></tr></table>y</p></b></div>"));
  EXPECT_EQ(
      "<div>\n  <p>\n    <B>\n      \"x \"\n  <table>\n    <tr>\n      <td>\n        \"in \"\n"
      "  <B>\n    \"y \"\n",
      Dump(parser));
  ASSERT_EQ(0, parser.ParseBuffer("<div><i><table><tr><td>cell"));
  // The i is never closed, so its style is still current when the text ends; 0 here would mean
  // that the table had lost the style set aside at its start.
  EXPECT_EQ(0x100u, parser.GetCurrentStyle());
}

// Each text run gets its own copy of the open font, so 1000 attributes around 1500 runs would mean
// 1.5 million copied attributes from a small page. The parse has to stop with 103 instead.
TEST(HtmlParser, FontCopiesAreBounded) {
  std::string page = "<div><font";
  for (int i = 0; i < 1000; ++i) page += " a" + std::to_string(i) + "=1";
  page += ">";
  for (int i = 0; i < 1500; ++i) page += "t<br>";
  page += "</font></div>";
  VMHtmlParser parser;
  ErrorLog log(parser);
  EXPECT_EQ(0, parser.ParseBuffer(page.c_str()));
  EXPECT_EQ(std::vector<int>{103}, log.Numbers());
  // Fonts opened and closed in turn stay cheap.
  std::string many = "<div>";
  // One attribute and one run per font make 20000 copies, far below the refused amount. The parser
  // is the one that just failed, so that page must leave nothing behind that counts against this
  // one.
  for (int i = 0; i < 20000; ++i) many += "<font size=" + std::to_string(i % 7) + ">x</font>";
  many += "</div>";
  EXPECT_EQ(1, parser.ParseBuffer(many.c_str()));
  EXPECT_EQ(20000, parser.GetRoot().GetChild(0)->GetType() == VMParserObject::kElement
                       ? static_cast<VMParserElement*>(parser.GetRoot().GetChild(0))->GetChildCount()
                       : 0);
}

// Binary mode keeps each carriage return, which the expected text spells out. A file that cannot
// be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Character 233 is written as eacute whether it came by name or by number, while the euro sign has
// no Latin-1 name and stays UTF-8. The p left open in the page gets an end tag, and hidden, which
// has no value, is written without an equals sign.
TEST(HtmlWriter, LineBreaksAroundBlocksAndLatin1Names) {
  VMHtmlParser parser;
  ASSERT_EQ(1, parser.ParseBuffer(
                   "<html><body><div class=\"a&quot;b\" hidden><p>caf&eacute; &#233; \xE2\x82\xAC &lt;x&gt;<br>z"
                   "<img src=i.png></div></body></html>"));
  // mkstemp replaces the six X in place, so this must be a writable array. It also creates the
  // file, and SaveFile then opens it by path.
  char name[] = "/tmp/hx-html-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(1, parser.SaveFile(name));
  std::string written = ReadFile(name);
  unlink(name);
  EXPECT_EQ(
      "\r\n<html>\r\n<body>"
      "\r\n<div class=\"a&quot;b\" hidden>"
      "\r\n<p>\r\ncaf&eacute; &eacute; \xE2\x82\xAC &lt;x> \r\n\r\n<br>\r\nz \r\n<img src=\"i.png\"></p>\r\n"
      "</div>\r\n</body>\r\n</html>\r\n",
      written);
}

TEST(HtmlWriter, WrittenHtmlParsesBackAlike) {
  const char* page =
      "<html><head><title>T&amp;C</title></head><body><h1>Head</h1><ul><li>one<li>two</ul>"
      "<p>para <b>bold</b> &copy; 2024<table><tr><td>c1<td>c2</table></body></html>";
  VMHtmlParser first;
  ASSERT_EQ(1, first.ParseBuffer(page));
  char name[] = "/tmp/hx-html-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(1, first.SaveFile(name));
  VMHtmlParser second;
  ASSERT_EQ(1, second.ParseFile(name));
  unlink(name);
  // The writer adds line breaks and end tags that the page did not have, so the trees are
  // compared, not the texts.
  EXPECT_EQ(Dump(first), Dump(second));
}

}  // namespace
