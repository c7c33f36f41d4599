#pragma once
// The template processor: turns a template file into an output document for a facade.
//
// Template text is copied through line by line; a line holding "$$" carries a directive
// between its first "$$" and the next one, which defines a named section or string block
// (kept as text values among the facade's named values), writes a named value, or runs a
// block of embedded script in a nested engine whose named values and template output are
// those of the facade:
//
//   $$ProcessBlock(var)[entry]$$   then a "$%" line, script lines, a "%$" line: compiles
//                                  the script, runs entry, then writes the value var
//   $$DocSection(name)$$           then text lines up to a line holding "EndSection"
//   $$StringBlock(name)$$          then a "$%" line, text lines, a "%$" line
//   $$DocField(name)$$             writes the value name
//
// Keywords are found anywhere in the directive ("ProcessBlock" first, then "DocSection",
// then "StringBlock"; "DocField" is looked at for every directive). Names lie between
// the first "(" and the first ")" (the entry between the first "[" and the first "]");
// a closing mark before its opening mark gives no name. A directive line that holds both
// "<!-- " and "-->" is written out whole after the directive's own output. Empty lines
// are dropped.
//
// Lines end at LF (a CR before it is dropped) and are read whole, whatever their length
// and whatever bytes they hold (UTF-8 passes through); a line beyond kMaxLineBytes ends
// the expansion with failure instead of being cut. The scratch file of a script block is
// made with mkstemp and removed on every path; the default output file (its name is
// handed back) and, under a debugger, the script file of a block are kept.
//
// One processor works for one facade on the facade's thread; nested expansions (a block
// whose script expands another template) are limited to kMaxNesting levels per thread.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

class VMFacade;

// Reads the lines of a template.
class VMTemplateLineReader {
 public:
  static constexpr size_t kMaxLineBytes = 1 << 20;

  enum Result { kLine, kEnd, kTooLong, kReadError };

  // The stream stays the caller's. At most limit bytes are read: a template is read to
  // the length it had when it was opened, so a file that keeps growing still ends. A
  // UTF-8 byte-order mark at the start is no part of the first line.
  explicit VMTemplateLineReader(FILE* stream, size_t limit = SIZE_MAX) : m_pStream(stream), m_szLeft(limit) {}

  // The next line without its LF (and without a CR just before it). kEnd when the input
  // has no further character; kTooLong when the line passes kMaxLineBytes (the reader
  // then stays at the end); kReadError when the stream failed.
  Result ReadLine(std::string& line);
  // Set once ReadLine answered kTooLong or kReadError.
  bool Failed() const { return m_bFailed; }

 private:
  int NextByte();

  FILE* m_pStream;
  size_t m_szLeft;
  bool m_bFailed = false;
  bool m_bEnd = false;
  bool m_bStarted = false;
};

// The parts of a directive line.
namespace vmtemplate {

constexpr size_t kMaxNameLength = 255;

// True when the line holds "$$"; directive becomes the text between its first "$$" and
// the next "$$" (or the rest of the line when no second one follows).
bool ExtractDirective(std::string_view line, std::string& directive);
// The text between the first open and the first close mark of text, cut to
// kMaxNameLength characters; false (name empty) when either is missing or the close
// mark comes first.
bool ExtractName(std::string_view text, char open, char close, std::string& name);
// True when a directive line is also written out whole.
bool IsCommentLine(std::string_view line);

}  // namespace vmtemplate

class VMTemplateProcessor {
 public:
  static constexpr const char* kSourceUnit = "Utilities/VMFacade";
  // The room a caller's output path buffer has by default.
  static constexpr size_t kMaxPath = 260;
  static constexpr int kMaxNesting = 16;

  explicit VMTemplateProcessor(VMFacade& facade) : m_oFacade(facade) {}
  virtual ~VMTemplateProcessor() = default;
  VMTemplateProcessor(const VMTemplateProcessor&) = delete;
  VMTemplateProcessor& operator=(const VMTemplateProcessor&) = delete;

  // Expands the template into outputPath, or, when outputPath is null or empty, into a new
  // temporary file (prefix "OUT", extension .tmp) whose name is copied into outputPath
  // (when given; cut to outputSize - 1 characters; GetOutputPath holds it whole). False
  // when the template or the output cannot be opened, when the facade's template output
  // is already open, or when the template cannot be read whole.
  bool ProcessTemplate(const char* templatePath, char* outputPath, size_t outputSize = kMaxPath);

  // The output file of the last expansion, and the text of its failure ("" after success).
  const std::string& GetOutputPath() const { return m_sOutputPath; }
  const std::string& GetLastError() const { return m_sLastError; }

  // Runs one directive; may read further lines from in.
  void ProcessDirective(const std::string& directive, std::ostream& out, VMTemplateLineReader& in);
  // The script-block directive: true when the block compiled.
  bool ProcessBlock(std::ostream& out, VMTemplateLineReader& in, const std::string& directive);

  // Creates every directory of a file path and the file itself (empty, when missing).
  static bool MakePath(const char* path);
  // Creates every directory of a directory path.
  static bool MakeDirectoryPath(const char* path);
  // Walks the path's components (separated by '/' or '\\'), entering or creating each
  // directory in turn; false as soon as one can neither be entered nor created, or for
  // an empty path. The process's current directory is never changed.
  static bool CreateDirectories(const char* path);
  // Appends '/' unless the path is empty or already ends with a separator; the buffer
  // holds size bytes (nothing is appended when there is no room).
  static void AppendBackslash(char* path, size_t size = kMaxPath);

 protected:
  // Compiles script (text, or under a debugger a kept .orvin file) in a nested engine whose
  // context is the facade, and runs entry when it compiled; true when it compiled.
  virtual bool CompileAndRunBlock(const std::string& script, const std::string& entry);

 private:
  // Writes the text of the named value (nothing when absent or empty) and flushes.
  void WriteValue(std::ostream& out, const std::string& name);
  // Reads lines up to one holding endMark (or the end), each followed by "\n".
  std::string CollectLines(VMTemplateLineReader& in, const char* endMark);
  // Reads the line that must open a block.
  void ReadBlockOpening(VMTemplateLineReader& in, int line);
  // Stores text under name among the facade's named values.
  void StoreText(const std::string& name, const std::string& text);
  bool Fail(std::string text);

  VMFacade& m_oFacade;
  std::string m_sOutputPath;
  std::string m_sLastError;
};
