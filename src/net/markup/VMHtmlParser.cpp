/*
 * Turns loosely written HTML into a tree by overriding steps of the base ParseContent loop, and
 * writes such a tree back. ParseStartTag builds an element, OnStartElement then takes FONT and
 * character-style tags out into a font stack and a style word, and ParseText wraps each text in
 * elements made from that state. IsEndImplied answers from the element table whether a tag closes
 * the open element. AddChild adds CENTER elements by the style word stored on a node. Reset
 * empties this state and BeginParse then pushes the first style word, so they run in that order.
 */
#include "net/markup/VMHtmlParser.h"

#include <cstring>
#include <new>

namespace {

using Row = VMHtmlParser::ElementRow;

// Row order decides nesting: ParseText walks the rows from top to bottom and wraps from the inside
// out, so text under B (0x2) and I (0x100) becomes a B inside an I, whichever tag came first. The
// bit of FONT never reaches the style stack, because OnStartElement handles FONT earlier; it makes
// HasStyle true, which keeps a top-level FONT out of a paragraph.
const Row kElements[] = {
    {"HTML", 0x0B, 0},        {"HEAD", 0x0B, 0},       {"TITLE", 0x21, 0},      {"BASE", 0x25, 0},
    {"LINK", 0x24, 0},        {"META", 0x25, 0},       {"SCRIPT", 0x21, 0},     {"STYLE", 0x20, 0},
    {"BODY", 0x0B, 0},        {"FRAMESET", 0x01, 0},   {"A", 0x00, 0},          {"ABBR", 0x00, 0},
    {"ACRONYM", 0x00, 0},     {"ADDRESS", 0x11, 0},    {"APPLET", 0x11, 0},     {"AREA", 0x04, 0},
    {"B", 0x00, 0x2},         {"BASEFONT", 0x05, 0},   {"BDO", 0x00, 0},        {"BIG", 0x00, 0x1},
    {"BLOCKQUOTE", 0x11, 0},  {"BR", 0x04, 0},         {"BUTTON", 0x11, 0},     {"CAPTION", 0x11, 0},
    {"CENTER", 0x01, 0x4},    {"CITE", 0x00, 0x8},     {"CODE", 0x00, 0x10},    {"COL", 0x05, 0},
    {"COLGROUP", 0x03, 0},    {"DD", 0x03, 0},         {"DEL", 0x00, 0x20},     {"DFN", 0x00, 0},
    {"DIR", 0x01, 0},         {"DIV", 0x11, 0},        {"DL", 0x01, 0},         {"DT", 0x03, 0},
    {"EM", 0x00, 0x40},       {"FIELDSET", 0x11, 0},   {"FONT", 0x00, 0x10000000}, {"FORM", 0x11, 0},
    {"FRAME", 0x15, 0},       {"H1", 0x11, 0},         {"H2", 0x11, 0},         {"H3", 0x11, 0},
    {"H4", 0x11, 0},          {"H5", 0x11, 0},         {"H6", 0x11, 0},         {"HR", 0x05, 0},
    {"I", 0x00, 0x100},       {"IFRAME", 0x11, 0},     {"IMG", 0x14, 0},        {"INPUT", 0x15, 0},
    {"INS", 0x00, 0},         {"ISINDEX", 0x04, 0},    {"KBD", 0x00, 0x200},    {"LABEL", 0x11, 0},
    {"LEGEND", 0x11, 0},      {"LI", 0x03, 0},         {"MAP", 0x11, 0},        {"MENU", 0x11, 0},
    {"NOFRAMES", 0x01, 0},    {"NOSCRIPT", 0x01, 0},   {"OBJECT", 0x11, 0},     {"OL", 0x11, 0},
    {"OPTGROUP", 0x00, 0},    {"OPTION", 0x02, 0},     {"P", 0x13, 0},          {"PARAM", 0x04, 0},
    {"PRE", 0x00, 0x80},      {"Q", 0x11, 0},          {"S", 0x00, 0x2000},     {"SAMP", 0x00, 0x800},
    {"SELECT", 0x00, 0},      {"SMALL", 0x00, 0x1000}, {"SPAN", 0x00, 0},       {"STRIKE", 0x00, 0x2000},
    {"STRONG", 0x00, 0x4000}, {"SUB", 0x00, 0x8000},   {"SUP", 0x00, 0x10000},  {"TABLE", 0x11, 0},
    {"TBODY", 0x03, 0},       {"TD", 0x03, 0},         {"TEXTAREA", 0x00, 0},   {"TFOOT", 0x02, 0},
    {"TH", 0x02, 0},          {"THEAD", 0x02, 0},      {"TR", 0x03, 0},         {"TT", 0x00, 0x20000},
    {"U", 0x00, 0x40000},     {"UL", 0x11, 0},         {"VAR", 0x00, 0x80000},
};
constexpr int kElementCount = static_cast<int>(sizeof kElements / sizeof kElements[0]);
static_assert(kElementCount == 91);

// The index is the code point less 0xA0, so the order must not change: eacute stands at 73, and
// 0xA0 + 73 is 0xE9.
const char* const kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
static_assert(sizeof kLatin1Names / sizeof kLatin1Names[0] == VMHtmlParser::kLatin1EntityCount);

// The UTF-8 texts of U+00A0 to U+00FF.
struct Latin1Texts {
  char text[VMHtmlParser::kLatin1EntityCount][3];
  constexpr Latin1Texts() : text() {
    for (int i = 0; i < VMHtmlParser::kLatin1EntityCount; ++i) {
      int cp = 0xA0 + i;
      // Code points below 0x800 take two bytes: for index 73, 0xE9 shifted right by 6 is 3 and
      // gives 0xC3, and its low six bits, 0x29, give 0xA9.
      text[i][0] = static_cast<char>(0xC0 | (cp >> 6));
      text[i][1] = static_cast<char>(0x80 | (cp & 0x3F));
      text[i][2] = 0;
    }
  }
};
// Static storage matters, since AddBuiltInEntity keeps pointers to these texts.
constexpr Latin1Texts kLatin1Texts;

bool Is(const char* name, const char* word) { return name && VMParserString::EqualsNoCase(name, word); }

bool EndsWithNoBreakSpace(const VMParserString& text) {
  int n = text.GetLength();
  const char* p = text.GetText();
  return n >= 2 && static_cast<unsigned char>(p[n - 2]) == 0xC2 && static_cast<unsigned char>(p[n - 1]) == 0xA0;
}

}  // namespace

