/*
 * Reads and writes whole files through POSIX descriptors, converting line ends only for the calls
 * that work on lines. Every operation gets its descriptor from OpenFile, which also settles an
 * empty name, and the writing calls pass it on to WriteBytes, which closes it. The edit and list
 * box calls check their control first and then build on the file calls. Failures end up in one
 * error text that the object keeps until it is cleared or replaced.
 */
#include "designer/model/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileIo.h"
#include "platform/Utf8.h"
#include "platform/Win32Error.h"

namespace {

ITextFileChooser* g_pChooser = nullptr;
constexpr size_t kMaxErrorText = 255;
const char kBadWindow[] = "Bad Window handle as parameter";

// Splits what a text-mode read gives: CR LF ends a line like LF, a last line without an
// end is still a line, and a final line end does not start an empty one.
std::vector<std::string> SplitTextModeLines(const std::string& bytes) {
  // For example, "a\r\nb\n\nc" gives "a", "b", "" and "c". One CR at most is dropped per line, and
  // a CR at the very end of the file stays, as no LF follows it.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    size_t next = end == std::string::npos ? bytes.size() : end + 1;
    size_t stop = end == std::string::npos ? bytes.size() : end;
    // Without stop > at, an empty line would look at the byte before its own start, which for the
    // first line lies outside the text.
    if (end != std::string::npos && stop > at && bytes[stop - 1] == '\r') --stop;
    lines.emplace_back(bytes, at, stop - at);
    at = next;
  }
  return lines;
}

}  // namespace

void SetTextFileChooser(ITextFileChooser* chooser) { g_pChooser = chooser; }
ITextFileChooser* GetTextFileChooser() { return g_pChooser; }

CTextFile::CTextFile(const std::string& extension, const std::string& lineEnd)
    : m_sExtension(extension), m_sLineEnd(lineEnd) {}

CTextFile::~CTextFile() = default;

bool CTextFile::AskForFileName(bool save, std::string& name) {
  CTextFileRequest request;
  request.bSave = save;
  request.sDefaultExtension = m_sExtension;
  if (!m_sExtension.empty()) {
    request.sFilter = m_sExtension + "-files (*." + m_sExtension + ")|*." + m_sExtension + "|All Files (*.*)|*.*||";
  }
  std::string chosen;
  // No chooser, a cancel and an empty answer all count as no choice, and name is then left as it
  // was.
  if (g_pChooser == nullptr || !g_pChooser->Choose(request, chosen) || chosen.empty()) return false;
  name = chosen;
  return true;
}

void CTextFile::SetErrorFromErrno(int err) {
  uint32_t code = hx::Win32ErrorFromErrno(err);
  std::string text = hx::SystemErrorText(code);
  if (text.empty()) text = hx::FormatError(code);
  // The cut goes to the start of the character that holds byte 255, so a character across the
  // limit is dropped whole.
  if (text.size() > kMaxErrorText) text.resize(hx::Utf8SequenceStart(text.c_str(), kMaxErrorText));
  m_sErrorMessage = text;
}

// A cancelled question returns -1 without touching the error text; that is how callers can tell it
// from a failed open.
int CTextFile::OpenFile(std::string& name, Open how, bool save) {
  if (name.empty() && !AskForFileName(save, name)) return -1;
  int flags = O_CLOEXEC;
  switch (how) {
    case Open::kRead: flags |= O_RDONLY; break;
    // O_TRUNC empties an existing file at the open, so its old content is gone even if the write
    // then fails.
    case Open::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Open::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) SetErrorFromErrno(errno);
  return fd;
}

// Takes over fd and closes it whether or not the write succeeds.
bool CTextFile::WriteBytes(int fd, const std::string& bytes) {
  bool ok = hx::WriteAll(fd, bytes.data(), bytes.size()) || bytes.empty();
  // Saved before close, which may set errno itself. A close error counts only if the write
  // succeeded, so the first failure is the one reported.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // A write that fails after the open (a full disk) must not look like a saved file.
  if (!ok) SetErrorFromErrno(err);
  return ok;
}

