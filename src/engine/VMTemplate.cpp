/*
 * Expands a text template line by line into an output file. Lines without a directive are copied
 * and empty lines are dropped; a directive can write a named value, store the following lines
 * under a name, or compile and run them as a script whose result is then written. Directive
 * handlers read from the same line reader as the main loop, so the lines they consume never reach
 * the output as plain text. Named values live in the facade, which is how a script block passes
 * its result back. The path helpers at the end create the folders an output file needs.
 */
#include "engine/VMTemplate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/AppEnvField.h"
#include "engine/VMAssert.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMFacade.h"
#include "engine/VMOutput.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kDirectiveMark = "$$";
constexpr const char* kBlockOpen = "$%";
constexpr const char* kBlockClose = "%$";
constexpr const char* kSectionEnd = "EndSection";

// Expansions in progress on this thread (templates expanded from script blocks).
thread_local int t_iNesting = 0;

// Ties the count to scope, so every return path of an expansion lowers it again.
struct NestingGuard {
  NestingGuard() { ++t_iNesting; }
  ~NestingGuard() { --t_iNesting; }
};

// Opens a template for reading and measures it. Only a regular file is a template: a
// device or a pipe has no length and may never end (a FIFO is opened without waiting for a
// writer, then refused).
FILE* OpenRegularFile(const char* path, size_t& bytes) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The check is made on the open descriptor, so it applies to the very file that will be read,
  // even if the path is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  // Non-blocking mode was needed only for the open itself; the reads that follow use ordinary
  // blocking mode.
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* in = fdopen(fd, "r");
  // A successful fdopen hands the descriptor to the stream, and fclose then closes both. On
  // failure it still belongs to this function.
  if (!in) {
    close(fd);
    return nullptr;
  }
  bytes = static_cast<size_t>(st.st_size);
  return in;
}

bool Contains(std::string_view text, const char* what) { return text.find(what) != std::string_view::npos; }

// A new temporary file prefix + random + suffix in the temporary folder (mkstemps,
// close-on-exec); the descriptor is closed, the file stays. Empty on failure.
std::string MakeTempFile(const char* prefix, const char* suffix) {
  std::string pattern = hx::TempFolder() + prefix + "XXXXXX" + suffix;
  // mkostemps writes the chosen name over the six X characters in place, so it needs a writable,
  // terminated buffer. The suffix length tells it where those characters end.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemps(name.data(), static_cast<int>(strlen(suffix)), O_CLOEXEC);
  if (fd < 0) return std::string();
  close(fd);
  return std::string(name.data());
}

// Removes a file when it goes out of scope.
class ScratchFile {
 public:
  explicit ScratchFile(std::string path) : m_sPath(std::move(path)) {}
  ~ScratchFile() {
    if (!m_sPath.empty()) unlink(m_sPath.c_str());
  }
  // A copy would unlink the same path a second time, so the object cannot be copied.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool IsMade() const { return !m_sPath.empty(); }
  const std::string& Path() const { return m_sPath; }

 private:
  std::string m_sPath;
};

// The text of a named value, as ValueToText writes it.
std::string ValueText(const AppEnvField* value) {
  if (!value) return std::string();
  // The first call, without a buffer, only asks for the length; the second fills the buffer. The
  // length is then capped at the first answer so that the string never reads past what was
  // allocated.
  unsigned room = value->ValueToText(nullptr);
  std::vector<char> buffer(static_cast<size_t>(room) + 1, '\0');
  unsigned n = value->ValueToText(buffer.data());
  if (n > room) n = room;
  return std::string(buffer.data(), n);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every directory prefix of path (separators '/' and '\\'); with file, the last component
// is the file and not a directory.
bool CreatePrefixes(const std::string& posixPath, bool lastIsFile) {
  if (posixPath.empty()) return false;
  size_t end = posixPath.size();
  if (lastIsFile) {
    size_t slash = posixPath.rfind('/');
    if (slash == std::string::npos) return true;  // a bare file name: no directory to make
    end = slash;
  }
  std::string built;
  size_t i = 0;
  if (posixPath[0] == '/') {
    built = "/";
    i = 1;
  }
  while (i < end) {
    size_t next = posixPath.find('/', i);
    if (next == std::string::npos || next > end) next = end;
    std::string part = posixPath.substr(i, next - i);
    i = next + 1;
    // Doubled or trailing slashes give an empty component, which is skipped.
    if (part.empty()) continue;
    built += part;
    if (!IsDirectory(built)) {
      // EEXIST is accepted if a directory is there now, since another process may have made it
      // between the check and mkdir.
      if (mkdir(built.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(built))) return false;
    }
    if (access(built.c_str(), X_OK) != 0) return false;  // can be neither entered nor made
    built += '/';
  }
  return true;
}

}  // namespace

