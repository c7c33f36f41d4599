/*
 * Appends number pairs to a singly linked chain and reads them back by index, with the shared node
 * helpers doing the walking and freeing.
 */
#include "net/socket/VMSocketTagList.h"

#include "net/socket/SocketListNodes.h"

VMSocketTagList::VMSocketTagList() : m_pHead(nullptr), m_pTail(nullptr) {}

VMSocketTagList::~VMSocketTagList() { RemoveAll(); }

int VMSocketTagList::Add(int line, int offset) {
  hx::net::AppendNode(m_pHead, m_pTail, new Node{line, offset, nullptr});
  return 1;
}

int VMSocketTagList::RemoveAll() {
  hx::net::DestroyNodes(m_pHead, m_pTail, [](Node* n) { delete n; });
  return 1;
}

int VMSocketTagList::GetCount() const { return hx::net::CountNodes(m_pHead); }

int VMSocketTagList::GetAt(int index, int* line, int* offset) const {
  const Node* n = hx::net::NodeAtIndex(m_pHead, index);
  if (n == nullptr) return 0;
  // Either output may be null when the caller wants only the other number.
  if (line != nullptr) *line = n->line;
  if (offset != nullptr) *offset = n->offset;
  return 1;
}
