/*
 * Builds the text a typed character would make and lets it into the edit only if it matches a
 * mask. The event filter takes key presses and input-method commits, reads text and selection
 * through an adapter, has CEditMask test the result, then writes it back or beeps. The adapters
 * translate between Qt's UTF-16 positions and the code-point positions of the check.
 */
#include "proptree/EditMask.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cctype>

#include "engine/host/HostServices.h"
#include "net/regex/CMaskRegExp.h"
#include "platform/Cp1252.h"

namespace {

// The code points of a UTF-8 text (a malformed byte stands as itself).
std::u32string Decode(const std::string& text) {
  const QString q = QString::fromUtf8(text.data(), int(text.size()));
  std::u32string out;
  for (char32_t c : q.toUcs4()) out += c;
  return out;
}

std::string Encode(const std::u32string& text) {
  return QString::fromUcs4(text.data(), int(text.size())).toUtf8().toStdString();
}

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

constexpr uint32_t kMessageBeepOk = 1;

}  // namespace

int32_t CEditMask::Validate(const std::string& mask, const char* text) {
  if (!text) return 0;
  // The lower-case copy serves only this comparison; the pattern is compiled in the mask's own
  // case.
  std::string lower = mask;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (lower == "#date#") return 0;
  // The expression engine works on single bytes: both go in Windows-1252.
  const std::string pattern = hx::Utf8ToCp1252(mask);
  const std::string subject = hx::Utf8ToCp1252(text);
  CMaskRegExp re;
  if (!re.Compile(pattern.c_str())) return 0;
  const int offset = re.Find(subject.c_str());
  // The + 1 keeps a match at the very start apart from a failure: a match at offset 0 returns 1,
  // one at offset 2 returns 3. The offset counts Windows-1252 bytes, not UTF-8 bytes.
  return offset < 0 ? 0 : offset + 1;
}

// Replaces the selection by the character and tests the whole result: "abc" with [1, 2) selected
// and 'X' typed gives "aXc" and caret 2. A refusal returns the text as it came, leading blanks
// included, with caret 0, so callers must look at bAccepted before using the caret.
MaskedKeyResult CEditMask::TypeCharacter(const std::string& utf8, int32_t start, int32_t end, uint32_t character,
                                         int32_t limit, const std::string& mask) {
  MaskedKeyResult result;
  result.sText = utf8;
  std::u32string text = Decode(utf8);
  // Only a leading space starts the trimming, but tabs and line breaks that follow it go too. "
  // ab" with the caret at 3 becomes "ab" with the caret at 1.
  if (!text.empty() && text[0] == U' ') {
    // Leading blanks are dropped; the selection moves left by as many, never below 0.
    size_t removed = 0;
    while (removed < text.size() && IsBlank(text[removed])) ++removed;
    text.erase(0, removed);
    start = std::max<int32_t>(0, start - int32_t(removed));
    end = std::max<int32_t>(0, end - int32_t(removed));
  }
  const int32_t size = int32_t(text.size());
  // substr throws when its start lies past the end, so both positions are brought into the text
  // first, and a reversed selection is then put in order.
  start = std::clamp(start, 0, size);
  end = std::clamp(end, 0, size);
  if (end < start) std::swap(start, end);
  std::u32string typed = text.substr(0, size_t(start));
  typed += char32_t(character);
  typed += text.substr(size_t(end));
  // The limit applies to the result, so at limit 3 a character may replace the "b" of "abc" but
  // not be added to it. -1 means no limit.
  if (limit != -1 && int32_t(typed.size()) > limit) return result;
  const std::string candidate = Encode(typed);
  if (!Validate(mask, candidate.c_str())) return result;
  result.bAccepted = true;
  result.sText = candidate;
  result.iCaret = start + 1;
  return result;
}

namespace {

// Code-point positions of a QString and back.
int32_t CodePointsBefore(const QString& s, int utf16) {
  int32_t n = 0;
  // Skipping low surrogates counts a surrogate pair once: for a pair followed by "a", UTF-16
  // position 3 is code point 2.
  for (int i = 0; i < utf16 && i < s.size(); ++i)
    if (!s[i].isLowSurrogate()) ++n;
  return n;
}
// The inverse of CodePointsBefore: steps over a surrogate pair as two units and stops at the end
// of the text when codePoints is larger.
int Utf16Index(const QString& s, int32_t codePoints) {
  int i = 0;
  for (int32_t n = 0; i < s.size() && n < codePoints; ++n) i += s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
  return i;
}

class CLineEditAdapter : public IMaskedTextAdapter {
 public:
  explicit CLineEditAdapter(QLineEdit* edit) : m_pEdit(edit) {}
  std::string Text() const override { return m_pEdit ? m_pEdit->text().toUtf8().toStdString() : std::string(); }
  void Selection(int32_t* start, int32_t* end) const override {
    *start = *end = 0;
    if (!m_pEdit) return;
    const QString t = m_pEdit->text();
    // selectionStart() is -1 without a selection, so the cursor position stands in as an empty
    // one.
    if (m_pEdit->hasSelectedText()) {
      const int s = m_pEdit->selectionStart();
      *start = CodePointsBefore(t, s);
      *end = CodePointsBefore(t, s + int(m_pEdit->selectedText().size()));
    } else {
      *start = *end = CodePointsBefore(t, m_pEdit->cursorPosition());
    }
  }
  void SetText(const std::string& text, int32_t caret) override {
    if (!m_pEdit) return;
    const QString t = QString::fromUtf8(text.data(), int(text.size()));
    // setText leaves the cursor at the end, so the caret has to be placed afterwards.
    m_pEdit->setText(t);
    m_pEdit->setCursorPosition(Utf16Index(t, caret));  // QLineEdit keeps its caret in view
  }

