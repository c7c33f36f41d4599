/*
 * Keeps text copies in nodes linked both ways and hands out pointers into those nodes. An
 * insertion first builds a complete node, then links it while head, tail and count are kept in
 * step. Walking, searching and indexed lookup share one current position, so a search in the
 * middle of a walk changes where the walk goes on. A returned pointer is valid until its node is
 * removed.
 */
#include "engine/VMStringList.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Null text is stored as an empty string. If the second allocation fails the first is released, so
// callers get a complete, unlinked node or null.
VMStringList::Node* VMStringList::MakeNode(const char* text, int value) {
  if (!text) text = "";
  size_t n = strlen(text);
  Node* node = new (std::nothrow) Node;
  if (!node) return nullptr;
  node->text = static_cast<char*>(malloc(n + 1));
  if (!node->text) {
    delete node;
    return nullptr;
  }
  memcpy(node->text, text, n + 1);
  node->flag = 0;
  node->previous = nullptr;
  node->next = nullptr;
  node->value = value;
  node->length = static_cast<int32_t>(n);
  return node;
}

int VMStringList::AddTail(const char* text, int value) {
  Node* node = MakeNode(text, value);
  if (!node) {
    // Running out of memory empties the whole list, so pointers handed out earlier are dead after
    // NO_MEMORY.
    RemoveAll();
    return NO_MEMORY;
  }
  node->previous = m_pTail;
  if (m_pTail) {
    m_pTail->next = node;
  } else {
    m_pHead = node;
  }
  m_pTail = node;
  ++m_iCount;
  return OK;
}

// Relies on the list already being in strcmp order. Adding "b" to "a", "c" stops at "c", the first
// greater text, and links in front of it.
int VMStringList::AddSorted(const char* text, int value) {
  Node* node = MakeNode(text, value);
  if (!node) {
    RemoveAll();
    return NO_MEMORY;
  }
  Node* before = nullptr;  // the node the new one goes in front of; null = at the tail
  // With one node an equal text goes in front of it; in a longer list it goes behind its equals.
  if (m_iCount == 1) {
    if (strcmp(m_pHead->text, node->text) < 0) {
      before = nullptr;
    } else {
      before = m_pHead;
    }
  } else {
    for (Node* p = m_pHead; p; p = p->next)
      if (strcmp(p->text, node->text) > 0) {
        before = p;
        break;
      }
  }
  if (before) {
    node->next = before;
    node->previous = before->previous;
    if (before->previous) {
      before->previous->next = node;
    } else {
      m_pHead = node;
    }
    before->previous = node;
  } else {
    node->previous = m_pTail;
    if (m_pTail) {
      m_pTail->next = node;
    } else {
      m_pHead = node;
    }
    m_pTail = node;
  }
  ++m_iCount;
  return OK;
}

void VMStringList::RemoveAll() {
  Node* p = m_pHead;
  while (p) {
    Node* next = p->next;
    free(p->text);
    delete p;
    p = next;
  }
  m_pHead = m_pCurrent = m_pTail = nullptr;
  m_iCount = 0;
}

// An index equal to the count walks off the end and gives null, which also clears the current
// position if moveCurrent is set. An index outside the check leaves the position alone.
VMStringList::Node* VMStringList::NodeAt(int index, bool moveCurrent) {
  if (index < 0 || index > m_iCount) return nullptr;
  Node* p = m_pHead;
  for (int i = 0; p && i < index; ++i) p = p->next;
  if (moveCurrent) m_pCurrent = p;
  return p;
}

int VMStringList::RemoveAt(int index) {
  Node* node = NodeAt(index, true);
  if (!node) {
    m_pCurrent = nullptr;
    return NOT_FOUND;
  }
  if (node->previous) {
    node->previous->next = node->next;
  } else {
    m_pHead = node->next;
  }
  if (node->next) {
    node->next->previous = node->previous;
  } else {
    m_pTail = node->previous;
  }
  free(node->text);
  delete node;
  --m_iCount;
  m_pCurrent = nullptr;
  return OK;
}

VMStringList::Node* VMStringList::MoveFirst() {
  if (m_pHead) m_pCurrent = m_pHead;
  return m_pHead;
}

VMStringList::Node* VMStringList::MoveLast() {
  if (m_pTail) m_pCurrent = m_pTail;
  return m_pTail;
}

// At the tail this returns null but stays on the tail, so a following MovePrev gives the node
// before it.
VMStringList::Node* VMStringList::MoveNext() {
  // Before the list is positioned there is no "next".
  if (!m_pCurrent || !m_pCurrent->next) return nullptr;
  m_pCurrent = m_pCurrent->next;
  return m_pCurrent;
}

VMStringList::Node* VMStringList::MovePrev() {
  if (!m_pCurrent || !m_pCurrent->previous) return nullptr;
  m_pCurrent = m_pCurrent->previous;
  return m_pCurrent;
}

const char* VMStringList::GetFirst() {
  Node* n = MoveFirst();
  return n ? n->text : nullptr;
}

const char* VMStringList::GetLast() {
  Node* n = MoveLast();
  return n ? n->text : nullptr;
}

const char* VMStringList::GetNext() {
  Node* n = MoveNext();
  return n ? n->text : nullptr;
}

const char* VMStringList::GetPrev() {
  Node* n = MovePrev();
  return n ? n->text : nullptr;
}

// Walks with the shared position: a hit leaves it on the match, a miss on the last node. The index
// is written only on a hit.
VMStringList::Node* VMStringList::FindNode(const char* text, int* index) {
  if (!text) return nullptr;
  int i = 0;
  for (Node* n = MoveFirst(); n; n = MoveNext(), ++i) {
    if (strcmp(n->text, text) == 0) {
      if (index) *index = i;
      return n;
    }
  }
  return nullptr;
}

int VMStringList::Find(const char* text, int* index) { return FindNode(text, index) ? OK : NOT_FOUND; }

const char* VMStringList::GetAt(int index) {
  Node* n = NodeAt(index, true);
  return n ? n->text : nullptr;
}

VMStringList::Node* VMStringList::GetNodeAt(int index) { return NodeAt(index, true); }

VMStringList::Node* VMStringList::SetFlag(int index, uint8_t flag) {
  // Flags are read and set without moving the current position, so this can be done during a walk.
  Node* n = NodeAt(index, false);
  if (n) n->flag = flag;
  return n;
}

uint8_t VMStringList::GetFlag(int index) {
  Node* n = NodeAt(index, false);
  return n ? n->flag : 0;
}
