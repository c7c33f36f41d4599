/*
 * Calls the template built-ins by name, as a script would, and compares the text they produce. The
 * template text goes in as a named value of the facade, and the built-in is given that name, not
 * the text. Section output goes through the facade's template stream, which has to be opened
 * before the call and closed before the file is read back. Whole-file expansion takes its values
 * from a map and leaves the facade's own named values alone.
 */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LangTestSupport.h"
#include "engine/VMHashTable.h"
#include "platform/Paths.h"

namespace {

using namespace langtest;

// A file that cannot be opened reads as the empty text, so an expected "" does not prove that the
// file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TemplateBuiltins : public BuiltinFixture {
 protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    // Made writable because mkdtemp fills in the X's in place.
    char pattern[] = "/tmp/hx_template_builtins_XXXXXX";
    m_sFolder = mkdtemp(pattern);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + m_sFolder + "'";
    if (system(command.c_str()) != 0) {
    }
  }

  // Stores text under the name "block", replacing the one from the call before, and passes that
  // name followed by the values. A null result text is turned into "", since a std::string cannot
  // be built from null.
  std::string Format(const char* text, const std::vector<VMValueCell>& values) {
    m_oFacade.SetValue("block", new AppEnvField(text));
    std::vector<VMValueCell> args = {Str("block")};
    args.insert(args.end(), values.begin(), values.end());
    VMValueCell r = Call(Routine("TemplateStringFormat"), args);
    EXPECT_EQ(r.v_type, DT_STRING);
    return r.GetStringText() ? r.GetStringText() : "";
  }

  // A Map holding STRING keys.
  VMValueCell MapOf(const std::vector<std::pair<VMValueCell, VMValueCell>>& entries) {
    auto* table = new VMHashTable();
    for (const auto& [key, value] : entries) table->Add(key, value);
    VMValueCell cell;
    // The cell takes the table over, so nothing here deletes it.
    cell.AdoptObject(DT_HASHTABLE, table);
    return cell;
  }

  // What TemplateSectionOutputDirect writes to the template output.
  std::string Section(const char* text, const VMValueCell& map) {
    m_oFacade.SetValue("section", new AppEnvField(text));
    std::string path = m_sFolder + "/section.out";
    // The built-in writes to whatever file this stream has open. Truncating drops the output of an
    // earlier call, as all calls in a test share one path.
    m_oFacade.GetTemplateOutput().open(path, std::ios::binary | std::ios::trunc);
    VMValueCell r = Call(Routine("TemplateSectionOutputDirect"), {Str("section"), map});
    EXPECT_EQ(r.v.iValue, 777) << "no result";
    // Closing flushes the stream; without it ReadFile could miss the end of the output.
    m_oFacade.GetTemplateOutput().close();
    return ReadFile(path);
  }

  // A value of a type the formatting table does not know.
  static VMValueCell Other() {
    VMValueCell c;
    c.MakeHandle(DT_GENERIC_HANDLE, 0x1234);
    return c;
  }

  std::string m_sFolder;
};

