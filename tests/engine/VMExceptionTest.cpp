/*
 * Checks how an exception turns a source path, a line number and either free text or a collection
 * error code into a one-line report, and how that report reaches a stream or a message box. Most
 * tests build the object directly and compare its getters with the full report text. One goes
 * through the throwing macro and takes over the pointer it catches. The last one swaps in a
 * recording host, which has to be installed before the exception is shown and removed before it
 * goes out of scope.
 */
#include "engine/VMException.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/host/HostServices.h"

namespace {

TEST(VMException, OneLineReport) {
  struct Case {
    const char* source;
    int line;
    const char* description;
    const char* report;
  };
  // The location keeps only what follows the last slash or backslash, and a null source leaves
  // empty brackets. A null or empty description drops the whole "Description:" part with its
  // trailing space. The "100% %s" row must come out unchanged, so the text can't be used as a
  // format.
  const Case cases[] = {
      {"/build/src/engine/VMMachine.cpp", 12, "x",
       "Error[Internal Error][0] Location[VMMachine.cpp](12) Description: x "},
      {"C:\\src\\Utilities\\VMCore.cpp", 7, "bad value", "Error[Internal Error][0] Location[VMCore.cpp](7) Description: bad value "},
      {"plain.orvin", 1, nullptr, "Error[Internal Error][0] Location[plain.orvin](1)"},
      {"a/b.c", 3, "", "Error[Internal Error][0] Location[b.c](3)"},
      {nullptr, 5, "100% %s", "Error[Internal Error][0] Location[](5) Description: 100% %s "},
  };
  for (const Case& c : cases) {
    VMException e(c.source, c.line, c.description, VMException::KIND_ERROR);
    EXPECT_EQ(std::string(e.GetReport().GetText()), c.report);
    EXPECT_EQ(std::string(e.GetErrorName().GetText()), "Internal Error");
    EXPECT_EQ(e.GetErrorCode(), 0);
    EXPECT_EQ(e.GetKind(), VMException::KIND_ERROR);
  }
}

TEST(VMException, CollectionErrorTexts) {
  const char* texts[] = {
      "Memory allocation failed",
      "Attempt to use empty collection.",
      "Failed to allocate array",
      "Can't copy from NULL collection.",
      "Working pointer not initialized",
      "Collection Overflowed capacity",
      "Record not found",
      "Collection has no locks to remove",
      "Collection lock count at maximum",
      "Attempt to change locked Collection",
      "Illegal Type Attempted for Collection Key",
  };
  // Codes count from 1, so code 11 reads texts[10], the last entry.
  for (int code = 1; code <= 11; ++code) {
    VMException e("/src/engine/VMHashTable.cpp", 40, code, VMException::KIND_FATAL);
    EXPECT_EQ(std::string(e.GetDescription().GetText()), texts[code - 1]) << code;
    EXPECT_EQ(std::string(e.GetErrorName().GetText()), "Collections Error");
    EXPECT_EQ(e.GetErrorCode(), code);
    EXPECT_EQ(e.GetKind(), VMException::KIND_FATAL);
    EXPECT_EQ(std::string(e.GetReport().GetText()), std::string("Error[Collections Error][") + std::to_string(code) +
                                                        "] Location[VMHashTable.cpp](40) Description: " +
                                                        texts[code - 1] + " ");
  }
  // 0 and 12 lie just outside the known range: the text falls back to a general one, but the code
  // is kept as given.
  for (int code : {0, 12, -1}) {
    VMException e("x.cpp", 1, code, VMException::KIND_FATAL);
    EXPECT_EQ(std::string(e.GetDescription().GetText()), "Unexpected Collection exception") << code;
    EXPECT_EQ(e.GetErrorCode(), code);
  }
}

TEST(VMException, WriteAddsTheKindPrefixAndOneLineEnd) {
  const char* prefixes[] = {"INFO: ", "WARNING: ", "ERROR: ", "FATAL ERROR: ", ""};
  // Kind 7 has no prefix of its own, so its line starts directly with the report.
  const int kinds[] = {0, 1, 2, 3, 7};
  for (int i = 0; i < 5; ++i) {
    VMException e("/src/unit.cpp", 12, "x", kinds[i]);
    std::ostringstream out;
    EXPECT_EQ(&e.Write(out), &out);
    EXPECT_EQ(out.str(), std::string(prefixes[i]) + "Error[Internal Error][0] Location[unit.cpp](12) Description: x \n");
  }
  // A report longer than 1,024 characters is cut, never split inside a character.
  std::string longText;
  // Each é is two bytes, so the text alone is 1,600 bytes. The report's header takes 57, so a cut
  // at exactly 1,024 would keep 967 bytes of text, an odd number, and end on half a character.
  for (int i = 0; i < 800; ++i) longText += "\xc3\xa9";
  VMException e("u.cpp", 1, longText.c_str(), 0);
  std::ostringstream out;
  e.Write(out);
  std::string text = out.str();
  ASSERT_EQ(text.substr(0, 6), "INFO: ");
  // Drops the six bytes of "INFO: " and the final line end, seven in all.
  std::string report = text.substr(6, text.size() - 7);
  EXPECT_LE(report.size(), 1024u);
  EXPECT_GE(report.size(), 1022u);
  // 0xC3 is the lead byte of é; ending on it would mean its second byte was lost.
  EXPECT_NE(static_cast<unsigned char>(report.back()), 0xC3);
}

TEST(VMException, ClearKeepsTheKind) {
  VMException e("/a/b.cpp", 9, "text", VMException::KIND_WARNING);
  e.Clear();
  EXPECT_EQ(e.GetKind(), VMException::KIND_WARNING);
  EXPECT_EQ(e.GetLine(), 0);
  EXPECT_EQ(e.GetErrorCode(), 0);
  EXPECT_TRUE(e.GetDescription().IsEmpty());
  EXPECT_TRUE(e.GetErrorName().IsEmpty());
  EXPECT_TRUE(e.GetLocation().IsEmpty());
  e.SetLocation(nullptr, 4);  // a null source keeps the location
  // Clear left the name empty; setting a location fills it with "unknown" and takes the new line
  // number even though the source is null.
  EXPECT_EQ(std::string(e.GetErrorName().GetText()), "unknown");
  EXPECT_EQ(e.GetLine(), 4);
}

TEST(VMException, ThrownAsAPointer) {
  try {
    VM_THROW("thrown", VMException::KIND_ERROR);
  } catch (VMException* e) {
    // The macro throws a pointer, so the catcher has to delete the object.
    std::unique_ptr<VMException> owned(e);
    EXPECT_EQ(std::string(e->GetLocation().GetText()), "VMExceptionTest.cpp");
    EXPECT_EQ(std::string(e->GetDescription().GetText()), "thrown");
  }
}

// A host that answers every box with a fixed button and records what it was asked.
class AnsweringHost : public hx::HostServices {
 public:
  explicit AnsweringHost(int answer) : m_answer(answer) {}
  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t, int) override {
    m_text = text;
    m_caption = caption;
    m_flags = flags;
    return m_answer;
  }
  void MessageBeep(uint32_t flags) override { m_beep = flags; }
  void PostQuitMessage(int code) override { m_quit = code; }

