#include "net/socket/VMSocketTagList.h"

VMSocketTagList::VMSocketTagList() : m_pHead(nullptr), m_pTail(nullptr) {}

VMSocketTagList::~VMSocketTagList() { RemoveAll(); }

int VMSocketTagList::Add(int line, int offset) {
  Node* node = new Node{line, offset, nullptr};
  if (m_pTail != nullptr) {
    m_pTail->next = node;
  } else {
    m_pHead = node;
  }
  m_pTail = node;
  return 1;
}

int VMSocketTagList::RemoveAll() {
  Node* n = m_pHead;
  while (n != nullptr) {
    Node* next = n->next;
    delete n;
    n = next;
  }
  m_pHead = m_pTail = nullptr;
  return 1;
}

int VMSocketTagList::GetCount() const {
  int count = 0;
  for (Node* n = m_pHead; n != nullptr; n = n->next) ++count;
  return count;
}

int VMSocketTagList::GetAt(int index, int* line, int* offset) const {
  if (index < 0) return 0;
  Node* n = m_pHead;
  while (n != nullptr && index-- > 0) n = n->next;
  if (n == nullptr) return 0;
  if (line != nullptr) *line = n->line;
  if (offset != nullptr) *offset = n->offset;
  return 1;
}
