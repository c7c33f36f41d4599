#pragma once
// A list of number pairs: the places (line index, offset in that line) of links in a body.

class VMSocketTagList {
 public:
  VMSocketTagList();
  VMSocketTagList(const VMSocketTagList&) = delete;
  VMSocketTagList& operator=(const VMSocketTagList&) = delete;
  virtual ~VMSocketTagList();

  // Appends a pair; 1.
  int Add(int line, int offset);
  // Frees every pair; 1.
  int RemoveAll();
  int GetCount() const;
  // The pair at the index; 1, or 0 when out of range (the outputs are then left alone).
  int GetAt(int index, int* line, int* offset) const;

 private:
  struct Node {
    int line;
    int offset;
    Node* next;
  };
  Node* m_pHead;
  Node* m_pTail;
};