 private:
  QPointer<QLineEdit> m_pEdit;
};

// A multi-line edit's text with "\r\n" line ends, each break two positions.
class CPlainTextAdapter : public IMaskedTextAdapter {
 public:
  explicit CPlainTextAdapter(QPlainTextEdit* edit) : m_pEdit(edit) {}
  std::string Text() const override {
    if (!m_pEdit) return {};
    return m_pEdit->toPlainText().replace('\n', QStringLiteral("\r\n")).toUtf8().toStdString();
  }
  void Selection(int32_t* start, int32_t* end) const override {
    *start = *end = 0;
    if (!m_pEdit) return;
    const QTextCursor cursor = m_pEdit->textCursor();
    *start = Position(cursor.selectionStart());
    *end = Position(cursor.selectionEnd());
  }
  void SetText(const std::string& text, int32_t caret) override {
    if (!m_pEdit) return;
    QString t = QString::fromUtf8(text.data(), int(text.size()));
    // Our positions count "\r\n" as two; the document holds one break.
    const QString crlf = t.left(Utf16Index(t, caret));
    // The breaks before the caret must be counted before the next line removes the "\r". For
    // "a\r\nb" with caret 4, one break is found and the document position is 3.
    const int32_t breaks = int32_t(crlf.count(QStringLiteral("\r\n")));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pEdit->setPlainText(t);
    QTextCursor cursor = m_pEdit->textCursor();
    // The upper bound keeps the position inside the document, as setPosition does not accept one
    // beyond its end.
    cursor.setPosition(std::min<int>(Utf16Index(t, caret - breaks), int(t.size())));
    m_pEdit->setTextCursor(cursor);
    m_pEdit->ensureCursorVisible();
  }

 private:
  // Adds one for each line break before the position, the opposite of the subtraction in SetText:
  // in "a\nb", document position 2 becomes 3, the place of "b" in "a\r\nb".
  int32_t Position(int documentPosition) const {
    const QString plain = m_pEdit->toPlainText();
    const QString before = plain.left(documentPosition);
    return CodePointsBefore(plain, documentPosition) + int32_t(before.count('\n'));
  }
  QPointer<QPlainTextEdit> m_pEdit;
};

}  // namespace

std::unique_ptr<IMaskedTextAdapter> MakeMaskedTextAdapter(QLineEdit* edit) {
  return std::make_unique<CLineEditAdapter>(edit);
}
std::unique_ptr<IMaskedTextAdapter> MakeMaskedTextAdapter(QPlainTextEdit* edit) {
  return std::make_unique<CPlainTextAdapter>(edit);
}

// The edit is the filter's parent and deletes it. The mask is a plain pointer the filter does not
// own, so it must stay alive as long as the filter handles events.
CEditMaskFilter::CEditMaskFilter(QLineEdit* edit, CEditMask* mask)
    : QObject(edit), m_pEdit(edit), m_pMask(mask), m_pAdapter(MakeMaskedTextAdapter(edit)) {
  edit->installEventFilter(this);
}

CEditMaskFilter::CEditMaskFilter(QPlainTextEdit* edit, CEditMask* mask)
    : QObject(edit), m_pEdit(edit), m_pMask(mask), m_pAdapter(MakeMaskedTextAdapter(edit)) {
  edit->installEventFilter(this);
}

CEditMaskFilter::~CEditMaskFilter() {
  if (m_pEdit) m_pEdit->removeEventFilter(this);
}

// Text and selection are read afresh on each call, so the characters of one commit build on each
// other's results.
void CEditMaskFilter::Type(uint32_t character) {
  int32_t start = 0, end = 0;
  m_pAdapter->Selection(&start, &end);
  const MaskedKeyResult r = m_pMask->TypeCharacter(m_pAdapter->Text(), start, end, character);
  if (r.bAccepted) m_pAdapter->SetText(r.sText, r.iCaret);
  else hx::Host().MessageBeep(kMessageBeepOk);
}

bool CEditMaskFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_pEdit || !m_pMask) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (m_pMask->CallEnterCallback(m_pAdapter->Text()) > 0) return true;
      return false;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QList<uint> ucs = key->text().toUcs4();
    // Backspace, Tab and Escape carry control characters and arrow keys carry no text, so the edit
    // handles them itself.
    if (ucs.isEmpty() || IsControl(ucs.first())) return false;
    Type(ucs.first());
    return true;
  }
  if (event->type() == QEvent::InputMethod) {
    auto* im = static_cast<QInputMethodEvent*>(event);
    // An empty commit string means that composition is still going on; the edit gets the event and
    // can show the unfinished text.
    if (im->commitString().isEmpty()) return false;
    // A commit is typed one character after the other.
    for (uint c : im->commitString().toUcs4())
      if (!IsControl(c)) Type(c);
    // The commit is consumed even if some characters were refused; a refusal beeps and the
    // characters after it are still tried.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
