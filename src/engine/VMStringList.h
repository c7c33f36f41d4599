#pragma once
// A doubly linked list of owned text copies, each with a number and a flag byte, walked
// through one current position. Results are status codes (0 success, 1 not found,
// 4 out of memory) and null pointers; nothing throws.
#include <cstdint>

class VMStringList {
 public:
  enum Status { OK = 0, NOT_FOUND = 1, NO_MEMORY = 4 };

  struct Node {
    char* text;
    uint8_t flag;
    Node* previous;
    Node* next;
    int32_t value;
    int32_t length;  // bytes of text before its terminator
  };

  VMStringList() = default;
  VMStringList(const VMStringList&) = delete;
  VMStringList& operator=(const VMStringList&) = delete;
  ~VMStringList() { RemoveAll(); }

  int AddTail(const char* text, int value);
  int AddSorted(const char* text, int value);
  void RemoveAll();
  int RemoveAt(int index);

  const char* GetFirst();
  const char* GetLast();
  const char* GetNext();
  const char* GetPrev();
  Node* MoveFirst();
  Node* MoveLast();
  Node* MoveNext();
  Node* MovePrev();

  int Find(const char* text, int* index);
  Node* FindNode(const char* text, int* index);
  const char* GetAt(int index);
  Node* GetNodeAt(int index);
  Node* SetFlag(int index, uint8_t flag);
  uint8_t GetFlag(int index);

  int GetCount() const { return m_iCount; }
  Node* GetCurrent() const { return m_pCurrent; }

 private:
  Node* MakeNode(const char* text, int value);
  Node* NodeAt(int index, bool moveCurrent);

  Node* m_pHead = nullptr;
  Node* m_pCurrent = nullptr;
  Node* m_pTail = nullptr;
  int32_t m_iCount = 0;
};
