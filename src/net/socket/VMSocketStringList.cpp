/*
 * Keeps a doubly linked chain in which each node owns a heap copy of its text. Add appends at the
 * tail, and RemoveAt and RemoveAll free the text together with its node. Pointers returned by
 * GetAt and FindContaining lead into the list and end with their node. Indexed access goes through
 * NodeAt, whose null result marks an index out of range.
 */
#include "net/socket/VMSocketStringList.h"

#include <cstring>

#include "net/socket/SocketListNodes.h"

namespace {
char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}
}  // namespace

VMSocketStringList::VMSocketStringList() : m_pHead(nullptr), m_pTail(nullptr) {}

VMSocketStringList::VMSocketStringList(const VMSocketStringList& other) : VMSocketStringList() {
  for (Node* n = other.m_pHead; n != nullptr; n = n->next) Add(n->text);
}

VMSocketStringList& VMSocketStringList::operator=(const VMSocketStringList& other) {
  // Without this test, RemoveAll would free the very nodes about to be copied.
  if (this == &other) return *this;
  RemoveAll();
  for (Node* n = other.m_pHead; n != nullptr; n = n->next) Add(n->text);
  return *this;
}

VMSocketStringList::~VMSocketStringList() { RemoveAll(); }

int VMSocketStringList::Add(const char* text) {
  if (text == nullptr) return 0;
  // The new node takes the old tail as prev before AppendNode runs; for the first node that is
  // null.
  hx::net::AppendNode(m_pHead, m_pTail, new Node{CopyText(text), nullptr, m_pTail});
  return 1;
}

int VMSocketStringList::RemoveAll() {
  hx::net::DestroyNodes(m_pHead, m_pTail, [](Node* n) {
    delete[] n->text;
    delete n;
  });
  return 1;
}

int VMSocketStringList::GetCount() const { return hx::net::CountNodes(m_pHead); }

VMSocketStringList::Node* VMSocketStringList::NodeAt(int index) const { return hx::net::NodeAtIndex(m_pHead, index); }

const char* VMSocketStringList::GetAt(int index) const {
  Node* n = NodeAt(index);
  return n != nullptr ? n->text : nullptr;
}

int VMSocketStringList::RemoveAt(int index) {
  Node* n = NodeAt(index);
  if (n == nullptr) return 0;
  // A missing neighbour means the node is an end of the list, so the head or tail moves instead.
  // Removing the only node sets both to null.
  if (n->prev != nullptr) {
    n->prev->next = n->next;
  } else {
    m_pHead = n->next;
  }
  if (n->next != nullptr) {
    n->next->prev = n->prev;
  } else {
    m_pTail = n->prev;
  }
  delete[] n->text;
  delete n;
  return 1;
}

const char* VMSocketStringList::FindContaining(const char* text, int* offset) const {
  if (text == nullptr) return nullptr;
  for (Node* n = m_pHead; n != nullptr; n = n->next) {
    const char* hit = std::strstr(n->text, text);
    if (hit != nullptr) {
      // Searching "Content-Length: 5" for "Length" stores 8. An empty text matches the first
      // string at 0.
      if (offset != nullptr) *offset = static_cast<int>(hit - n->text);
      return n->text;
    }
  }
  return nullptr;
}

int VMSocketStringList::Contains(const char* text) const {
  if (text == nullptr) return 0;
  for (Node* n = m_pHead; n != nullptr; n = n->next) {
    if (std::strcmp(n->text, text) == 0) return 1;
  }
  return 0;
}
