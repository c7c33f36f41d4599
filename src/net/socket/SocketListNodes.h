#pragma once
// The chain that the socket lists keep: nodes linked by next, the list holding its first
// and last node so that appending stays constant time.

namespace hx::net {

// Links node (its next already null) after the last one.
template <typename Node>
void AppendNode(Node*& head, Node*& tail, Node* node) {
  if (tail != nullptr) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
}

// Hands every node to destroy, first to last, and empties the chain.
template <typename Node, typename Destroy>
void DestroyNodes(Node*& head, Node*& tail, Destroy destroy) {
  Node* n = head;
  while (n != nullptr) {
    Node* next = n->next;
    destroy(n);
    n = next;
  }
  head = tail = nullptr;
}

template <typename Node>
int CountNodes(const Node* head) {
  int count = 0;
  for (const Node* n = head; n != nullptr; n = n->next) ++count;
  return count;
}

// The node at a zero-based index, null when out of range.
template <typename Node>
Node* NodeAtIndex(Node* head, int index) {
  if (index < 0) return nullptr;
  Node* n = head;
  while (n != nullptr && index-- > 0) n = n->next;
  return n;
}

}  // namespace hx::net