const VMHtmlParser::ElementRow* VMHtmlParser::GetElementTable(int& count) {
  count = kElementCount;
  return kElements;
}

const char* VMHtmlParser::GetLatin1EntityName(int index) {
  return index >= 0 && index < kLatin1EntityCount ? kLatin1Names[index] : nullptr;
}

VMHtmlParser::VMHtmlParser() : m_oElements(67) {
  m_bStrictEndTags = 0;
  // The row is taken by reference because its address is stored; the address of a loop copy would
  // dangle.
  for (const Row& row : kElements) m_oElements.SetAt(row.name, reinterpret_cast<VMParserHashValue>(&row));
  for (int i = 0; i < kLatin1EntityCount; ++i) AddBuiltInEntity(kLatin1Names[i], kLatin1Texts.text[i]);
}

VMHtmlParser::~VMHtmlParser() = default;

const VMHtmlParser::ElementRow* VMHtmlParser::LookupElement(const char* name) const {
  VMParserHashValue value = 0;
  if (!name || !m_oElements.Lookup(name, value)) return nullptr;
  return reinterpret_cast<const ElementRow*>(value);
}

// Applies the open FONT tags from the outermost to the innermost, so an inner value wins: size 2
// and color red outside with size 4 inside give size 4 and color red. OnStartElement, OnEndElement
// and Reset drop the cached result.
const VMParserElement& VMHtmlParser::MergedFont() const {
  if (!m_pMergedFont) {
    m_pMergedFont = std::make_unique<VMParserElement>(nullptr, "font");
    for (const auto& open : m_vFonts) {
      for (int i = 0; i < open->GetAttributeCount(); ++i) {
        VMAttribute* attribute = open->GetAttribute(i);
        m_llFontWork += m_pMergedFont->GetAttributeCount() + 1;
        if (VMAttribute* merged = m_pMergedFont->FindAttribute(attribute->GetText(), 0))
          merged->SetValue(attribute->GetValueText());
        else
          m_pMergedFont->AddAttribute(attribute->GetText(), attribute->GetValueText());
      }
    }
  }
  return *m_pMergedFont;
}

