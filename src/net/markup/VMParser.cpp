/*
 * Reads a markup text into a tree of nodes under m_oRoot and writes such a tree back. ParseBuffer
 * runs Reset, BeginParse, the recursive ParseContent and EndParse. ParseContent asks NextToken
 * what comes next and hands the construct to a Parse method, while virtual hooks let a derived
 * parser drop tags or imply end tags. Reading moves one cursor with its line and column, and
 * m_iToken carries the last token between methods. ReadReference decodes entities on the way in,
 * and EncodeText restores them on the way out. Problems go through Report; a fatal one then
 * travels up as 0 or null.
 */
#include "net/markup/VMParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/DebugOutput.h"
#include "platform/Numbers.h"

namespace {

bool IsNameChar(char c) { return VMParserString::IsAlnum(c) || c == '-' || c == ':' || c == '_'; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text, or 1 for a lone or broken byte.
int SequenceLength(const char* text) {
  // The lead byte gives the length. C0 and C1 could only start overlong forms and F5 upwards would
  // pass U+10FFFF, so they count as single bytes. The loop stays within the string, as its
  // terminator is not a continuation byte.
  unsigned char c = static_cast<unsigned char>(text[0]);
  int n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
  for (int i = 1; i < n; ++i)
    if (!IsContinuation(text[i])) return 1;
  return n;
}

// Writes the UTF-8 encoding of a code point (at most 4 bytes and a terminator).
void EncodeUtf8(uint32_t cp, char* out) {
  // The caller has to keep out surrogates and values above 0x10FFFF, as LookupEntity does. For
  // U+20AC the three-byte branch gives E2 82 AC.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    out[1] = 0;
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out[2] = 0;
  } else if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out[3] = 0;
  } else {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out[4] = 0;
  }
}

}  // namespace

// ---- construction ------------------------------------------------------------------

VMParser::VMParser() : m_oEntities(67), m_oEncodeNames(67), m_oDeclared(67), m_oRoot(nullptr, "[Root]") {
  // Entity names such as Aacute and aacute differ by case alone, so the tables must compare
  // exactly.
  m_oEntities.SetCaseSensitive(1);
  m_oEncodeNames.SetCaseSensitive(1);
  m_oDeclared.SetCaseSensitive(1);
  AddBuiltInEntity("gt", ">");
  AddBuiltInEntity("lt", "<");
  AddBuiltInEntity("amp", "&");
  AddBuiltInEntity("apos", "'");
  AddBuiltInEntity("quot", "\"");
}

VMParser::~VMParser() = default;

// Stores the pointer text, and for a multi-byte character the pointer name as well, as table
// values. Both strings must therefore outlive the parser, as literals and static tables do.
void VMParser::AddBuiltInEntity(const char* name, const char* text) {
  m_oEntities.SetAt(name, reinterpret_cast<VMParserHashValue>(text));
  int n = static_cast<int>(strlen(text));
  // Only a text that is exactly one multi-byte character gets a way back to its name, since
  // EncodeChar looks up one character at a time. ASCII characters are handled by the switch there.
  if (n >= 2 && SequenceLength(text) == n) m_oEncodeNames.SetAt(text, reinterpret_cast<VMParserHashValue>(name));
}

void VMParser::RemoveBuiltInEntity(const char* name) {
  VMParserHashValue value = 0;
  if (!m_oEntities.Lookup(name, value)) return;
  const char* text = reinterpret_cast<const char*>(value);
  VMParserHashValue named = 0;
  // Another entity may have taken over the same text since; its way back must survive, so the
  // stored name is compared first.
  if (m_oEncodeNames.Lookup(text, named) && strcmp(reinterpret_cast<const char*>(named), name) == 0)
    m_oEncodeNames.RemoveKey(text);
  m_oEntities.RemoveKey(name);
}

// ---- public operations -------------------------------------------------------------

int VMParser::ParseBuffer(const char* text) {
  if (!text) return 0;
  // Reset clears m_pStart, so the text is set after it and before BeginParse, which starts the
  // cursor there. The text is borrowed, must end with a zero byte and must stay in place during
  // the parse. After a failure the nodes already added to the root remain.
  Reset();
  m_pStart = text;
  BeginParse();
  int result = ParseContent(&m_oRoot, 0);
  EndParse();
  return result;
}

