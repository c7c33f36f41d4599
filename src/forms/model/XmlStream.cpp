/*
 * Cuts a text into elements and reports them to the observer while the scan runs, building no
 * tree. ParseLevel gives the rest of a level to a fresh scanner, NextElement marks the ranges of
 * name, attributes and content, and the observer calls are made from those. Content with a tag in
 * it is scanned by recursion before the parent's end is reported; then the scan moves on by the
 * scanner's cursor.
 */
#include "forms/model/XmlStream.h"

#include <cstring>
#include <string_view>

void CXMLTagScanner::SetText(const char* text, int64_t length) {
  *this = CXMLTagScanner();
  m_pText = text;
  m_iLength = length;
}

int64_t CXMLTagScanner::Find(char c, int64_t from) const {
  if (from < 0 || from >= m_iLength) return -1;
  const void* hit = std::memchr(m_pText + from, c, size_t(m_iLength - from));
  return hit ? static_cast<const char*>(hit) - m_pText : -1;
}

std::string CXMLTagScanner::Range(int64_t first, int64_t last) const {
  if (first < 0 || last < 0 || last < first) return std::string();
  return std::string(m_pText + first, size_t(last - first + 1));
}

int64_t CXMLTagScanner::ContentLength() const {
  if (m_iContentFirst < 0 || m_iContentLast < m_iContentFirst) return 0;
  return m_iContentLast - m_iContentFirst + 1;
}

bool CXMLTagScanner::ContentHasTag() const {
  int64_t length = ContentLength();
  return length > 0 && std::memchr(m_pText + m_iContentFirst, '<', size_t(length)) != nullptr;
}

bool CXMLTagScanner::NextElement() {
  int64_t lt = Find('<', m_iCursor);
  if (lt < 0) return false;
  int64_t gt = Find('>', lt);
  if (gt < 0) return false;
  m_iTagStart = lt;
  m_iTagEnd = gt;
  m_iEndTagStart = m_iEndTagEnd = m_iAttrFirst = m_iAttrLast = m_iContentFirst = m_iContentLast = -1;
  bool selfClosing = gt - 1 > lt && m_pText[gt - 1] == '/';
  m_iNameFirst = lt + 1;
  m_iNameLast = selfClosing ? gt - 2 : gt - 1;
  // Only a blank ends a name; a tab or a line break becomes part of it.
  for (int64_t i = m_iNameFirst; i <= m_iNameLast; ++i) {
    if (m_pText[i] == ' ') {
      m_iNameLast = i - 1;
      break;
    }
  }
  int64_t nameLength = m_iNameLast >= m_iNameFirst ? m_iNameLast - m_iNameFirst + 1 : 0;
  // In brackets, a/ takes 4 characters and has no attribute text. With a blank before the slash it
  // takes 5, the range holds the slash alone, and the one-character test below drops it.
  if (nameLength > 0 && (gt - lt + 1) > nameLength + 3) {
    m_iAttrFirst = m_iNameLast + 2;
    m_iAttrLast = gt - 1;
    if (m_iAttrLast == m_iAttrFirst) m_iAttrFirst = m_iAttrLast = -1;  // one character counts as none
  }
  if (selfClosing) {
    m_iCursor = gt + 1;
    return true;
  }
  std::string endTag = "</" + Name() + ">";
  std::string_view rest(m_pText + gt, size_t(m_iLength - gt));
  size_t at = rest.find(endTag);
  if (at == std::string_view::npos) return false;
  m_iEndTagStart = gt + int64_t(at);
  m_iEndTagEnd = m_iEndTagStart + int64_t(endTag.size()) - 1;
  m_iContentFirst = gt + 1;
  // Empty content leaves the last position one before the first, for example 3 and 2, which Range
  // and ContentLength read as nothing.
  m_iContentLast = m_iEndTagStart - 1;
  int64_t next = Find('<', m_iEndTagEnd);
  // With no further bracket the cursor stays on the end tag's last character; the next scan starts
  // there, finds nothing and ends the level.
  m_iCursor = next >= 0 ? next : m_iEndTagEnd;
  return true;
}

bool CXMLStream::Parse(const char* text, int64_t length) {
  if (text == nullptr || length < 1) return false;
  // The copy is made before the scan, so an observer can already read it. The scan itself walks
  // the caller's text, which must stay unchanged until Parse returns.
  assign(text, size_t(length));
  ParseLevel(text, length, 0);
  return true;
}

bool CXMLStream::CopyText(char* destination) const {
  if (!empty()) std::memcpy(destination, data(), size());
  return true;
}

bool CXMLStream::SetText(const char* text) {
  if (text == nullptr) return false;
  assign(text);
  return true;
}

void CXMLStream::ParseLevel(const char* text, int64_t length, int depth) {
  static const std::string kEmpty;
  while (text != nullptr && length >= 1) {
    CXMLTagScanner scanner;
    scanner.SetText(text, length);
    if (!scanner.NextElement()) return;
    std::string name = scanner.Name();
    if (scanner.HasEndTag() && scanner.ContentHasTag()) {
      if (m_pObserver) m_pObserver->OnOpenElement(name, kEmpty, kEmpty);
      if (m_pObserver && !name.empty()) m_pObserver->OnStartElement(name, scanner.Attributes());
      // At the depth limit the content is passed over, but the element's open, start and end are
      // still reported.
      if (depth + 1 < kMaxDepth) ParseLevel(scanner.ContentStart(), scanner.ContentLength(), depth + 1);
      if (m_pObserver) m_pObserver->OnEndElement(name, kEmpty, kEmpty);
    } else if (m_pObserver && !name.empty()) {
      m_pObserver->OnLeafElement(name, scanner.Content(), scanner.Attributes());
    }
    int64_t cursor = scanner.Cursor();
    if (cursor >= length) return;
    text += cursor;
    length -= cursor;
  }
}
