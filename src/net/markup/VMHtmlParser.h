#pragma once
// The HTML parser: the markup parser with the rules of HTML as commonly written. End tags
// that HTML lets out are implied, empty elements take no content, character-style tags
// (B, I, U, FONT, ...) are taken out of the tree and pushed down onto the texts they
// cover, top-level inline content goes into paragraphs, and the Latin-1 entities are
// known (decoded to and written from UTF-8). Writes a tree back as HTML.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/markup/VMParser.h"

class VMHtmlParser : public VMParser {
 public:
  // Element flags.
  static constexpr uint32_t kBlock = 0x01;
  static constexpr uint32_t kEndTagOptional = 0x02;
  static constexpr uint32_t kEmpty = 0x04;
  static constexpr uint32_t kStartTagOptional = 0x08;
  static constexpr uint32_t kCentred = 0x10;
  static constexpr uint32_t kHeadContent = 0x20;
  // Style bits.
  static constexpr uint32_t kStyleCenter = 0x4;
  static constexpr uint32_t kStylePre = 0x80;
  // Merging and copying the attributes of open FONT tags may take at most this many
  // attribute steps per document (error 103 past it): each text under FONT tags gets its
  // own copy of the merged attributes.
  static constexpr int64_t kMaxFontWork = 1'000'000;

  struct ElementRow {
    const char* name;
    uint32_t flags;
    uint32_t style;
  };
  // The element table in its order (91 rows).
  static const ElementRow* GetElementTable(int& count);
  static constexpr int kLatin1EntityCount = 96;
  // The entity names of the characters U+00A0 to U+00FF, in code order.
  static const char* GetLatin1EntityName(int index);

  VMHtmlParser();
  ~VMHtmlParser() override;

  const ElementRow* LookupElement(const char* name) const;
  static int IsBlock(const ElementRow* row) { return row && (row->flags & kBlock); }
  static int IsEndTagOptional(const ElementRow* row) { return row && (row->flags & kEndTagOptional); }
  static int IsEmptyElement(const ElementRow* row) { return row && (row->flags & kEmpty); }
  static int IsStartTagOptional(const ElementRow* row) { return row && (row->flags & kStartTagOptional); }
  static int IsCentred(const ElementRow* row) { return row && (row->flags & kCentred); }
  static int IsHeadContent(const ElementRow* row) { return row && (row->flags & kHeadContent); }
  static int HasStyle(const ElementRow* row) { return row && row->style != 0; }
  // A new element "font" holding the merged attributes of the open FONT tags.
  VMParserElement* GetCurrentFont() const;
  uint32_t GetCurrentStyle() const { return m_vStyles.empty() ? 0 : m_vStyles.back(); }

  void Reset() override;
  const char* GetErrorText(int number) override;
  int BeginParse() override;
  VMParserObject* ParseText(VMParserElement* parent) override;
  VMParserElement* ParseStartTag(VMParserElement* parent, int& empty) override;
  int IsEndImplied(const char* openName, const char* tagName, int isEndTag) override;
  int OnStartElement(VMParserElement* element, int empty) override;
  int OnEndElement(const char* name) override;
  int AddChild(VMParserElement* parent, VMParserObject* node) override;
  int ParseAttributes(VMParserElement* element) override;
  int ParseContent(VMParserElement* element, int depth) override;
  int WriteAttributes(VMParserOutput& file, VMParserElement* element) override;
  int WriteElement(VMParserOutput& file, VMParserObject* node, int depth) override;
  int WriteText(VMParserOutput& file, VMParserObject* node, int depth) override;

 private:
  int ReadUnquoted(VMParserString& value);
  // The attributes of the open FONT tags merged, kept until the font stack changes.
  const VMParserElement& MergedFont() const;

  std::vector<std::unique_ptr<VMParserElement>> m_vFonts;
  mutable std::unique_ptr<VMParserElement> m_pMergedFont;
  mutable int64_t m_llFontWork = 0;
  std::vector<uint32_t> m_vStyles;
  VMParserHashTable m_oElements;
};
