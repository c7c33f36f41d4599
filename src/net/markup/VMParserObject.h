#pragma once
// The node base of the markup tree: a text (an element's or attribute's name, or the
// content of any other node), a type, the element that owns the node and one extra word.
#include <cstdint>

#include "net/markup/VMParserString.h"

class VMParserElement;

class VMParserObject {
 public:
  // Node types.
  static constexpr int kBare = -1;
  static constexpr int kAttribute = 0;
  static constexpr int kCData = 1;
  static constexpr int kComment = 2;
  static constexpr int kElement = 3;
  static constexpr int kMarkup = 4;
  static constexpr int kText = 5;
  static constexpr int kProcessingInstruction = 6;
  static constexpr int kRawText = 7;

  VMParserObject();
  VMParserObject(VMParserElement* parent, int type, const char* text);
  VMParserObject(const VMParserObject&) = delete;
  VMParserObject& operator=(const VMParserObject&) = delete;
  // A node still held by an element takes itself out of that element first.
  virtual ~VMParserObject();

  int SetText(const char* text) { return m_sText.Assign(text); }
  const char* GetText() const { return m_sText.GetText(); }
  VMParserString& GetString() { return m_sText; }
  const VMParserString& GetString() const { return m_sText; }
  int IsNamed(const char* name, int caseSensitive) const { return m_sText.Compare(name, caseSensitive); }

  int GetType() const { return m_iType; }
  // The parent when it is an element, else null.
  VMParserElement* GetParentElement() const;
  VMParserElement* GetParent() const { return m_pParent; }
  // Whether the parent's child or attribute list holds this node.
  bool IsLinked() const { return m_bLinked; }

  uint32_t GetExtraWord() const { return m_uExtra; }
  void SetExtraWord(uint32_t value) { m_uExtra = value; }

 protected:
  friend class VMParserElement;

  VMParserString m_sText;
  int32_t m_iType;
  VMParserElement* m_pParent;
  uint32_t m_uExtra;
  bool m_bLinked = false;
};
