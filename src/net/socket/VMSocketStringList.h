#pragma once
// A list of owned copies of C strings (reply lines, header lines, body lines, recipients).

class VMSocketStringList {
 public:
  VMSocketStringList();
  VMSocketStringList(const VMSocketStringList& other);
  VMSocketStringList& operator=(const VMSocketStringList& other);
  virtual ~VMSocketStringList();

  // Appends a copy of the text; 1 (0 for a null text, which is not added).
  int Add(const char* text);
  // Frees every string; 1.
  int RemoveAll();
  int GetCount() const;
  // The string at the index, null when out of range.
  const char* GetAt(int index) const;
  // Unlinks and frees the string at the index; 1, or 0 when out of range.
  int RemoveAt(int index);
  // The first string that contains the text (offset, when asked for, is where it starts in
  // it); null for a null text or when none contains it.
  const char* FindContaining(const char* text, int* offset = nullptr) const;
  // 1 when a string equals the text exactly (case matters), else 0.
  int Contains(const char* text) const;

 private:
  struct Node {
    char* text;
    Node* next;
    Node* prev;
  };
  Node* NodeAt(int index) const;

  Node* m_pHead;
  Node* m_pTail;  // kept so that appending long bodies stays linear
};