TEST_F(TemplateBuiltins, StringFormatFillsPlaceholdersInOrder) {
  struct Case {
    const char* text;
    std::vector<VMValueCell> values;
    const char* expected;
  };
  // A placeholder is a bare % and the type of the value decides its form: a double is padded to
  // ten characters with two decimals, a byte reads true or false, and a DWORD prints as signed, so
  // 0xFFFFFFFF gives -1. Dates keep the 24-hour clock even with AM or PM behind them.
  const Case cases[] = {
      {"Total: % items", {Int(3)}, "Total: 3 items"},
      {"Total: % items", {}, ""},  // fewer values than placeholders
      {"100%% done", {}, "100% done"},
      {"%d", {Int(5)}, "5d"},  // the character after a placeholder stays
      {"% and %", {Str("a"), Str("b"), Str("surplus")}, "a and b"},
      {"[%]", {Dbl(2.5)}, "[      2.50]"},
      {"% %", {Byte(1), Byte(0)}, "true false"},
      {"%", {VMValueCell()}, "nil"},
      {"%", {Dword(0xFFFFFFFFu)}, "-1"},
      {"%", {Date(2024, 3, 7, 12, 30, 0)}, "03/07/2024 12:30:00 PM"},  // PM from 12:00 on
      {"%", {Date(2024, 3, 7, 13, 0, 0)}, "03/07/2024 13:00:00 PM"},
      {"%", {Date(2024, 3, 7, 0, 5, 0)}, "03/07/2024 00:05:00 AM"},
      {"<%>", {Int(1)}, "<1>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.text, c.values), c.expected) << c.text;

  // A long result is never cut.
  std::string longText(9000, 'x');
  longText += "%";
  EXPECT_EQ(Format(longText.c_str(), {Str("!")}), std::string(9000, 'x') + "!");

  // No arguments, a missing name or a value that is not text: the empty text.
  EXPECT_STREQ(Call(Routine("TemplateStringFormat"), {}).GetStringText(), "");
  // A name without a value and a value that is not text both give the empty text, whereas a first
  // argument that is not a string, as in the last check, throws.
  EXPECT_STREQ(Call(Routine("TemplateStringFormat"), {Str("nothing")}).GetStringText(), "");
  m_oFacade.SetValue("number", new AppEnvField(4));
  EXPECT_STREQ(Call(Routine("TemplateStringFormat"), {Str("number")}).GetStringText(), "");
  StderrCapture err;
  EXPECT_EQ(CallThrows(Routine("TemplateStringFormat"), {Int(1)}), "Function: TemplateStringFormat Bad Arguments.");
}

TEST_F(TemplateBuiltins, SectionOutputFillsFieldsFromTheMap) {
  VMValueCell x = MapOf({{Str("x"), Str("1")}, {Str("n"), Int(7)}, {Str("v"), Other()}});
  EXPECT_EQ(Section("A$$DocVar(x)$$B", x), "A1B");
  EXPECT_EQ(Section("A$$DocVar(y)$$B", x), "AB");  // not in the map
  EXPECT_EQ(Section("[$$DocVar(n)$$|$$DocVar(v)$$]", x), "[7|]");  // a value of another type writes nothing
  // An empty field name is still a complete field: it is removed and nothing is written for it.
  EXPECT_EQ(Section("$$DocVar()$$", x), "");
  EXPECT_EQ(Section("no fields at all", x), "no fields at all");
  EXPECT_EQ(Section("A$$DocVar(x", x), "A$$DocVar(x");  // no ")$$": the rest once
  EXPECT_EQ(Section("A$$DocVar(x)$$B", MapOf({})), "AB");
  // A missing section writes nothing.
  m_oFacade.GetTemplateOutput().open(m_sFolder + "/none.out");
  Call(Routine("TemplateSectionOutputDirect"), {Str("absent"), x});
  m_oFacade.GetTemplateOutput().close();
  EXPECT_EQ(ReadFile(m_sFolder + "/none.out"), "");
  StderrCapture err;
  // The second argument has to be a map; an integer in its place throws instead of giving empty
  // output.
  EXPECT_EQ(CallThrows(Routine("TemplateSectionOutputDirect"), {Str("section"), Int(1)}),
            "Function: TemplateSectionOutputDirect Bad Arguments.");
}

TEST_F(TemplateBuiltins, RunTemplateFileExpandsWithTheMapsValues) {
  std::string tpl = m_sFolder + "/page.tpl";
  {
    std::ofstream out(tpl);
    // A line with a directive is replaced as a whole by the value, newline included: "Hello
    // $$DocField(name)$$" gives just "World", and on the second line only the first field counts.
    // DocSection then gives "name" a new text, so the last field writes "replaced" with the
    // section's own newline.
    out << "Hello $$DocField(name)$$\n$$DocField(name)$$ $$DocField(n)$$\n$$DocField(n)$$\n$$DocField(flag)$$\n"
           "$$DocField(price)$$\n$$DocField(when)$$\n$$DocField(w)$$\n$$DocField(other)$$\n"
           "$$DocSection(name)$$\nreplaced\nEndSection\n$$DocField(name)$$\n";
  }
  VMValueCell values = MapOf({{Str("name"), Str("World")},
                              {Str("n"), Int(3)},
                              {Str("flag"), Byte(1)},
                              {Str("price"), Dbl(2.5)},
                              {Str("when"), Date(2024, 3, 7, 14, 5, 9)},
                              {Str("w"), Dword(1)},
                              {Int(1), Str("skipped: not a text key")},
                              {Str("other"), Other()}});
  // Neither "made" nor "below" exists yet; the expansion has to create both.
  std::string output = m_sFolder + "/made/below/page.txt";
  VMValueCell r = Call(Routine("RunTemplateFile"), {Str(tpl.c_str()), Str(output.c_str()), values});
  EXPECT_EQ(r.v_type, DT_INTEGER);
  EXPECT_EQ(r.v.iValue, 1);
  // The DWORD 1 comes out with its low byte first, as 0x01000000, and the handle under "other"
  // adds nothing between it and "replaced".
  EXPECT_EQ(ReadFile(output), "WorldWorld3true        2.5003/07/2024 14:05:090x01000000replaced\n");
  // The script's own named values are untouched.
  EXPECT_EQ(m_oFacade.GetValue("name"), nullptr);

  // An empty output text: a temporary file, whose name goes back into a text with room.
  setenv("TMPDIR", m_sFolder.c_str(), 1);
  // The file name comes back through this argument and not through the result, so the text needs
  // enough capacity for a whole path.
  VMValueCell room = Call(Routine("String"), {Int(400)});
  r = Call(Routine("RunTemplateFile"), {Str(tpl.c_str()), room, MapOf({})});
  EXPECT_EQ(r.v.iValue, 1);
  std::string made = room.GetStringText();
  EXPECT_EQ(made.rfind(m_sFolder + "/OUT", 0), 0u) << made;
  // With an empty map the fields before the section write nothing; only the text that the template
  // itself defines is left.
  EXPECT_EQ(ReadFile(made), "replaced\n");
  VMValueCell tight = Str("");
  r = Call(Routine("RunTemplateFile"), {Str(tpl.c_str()), tight, MapOf({})});
  EXPECT_STREQ(tight.GetStringText(), "") << "no room: the name is not written";
  unsetenv("TMPDIR");

  // A template that cannot be read still answers 1.
  StderrCapture err;
  // The result is the same 1 as for success, so only the report on stderr tells the two apart.
  r = Call(Routine("RunTemplateFile"), {Str("/nonexistent/t.tpl"), Str(output.c_str()), MapOf({})});
  EXPECT_EQ(r.v.iValue, 1);
  EXPECT_NE(err.Take().find("Failed To Load Template File: /nonexistent/t.tpl"), std::string::npos);
}

}  // namespace