// ---- line reader ----------------------------------------------------------------------------

int VMTemplateLineReader::NextByte() {
  // Reading stops at the size measured on opening, so text added to the file later is not read,
  // even if the template is growing.
  if (m_szLeft == 0) return EOF;
  int c = getc(m_pStream);
  if (c != EOF) --m_szLeft;
  return c;
}

// Returns one line without its line ending. "a\r\n" gives "a", a blank line gives an empty kLine,
// and a last line without a newline still counts as a line. After the end or an error, each
// further call returns kEnd.
VMTemplateLineReader::Result VMTemplateLineReader::ReadLine(std::string& line) {
  line.clear();
  if (m_bEnd || !m_pStream) return kEnd;
  bool any = false;
  for (;;) {
    int c = NextByte();
    if (c == EOF) {
      // getc reports the end and an error alike, so ferror has to tell them apart.
      if (ferror(m_pStream)) {
        m_bFailed = m_bEnd = true;
        return kReadError;
      }
      m_bEnd = true;
      if (!any) return kEnd;
      break;
    }
    any = true;
    if (c == '\n') break;
    // A line of exactly kMaxLineBytes passes if the newline comes next; one byte more ends the
    // reading for good. A carriage return counts towards the limit.
    if (line.size() >= kMaxLineBytes) {
      m_bFailed = m_bEnd = true;
      line.clear();
      return kTooLong;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!m_bStarted) {
    m_bStarted = true;
    // A UTF-8 byte order mark is removed from the first line only, so that it does not end up in
    // the output.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return kLine;
}

// ---- directive parts ------------------------------------------------------------------------

namespace vmtemplate {

// Takes the text between the first two marks. In "<!-- $$DocField(x)$$ -->" the marks are at 5 and
// 18, which gives "DocField(x)". Without a second mark the rest of the line is the directive.
bool ExtractDirective(std::string_view line, std::string& directive) {
  directive.clear();
  size_t first = line.find(kDirectiveMark);
  if (first == std::string_view::npos) return false;
  size_t start = first + 2;
  size_t second = line.find(kDirectiveMark, start);
  directive.assign(line.substr(start, second == std::string_view::npos ? std::string_view::npos : second - start));
  return true;
}

// Uses the first opening and the first closing character. "DocField(Title)" has them at 8 and 14,
// giving "Title". A closing character ahead of the opening one fails, "()" succeeds with an empty
// name, and a name over kMaxNameLength is cut.
bool ExtractName(std::string_view text, char open, char close, std::string& name) {
  name.clear();
  size_t o = text.find(open);
  size_t c = text.find(close);
  if (o == std::string_view::npos || c == std::string_view::npos || c < o) return false;
  std::string_view inner = text.substr(o + 1, c - o - 1);
  if (inner.size() > kMaxNameLength) inner = inner.substr(0, kMaxNameLength);
  name.assign(inner);
  return true;
}

bool IsCommentLine(std::string_view line) { return Contains(line, "<!-- ") && Contains(line, "-->"); }

}  // namespace vmtemplate

// ---- processor ------------------------------------------------------------------------------

bool VMTemplateProcessor::Fail(std::string text) {
  m_sLastError = std::move(text);
  PrintError("%s", m_sLastError.c_str());
  return false;
}

bool VMTemplateProcessor::ProcessTemplate(const char* templatePath, char* outputPath, size_t outputSize) {
  m_sLastError.clear();
  m_sOutputPath.clear();
  const char* templateName = templatePath ? templatePath : "";
  // The test comes before the guard counts this call, so up to kMaxNesting expansions can be in
  // progress on one thread.
  if (t_iNesting >= kMaxNesting) return Fail(std::string("Template Nesting Too Deep: ") + templateName);
  NestingGuard nesting;

  // 1. The output file: the caller's, or a new temporary one.
  bool temporary = false;
  if (outputPath && *outputPath) {
    m_sOutputPath = hx::ToPosixSeparators(outputPath);
    // The result is not checked here, because opening the output below fails and reports the path
    // if it could not be made.
    MakePath(m_sOutputPath.c_str());
  } else {
    m_sOutputPath = MakeTempFile("OUT", ".tmp");
    if (m_sOutputPath.empty()) return Fail("Failed To Create Template Output File");
    temporary = true;
  }
  // Used on the early failure paths. It deletes only a file made here; a file named by the caller
  // stays.
  auto dropTemporary = [&] {
    if (temporary) unlink(m_sOutputPath.c_str());
    m_sOutputPath.clear();
  };

  // 2. The template.
  size_t templateBytes = 0;
  FILE* in = templatePath ? OpenRegularFile(templatePath, templateBytes) : nullptr;
  if (!in) {
    dropTemporary();
    return Fail(std::string("Failed To Load Template File: ") + templateName);
  }

  // 4. The facade's template output.
  std::ofstream& out = m_oFacade.GetTemplateOutput();
  // The facade's output stream serves one expansion at a time, so a second one on the same facade
  // is refused while the first is still writing.
  if (out.is_open()) {
    fclose(in);
    dropTemporary();
    return Fail(std::string("Template Output Already Open: ") + templateName);
  }
  out.clear();
  out.open(m_sOutputPath, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    out.clear();
    fclose(in);
    // The path is copied first because dropTemporary clears the member that the message needs.
    std::string failed = m_sOutputPath;
    dropTemporary();
    return Fail("Failed To Open Template Output File: " + failed);
  }
  // A caller that passes an empty buffer gets the temporary file's name in it, cut to fit: with
  // outputSize 8, seven characters and the terminator.
  if (temporary && outputPath && outputSize > 0) {
    size_t n = m_sOutputPath.size() < outputSize - 1 ? m_sOutputPath.size() : outputSize - 1;
    memcpy(outputPath, m_sOutputPath.data(), n);
    outputPath[n] = '\0';
  }

  // 5. and 6. The lines.
  VMTemplateLineReader reader(in, templateBytes);
  std::string line;
  std::string directive;
  while (reader.ReadLine(line) == VMTemplateLineReader::kLine) {
    if (line.empty()) continue;
    if (!vmtemplate::ExtractDirective(line, directive)) {
      out << line << '\n';
      out.flush();
      continue;
    }
    ProcessDirective(directive, out, reader);
    // The directive's own output comes first, then the line itself if it is an HTML comment. Other
    // directive lines are left out.
    if (vmtemplate::IsCommentLine(line)) {
      out << line << '\n';
      out.flush();
    }
  }

  // 7. Close everything.
  out.flush();
  // The state is saved before close and tested again after it, because closing can fail too. The
  // clear that follows leaves the stream ready for the next expansion.
  bool written = static_cast<bool>(out);
  out.close();
  written = written && !out.fail();
  out.clear();
  fclose(in);
  if (reader.Failed())
    return Fail(std::string("Failed To Read Template File Whole: ") + templateName);
  if (!written) return Fail("Failed To Write Template Output File: " + m_sOutputPath);
  return true;
}

// Keywords are matched anywhere in the directive, and the first of the three block kinds wins.
// DocField is tested on its own, so it can also write its value after one of them. If a name
// cannot be extracted no lines are consumed, and the main loop treats what follows as ordinary
// template text.
void VMTemplateProcessor::ProcessDirective(const std::string& directive, std::ostream& out,
                                           VMTemplateLineReader& in) {
  std::string name;
  if (Contains(directive, "ProcessBlock")) {
    ProcessBlock(out, in, directive);
  } else if (Contains(directive, "DocSection")) {
    if (vmtemplate::ExtractName(directive, '(', ')', name)) StoreText(name, CollectLines(in, kSectionEnd));
  } else if (Contains(directive, "StringBlock")) {
    if (vmtemplate::ExtractName(directive, '(', ')', name)) {
      ReadBlockOpening(in, __LINE__);
      StoreText(name, CollectLines(in, kBlockClose));
    }
  }
  if (Contains(directive, "DocField") && vmtemplate::ExtractName(directive, '(', ')', name)) WriteValue(out, name);
}

// The name in parentheses is the value to write afterwards, the one in square brackets the entry
// to run: "ProcessBlock(Result)[Main]" runs Main and then writes Result. The value is written even
// if the script did not compile. The return value tells only whether it compiled, not how the run
// went.
bool VMTemplateProcessor::ProcessBlock(std::ostream& out, VMTemplateLineReader& in, const std::string& directive) {
  std::string var;
  std::string entry;
  if (!vmtemplate::ExtractName(directive, '(', ')', var) || !vmtemplate::ExtractName(directive, '[', ']', entry))
    return false;
  ReadBlockOpening(in, __LINE__);
  std::string script = CollectLines(in, kBlockClose);

  // The block's scratch file: it goes on every path.
  ScratchFile scratch(MakeTempFile("OUT", ""));
  if (!scratch.IsMade()) return false;
  bool compiled = CompileAndRunBlock(script, entry);
  WriteValue(out, var);
  return compiled;
}

bool VMTemplateProcessor::CompileAndRunBlock(const std::string& script, const std::string& entry) {
  // Each block runs in an engine of its own that lasts for this call and borrows the host window,
  // current folder and context of the outer one.
  VMFacade nested(false, nullptr);
  VMCore& core = nested.GetCore();
  core.GetMachine().m_hHostWindow = m_oFacade.GetCore().GetMachine().m_hHostWindow;
  // A block's engine stands where the engine that expands the template stands.
  core.GetMachine().SetCurrentDirectory(m_oFacade.GetCore().GetMachine().GetCurrentDirectory());
  // The script's named values and its template output are those of the template.
  core.SetContext(&m_oFacade);
  core.GetInterpreter().SetDebuggerHook(nullptr);
  nested.m_poDebuggerHook = nullptr;

  VMDebuggerHook* hook = m_oFacade.GetCore().GetInterpreter().GetDebuggerHook();
  bool compiled = false;
  if (hook) {
    // A debug run: the block becomes a file of its own that the debugger can show.
    VMCore* outerCore = hook->m_poCore;
    core.GetCompiler().SetShowLines(true);
    core.GetInterpreter().SetDebuggerHook(hook);
    hook->m_poCore = &core;
    nested.m_poDebuggerHook = hook;
    std::string path = MakeTempFile("OUT", ".orvin");
    if (!path.empty()) {
      std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
      file << script;
      file.close();
      compiled = nested.CompileFile(path.c_str());
      if (compiled) nested.RunEntry(entry.c_str());
    }
    // The outer engine goes on under the same hook.
    hook->m_poCore = outerCore;
  } else {
    compiled = nested.CompileText(script.c_str());
    if (compiled) nested.RunEntry(entry.c_str());
  }
  return compiled;
}

// Reads from the template's own facade. A missing or empty value writes nothing, not even a line
// break.
void VMTemplateProcessor::WriteValue(std::ostream& out, const std::string& name) {
  std::string text = ValueText(m_oFacade.GetValue(name.c_str()));
  if (text.empty()) return;
  out << text;
  out.flush();
}

// The line holding endMark is consumed and dropped. Collected lines are taken as they stand, so
// directives inside them are not expanded. The end of the template or a read error also stops the
// loop, and the text gathered so far is returned.
std::string VMTemplateProcessor::CollectLines(VMTemplateLineReader& in, const char* endMark) {
  std::string text;
  std::string line;
  while (in.ReadLine(line) == VMTemplateLineReader::kLine) {
    if (Contains(line, endMark)) break;
    text += line;
    text += '\n';
  }
  return text;
}

// Consumes one line whether or not it holds the opening mark. The caller passes its own line
// number so that the assertion names the place that expected the block.
void VMTemplateProcessor::ReadBlockOpening(VMTemplateLineReader& in, int line) {
  std::string opening;
  if (in.ReadLine(opening) != VMTemplateLineReader::kLine) opening.clear();
  VM_ASSERT(Contains(opening, kBlockOpen), "strstr( achTemplateLine, ccProcDelimOpen )", kSourceUnit, line);
}

void VMTemplateProcessor::StoreText(const std::string& name, const std::string& text) {
  AppEnvField* value = new AppEnvField(text.c_str());
  // The facade takes over the new value if SetValue succeeds; otherwise it is still owned here and
  // must be deleted.
  if (!m_oFacade.SetValue(name.c_str(), value)) delete value;
}

// ---- paths ----------------------------------------------------------------------------------

bool VMTemplateProcessor::MakePath(const char* path) {
  if (!path || !*path) return false;
  std::string posix = hx::ToPosixSeparators(path);
  if (posix.back() == '/') return false;  // names no file
  if (!CreatePrefixes(posix, true)) return false;
  int fd = open(posix.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool VMTemplateProcessor::MakeDirectoryPath(const char* path) { return CreateDirectories(path); }

bool VMTemplateProcessor::CreateDirectories(const char* path) {
  if (!path || !*path) return false;
  return CreatePrefixes(hx::ToPosixSeparators(path), false);
}

// The separator written is '/', and a path that already ends in either kind is left alone. The
// buffer must have room for one more character: in 5 bytes "abc" becomes "abc/", while "abcd"
// stays as it is. Empty or unterminated text is not touched.
void VMTemplateProcessor::AppendBackslash(char* path, size_t size) {
  if (!path || size == 0) return;
  size_t n = strnlen(path, size);
  if (n == 0 || n >= size) return;
  if (path[n - 1] == '/' || path[n - 1] == '\\') return;
  if (n + 1 >= size) return;
  path[n] = '/';
  path[n + 1] = '\0';
}
