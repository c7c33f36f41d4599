/*
 * Keeps the text of an undo record in one of three forms chosen by its length, with a heap copy
 * owned by one record at a time. Moves hand that pointer over, and StoreText, move assignment and
 * the destructor release it through DropText.
 */
#include "editor/UndoRecord.h"

#include <cstring>
#include <utility>

SUndoRecord::SUndoRecord(SUndoRecord&& other) noexcept
    : m_dwFlags(other.m_dwFlags),
      m_ptStart(other.m_ptStart),
      m_ptEnd(other.m_ptEnd),
      m_iAction(other.m_iAction),
      m_aPieceLengths(std::move(other.m_aPieceLengths)),
      m_iTextLength(other.m_iTextLength),
      m_chInline(other.m_chInline),
      m_pszText(other.m_pszText) {
  // Left set, the pointer would be freed by both records.
  other.m_pszText = nullptr;
  other.m_iTextLength = 0;
}

SUndoRecord& SUndoRecord::operator=(SUndoRecord&& other) noexcept {
  if (this != &other) {
    DropText();
    m_dwFlags = other.m_dwFlags;
    m_ptStart = other.m_ptStart;
    m_ptEnd = other.m_ptEnd;
    m_iAction = other.m_iAction;
    m_aPieceLengths = std::move(other.m_aPieceLengths);
    m_iTextLength = other.m_iTextLength;
    m_chInline = other.m_chInline;
    m_pszText = other.m_pszText;
    other.m_pszText = nullptr;
    other.m_iTextLength = 0;
  }
  return *this;
}

void SUndoRecord::StoreText(std::string_view text) {
  // The old copy goes first, so text must not be a view from this record's own GetText.
  DropText();
  m_iTextLength = static_cast<int>(text.size());
  if (m_iTextLength == 1) {
    m_chInline = text[0];
  } else if (m_iTextLength > 1) {
    m_pszText = new char[text.size() + 1];
    memcpy(m_pszText, text.data(), text.size());
    m_pszText[text.size()] = 0;
  }
}

void SUndoRecord::DropText() {
  delete[] m_pszText;
  m_pszText = nullptr;
  m_iTextLength = 0;
}

std::string_view SUndoRecord::GetText() const {
  if (m_iTextLength == 0) return {};
  // This view points into the record itself, so it is good only while the record stays in place.
  if (m_iTextLength == 1) return std::string_view(&m_chInline, 1);
  return std::string_view(m_pszText, static_cast<size_t>(m_iTextLength));
}
