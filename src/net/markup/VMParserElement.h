#pragma once
// An element of the markup tree: a name with ordered, owned children and attributes.
//
// Every node has one owner: appending, inserting or moving a node that another element
// holds takes it out of that element first, and an element is never put below itself.
// Destroying an element frees its whole subtree without recursion, however deep it is.
#include <vector>

#include "net/markup/VMAttribute.h"
#include "net/markup/VMParserObject.h"

class VMParserElement : public VMParserObject {
 public:
  VMParserElement();
  VMParserElement(VMParserElement* parent, const char* name);
  ~VMParserElement() override;

  int GetChildCount() const { return static_cast<int>(m_vChildren.size()); }
  VMParserObject* GetChild(int index) const;
  int GetAttributeCount() const { return static_cast<int>(m_vAttributes.size()); }
  VMAttribute* GetAttribute(int index) const;

  // The node, or null when it is null, is this element or one of its ancestors, or
  // memory runs out.
  VMParserObject* AppendChild(VMParserObject* node);
  VMParserElement* AddChildElement(const char* name);
  VMParserObject* InsertChild(int index, VMParserObject* node);
  VMParserObject* MoveChild(int index, VMParserObject* node);
  VMParserElement* InsertChildElement(int index, const char* name);
  int RemoveChildAt(int index);
  int RemoveChild(VMParserObject* node);
  void RemoveAllChildren();
  // Takes the node out of the children without deleting it; the caller owns it then.
  VMParserObject* DetachChild(VMParserObject* node);

  VMAttribute* AppendAttribute(VMAttribute* attribute);
  VMAttribute* AddAttribute(const char* name, const char* value);
  VMAttribute* AddAttribute(const char* name, int value);
  int RemoveAttributeAt(int index);
  int RemoveAttribute(VMAttribute* attribute);
  void RemoveAllAttributes();

  VMAttribute* FindAttribute(const char* name, int caseSensitive) const;
  VMAttribute* FindAttribute(const char* name, const char* value, int caseSensitive) const;
  VMAttribute* FindAttribute(const char* name, int value, int caseSensitive) const;
  // The element reached by a path of names separated by backslashes (or slashes), each a
  // child element of the one before; null when a step names no child.
  VMParserElement* FindElement(const char* path, int caseSensitive) const;

 private:
  friend class VMParserObject;
  // Takes a linked node out of whichever list of this element holds it.
  void Unlink(VMParserObject* node);
  bool IsSelfOrAncestor(const VMParserObject* node) const;
  // Moves every child into out, each unlinked and without parent.
  void TakeChildren(std::vector<VMParserObject*>& out);
  // Takes the node at index out of list (the children or the attributes) and deletes it;
  // 0 when index is outside the list.
  template <typename T>
  static int DeleteAt(std::vector<T*>& list, int index);

  std::vector<VMParserObject*> m_vChildren;
  std::vector<VMAttribute*> m_vAttributes;
};