std::string CTextFile::TextModeBytes(const std::vector<std::string>& lines) const {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += m_sLineEnd;
  }
  std::string stored;
  // Leaves room for one added CR per 16 bytes; more line feeds than that merely make the string
  // grow.
  stored.reserve(out.size() + out.size() / 16);
  for (char c : out) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

bool CTextFile::ReadTextFile(std::string& name, std::vector<std::string>& lines) {
  ClearError();
  int fd = OpenFile(name, Open::kRead, false);
  if (fd < 0) return false;
  std::string bytes;
  bool ok = hx::ReadToEnd(fd, &bytes);
  // Kept because the close that follows may change errno.
  int err = errno;
  ::close(fd);
  if (!ok) {
    SetErrorFromErrno(err);
    return false;
  }
  // Reached only after a complete read, so a failure leaves the caller's lines untouched.
  lines = SplitTextModeLines(bytes);
  return true;
}

bool CTextFile::ReadTextFileAsString(std::string& name, std::string& text) {
  text.clear();
  std::vector<std::string> lines;
  if (!ReadTextFile(name, lines)) return false;
  // Each line gets m_sLineEnd, the last one too: with the default "\n", a file holding "a\r\nb"
  // comes back as "a\nb\n".
  for (const std::string& line : lines) {
    text += line;
    text += m_sLineEnd;
  }
  return true;
}

bool CTextFile::WriteLinesToFile(std::string& name, const std::vector<std::string>& lines) {
  ClearError();
  int fd = OpenFile(name, Open::kCreate, true);
  if (fd < 0) return false;
  return WriteBytes(fd, TextModeBytes(lines));
}

bool CTextFile::WriteStringToFile(std::string& name, const std::string& text) {
  ClearError();
  int fd = OpenFile(name, Open::kCreate, true);
  if (fd < 0) return false;
  return WriteBytes(fd, text);
}

// As the error text is not cleared here, after a cancelled name it may still hold the message of
// an earlier call.
bool CTextFile::AppendStringToFile(std::string& name, const std::string& text) {
  int fd = OpenFile(name, Open::kAppend, true);
  if (fd < 0) return false;
  return WriteBytes(fd, text);
}

bool CTextFile::AppendLinesToFile(std::string& name, const std::vector<std::string>& lines) {
  int fd = OpenFile(name, Open::kAppend, true);
  if (fd < 0) return false;
  return WriteBytes(fd, TextModeBytes(lines));
}

bool CTextFile::IsValidWindow(const ITextEditControl* edit) {
  if (edit != nullptr && edit->IsWindow()) return true;
  m_sErrorMessage = kBadWindow;
  return false;
}

bool CTextFile::IsValidWindow(const IListBoxControl* list) {
  if (list != nullptr && list->IsWindow()) return true;
  m_sErrorMessage = kBadWindow;
  return false;
}

bool CTextFile::LoadIntoEdit(std::string& name, ITextEditControl* edit) {
  ClearError();
  // Checked before the file is opened, so a missing control does not bring up the file question.
  if (!IsValidWindow(edit)) return false;
  std::string text;
  if (!ReadTextFileAsString(name, text)) return false;
  edit->SetWindowText(text);
  return true;
}

bool CTextFile::LoadIntoListBox(std::string& name, IListBoxControl* list) {
  ClearError();
  if (!IsValidWindow(list)) return false;
  std::vector<std::string> lines;
  if (!ReadTextFile(name, lines)) return false;
  // Empty lines are skipped, and the new entries join whatever the list already holds.
  for (const std::string& line : lines)
    if (!line.empty()) list->AddString(line);
  return true;
}

bool CTextFile::SaveFromEdit(std::string& name, ITextEditControl* edit) {
  ClearError();
  if (!IsValidWindow(edit)) return false;
  return WriteStringToFile(name, edit->GetWindowText());
}

bool CTextFile::SaveFromListBox(std::string& name, IListBoxControl* list) {
  ClearError();
  if (!IsValidWindow(list)) return false;
  std::vector<std::string> lines;
  for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetText(i));
  return WriteLinesToFile(name, lines);
}
