#pragma once
// The markup parser: turns a NUL-terminated 8-bit markup text (elements, attributes,
// character entities, comments, CDATA sections, DOCTYPE and other declarations,
// processing instructions) into a tree below a root element "[Root]", reports numbered
// errors with line and column, and writes a tree back to a file (three-space indent,
// CR LF line ends, text wrapped at 80 columns).
//
// A recursive-descent parser whose every step is virtual, so that the HTML parser can
// change single rules. Text is UTF-8: character references decode to UTF-8, the writer
// encodes only what the markup needs and never splits a UTF-8 sequence. A parser keeps no
// state between documents; two parsers may run at once on two threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/markup/VMParserElement.h"
#include "net/markup/VMParserHashTable.h"
#include "net/markup/VMParserOutput.h"
#include "net/markup/VMParserString.h"

class VMParser {
 public:
  using ErrorHandler = void (*)(int number, const char* message, int line, int column, void* data);

  // Token kinds of the tokenizer.
  static constexpr int kTokenNone = -1;
  static constexpr int kTokenStartTag = 0;      // "<" then anything but "?", "/", "!"
  static constexpr int kTokenEndTag = 1;        // "</"
  static constexpr int kTokenInstruction = 2;   // "<?"
  static constexpr int kTokenClose = 4;         // ">"
  static constexpr int kTokenEmptyClose = 5;    // "/>"
  static constexpr int kTokenComment = 6;       // "<!--"
  static constexpr int kTokenMarkup = 7;        // "<!" not followed by "--"
  static constexpr int kTokenCommentEnd = 8;    // "-->"
  static constexpr int kTokenEquals = 9;        // "="
  static constexpr int kTokenDoubleQuote = 10;  // '"'
  static constexpr int kTokenSingleQuote = 11;  // "'"
  static constexpr int kTokenText = 12;         // any other character

  // Elements nest at most this deep; deeper content fails with error 111.
  static constexpr int kMaxDepth = 256;
  // Declared entities may add at most this many bytes to one document (error 112).
  static constexpr int64_t kMaxEntityExpansion = 16 * 1024 * 1024;
  static constexpr int kLineWidth = 80;

  VMParser();
  VMParser(const VMParser&) = delete;
  VMParser& operator=(const VMParser&) = delete;
  virtual ~VMParser();

  // 1 parsed, 0 failed (what was built so far stays under the root).
  int ParseBuffer(const char* text);
  int ParseFile(const char* path);
  // 1 when the whole tree was written; 0 when the root has no children, the tree is
  // deeper than a parse could read back, or the file cannot be created or written.
  int SaveFile(const char* path);
  int IsEmpty() const;
  void SetErrorHandler(ErrorHandler handler, void* data);

  VMParserElement& GetRoot() { return m_oRoot; }
  const VMParserElement& GetRoot() const { return m_oRoot; }
  int GetStrictEndTags() const { return m_bStrictEndTags; }

  virtual void Reset();
  virtual const char* GetErrorText(int number);
  virtual int BeginParse();
  virtual int EndParse();
  virtual VMParserObject* ParseProcessingInstruction(VMParserElement* parent);
  virtual VMParserObject* ParseMarkup(VMParserElement* parent);
  virtual VMParserObject* ParseComment(VMParserElement* parent);
  virtual VMParserObject* ParseText(VMParserElement* parent);
  virtual VMParserElement* ParseStartTag(VMParserElement* parent, int& empty);
  virtual int IsEndImplied(const char* openName, const char* tagName, int isEndTag);
  virtual int OnStartElement(VMParserElement* element, int empty);
  virtual int OnEndElement(const char* name);
  // Appends the node; a node that cannot be added is deleted (result 0).
  virtual int AddChild(VMParserElement* parent, VMParserObject* node);
  virtual int ParseAttributes(VMParserElement* element);
  virtual int ParseContent(VMParserElement* element, int depth);
  virtual int ParseEndTag(VMParserElement* element, VMParserString& name);
  // The replacement text of an entity reference (name without "&" and ";"), or null.
  // The text stays valid until the next lookup or the next document.
  virtual const char* LookupEntity(const char* name);
  // Appends the encoded form of the character at text (one whole UTF-8 sequence) to out
  // and returns the number of bytes it took. start is the beginning of the text;
  // inAttribute tells an attribute value from character data.
  virtual int EncodeChar(const char* text, const char* start, int inAttribute, VMParserString& out);
  virtual VMParserString EncodeText(const char* text, int inAttribute);
  virtual int WriteAttributes(VMParserOutput& file, VMParserElement* element);
  virtual int WriteCData(VMParserOutput& file, VMParserObject* node, int depth);
  virtual int WriteComment(VMParserOutput& file, VMParserObject* node, int depth);
  virtual int WriteElement(VMParserOutput& file, VMParserObject* node, int depth);
  virtual int WriteMarkup(VMParserOutput& file, VMParserObject* node, int depth);
  virtual int WriteProcessingInstruction(VMParserOutput& file, VMParserObject* node, int depth);
  virtual int WriteText(VMParserOutput& file, VMParserObject* node, int depth);
  virtual int WriteNode(VMParserOutput& file, VMParserObject* node, int depth);
  virtual void OnError(int number, const char* message, int line, int column, void* data);