// The caller owns the new element. Null means that an allocation or an AddAttribute call failed.
VMParserElement* VMHtmlParser::GetCurrentFont() const {
  const VMParserElement& merged = MergedFont();
  auto* font = new (std::nothrow) VMParserElement(nullptr, "font");
  if (!font) return nullptr;
  for (int i = 0; i < merged.GetAttributeCount(); ++i) {
    VMAttribute* attribute = merged.GetAttribute(i);
    if (!font->AddAttribute(attribute->GetText(), attribute->GetValueText())) {
      delete font;
      return nullptr;
    }
  }
  return font;
}

void VMHtmlParser::Reset() {
  VMParser::Reset();
  m_vFonts.clear();
  m_pMergedFont.reset();
  m_llFontWork = 0;
  m_vStyles.clear();
}

const char* VMHtmlParser::GetErrorText(int number) {
  if (number == 2001) return "Unknown tag found";
  return VMParser::GetErrorText(number);
}

int VMHtmlParser::BeginParse() {
  int result = VMParser::BeginParse();
  m_vStyles.push_back(0);
  // HTML 4 defines no apos entity. On a second parse the name is already gone and the call does
  // nothing.
  RemoveBuiltInEntity("apos");
  return result;
}

// Builds a chain around the text: the style elements in table order, then one font element, then,
// directly under the root, a paragraph. The variable current owns the chain so far, so a failure
// on the way frees it.
VMParserObject* VMHtmlParser::ParseText(VMParserElement* parent) {
  VMParserObject* node = VMParser::ParseText(parent);
  if (!node) return nullptr;
  const uint32_t style = GetCurrentStyle();
  // Outside PRE one blank is added at the end, because the base ParseText trims the text and words
  // on both sides of a tag would otherwise run together. A no-break space at the end already
  // separates them.
  if (!(style & kStylePre)) {
    VMParserString& text = node->GetString();
    text.CollapseWhiteSpace();
    if (!text.IsEmpty() && !EndsWithNoBreakSpace(text)) text.AppendChar(' ');
  }
  std::unique_ptr<VMParserObject> current(node);
  for (const Row& row : kElements) {
    // CENTER is left to AddChild, which applies it to whole elements instead of texts.
    if (!row.style || row.style == kStyleCenter || !(row.style & style)) continue;
    auto* wrap = new (std::nothrow) VMParserElement(nullptr, row.name);
    if (!wrap || !wrap->AppendChild(current.get())) {
      delete wrap;
      Report(103, "Out of memory.");
      return nullptr;
    }
    // AppendChild has passed the old chain to wrap, so current must let go of it before taking
    // wrap; reset alone would delete it.
    current.release();
    current.reset(wrap);
  }
  if (!m_vFonts.empty()) {
    // Each text pays for its own copy of the merged attributes: with 9 of them a text costs 10
    // steps. The limit is checked before the copy is made.
    m_llFontWork += MergedFont().GetAttributeCount() + 1;
    if (m_llFontWork > kMaxFontWork) {
      Report(103, "The attributes of the FONT tags need more than %lld steps to copy.",
             static_cast<long long>(kMaxFontWork));
      return nullptr;
    }
    VMParserElement* font = GetCurrentFont();
    if (!font || !font->AppendChild(current.get())) {
      delete font;
      Report(103, "Out of memory.");
      return nullptr;
    }
    current.release();
    current.reset(font);
  }
  if (parent != &m_oRoot) return current.release();
  // Top-level content goes into a paragraph, and what follows it as well.
  auto* paragraph = new (std::nothrow) VMParserElement(&m_oRoot, "p");
  if (!paragraph || !paragraph->AppendChild(current.get())) {
    delete paragraph;
    Report(103, "Out of memory.");
    return nullptr;
  }
  current.release();
  paragraph->SetExtraWord(style);
  // The paragraph goes on reading at depth 1 until a block tag, its own end tag or the end of the
  // text closes it. ParseContent puts the position back before a block tag, so the root loop reads
  // that tag again.
  if (VMParser::ParseContent(paragraph, 1)) return paragraph;
  delete paragraph;
  return nullptr;
}

