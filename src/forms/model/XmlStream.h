#pragma once
// The form runtime's own tokenizer of XML form documents. It walks a text once, finds
// elements by their angle brackets and hands each one to an observer as plain strings:
// the name, the attribute text exactly as written and the content text exactly as written.
// It knows nothing else of XML (no declarations, comments, references or whitespace
// rules), checks nothing and reports no error: text it cannot match ends the scan of the
// level it stands in, and what was reported before stays reported.
//
// An element whose content holds a '<' has children: open, start, its content scanned as
// a level of its own, end. Any other element is a leaf. A sibling after an element whose
// last child closes right before the parent's end tag is still reported, and levels
// deeper than 256 are not scanned (form documents nest at most seven deep; hostile text
// must not exhaust the stack). The caller's thread; observer calls nest within Parse.
#include <cstdint>
#include <string>

class CXMLParserObserver {
 public:
  virtual ~CXMLParserObserver() = default;
  virtual void OnStartElement(const std::string& name, const std::string& attributes) = 0;
  virtual void OnLeafElement(const std::string& name, const std::string& content, const std::string& attributes) = 0;
  virtual void OnOpenElement(const std::string& name, const std::string& empty1, const std::string& empty2) = 0;
  virtual void OnEndElement(const std::string& name, const std::string& empty1, const std::string& empty2) = 0;
};

// The scan position of one level: positions are zero-based in the level text, ranges
// inclusive, -1 absent.
class CXMLTagScanner {
 public:
  void SetText(const char* text, int64_t length);
  // Finds the next element from the cursor; false when there is no complete one.
  bool NextElement();

  bool HasEndTag() const { return m_iEndTagStart >= 0; }
  std::string Name() const { return Range(m_iNameFirst, m_iNameLast); }
  std::string Attributes() const { return Range(m_iAttrFirst, m_iAttrLast); }
  std::string Content() const { return Range(m_iContentFirst, m_iContentLast); }
  bool ContentHasTag() const;
  const char* ContentStart() const { return m_pText + m_iContentFirst; }
  int64_t ContentLength() const;
  int64_t Cursor() const { return m_iCursor; }

 private:
  int64_t Find(char c, int64_t from) const;
  std::string Range(int64_t first, int64_t last) const;

  const char* m_pText = nullptr;
  int64_t m_iLength = 0;
  int64_t m_iCursor = 0;
  int64_t m_iTagStart = -1, m_iTagEnd = -1;
  int64_t m_iEndTagStart = -1, m_iEndTagEnd = -1;
  int64_t m_iNameFirst = -1, m_iNameLast = -1;
  int64_t m_iAttrFirst = -1, m_iAttrLast = -1;
  int64_t m_iContentFirst = -1, m_iContentLast = -1;
};

class CXMLStream : public std::string {
 public:
  static constexpr int kMaxDepth = 256;

  explicit CXMLStream(CXMLParserObserver* observer = nullptr) : m_pObserver(observer) {}
  virtual ~CXMLStream() = default;

  void SetObserver(CXMLParserObserver* observer) { m_pObserver = observer; }
  // False for a null text or a length below 1; otherwise the text is held and scanned.
  bool Parse(const char* text, int64_t length);
  // Copies the held text, without a terminator, into a buffer large enough for it.
  bool CopyText(char* destination) const;
  bool SetText(const char* text);

 private:
  void ParseLevel(const char* text, int64_t length, int depth);

  CXMLParserObserver* m_pObserver;
};
