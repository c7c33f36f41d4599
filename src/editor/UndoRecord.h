#pragma once
// One record of the text buffer's undo history.
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/TextBufferTypes.h"

enum UndoRecordFlag : uint32_t {
  UNDO_REC_INSERT = 0x1,         // an insertion (else a deletion)
  UNDO_REC_GROUP_START = 0x100,  // the first record of its group
};

struct SUndoRecord {
  uint32_t m_dwFlags = 0;
  CTextPosition m_ptStart;  // where the inserted or deleted text begins
  CTextPosition m_ptEnd;    // just after it
  int m_iAction = EA_UNKNOWN;
  // Line pieces of a deletion's text when it spans several lines: the length of each
  // line's part, in order. The text holds these parts with CR LF between them. Kept so
  // that lines holding CR or LF bytes of their own come back as they were. Empty for a
  // text within one line and for insertions (whose pieces follow the insertion rule).
  std::vector<int> m_aPieceLengths;

  SUndoRecord() = default;
  SUndoRecord(const SUndoRecord&) = delete;
  SUndoRecord& operator=(const SUndoRecord&) = delete;
  SUndoRecord(SUndoRecord&& other) noexcept;
  SUndoRecord& operator=(SUndoRecord&& other) noexcept;
  ~SUndoRecord() { DropText(); }

  // Stores a copy of text: empty without storage, one character inside the record, a
  // longer text on the heap (NUL-terminated; NUL bytes inside it are kept by length).
  void StoreText(std::string_view text);
  // Frees a heap copy; the text becomes empty.
  void DropText();
  std::string_view GetText() const;

  bool IsInsert() const { return (m_dwFlags & UNDO_REC_INSERT) != 0; }
  bool IsGroupStart() const { return (m_dwFlags & UNDO_REC_GROUP_START) != 0; }

 private:
  int m_iTextLength = 0;
  char m_chInline = 0;
  char* m_pszText = nullptr;
};