// The style stored on the element is the one in force before its tag, since OnStartElement runs
// after this method.
VMParserElement* VMHtmlParser::ParseStartTag(VMParserElement* parent, int& empty) {
  VMParserElement* element = VMParser::ParseStartTag(parent, empty);
  if (!element) return nullptr;
  const ElementRow* row = LookupElement(element->GetText());
  if (IsEmptyElement(row)) empty = 1;
  element->SetExtraWord(GetCurrentStyle());
  // Top-level inline elements get a paragraph: an IMG comes back as a P holding the IMG, with
  // empty still 1. Style tags must stay unwrapped, because OnStartElement knows them by the name
  // of the returned element.
  if (parent == &m_oRoot && !IsBlock(row) && !IsHeadContent(row) && !HasStyle(row)) {
    auto* paragraph = new (std::nothrow) VMParserElement(nullptr, "P");
    if (!paragraph || !paragraph->AppendChild(element)) {
      delete paragraph;
      delete element;
      Report(103, "Unable to create new parser Element");
      return nullptr;
    }
    paragraph->SetExtraWord(GetCurrentStyle());
    element = paragraph;
  }
  return element;
}

// Tells ParseContent whether openName ends at the given tag; a null tagName stands for the end of
// the text. ParseContent compares equal end tag names before asking, so the lists below need not
// name an element's own end tag.
int VMHtmlParser::IsEndImplied(const char* openName, const char* tagName, int isEndTag) {
  if (!openName || !*openName) return 0;
  if (Is(openName, "HTML")) return tagName == nullptr;
  const ElementRow* open = LookupElement(openName);
  if (!open) return 0;
  const ElementRow* tag = tagName ? LookupElement(tagName) : nullptr;
  if (tagName && !tag) return 0;
  if (IsStartTagOptional(open)) return !tagName || IsStartTagOptional(tag);
  if (!IsEndTagOptional(open)) return 0;
  if (!tagName) return 1;
  if (HasStyle(tag)) return 0;
  const bool start = !isEndTag;
  auto any = [tagName](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (Is(tagName, name)) return true;
    return false;
  };
  if (Is(openName, "P")) return IsBlock(tag);
  // A list item ends at the list's own tags and at the start of the next item.
  if (Is(openName, "LI")) return any({"UL", "OL"}) || (start && Is(tagName, "LI"));
  if (Is(openName, "TR")) return start ? Is(tagName, "TR") : Is(tagName, "TABLE");
  // The sequence TR, TD, TD, end of TABLE unwinds step by step: the second TD start tag closes the
  // first TD, and the TABLE end tag closes the second TD, then the TR, and then matches the table.
  if (Is(openName, "TD")) return start ? any({"TD", "TR"}) : any({"TR", "TABLE"});
  if (Is(openName, "DT") || Is(openName, "DD")) return start ? any({"DT", "DD"}) : any({"DT", "DD", "DL"});
  if (Is(openName, "THEAD") || Is(openName, "TFOOT") || Is(openName, "TBODY"))
    return start ? any({"TFOOT", "THEAD", "TBODY"}) : any({"TFOOT", "THEAD", "TBODY", "TABLE"});
  if (Is(openName, "COLGROUP"))
    return start ? any({"COLGROUP", "TR", "TD", "THEAD", "TFOOT"})
                 : any({"COLGROUP", "TR", "TD", "THEAD", "TFOOT", "TABLE"});
  // OPTION and TH are left here; they end at any known tag without a style.
  return 1;
}