  int m_answer;
  std::string m_text, m_caption;
  // Start values that mark a call never made, as -1 does for the quit code.
  uint32_t m_flags = 0xFFFF, m_beep = 0xFFFF;
  int m_quit = -1;
};

TEST(VMException, ShowAsksByKindAndQuitsWhenTold) {
  struct Case {
    int kind;
    int answer;
    const char* suffix;
    uint32_t flags;
    int quit;
  };
  // An error quits only on Yes, a fatal one after its OK box, and the other two kinds never.
  const Case cases[] = {
      {VMException::KIND_ERROR, hx::IDNO, "\r\nClick 'Yes' to Terminate Program, or 'No' to Continue",
       hx::MB_YESNO | hx::MB_ICONEXCLAMATION, -1},
      {VMException::KIND_ERROR, hx::IDYES, "\r\nClick 'Yes' to Terminate Program, or 'No' to Continue",
       hx::MB_YESNO | hx::MB_ICONEXCLAMATION, 1},
      {VMException::KIND_FATAL, hx::IDOK, "\r\nProgram will terminate", hx::MB_OK | hx::MB_ICONHAND, 1},
      {VMException::KIND_INFO, hx::IDOK, "", hx::MB_OK | hx::MB_ICONINFORMATION, -1},
      {VMException::KIND_WARNING, hx::IDOK, "", hx::MB_OK | hx::MB_ICONINFORMATION, -1},
  };
  for (const Case& c : cases) {
    AnsweringHost host(c.answer);
    hx::SetHost(&host);
    VMException e("/s/u.cpp", 3, "d", c.kind);
    EXPECT_EQ(e.Show(), c.quit == 1 ? 1 : 0);
    // The host is local to this pass of the loop, so it is uninstalled before it is destroyed.
    hx::SetHost(nullptr);
    EXPECT_EQ(host.m_text, std::string("Error[Internal Error][0] Location[u.cpp](3) Description: d ") + c.suffix);
    EXPECT_EQ(host.m_caption, "VMException Message");
    EXPECT_EQ(host.m_flags, c.flags);
    EXPECT_EQ(host.m_beep, c.flags);
    EXPECT_EQ(host.m_quit, c.quit) << c.kind;
  }
}

}  // namespace
