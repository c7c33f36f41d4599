#include "formctl/XMLFormEdit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>

#include "formctl/FormKeys.h"
#include "platform/Numbers.h"

namespace {

// The characters (code points) of a Qt text.
int32_t CodePoints(const QString& text) {
  int32_t count = 0;
  for (int i = 0; i < text.size(); ++i, ++count)
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
  return count;
}

}  // namespace

// ---- CXMLFormEdit ----

CXMLFormEdit::CXMLFormEdit(QWidget* parent) : CFormLineEdit(parent), CXMLFormControl(this) {}

CXMLFormEdit::~CXMLFormEdit() = default;

bool CXMLFormEdit::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle) {
  return CreateFormChild(this, parent, rect, id, style, exStyle);
}

void CXMLFormEdit::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kBelow); }

void CXMLFormEdit::SetValidationRule(XmlFormValidationRule* rule) {
  m_iMaximum = -1;
  m_pRule = rule;
  if (!rule || rule->m_strArguments.empty()) return;
  const size_t comma = rule->m_strArguments.find(',');
  if (comma != std::string::npos) m_iMaximum = hx::CAtoi(rule->m_strArguments.c_str() + comma + 1);
}

void CXMLFormEdit::SetSecondarySetting(const XmlFormDataTypeEntry* entry) { m_pSecondary = entry; }

intptr_t CXMLFormEdit::OnValidate(QWidget* previous, int* result) {
  return ValidateNow(previous, result, GetWindowText(), [this] { selectAll(); });
}

bool CXMLFormEdit::FilterChar(uint32_t) { return !(m_iMaximum > 0 && GetTextLength() >= m_iMaximum); }

void CXMLFormEdit::OnChar(uint32_t code, QKeyEvent* event) {
  if (code == 9) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this))
      sink->OnChar(this, 9, event ? event->modifiers() : Qt::NoModifier);
    return;
  }
  if (!FilterChar(code)) return;
  DefaultChar(code, event);
}

void CXMLFormEdit::DefaultChar(uint32_t code, QKeyEvent* event) {
  if (event) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (code == 8) {
    backspace();
  } else if (code >= 0x20) {
    const char32_t c = char32_t(code);
    insert(QString::fromUcs4(&c, 1));
  }
}

bool CXMLFormEdit::event(QEvent* event) {
  // Qt would move the focus on Tab before keyPressEvent; in a form Tab is a character.
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return CFormLineEdit::event(event);
}

void CXMLFormEdit::keyPressEvent(QKeyEvent* event) {
  const uint32_t code = CFormKeys::CharCode(event);
  if (code == 0)
    QLineEdit::keyPressEvent(event);
  else
    OnChar(code, event);
  // Keys the edit does not use stop here; the form saw them in its pre-translation.
  event->accept();
}

void CXMLFormEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (commit.isEmpty() || !event->preeditString().isEmpty() || event->replacementLength() != 0) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  for (char32_t c : commit.toUcs4()) OnChar(uint32_t(c), nullptr);
  event->accept();
}

void CXMLFormEdit::focusInEvent(QFocusEvent* event) {
  CFormLineEdit::focusInEvent(event);
  // A popup (the context menu) taking and giving back the focus is no focus change.
  if (event->reason() == Qt::PopupFocusReason) return;
  OnSetFocusText();
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Gain(*this, CFormFocusFrame::kPlain, m_bHasCompanion ? m_pCompanion.data() : nullptr);
  m_bFocused = true;
  UseFocusColors(true);
  NotifyFocus(true);
}

void CXMLFormEdit::focusOutEvent(QFocusEvent* event) {
  CFormLineEdit::focusOutEvent(event);
  // A loss without a gain (Qt's answer when a control takes the focus back while it is
  // moving) is none.
  if (event->reason() == Qt::PopupFocusReason || !m_bFocused) return;
  OnKillFocusText();
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Lose(*this, CFormFocusFrame::kPlain, m_bHasCompanion ? m_pCompanion.data() : nullptr);
  m_bFocused = false;
  UseFocusColors(false);
  NotifyFocus(false);
}

// ---- CXMLFormChildEdit ----

// Cuts what an edit inserted past the limit, just before the caret, so a paste keeps what
// fits. Only growth is cut: a text set longer than the limit stays, and so does deleting.
class CXMLFormChildEdit::LimitValidator : public QValidator {
 public:
  explicit LimitValidator(CXMLFormChildEdit* edit) : QValidator(edit), m_pEdit(edit) {}
  State validate(QString& input, int& pos) const override {
    const int32_t limit = m_pEdit->m_iLimit;
    if (limit <= 0 || !m_pEdit->m_bUserInput) return Acceptable;
    const int32_t length = CodePoints(input);
    int32_t excess = std::min(length - limit, length - m_pEdit->m_iLastLength);
    while (excess > 0 && pos > 0) {
      int at = pos - 1;
      if (input[at].isLowSurrogate() && at > 0 && input[at - 1].isHighSurrogate()) --at;
      input.remove(at, pos - at);
      pos = at;
      --excess;
    }
    return excess > 0 ? Invalid : Acceptable;
  }

 private:
  CXMLFormChildEdit* m_pEdit;
};

CXMLFormChildEdit::CXMLFormChildEdit(QWidget* parent) : CFormLineEdit(parent), CFormChild(this) {
  setValidator(new LimitValidator(this));
  // EN_UPDATE (about to show) and EN_CHANGE (shown) both stand for a text change, set text
  // included; the update comes first.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_iLastLength = CodePoints(text);
    NotifyParent(this, EN_UPDATE);
    NotifyParent(this, EN_CHANGE);
  });
}

CXMLFormChildEdit::~CXMLFormChildEdit() = default;

bool CXMLFormChildEdit::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle) {
  return CreateFormChild(this, parent, rect, id, style, exStyle);
}

void CXMLFormChildEdit::keyPressEvent(QKeyEvent* event) {
  AsUserInput([&] { CFormLineEdit::keyPressEvent(event); });
}
void CXMLFormChildEdit::inputMethodEvent(QInputMethodEvent* event) {
  AsUserInput([&] { CFormLineEdit::inputMethodEvent(event); });
}
void CXMLFormChildEdit::dropEvent(QDropEvent* event) {
  AsUserInput([&] { CFormLineEdit::dropEvent(event); });
}
void CXMLFormChildEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The menu runs its own loop; its paste happens inside.
  AsUserInput([&] { CFormLineEdit::contextMenuEvent(event); });
}
void CXMLFormChildEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The selection paste of the middle button.
  AsUserInput([&] { CFormLineEdit::mouseReleaseEvent(event); });
}

void CXMLFormChildEdit::focusInEvent(QFocusEvent* event) {
  CFormLineEdit::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) NotifyParent(this, EN_SETFOCUS);
}

void CXMLFormChildEdit::focusOutEvent(QFocusEvent* event) {
  CFormLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) NotifyParent(this, EN_KILLFOCUS);
}
