/*
 * Keeps a markup tree in which each element holds its children and its attributes in two pointer
 * lists and deletes them when it goes. Child insertions end in InsertChild and attribute additions
 * in AppendAttribute; both make room first, then take the node from its previous owner and record
 * the new parent together with the link flag. Removal clears the flag and the parent before the
 * delete, so the node's destructor does not reach back into the element. Lookups by name scan a
 * list in order and return the first match.
 */
#include "net/markup/VMParserElement.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// Room for one more pointer, growing geometrically; false when memory runs out.
template <typename T>
bool RoomForOne(std::vector<T>& list) {
  if (list.size() < list.capacity()) return true;
  try {
    // Reserving before anything is changed means the insert or push_back that follows does not
    // reallocate and so cannot fail half way. A list that starts without storage gets room for 4,
    // then 8, then 16.
    list.reserve(list.empty() ? 4 : list.size() * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A new attribute of name and value appended to element; null when memory runs out.
template <typename V>
VMAttribute* AddNewAttribute(VMParserElement& element, const char* name, V value) {
  auto* attribute = new (std::nothrow) VMAttribute(name, value);
  if (!attribute) return nullptr;
  if (!element.AppendAttribute(attribute)) {
    // A failed append has put the attribute in no list, so it is still owned here.
    delete attribute;
    return nullptr;
  }
  return attribute;
}

}  // namespace

template <typename T>
int VMParserElement::DeleteAt(std::vector<T*>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return 0;
  T* node = list[static_cast<size_t>(index)];
  list.erase(list.begin() + index);
  // With the flag cleared, the destructor skips Unlink and its search of both lists for a node
  // that is already out.
  node->m_bLinked = false;
  node->m_pParent = nullptr;
  delete node;
  return 1;
}

VMParserElement::VMParserElement() : VMParserObject(nullptr, kElement, nullptr) {}

// The parent is only recorded here. The element joins the parent's children when InsertChild links
// it, and until then m_bLinked stays false.
VMParserElement::VMParserElement(VMParserElement* parent, const char* name)
    : VMParserObject(parent, kElement, name) {}

VMParserElement::~VMParserElement() {
  RemoveAllAttributes();
  // Whole subtrees go without recursion: the children of every element taken from the
  // work list join the list before the element itself is deleted.
  std::vector<VMParserObject*> pending;
  TakeChildren(pending);
  while (!pending.empty()) {
    VMParserObject* node = pending.back();
    pending.pop_back();
    if (auto* element = dynamic_cast<VMParserElement*>(node)) element->TakeChildren(pending);
    // The node's own child list is empty by now, so its destructor finds nothing to walk and the
    // call depth does not grow with the tree.
    delete node;
  }
}

void VMParserElement::TakeChildren(std::vector<VMParserObject*>& out) {
  for (VMParserObject* child : m_vChildren) {
    child->m_bLinked = false;
    child->m_pParent = nullptr;
    out.push_back(child);
  }
  m_vChildren.clear();
}

VMParserObject* VMParserElement::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? m_vChildren[static_cast<size_t>(index)] : nullptr;
}

VMAttribute* VMParserElement::GetAttribute(int index) const {
  return index >= 0 && index < GetAttributeCount() ? m_vAttributes[static_cast<size_t>(index)] : nullptr;
}

void VMParserElement::Unlink(VMParserObject* node) {
  auto drop = [node](auto& list) {
    auto it = std::find(list.begin(), list.end(), node);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  // The attributes are searched only when the node is not a child. The parent pointer is left as
  // it was, so a caller that keeps the node must overwrite or clear it.
  if (!drop(m_vChildren)) drop(m_vAttributes);
  node->m_bLinked = false;
}

bool VMParserElement::IsSelfOrAncestor(const VMParserObject* node) const {
  if (node == this) return true;
  // Only an element with children can be above this one.
  auto* element = dynamic_cast<const VMParserElement*>(node);
  if (!element || element->m_vChildren.empty()) return false;
  // The climb follows linked parents only, since a recorded parent alone does not put an element
  // in the tree. With root above a above b, inserting root into b climbs b, a, root and is
  // refused, which keeps cycles out.
  for (const VMParserElement* e = this; e; e = e->m_bLinked ? e->m_pParent : nullptr)
    if (e == node) return true;
  return false;
}

VMParserObject* VMParserElement::AppendChild(VMParserObject* node) {
  return InsertChild(GetChildCount(), node);
}

VMParserObject* VMParserElement::InsertChild(int index, VMParserObject* node) {
  // Attributes are refused because they live in their own list.
  if (!node || node->GetType() == kAttribute || IsSelfOrAncestor(node)) return nullptr;
  if (index < 0 || index > GetChildCount()) return nullptr;
  // Room is made before the node leaves its old owner, so running out of memory leaves it where it
  // was.
  if (!RoomForOne(m_vChildren)) return nullptr;
  // One owner per node: a node held elsewhere (or here) is taken out first; the index then
  // counts the list without it.
  if (node->m_bLinked && node->m_pParent) node->m_pParent->Unlink(node);
  // With children a, b, c, inserting a at 3 first leaves b, c, so the index drops to 2 and the
  // order becomes b, c, a.
  index = std::min(index, GetChildCount());
  node->m_pParent = this;
  node->m_bLinked = true;
  m_vChildren.insert(m_vChildren.begin() + index, node);
  return node;
}

VMParserObject* VMParserElement::MoveChild(int index, VMParserObject* node) {
  if (!node) return nullptr;
  return InsertChild(index, node);
}

VMParserElement* VMParserElement::AddChildElement(const char* name) {
  return InsertChildElement(GetChildCount(), name);
}

VMParserElement* VMParserElement::InsertChildElement(int index, const char* name) {
  if (index < 0 || index > GetChildCount()) return nullptr;
  auto* element = new (std::nothrow) VMParserElement(this, name);
  if (!element) return nullptr;
  // The new element has a parent but no link yet, so deleting it after a refusal does not touch
  // this element's lists.
  if (!InsertChild(index, element)) {
    delete element;
    return nullptr;
  }
  return element;
}

int VMParserElement::RemoveChildAt(int index) { return DeleteAt(m_vChildren, index); }

int VMParserElement::RemoveChild(VMParserObject* node) {
  if (!node) return 0;
  auto it = std::find(m_vChildren.begin(), m_vChildren.end(), node);
  if (it == m_vChildren.end()) return 0;
  return RemoveChildAt(static_cast<int>(it - m_vChildren.begin()));
}

void VMParserElement::RemoveAllChildren() {
  std::vector<VMParserObject*> pending;
  TakeChildren(pending);
  // The same work list as in the destructor, but the attributes stay.
  while (!pending.empty()) {
    VMParserObject* node = pending.back();
    pending.pop_back();
    if (auto* element = dynamic_cast<VMParserElement*>(node)) element->TakeChildren(pending);
    delete node;
  }
}

VMParserObject* VMParserElement::DetachChild(VMParserObject* node) {
  // The link flag is needed besides the parent, because a node built with this parent but not
  // inserted is in no list.
  if (!node || node->m_pParent != this || !node->m_bLinked) return nullptr;
  Unlink(node);
  node->m_pParent = nullptr;
  return node;
}

VMAttribute* VMParserElement::AppendAttribute(VMAttribute* attribute) {
  if (!attribute) return nullptr;
  if (!RoomForOne(m_vAttributes)) return nullptr;
  // An attribute already held here is taken out too and so moves to the end. Names are not
  // compared, so two attributes may share one.
  if (attribute->m_bLinked && attribute->m_pParent) attribute->m_pParent->Unlink(attribute);
  attribute->m_pParent = this;
  attribute->m_bLinked = true;
  m_vAttributes.push_back(attribute);
  return attribute;
}

VMAttribute* VMParserElement::AddAttribute(const char* name, const char* value) {
  return AddNewAttribute(*this, name, value);
}

VMAttribute* VMParserElement::AddAttribute(const char* name, int value) {
  return AddNewAttribute(*this, name, value);
}

int VMParserElement::RemoveAttributeAt(int index) { return DeleteAt(m_vAttributes, index); }

int VMParserElement::RemoveAttribute(VMAttribute* attribute) {
  if (!attribute) return 0;
  auto it = std::find(m_vAttributes.begin(), m_vAttributes.end(), attribute);
  if (it == m_vAttributes.end()) return 0;
  return RemoveAttributeAt(static_cast<int>(it - m_vAttributes.begin()));
}

void VMParserElement::RemoveAllAttributes() {
  std::vector<VMAttribute*> list;
  // The member list is already empty while the attributes are being deleted.
  list.swap(m_vAttributes);
  for (VMAttribute* attribute : list) {
    attribute->m_bLinked = false;
    attribute->m_pParent = nullptr;
    delete attribute;
  }
}

VMAttribute* VMParserElement::FindAttribute(const char* name, int caseSensitive) const {
  if (!name) return nullptr;
  for (VMAttribute* a : m_vAttributes)
    if (a->IsNamed(name, caseSensitive)) return a;
  return nullptr;
}

VMAttribute* VMParserElement::FindAttribute(const char* name, const char* value, int caseSensitive) const {
  if (!name || !value) return nullptr;
  // Only attributes that hold a text value can match, and caseSensitive applies to the name and
  // the value alike.
  for (VMAttribute* a : m_vAttributes)
    if (a->GetValueKind() == VMAttribute::kTextValue && a->IsNamed(name, caseSensitive) &&
        a->ValueEquals(value, caseSensitive))
      return a;
  return nullptr;
}

VMAttribute* VMParserElement::FindAttribute(const char* name, int value, int caseSensitive) const {
  if (!name) return nullptr;
  // The kind is tested first, so GetValueInt is asked only of attributes that hold an integer.
  for (VMAttribute* a : m_vAttributes)
    if (a->GetValueKind() == VMAttribute::kIntValue && a->IsNamed(name, caseSensitive) && a->GetValueInt() == value)
      return a;
  return nullptr;
}

VMParserElement* VMParserElement::FindElement(const char* path, int caseSensitive) const {
  if (!path) return nullptr;
  // Element names hold neither separator, so a slash separates as a backslash does.
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  VMParserString steps(text.c_str());
  const VMParserElement* current = this;
  VMParserElement* result = nullptr;
  for (int i = 0;; ++i) {
    VMParserString name = steps.GetField(i, '\\');
    // A step past the last one comes back empty and ends the walk, so a trailing separator changes
    // nothing and an empty path gives null.
    if (name.IsEmpty()) break;
    result = nullptr;
    for (VMParserObject* child : current->m_vChildren) {
      // The first child of that name is taken for good. If two children are called a and only the
      // second holds b, the path a\b finds nothing.
      if (child->GetType() == kElement && child->IsNamed(name.GetText(), caseSensitive)) {
        result = static_cast<VMParserElement*>(child);
        break;
      }
    }
    if (!result) return nullptr;
    current = result;
  }
  return result;
}
