/*
 * Builds an error's fields, formats them as one line of text and delivers that line to a stream or
 * a message box. Both constructors go through SetLocation, then fill in the name and description.
 * Write and Show both start from GetReport and cut their own copy, so the stored description keeps
 * its full length. Show also turns the kind and the user's answer into a request to quit.
 */
#include "engine/VMException.h"

#include <cstring>

#include "engine/host/HostServices.h"

namespace {
constexpr int kMaxReport = 1024;

// Cuts a report to the bounded length without splitting a UTF-8 sequence.
void Bound(VMString& text) {
  if (text.GetLength() <= kMaxReport) return;
  // The byte at cut is the first one dropped; while it is a continuation byte, the cut moves back
  // to the start of its character, at most 3 bytes. A 3-byte character at 1022 to 1024 gives a cut
  // of 1022.
  int cut = kMaxReport;
  while (cut > 0 && kMaxReport - cut < 3 && (static_cast<unsigned char>(*text[cut]) & 0xC0) == 0x80) --cut;
  text.Truncate(cut);
}
const char* const kCollectionTexts[] = {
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
}  // namespace

VMException::VMException(const char* sourceFile, int line, const char* description, int kind) {
  m_iKind = kind;
  m_iLine = line;
  m_iErrorCode = 0;
  // SetLocation also resets the error name to "unknown", so the real name has to be set after it.
  SetLocation(sourceFile, line);
  if (description) m_sDescription.Append(description);
  m_sErrorName = "Internal Error";
}

VMException::VMException(const char* sourceFile, int line, int code, int kind) {
  SetLocation(sourceFile, line);
  m_iErrorCode = code;
  m_iKind = kind;
  m_sDescription = CollectionErrorText(code);
  m_sErrorName = "Collections Error";
}

VMException::~VMException() = default;

const char* VMException::CollectionErrorText(int code) {
  // Codes count from 1 and the table from 0: code 7 reads entry 6, "Record not found".
  if (code >= 1 && code <= 11) return kCollectionTexts[code - 1];
  return "Unexpected Collection exception";
}

const char* VMException::KindPrefix(int kind) {
  switch (kind) {
    case KIND_INFO: return "INFO: ";
    case KIND_WARNING: return "WARNING: ";
    case KIND_ERROR: return "ERROR: ";
    case KIND_FATAL: return "FATAL ERROR: ";
    default: return "";
  }
}

void VMException::SetLocation(const char* sourceFile, int line) {
  m_sErrorName = "unknown";
  if (sourceFile) {
    // Name and extension only; both separators count, for paths that came from elsewhere.
    const char* base = sourceFile;
    // Each separator moves base past it, so the last one wins: "src/engine/a.cpp" gives "a.cpp".
    for (const char* p = sourceFile; *p; ++p)
      if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    m_sLocation = base;
  }
  m_iLine = line;
}

// The kind is kept, so a later report still gets its prefix.
void VMException::Clear() {
  m_iErrorCode = 0;
  m_sDescription.Empty();
  m_sErrorName.Empty();
  m_sLocation.Empty();
  m_iLine = 0;
}

VMString VMException::GetReport() const {
  VMString report;
  if (m_sDescription.IsEmpty()) {
    report.Format("Error[%s][%d] Location[%s](%d)", m_sErrorName.GetText(), m_iErrorCode, m_sLocation.GetText(),
                  m_iLine);
  } else {
    report.Format("Error[%s][%d] Location[%s](%d) Description: %s ", m_sErrorName.GetText(), m_iErrorCode,
                  m_sLocation.GetText(), m_iLine, m_sDescription.GetText());
  }
  return report;
}

std::ostream& VMException::Write(std::ostream& out) {
  VMString report = GetReport();
  Bound(report);
  out << KindPrefix(m_iKind) << report.GetText() << '\n';
  out.flush();
  return out;
}

int VMException::Show() {
  VMString text = GetReport();
  // Cut before the closing sentence is added, so a long report can't push out the question.
  Bound(text);
  uint32_t flags;
  switch (m_iKind) {
    case KIND_ERROR:
      text.Append("\r\nClick 'Yes' to Terminate Program, or 'No' to Continue");
      flags = hx::MB_YESNO | hx::MB_ICONEXCLAMATION;
      break;
    case KIND_FATAL:
      text.Append("\r\nProgram will terminate");
      flags = hx::MB_OK | hx::MB_ICONHAND;
      break;
    default:
      flags = hx::MB_OK | hx::MB_ICONINFORMATION;
      break;
  }
  hx::HostServices& host = hx::Host();
  host.MessageBeep(flags);
  int answer = host.MessageBox(text.GetText(), "VMException Message", flags);
  // For an error, any answer but No ends the program, including a box that returns no button; a
  // fatal error ends it whatever the answer.
  if ((m_iKind == KIND_ERROR && answer != hx::IDNO) || m_iKind == KIND_FATAL) {
    host.PostQuitMessage(1);
    return 1;
  }
  return 0;
}