 protected:
  struct Position {
    const char* cursor;
    int line;
    int column;
  };

  // Reading characters: a carriage return (with a line feed after it) reads as one line
  // feed. At the end the cursor stays and NUL is returned (error 102 when report is set).
  char ReadChar(bool report);
  char ReadChars(int count, bool report);
  void UnreadChars(int count);
  char PeekChar(int offset = 0) const;
  Position SavePosition() const { return {m_pCursor, m_iLine, m_iColumn}; }
  void RestorePosition(const Position& position);
  // The next token kind (also stored as the current token); 0 at the end of the text.
  int NextToken(bool report);
  int ReadName(VMParserString& name);
  int ReadInteger(int& value);
  // Characters up to the quote (consumed); entity references in them are replaced.
  int ReadQuoted(char quote, VMParserString& value);
  // After "&": reads a reference and appends its replacement (or the reference itself,
  // with error 108) to out. stop is a further character that ends the name.
  int ReadReference(std::string& out, char stop);
  // Collects characters up to the terminator (consumed); error 102 with the message at
  // the end of the text.
  int ReadUntil(const char* terminator, std::string& out, const char* message);
  VMParserObject* ParseDoctype(VMParserElement* parent);
  void DeclareEntity(const char* declaration);
  void Report(int number, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int WriteIndent(VMParserOutput& file, int depth);
  // Writes text wrapped into lines of the line width, indented.
  int WriteWrapped(VMParserOutput& file, const char* text, int depth);

  // Built-in entities (replacement texts are static). A replacement that is one UTF-8
  // character of two bytes or more is also written back under its name.
  void AddBuiltInEntity(const char* name, const char* text);
  void RemoveBuiltInEntity(const char* name);

  const char m_cOpen = '<', m_cClose = '>', m_cSlash = '/', m_cBang = '!', m_cQuestion = '?', m_cDash = '-';
  const char m_cReturn = 13, m_cLineFeed = 10, m_cEnd = 0, m_cEntity = '&';
  const char* const m_pszIndent = "   ";
  const int m_iLineWidth = kLineWidth;

  VMParserHashTable m_oEntities;     // built-in: name -> static replacement text
  VMParserHashTable m_oEncodeNames;  // built-in multi-byte character -> entity name
  VMParserHashTable m_oDeclared;     // this document's DOCTYPE entities
  std::vector<std::unique_ptr<VMParserString>> m_vDeclaredTexts;
  int64_t m_llExpanded = 0;
  char m_szNumeric[8] = {0};  // the UTF-8 text of the last numeric reference

  int m_bStrictEndTags = 1;
  VMParserElement m_oRoot;
  int m_iToken = kTokenNone;
  const char* m_pStart = nullptr;
  const char* m_pCursor = nullptr;
  int m_iLine = 0;
  int m_iColumn = 0;
  ErrorHandler m_pfnErrorHandler = nullptr;
  void* m_pHandlerData = nullptr;
};