int VMParser::ParseFile(const char* path) {
  if (!path) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info;
  char* text = nullptr;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < INT32_MAX;
  if (ok) {
    size_t size = static_cast<size_t>(info.st_size);
    text = static_cast<char*>(malloc(size + 1));
    size_t done = 0;
    ok = text != nullptr;
    while (ok && done < size) {
      // A read may give less than asked for or be interrupted by a signal, so it is repeated until
      // size bytes are in. A result of 0 before that means the file became shorter, and the load
      // is given up.
      ssize_t n = read(fd, text + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // The parser knows the end of the text by this zero byte; one inside the file ends the parse
    // there too.
    if (ok) text[size] = 0;
  }
  close(fd);
  if (!ok) {
    free(text);
    return 0;
  }
  int result = ParseBuffer(text);
  // The tree holds copies; nothing points into the text any more.
  m_pStart = m_pCursor = nullptr;
  free(text);
  return result;
}

int VMParser::SaveFile(const char* path) {
  if (!path || m_oRoot.GetChildCount() == 0) return 0;
  // A tree nested deeper than a parse may read is refused, which also bounds the
  // recursion of the writers.
  struct Level {
    const VMParserElement* element;
    int depth;
  };
  // Walks the tree with its own stack, since recursion is what the check has to limit. Elements
  // without children are passed over, because the writers do not descend below them. The check
  // comes before the file is opened, so a refused tree leaves it alone.
  std::vector<Level> pending{{&m_oRoot, 0}};
  while (!pending.empty()) {
    Level level = pending.back();
    pending.pop_back();
    for (int i = 0; i < level.element->GetChildCount(); ++i) {
      auto* child = dynamic_cast<const VMParserElement*>(level.element->GetChild(i));
      if (!child || child->GetChildCount() == 0) continue;
      if (level.depth + 1 > kMaxDepth) return 0;
      pending.push_back({child, level.depth + 1});
    }
  }
  VMParserOutput file(path);
  if (!file.IsOpen()) return 0;
  for (int i = 0; i < m_oRoot.GetChildCount(); ++i) WriteNode(file, m_oRoot.GetChild(i), 0);
  return file.Close();
}

int VMParser::IsEmpty() const { return m_oRoot.GetChildCount() == 0 && m_oRoot.GetAttributeCount() == 0; }

void VMParser::SetErrorHandler(ErrorHandler handler, void* data) {
  m_pfnErrorHandler = handler;
  m_pHandlerData = data;
}

// ---- virtual steps -----------------------------------------------------------------

void VMParser::Reset() {
  m_iToken = kTokenNone;
  m_oRoot.RemoveAllChildren();
  m_oRoot.RemoveAllAttributes();
  m_pStart = m_pCursor = nullptr;
  m_iLine = m_iColumn = 0;
  // Declared entities belong to the document that declared them.
  m_oDeclared.RemoveAll();
  // m_oDeclared holds pointers to these strings, so it is emptied first.
  m_vDeclaredTexts.clear();
  m_llExpanded = 0;
}

const char* VMParser::GetErrorText(int number) {
  switch (number) {
    case 101: return "NULL buffer passed in";
    case 102: return "Unexpected end of buffer";
    case 103: return "Out of memory";
    case 104: return "Unable to retrieve a token";
    case 105: return "Illegal characters encountered in token";
    case 106: return "Unexpected token type";
    case 107: return "Missing end tag";
    case 108: return "Bad entity string";
    case 109: return "Bad integer value";
    case 110: return "Missing end bracket in tag";
    case 111: return "Elements nested too deeply";
    case 112: return "Entity expansion too large";
    case 201: return "Unexpected end tag";
    default: return "Unknown Error";
  }
}

int VMParser::BeginParse() {
  m_pCursor = m_pStart;
  m_iLine = 1;
  m_iColumn = 1;
  m_oRoot.SetText("[Root]");
  return 1;
}

int VMParser::EndParse() { return 1; }

VMParserObject* VMParser::ParseProcessingInstruction(VMParserElement* parent) {
  std::string text;
  if (!ReadUntil("?>", text, "Unexpected end of buffer while parsing processing instruction.")) return nullptr;
  auto* node = new (std::nothrow) VMParserObject(parent, VMParserObject::kProcessingInstruction, text.c_str());
  if (!node) Report(103, "Out of memory.");
  return node;
}

VMParserObject* VMParser::ParseComment(VMParserElement* parent) {
  std::string text;
  if (!ReadUntil("-->", text, "Unexpected end of buffer while parsing comment.")) return nullptr;
  auto* node = new (std::nothrow) VMParserObject(parent, VMParserObject::kComment, text.c_str());
  if (!node) Report(103, "Out of memory.");
  return node;
}

VMParserObject* VMParser::ParseMarkup(VMParserElement* parent) {
  if (!m_pCursor) return nullptr;
  // The cursor stands after the exclamation mark. The word DOCTYPE is left unread so that it
  // becomes part of the node's text. The comparison is case-sensitive: a lower-case doctype is
  // plain markup, which ends at the first closing bracket and declares no entities.
  if (strncmp(m_pCursor, "DOCTYPE", 7) == 0) return ParseDoctype(parent);
  std::string text;
  int type = VMParserObject::kMarkup;
  if (strncmp(m_pCursor, "[CDATA[", 7) == 0) {
    ReadChars(7, false);
    if (!ReadUntil("]]>", text, "Unexpected end of buffer while CDATA.")) return nullptr;
    type = VMParserObject::kCData;
  } else if (!ReadUntil(">", text, "Unexpected end of buffer while parsing markup.")) {
    return nullptr;
  }
  auto* node = new (std::nothrow) VMParserObject(parent, type, text.c_str());
  if (!node) Report(103, "Out of memory.");
  return node;
}

VMParserObject* VMParser::ParseDoctype(VMParserElement* parent) {
  static const char kEnd[] = "Unexpected end of buffer while parsing DOCTYPE entry.";
  std::string text;
  // Copies characters until the closing bracket. At an opening square bracket the inner loop takes
  // over, where a closing bracket can end a declaration without ending the DOCTYPE.
  for (;;) {
    char c = PeekChar();
    if (!c) {
      Report(102, kEnd);
      return nullptr;
    }
    if (c == '>') {
      ReadChar(false);
      break;
    }
    if (c != '[') {
      text += ReadChar(false);
      continue;
    }
    // The internal subset is kept in the node whole, so that the declaration is written
    // back as it was read; every entity declared in it is entered for this document.
    text += ReadChar(false);
    for (;;) {
      c = PeekChar();
      if (!c) {
        Report(102, kEnd);
        return nullptr;
      }
      if (c == ']') break;
      if (c != '<') {
        text += ReadChar(false);
        continue;
      }
      std::string declaration;
      text += ReadChar(false);
      // Comments are taken whole before the quote tracking below, so an apostrophe in one does not
      // open a string.
      if (PeekChar(0) == '!' && PeekChar(1) == '-' && PeekChar(2) == '-') {
        text += "!--";
        ReadChars(3, false);
        std::string comment;
        if (!ReadUntil("-->", comment, kEnd)) return nullptr;
        text += comment;
        text += "-->";
        continue;
      }
      char quote = 0;
      // Reads one declaration without its brackets. A closing bracket inside quotes belongs to the
      // value: with the value "a>b" only the bracket after the second quote ends the declaration.
      for (;;) {
        c = PeekChar();
        if (!c) {
          Report(102, kEnd);
          return nullptr;
        }
        c = ReadChar(false);
        if (!quote && c == '>') break;
        if (quote && c == quote) quote = 0;
        else if (!quote && (c == '"' || c == '\'')) quote = c;
        declaration += c;
      }
      text += declaration;
      text += '>';
      DeclareEntity(declaration.c_str());
    }
  }
  auto* node = new (std::nothrow) VMParserObject(parent, VMParserObject::kMarkup, text.c_str());
  if (!node) Report(103, "Out of memory.");
  return node;
}

void VMParser::DeclareEntity(const char* declaration) {
  // Expects the declaration without its brackets, as ParseDoctype collects it. Declarations of
  // other kinds are passed over silently.
  if (strlen(declaration) <= 8 || strncasecmp(declaration, "!ENTITY ", 8) != 0) return;
  const char* p = declaration + 8;
  while (*p == ' ' || *p == '\t') ++p;
  // Parameter entities are not character data: they are not entered.
  if (*p == '%') return;
  const char* nameEnd = p;
  while (*nameEnd && !VMParserString::IsSpace(*nameEnd)) ++nameEnd;
  std::string name(p, nameEnd);
  p = nameEnd;
  while (VMParserString::IsSpace(*p)) ++p;
  std::string value;
  if (*p == '"' || *p == '\'') {
    // A quoted value is the whole text between its quotes, spaces included.
    const char* close = strchr(p + 1, *p);
    value.assign(p + 1, close ? close : p + strlen(p));
  } else {
    const char* end = p;
    while (*end && *end != ' ' && *end != '>') ++end;
    value.assign(p, end);
  }
  if (name.empty()) return;
  // Character references and the built-in entities in the value stand for their
  // characters, as a markup reader expands them; other references stay as written, so
  // that entities never expand into each other.
  std::string decoded;
  // Works in one pass: A followed by references to #66 and x becomes AB followed by the unchanged
  // reference to x, if x is not built in. Moving i to the semicolon skips the whole reference, so
  // its replacement is not looked at again.
  for (size_t i = 0; i < value.size(); ++i) {
    size_t close = value[i] == '&' ? value.find(';', i + 1) : std::string::npos;
    if (close != std::string::npos) {
      std::string reference = value.substr(i + 1, close - i - 1);
      VMParserHashValue builtIn = 0;
      const char* text = nullptr;
      if (!reference.empty() && reference[0] == '#') text = LookupEntity(reference.c_str());
      else if (m_oEntities.Lookup(reference.c_str(), builtIn)) text = reinterpret_cast<const char*>(builtIn);
      if (text) {
        decoded += text;
        i = close;
        continue;
      }
    }
    decoded += value[i];
  }
  value.swap(decoded);
  // The built-in entities cannot be redefined.
  VMParserHashValue existing = 0;
  if (m_oEntities.Lookup(name.c_str(), existing)) return;
  // m_oDeclared keeps only the pointer, so m_vDeclaredTexts has to own the string. Growth of the
  // vector moves the unique_ptr and not the string, and the pointer stays valid.
  auto text = std::make_unique<VMParserString>(value.c_str());
  if (m_oDeclared.SetAt(name.c_str(), reinterpret_cast<VMParserHashValue>(text.get())))
    m_vDeclaredTexts.push_back(std::move(text));
}

// Reads up to the next opening bracket or the end of the text. Trimming comes after decoding, so a
// blank at the edge goes even where it was written as a reference.
VMParserObject* VMParser::ParseText(VMParserElement* parent) {
  std::string text;
  for (;;) {
    char c = PeekChar();
    if (!c || c == m_cOpen) break;
    c = ReadChar(false);
    if (c == m_cEntity) {
      if (!ReadReference(text, 0)) return nullptr;
      continue;
    }
    text += c;
  }
  VMParserString trimmed(text.c_str());
  trimmed.Trim();
  auto* node = new (std::nothrow) VMParserObject(parent, VMParserObject::kText, trimmed.GetText());
  if (!node) Report(103, "Out of memory.");
  return node;
}

VMParserElement* VMParser::ParseStartTag(VMParserElement* parent, int& empty) {
  empty = 0;
  if (!NextToken(false)) {
    Report(102, "Unexpected end of buffer while searching for tag name.");
    return nullptr;
  }
  if (m_iToken != kTokenText) {
    Report(106, "Expecting tag name - none found.");
    return nullptr;
  }
  VMParserString name;
  if (!ReadName(name)) return nullptr;
  auto* element = new (std::nothrow) VMParserElement(parent, name.GetText());
  if (!element) {
    Report(103, "Unable to create new parser Element");
    return nullptr;
  }
  // ParseAttributes ends on a token it does not use and leaves it in m_iToken; that token tells
  // below whether the tag closes normally, closes as empty or is not closed at all.
  if (!ParseAttributes(element)) {
    delete element;
    return nullptr;
  }
  if (m_iToken == kTokenClose) {
    empty = 0;
  } else if (m_iToken == kTokenEmptyClose) {
    empty = 1;
  } else {
    Report(110, "Closing bracket for start tag '%s' not found.", name.GetText());
    delete element;
    return nullptr;
  }
  return element;
}

int VMParser::IsEndImplied(const char*, const char*, int) { return 0; }

// A derived parser returns 1 to use the tag up; ParseContent then deletes the element and goes on.
int VMParser::OnStartElement(VMParserElement*, int) { return 0; }

int VMParser::OnEndElement(const char*) { return 0; }

// Owns node from the call on: it goes to the parent or is deleted, so callers must not touch it
// after a 0.
int VMParser::AddChild(VMParserElement* parent, VMParserObject* node) {
  if (!node) return 0;
  if (parent->AppendChild(node)) return 1;
  delete node;
  Report(103, "Out of memory.");
  return 0;
}

// Demands an equals sign and a value after each name. An unquoted value is read as an integer:
// width=10 is stored as a number and width="10" as text. Success means that a token other than
// text was met, which stays in m_iToken.
int VMParser::ParseAttributes(VMParserElement* element) {
  for (;;) {
    if (!NextToken(true)) return 0;
    if (m_iToken != kTokenText) return 1;
    auto* attribute = new (std::nothrow) VMAttribute();
    if (!attribute) {
      Report(103, "Unable to create new attribute (element %s)", element->GetText());
      return 0;
    }
    std::unique_ptr<VMAttribute> guard(attribute);
    VMParserString name;
    if (!ReadName(name)) return 0;
    attribute->SetText(name.GetText());
    if (!NextToken(false)) {
      Report(104, "Error while parsing attribute (element %s, name %s).", element->GetText(), name.GetText());
      return 0;
    }
    if (m_iToken != kTokenEquals) {
      Report(106, "Unexpected token while parsing attribute (element %s, name %s).", element->GetText(),
             name.GetText());
      return 0;
    }
    if (!NextToken(false)) {
      Report(104, "Error while parsing attribute (element %s, name %s).", element->GetText(), name.GetText());
      return 0;
    }
    if (m_iToken == kTokenText) {
      int value = 0;
      if (!ReadInteger(value)) return 0;
      attribute->SetValue(value);
    } else if (m_iToken == kTokenDoubleQuote || m_iToken == kTokenSingleQuote) {
      VMParserString value;
      if (!ReadQuoted(m_iToken == kTokenDoubleQuote ? '"' : '\'', value)) return 0;
      attribute->SetValue(value.GetText());
    } else {
      Report(106, "Unexpected token while parsing attribute (element %s, name %s).", element->GetText(),
             name.GetText());
      return 0;
    }
    if (!element->AppendAttribute(attribute)) {
      Report(103, "Unable to create new attribute (element %s)", element->GetText());
      return 0;
    }
    guard.release();
  }
}

int VMParser::ParseContent(VMParserElement* element, int depth) {
  // Elements nest by recursion, so this bound also limits the stack used. The root has depth 0.
  if (depth > kMaxDepth) {
    Report(111, "Elements nested deeper than %d levels.", kMaxDepth);
    return 0;
  }
  // Holds the place before the token being read. When a tag ends this element by implication,
  // going back there lets the parent read the tag again: in a UL with an open LI, as the HTML
  // parser sees it, a second LI start tag closes the first item, and the UL loop adds that item
  // and then meets the same tag as a new child.
  Position saved = SavePosition();
  bool finished = false;
  while (!finished && NextToken(false)) {
    switch (m_iToken) {
      case kTokenStartTag: {
        int empty = 0;
        VMParserElement* child = ParseStartTag(element, empty);
        if (!child) return 0;
        // The hook comes before the implied-end test, so a tag it takes never closes the element.
        // A tag that it declines and that closes several elements reaches the hook once per
        // reading.
        if (OnStartElement(child, empty)) {
          delete child;
          break;
        }
        if (depth > 0 && IsEndImplied(element->GetText(), child->GetText(), 0)) {
          delete child;
          RestorePosition(saved);
          finished = true;
          break;
        }
        // On failure the child goes with all it has read so far, since elements are added to their
        // parent only when complete.
        if (!empty && !ParseContent(child, depth + 1)) {
          delete child;
          return 0;
        }
        if (!AddChild(element, child)) return 0;
        break;
      }
      case kTokenEndTag: {
        VMParserString name;
        if (!ParseEndTag(element, name)) return 0;
        if (OnEndElement(name.GetText())) break;
        if (depth == 0) {
          Report(201, "Unexpected end tag '%s'.", name.GetText());
          break;
        }
        if (VMParserString::EqualsNoCase(name.GetText(), element->GetText())) {
          finished = true;
          break;
        }
        if (IsEndImplied(element->GetText(), name.GetText(), 1)) {
          RestorePosition(saved);
          finished = true;
          break;
        }
        // Without strict end tags the foreign tag is dropped and the element stays open, so a
        // later end tag can still match.
        Report(107, "Expecting end tag '%s'. Found end tag '%s' instead.", element->GetText(), name.GetText());
        if (m_bStrictEndTags) return 0;
        break;
      }
      case kTokenInstruction:
      case kTokenComment:
      case kTokenMarkup: {
        VMParserObject* node = m_iToken == kTokenInstruction ? ParseProcessingInstruction(element)
                               : m_iToken == kTokenComment   ? ParseComment(element)
                                                             : ParseMarkup(element);
        if (!node || !AddChild(element, node)) return 0;
        break;
      }
      case kTokenEquals:
      case kTokenDoubleQuote:
      case kTokenSingleQuote:
        // Outside a tag these characters are plain text, but NextToken has consumed them; one step
        // back lets ParseText start with them. The closing tokens have no such case and end in
        // error 106, which is why EncodeChar writes a leading closing bracket as a reference.
        UnreadChars(1);
        [[fallthrough]];
      case kTokenText: {
        VMParserObject* node = ParseText(element);
        if (!node || !AddChild(element, node)) return 0;
        break;
      }
      default:
        Report(106, "Unexpected token.");
        return 0;
    }
    saved = SavePosition();
  }
  if (finished || depth == 0) return 1;
  // The text ran out inside an element. The null name asks whether its end tag may be missing at
  // this point.
  if (IsEndImplied(element->GetText(), nullptr, 1)) return 1;
  Report(107, "Missing end tag '%s'.", element->GetText());
  return 0;
}

int VMParser::ParseEndTag(VMParserElement*, VMParserString& name) {
  if (!NextToken(true)) {
    Report(104, "Unexpected end of buffer while parsing endtag.");
    return 0;
  }
  if (m_iToken != kTokenText) {
    Report(106, "Missing end tag name.");
    return 0;
  }
  if (!ReadName(name)) return 0;
  if (!NextToken(false) || m_iToken != kTokenClose) {
    Report(104, "Missing end bracket while parsing end tag '%s'.", name.GetText());
    return 0;
  }
  return 1;
}

const char* VMParser::LookupEntity(const char* name) {
  // Takes the text between ampersand and semicolon. A numeric result lies in m_szNumeric until the
  // next numeric lookup, so callers copy it at once. Built-in names come before declared ones.
  if (!name) return nullptr;
  if (name[0] == '#') {
    const char* p = name + 1;
    int base = 10;
    if (*p == 'x' || *p == 'X') {
      base = 16;
      ++p;
    }
    if (!*p) return nullptr;
    uint32_t value = 0;
    for (; *p; ++p) {
      int digit;
      if (*p >= '0' && *p <= '9') digit = *p - '0';
      else if (base == 16 && (*p | 0x20) >= 'a' && (*p | 0x20) <= 'f') digit = (*p | 0x20) - 'a' + 10;
      else return nullptr;
      value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
      // The check after each digit keeps the next product small: at most 0x10FFFF * 16 + 15, which
      // fits into 32 bits.
      if (value > 0x10FFFF) return nullptr;
    }
    // A character reference stands for its character, written in UTF-8.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return nullptr;
    EncodeUtf8(value, m_szNumeric);
    return m_szNumeric;
  }
  VMParserHashValue value = 0;
  if (m_oEntities.Lookup(name, value)) return reinterpret_cast<const char*>(value);
  if (m_oDeclared.Lookup(name, value)) return reinterpret_cast<const VMParserString*>(value)->GetText();
  return nullptr;
}

int VMParser::EncodeChar(const char* text, const char* start, int inAttribute, VMParserString& out) {
  // Returns the number of bytes used up, at least 1, so EncodeText keeps moving. The parameter
  // start is the beginning of the whole text, which the closing-bracket case needs.
  switch (*text) {
    case '<':
      out.Append("&lt;");
      return 1;
    case '&':
      out.Append("&amp;");
      return 1;
    case '"':
      out.Append(inAttribute ? "&quot;" : "\"");
      return 1;
    case '>': {
      // Character data may not hold "]]>", and a text must not begin like a token that
      // ends markup (">", "/>", "-->").
      ptrdiff_t at = text - start;
      // The bracket after two square brackets is encoded anywhere in a text, while the one in a>b
      // stays as it is. The tests of at come first and keep text[-2] within the text.
      bool encode = !inAttribute && (at == 0 || (at == 1 && start[0] == '/') ||
                                     (at == 2 && start[0] == '-' && start[1] == '-') ||
                                     (at >= 2 && text[-1] == ']' && text[-2] == ']'));
      out.Append(encode ? "&gt;" : ">");
      return 1;
    }
    default:
      break;
  }
  int n = SequenceLength(text);
  // A character with a known name, such as U+00E9 in the HTML parser, is written as a reference to
  // eacute; others keep their own bytes. A broken byte has length 1 and is copied alone.
  if (n >= 2) {
    char key[8];
    memcpy(key, text, static_cast<size_t>(n));
    key[n] = 0;
    VMParserHashValue name = 0;
    if (m_oEncodeNames.Lookup(key, name)) {
      out.AppendChar('&');
      out.Append(reinterpret_cast<const char*>(name));
      out.AppendChar(';');
      return n;
    }
  }
  char bytes[8];
  memcpy(bytes, text, static_cast<size_t>(n));
  bytes[n] = 0;
  out.Append(bytes);
  return n;
}

VMParserString VMParser::EncodeText(const char* text, int inAttribute) {
  VMParserString out;
  out.SetGrowBy(64);
  if (!text) return out;
  for (const char* p = text; *p;) p += EncodeChar(p, text, inAttribute, out);
  return out;
}

// ---- writing -----------------------------------------------------------------------

int VMParser::WriteIndent(VMParserOutput& file, int depth) {
  for (int i = 0; i < depth; ++i)
    if (!file.Write(m_pszIndent)) return 0;
  return 1;
}

int VMParser::WriteAttributes(VMParserOutput& file, VMParserElement* element) {
  for (int i = 0; i < element->GetAttributeCount(); ++i) {
    VMAttribute* attribute = element->GetAttribute(i);
    file.Format(" %s=", attribute->GetText());
    switch (attribute->GetValueKind()) {
      case VMAttribute::kTextValue:
        file.Write("\"");
        file.Write(EncodeText(attribute->GetValueText(), 1).GetText());
        file.Write("\"");
        break;
      case VMAttribute::kIntValue:
        // Quoted as well, as markup readers require; it reads back as text.
        file.Format("\"%d\"", attribute->GetValueInt());
        break;
      default:
        // An attribute without a value gets an empty one, since ParseAttributes requires a value.
        file.Write("\"\"");
        break;
    }
  }
  return file.IsGood();
}

int VMParser::WriteCData(VMParserOutput& file, VMParserObject* node, int depth) {
  WriteIndent(file, depth);
  file.Write("<![CDATA[");
  file.Write(node->GetText());
  return file.Write("]]>\r\n");
}

int VMParser::WriteComment(VMParserOutput& file, VMParserObject* node, int depth) {
  WriteIndent(file, depth);
  file.Write("<!--");
  file.Write(node->GetText());
  return file.Write("-->\r\n");
}

int VMParser::WriteMarkup(VMParserOutput& file, VMParserObject* node, int depth) {
  WriteIndent(file, depth);
  file.Write("<!");
  file.Write(node->GetText());
  return file.Write(">\r\n");
}

int VMParser::WriteProcessingInstruction(VMParserOutput& file, VMParserObject* node, int depth) {
  WriteIndent(file, depth);
  file.Write("<?");
  file.Write(node->GetText());
  return file.Write("?>\r\n");
}

int VMParser::WriteElement(VMParserOutput& file, VMParserObject* node, int depth) {
  auto* element = dynamic_cast<VMParserElement*>(node);
  if (!element) return 0;
  WriteIndent(file, depth);
  file.Format("<%s", element->GetText());
  WriteAttributes(file, element);
  if (element->GetChildCount() == 0) return file.Write("/>\r\n");
  file.Write(">\r\n");
  for (int i = 0; i < element->GetChildCount(); ++i) WriteNode(file, element->GetChild(i), depth + 1);
  WriteIndent(file, depth);
  return file.Format("</%s>\r\n", element->GetText());
}

int VMParser::WriteText(VMParserOutput& file, VMParserObject* node, int depth) {
  VMParserString text(node->GetText());
  // Trimming precedes encoding, because EncodeChar judges a closing bracket by its distance from
  // the start of the text as it will be written.
  text.Trim();
  if (node->GetType() == VMParserObject::kText) text = EncodeText(text.GetText(), 0);
  return WriteWrapped(file, text.GetText(), depth);
}

int VMParser::WriteWrapped(VMParserOutput& file, const char* text, int depth) {
  // A line is built word by word, a word being the characters up to the next white
  // space together with that one white-space character; a line feed ends the line. The
  // indentation counts toward the width. Lines are written without leading or trailing
  // blanks, so that a saved text read back and saved again gives the same lines.
  const int indent = depth * static_cast<int>(strlen(m_pszIndent));
  std::string line;
  auto emit = [&]() {
    size_t end = line.size();
    while (end > 0 && VMParserString::IsSpace(line[end - 1])) --end;
    if (end > 0) {
      WriteIndent(file, depth);
      file.Write(line.data(), static_cast<int>(end));
      file.Write("\r\n");
    }
    line.clear();
  };
  const char* p = text;
  while (*p) {
    const char* q = p;
    while (*q && !VMParserString::IsSpace(*q)) ++q;
    std::string word(p, q);
    bool lineFeed = false;
    if (*q == '\r' && q[1] == '\n') ++q;
    if (*q == '\n' || *q == '\r') lineFeed = true;
    else if (*q) word += *q;
    if (*q) ++q;
    p = q;
    // Breaks before the word if the line would reach the width: with an indentation of 2, a line
    // of 6 and a word of 5 characters the sum is 2 + 11 + 1 = 14, so a width of 14 breaks and 15
    // does not. A word longer than the width is never split.
    if (!line.empty() && indent + static_cast<int>(line.size() + word.size()) + 1 >= m_iLineWidth) emit();
    // A line never starts with blanks (the indentation of a text read back).
    if (line.empty() && (word.empty() || VMParserString::IsSpace(word[0]))) continue;
    line += word;
    if (indent + static_cast<int>(line.size()) >= m_iLineWidth || lineFeed || !*q) emit();
  }
  if (!line.empty()) emit();
  return file.IsGood();
}

int VMParser::WriteNode(VMParserOutput& file, VMParserObject* node, int depth) {
  if (!node) return 0;
  switch (node->GetType()) {
    case VMParserObject::kCData: return WriteCData(file, node, depth);
    case VMParserObject::kComment: return WriteComment(file, node, depth);
    case VMParserObject::kElement: return WriteElement(file, node, depth);
    case VMParserObject::kMarkup: return WriteMarkup(file, node, depth);
    case VMParserObject::kText:
    case VMParserObject::kRawText: return WriteText(file, node, depth);
    case VMParserObject::kProcessingInstruction: return WriteProcessingInstruction(file, node, depth);
    default: return 0;
  }
}

void VMParser::OnError(int number, const char* message, int line, int column, void*) {
  std::string text;
  if (number >= 101 && number <= 112)
    text = hx::CFormat("VMParser: Error (%d) at line %d, col %d: %s\n", number, line, column, message);
  else if (number == 201)
    text = hx::CFormat("VMParser: Warning (%d) at line %d, col %d: %s\n", number, line, column, message);
  else
    text = hx::CFormat("VMParser: line %d, col %d: %s\n", line, column, message);
  hx::OutputDebugString(text.c_str());
}

// ---- reading helpers ---------------------------------------------------------------

void VMParser::Report(int number, const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  int n = hx::CVsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (n >= static_cast<int>(sizeof message)) {
    // A message cut at its size ends before the character that would not fit whole.
    size_t end = sizeof message - 1;
    size_t lead = end - 1;
    while (lead > 0 && IsContinuation(message[lead])) --lead;
    unsigned char c = static_cast<unsigned char>(message[lead]);
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (lead + length > end) message[lead] = 0;
  }
  if (m_pfnErrorHandler) m_pfnErrorHandler(number, message, m_iLine, m_iColumn, m_pHandlerData);
  else OnError(number, message, m_iLine, m_iColumn, m_pHandlerData);
}

// Gives the raw character, without the line-end handling of ReadChar. The offset must not pass the
// terminating zero, so callers test the nearer characters first.
char VMParser::PeekChar(int offset) const { return m_pCursor ? m_pCursor[offset] : 0; }

char VMParser::ReadChar(bool report) {
  if (!m_pCursor) {
    if (report) Report(101, "NULL buffer supplied.");
    return 0;
  }
  char c = *m_pCursor;
  if (c == m_cEnd) {
    if (report) Report(102, "Unexpected end of buffer.");
    return 0;
  }
  ++m_pCursor;
  // A carriage return, alone or before a line feed, is delivered as one line feed, so copied text
  // has one kind of line end.
  if (c == m_cReturn) {
    c = m_cLineFeed;
    if (*m_pCursor == m_cLineFeed) ++m_pCursor;
  }
  ++m_iColumn;
  if (c == m_cLineFeed) {
    m_iColumn = 0;
    ++m_iLine;
  }
  return c;
}

char VMParser::ReadChars(int count, bool report) {
  char c = 0;
  for (int i = 0; i < count; ++i) {
    c = ReadChar(report);
    if (!c) break;
  }
  return c;
}

void VMParser::UnreadChars(int count) {
  for (int i = 0; i < count && m_pCursor && m_pCursor > m_pStart; ++i) {
    --m_pCursor;
    char c = *m_pCursor;
    if (c == m_cLineFeed || (c == m_cReturn && m_pCursor[1] != m_cLineFeed)) {
      --m_iLine;
      // The column before a line end is not stored and is counted again from the start of the
      // line. For ab and a line feed at the start of the text, k is 2 and the column 3, as
      // ReadChar had it; on later lines counting starts at 0.
      const char* p = m_pCursor;
      while (p > m_pStart && p[-1] != m_cLineFeed && p[-1] != m_cReturn) --p;
      int k = static_cast<int>(m_pCursor - p);
      m_iColumn = p == m_pStart ? k + 1 : k;
    } else {
      --m_iColumn;
    }
  }
}

// Brings back the place alone. m_iToken, the messages already reported and m_llExpanded stay as
// they are, so references in the attributes of a tag read twice are charged twice.
void VMParser::RestorePosition(const Position& position) {
  m_pCursor = position.cursor;
  m_iLine = position.line;
  m_iColumn = position.column;
}

int VMParser::NextToken(bool report) {
  if (!m_pCursor) {
    if (report) Report(101, "NULL buffer supplied.");
    return 0;
  }
  while (VMParserString::IsSpace(PeekChar())) ReadChar(false);
  if (!PeekChar()) {
    if (report) Report(102, "Unexpected end of buffer.");
    return 0;
  }
  // Text is the kind for whatever starts no other token, and the one kind that consumes nothing
  // but the white space before it; ReadName, ReadInteger and ParseText find its first character
  // still in place.
  int kind = kTokenText;
  switch (PeekChar()) {
    case '<':
      ReadChar(false);
      if (PeekChar() == m_cQuestion) {
        ReadChar(false);
        kind = kTokenInstruction;
      } else if (PeekChar() == m_cSlash) {
        ReadChar(false);
        kind = kTokenEndTag;
      } else if (PeekChar() == m_cBang) {
        ReadChar(false);
        if (PeekChar(0) == m_cDash && PeekChar(1) == m_cDash) {
          ReadChars(2, false);
          kind = kTokenComment;
        } else {
          kind = kTokenMarkup;
        }
      } else {
        kind = kTokenStartTag;
      }
      break;
    case '>':
      ReadChar(false);
      kind = kTokenClose;
      break;
    case '/':
      // A slash without a closing bracket stays unread as text, and so does a dash that does not
      // begin the end of a comment.
      if (PeekChar(1) == m_cClose) {
        ReadChars(2, false);
        kind = kTokenEmptyClose;
      }
      break;
    case '-':
      if (PeekChar(1) == m_cDash && PeekChar(2) == m_cClose) {
        ReadChars(3, false);
        kind = kTokenCommentEnd;
      }
      break;
    case '=':
      ReadChar(false);
      kind = kTokenEquals;
      break;
    case '"':
      ReadChar(false);
      kind = kTokenDoubleQuote;
      break;
    case '\'':
      ReadChar(false);
      kind = kTokenSingleQuote;
      break;
    default:
      break;
  }
  m_iToken = kind;
  return 1;
}

int VMParser::ReadName(VMParserString& name) {
  std::string text;
  for (;;) {
    char c = PeekChar();
    if (!c) {
      Report(102, "Unexpected end of buffer while name.");
      return 0;
    }
    if (IsNameChar(c)) {
      text += ReadChar(false);
      continue;
    }
    // The delimiter is left for NextToken. If it is the first character, the name comes out empty
    // and the result is still 1, so a caller that needs a name has to look; the HTML
    // ParseAttributes does.
    if (c == m_cClose || c == m_cSlash || c == '=' || VMParserString::IsSpace(c)) {
      name.Assign(text.c_str());
      return 1;
    }
    ReadChar(false);
    Report(105, "Illegal character (%c) encountered while parsing name.", c);
    name.Assign(nullptr);
    return 0;
  }
}

int VMParser::ReadInteger(int& value) {
  bool negative = false;
  char c = PeekChar();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ReadChar(false);
  }
  int64_t magnitude = 0;
  bool overflow = false;
  while ((c = PeekChar()) >= '0' && c <= '9') {
    // Stops growing once past INT32_MAX, so the largest value formed is 2147483647 * 10 + 9, far
    // inside 64 bits. The remaining digits are still consumed.
    if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (c - '0');
    else overflow = true;
    ReadChar(false);
  }
  if (!c) {
    Report(102, "Unexpected end of buffer while parsing integer.");
    return 0;
  }
  // The negative range is one larger: -2147483648 passes while 2147483648 is refused.
  if (overflow || magnitude > static_cast<int64_t>(INT32_MAX) + (negative ? 1 : 0)) {
    Report(109, "Integer value out of range.");
    return 0;
  }
  value = static_cast<int>(negative ? -magnitude : magnitude);
  return 1;
}

int VMParser::ReadQuoted(char quote, VMParserString& value) {
  std::string text;
  for (;;) {
    if (!PeekChar()) {
      Report(102, "Unexpected end of buffer while parsing string.");
      return 0;
    }
    char c = ReadChar(false);
    if (c == quote) break;
    if (c == m_cEntity) {
      // The quote is passed as the stop character: in "a&b" the unfinished reference ends before
      // the second quote, which then still closes the value.
      if (!ReadReference(text, quote)) return 0;
      continue;
    }
    text += c;
  }
  return value.Assign(text.c_str());
}

int VMParser::ReadReference(std::string& out, char stop) {
  std::string name;
  bool closed = false;
  // The ampersand has been read already. A reference without a semicolon or with an unknown name
  // is reported, kept as written and counts as success; only the expansion limit gives 0.
  for (;;) {
    char c = PeekChar();
    if (c == ';') {
      ReadChar(false);
      closed = true;
      break;
    }
    if (!c || c == m_cOpen || VMParserString::IsSpace(c) || (stop && c == stop)) break;
    name += ReadChar(false);
  }
  if (!closed) {
    Report(108, "Missing ';' on character entity '&%s'.", name.c_str());
    out += '&';
    out += name;
    return 1;
  }
  const char* replacement = LookupEntity(name.c_str());
  if (!replacement) {
    Report(108, "Bad character entity '&%s;' encountered.", name.c_str());
    out += '&';
    out += name;
    out += ';';
    return 1;
  }
  // Growth is measured against the reference as written, the name plus ampersand and semicolon: a
  // one-letter name with a 10-byte text adds 10 - 3 = 7. Shrinking is not credited, and the sum
  // runs over the whole document.
  int64_t grown = static_cast<int64_t>(strlen(replacement)) - static_cast<int64_t>(name.size() + 2);
  if (grown > 0) {
    m_llExpanded += grown;
    if (m_llExpanded > kMaxEntityExpansion) {
      Report(112, "Entity references expand the document by more than %lld bytes.",
             static_cast<long long>(kMaxEntityExpansion));
      return 0;
    }
  }
  out += replacement;
  return 1;
}

int VMParser::ReadUntil(const char* terminator, std::string& out, const char* message) {
  size_t n = strlen(terminator);
  for (;;) {
    if (!m_pCursor) return 0;
    // The comparison stops at the zero byte and so does not read past the text. The terminator is
    // consumed but not added to out, which keeps the partial text after a failure.
    if (strncmp(m_pCursor, terminator, n) == 0) {
      ReadChars(static_cast<int>(n), false);
      return 1;
    }
    if (!PeekChar()) {
      Report(102, "%s", message);
      return 0;
    }
    out += ReadChar(false);
  }
}