// A result of 1 makes ParseContent delete the element and read no content for it, so the FONT
// attributes are copied before the tag is lost.
int VMHtmlParser::OnStartElement(VMParserElement* element, int) {
  if (element->IsNamed("font", 0)) {
    auto copy = std::make_unique<VMParserElement>(nullptr, element->GetText());
    for (int i = 0; i < element->GetAttributeCount(); ++i) {
      VMAttribute* attribute = element->GetAttribute(i);
      copy->AddAttribute(attribute->GetText(), attribute->GetValueText());
    }
    m_vFonts.push_back(std::move(copy));
    m_pMergedFont.reset();
    return 1;
  }
  const ElementRow* row = LookupElement(element->GetText());
  if (HasStyle(row)) {
    // A style is a bit and not a count: two nested B start tags set it once, and the first B end
    // tag clears it.
    if (!m_vStyles.empty()) m_vStyles.back() |= row->style;
    return 1;
  }
  return 0;
}

int VMHtmlParser::OnEndElement(const char* name) {
  if (Is(name, "font")) {
    if (!m_vFonts.empty()) m_vFonts.pop_back();
    m_pMergedFont.reset();
    return 1;
  }
  const ElementRow* row = LookupElement(name);
  if (HasStyle(row)) {
    if (!m_vStyles.empty()) m_vStyles.back() &= ~row->style;
    return 1;
  }
  return 0;
}

// Takes over node, which is freed on failure here or in the base AddChild. A P read inside CENTER
// carries 0x4 in its extra word and gets a CENTER element of its own around it.
int VMHtmlParser::AddChild(VMParserElement* parent, VMParserObject* node) {
  if (node && node->GetType() == VMParserObject::kElement && (node->GetExtraWord() & kStyleCenter) &&
      IsCentred(LookupElement(node->GetText()))) {
    auto* center = new (std::nothrow) VMParserElement(parent, "center");
    if (!center || !center->AppendChild(node)) {
      delete center;
      delete node;
      Report(103, "Out of memory.");
      return 0;
    }
    return VMParser::AddChild(parent, center);
  }
  return VMParser::AddChild(parent, node);
}

// Unlike the base version, accepts names without a value and unquoted text. A token other than
// text ends the loop and stays in m_iToken, where the base ParseStartTag checks for the closing
// bracket.
int VMHtmlParser::ParseAttributes(VMParserElement* element) {
  for (;;) {
    if (!NextToken(false)) {
      Report(102, "Unexpected end of buffer while parsing attributes (Element %s)", element->GetText());
      return 0;
    }
    if (m_iToken != kTokenText) return 1;
    auto attribute = std::make_unique<VMAttribute>();
    VMParserString name;
    if (!ReadName(name)) return 0;
    if (name.IsEmpty()) {
      // A stray "/" inside a tag names nothing: it is skipped (taking it for a nameless
      // attribute without a value would read it again and again).
      ReadChar(false);
      continue;
    }
    attribute->SetText(name.GetText());
    // Looking for the equals sign may consume something else: after INPUT CHECKED the closing
    // bracket is read here, and going back lets the next round find it again.
    Position saved = SavePosition();
    if (!NextToken(false)) {
      Report(104, "Error while parsing attribute (Element %s, name %s).", element->GetText(), name.GetText());
      return 0;
    }
    if (m_iToken == kTokenEquals) {
      if (!NextToken(false)) {
        Report(104, "Error while parsing attribute (element %s, name %s).", element->GetText(), name.GetText());
        return 0;
      }
      VMParserString value;
      if (m_iToken == kTokenText) {
        if (!ReadUnquoted(value)) return 0;
      } else if (m_iToken == kTokenDoubleQuote || m_iToken == kTokenSingleQuote) {
        if (!ReadQuoted(m_iToken == kTokenDoubleQuote ? '"' : '\'', value)) return 0;
      } else {
        Report(106, "Unexpected token while parsing attribute (element %s, name %s).", element->GetText(),
               name.GetText());
        return 0;
      }
      attribute->SetValue(value.GetText());
    } else {
      attribute->SetValue("");
      RestorePosition(saved);
    }
    if (!element->AppendAttribute(attribute.get())) {
      Report(103, "Unable to create new attribute (Element %s)", element->GetText());
      return 0;
    }
    attribute.release();
  }
}

