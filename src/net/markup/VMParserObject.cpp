/*
 * Sets up the common part of every tree node and detaches it on destruction.
 */
#include "net/markup/VMParserObject.h"

#include "net/markup/VMParserElement.h"

VMParserObject::VMParserObject() : m_iType(kBare), m_pParent(nullptr), m_uExtra(0) {}

VMParserObject::VMParserObject(VMParserElement* parent, int type, const char* text)
    : m_sText(text), m_iType(type), m_pParent(parent), m_uExtra(0) {}

VMParserObject::~VMParserObject() {
  // A parent may be recorded without holding the node, so both conditions are needed.
  if (m_bLinked && m_pParent) m_pParent->Unlink(this);
}

VMParserElement* VMParserObject::GetParentElement() const {
  return m_pParent && m_pParent->GetType() == kElement ? m_pParent : nullptr;
}