int VMHtmlParser::ReadUnquoted(VMParserString& value) {
  std::string text;
  for (;;) {
    char c = PeekChar();
    if (!c) {
      Report(102, "Unexpected end of buffer while name.");
      return 0;
    }
    // A slash belongs to the value unless the closing bracket follows it, so paths such as a/b
    // stay whole.
    if (c == m_cClose || VMParserString::IsSpace(c) || (c == m_cSlash && PeekChar(1) == m_cClose)) break;
    ReadChar(false);
    if (c == m_cEntity) {
      // The closing bracket stops an unfinished reference, so that the tag still ends there: x&y
      // stays x&y, with error 108.
      if (!ReadReference(text, m_cClose)) return 0;
      continue;
    }
    text += c;
  }
  return value.Assign(text.c_str());
}

int VMHtmlParser::ParseContent(VMParserElement* element, int depth) {
  // A table starts with no style in force, and whatever ends it (its end tag, an implied
  // end, the end of the text) brings the outer style back.
  const bool table = depth > 0 && element->IsNamed("table", 0);
  if (table) m_vStyles.push_back(0);
  int result = VMParser::ParseContent(element, depth);
  // The entry pushed by BeginParse stays at the bottom. Open FONT tags are not set aside and still
  // reach into the table.
  if (table && m_vStyles.size() > 1) m_vStyles.pop_back();
  return result;
}

int VMHtmlParser::WriteAttributes(VMParserOutput& file, VMParserElement* element) {
  for (int i = 0; i < element->GetAttributeCount(); ++i) {
    VMAttribute* attribute = element->GetAttribute(i);
    file.Format(" %s", attribute->GetText());
    const char* value = attribute->GetValueText();
    // An empty value writes the bare name, which ParseAttributes reads back as an empty text.
    if (*value) {
      file.Write("=\"");
      file.Write(EncodeText(value, 1).GetText());
      file.Write("\"");
    }
  }
  return file.IsGood();
}

int VMHtmlParser::WriteElement(VMParserOutput& file, VMParserObject* node, int depth) {
  auto* element = dynamic_cast<VMParserElement*>(node);
  if (!element) return 0;
  const ElementRow* row = LookupElement(element->GetText());
  // No indentation is written, and the other elements get no line break either, because it would
  // put white space into running text.
  const bool lineBreak =
      IsBlock(row) || IsHeadContent(row) || IsStartTagOptional(row) || element->IsNamed("br", 0);
  if (lineBreak) file.Write("\r\n");
  file.Format("<%s", element->GetText());
  WriteAttributes(file, element);
  file.Write(">");
  for (int i = 0; i < element->GetChildCount(); ++i) WriteNode(file, element->GetChild(i), depth + 1);
  if (IsEmptyElement(row)) return file.IsGood();
  file.Format("</%s>", element->GetText());
  if (lineBreak) file.Write("\r\n");
  return file.IsGood();
}

int VMHtmlParser::WriteText(VMParserOutput& file, VMParserObject* node, int) {
  if (node->GetType() != VMParserObject::kText && node->GetType() != VMParserObject::kRawText) return 0;
  VMParserElement* parent = node->GetParentElement();
  const ElementRow* row = parent ? LookupElement(parent->GetText()) : nullptr;
  const bool lineBreak = parent && (IsBlock(row) || IsStartTagOptional(row) || parent->IsNamed("br", 0));
  if (lineBreak) file.Write("\r\n");
  // Raw text goes out unchanged; encoding would turn its markup characters into references.
  if (node->GetType() == VMParserObject::kText) file.Write(EncodeText(node->GetText(), 0).GetText());
  else file.Write(node->GetText());
  if (lineBreak) file.Write("\r\n");
  return file.IsGood();
}
