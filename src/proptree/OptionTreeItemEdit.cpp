/*
 * Edits a text or number in a Qt widget laid over the row's value column and paints the value as
 * text while that widget lacks the focus. Activation builds the widget when there is none, loads
 * the stored text and gives it the focus. From then on EditorEvent sees the widget's events first,
 * counts changes and turns Return, Escape and focus loss into commits. Until a widget exists the
 * value lives in m_strText; afterwards it is read through the adapter. Commit and deselect hide
 * the widget instead of destroying it, so its text stays readable.
 */
#include "proptree/OptionTreeItemEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdlib>

#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// An optional minus and then digits: "-12" and the empty text match, "1.5" does not.
const char* const kNumericMask = "^(-?)([0-9]*)([0-9]*)$";

// Hands the editor's events to its item before the mask filter sees them.
class CEditItemFilter : public QObject {
 public:
  CEditItemFilter(COptionTreeItemEdit* item, QObject* parent) : QObject(parent), m_pItem(item) {}
  bool eventFilter(QObject*, QEvent* event) override { return m_pItem->EditorEvent(event); }

 private:
  COptionTreeItemEdit* m_pItem;
};

std::string Stars(const std::string& text) {
  std::string out;
  // Continuation bytes have the top bits 10 and are skipped, so the two bytes C3 A9 of "é" give
  // one star. The unsigned type keeps the bit test independent of char's sign.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) out += '*';  // one per UTF-8 sequence
  return out;
}

}  // namespace

COptionTreeItemEdit::COptionTreeItemEdit() {
  SetItemKind(6);
  m_dwOptions = 0;
}

// Inside a destructor the virtual call reaches this class's version, so a derived class with
// widgets of its own has to destroy them in its own destructor.
COptionTreeItemEdit::~COptionTreeItemEdit() { DestroyEditor(); }

bool COptionTreeItemEdit::CreateEditItem(uint32_t options, uint32_t extraStyles, const std::string& mask) {
  return CreateEditWidget(options, extraStyles, mask, false);
}

// Fails without a tree or when an editor already exists. In the second case a non-empty mask has
// already been applied, but options and styles stay as they were.
bool COptionTreeItemEdit::CreateEditWidget(uint32_t options, uint32_t extraStyles, const std::string& mask,
                                           bool digitsOnly) {
  if (!GetTree()) return false;
  if (!mask.empty()) SetMask(mask);
  if (GetEditor()) return false;
  // A caller's mask wins over the numeric one: OT_EDIT_NUMERIC with an empty mask gets
  // kNumericMask, with any other mask it keeps that mask.
  if ((options & OT_EDIT_NUMERIC) && mask.empty() && !digitsOnly) SetMask(kNumericMask);
  m_bDigitsOnly = digitsOnly && (options & OT_EDIT_NUMERIC);
  m_dwEditStyle = extraStyles;
  m_dwOptions = options;
  QWidget* parent = GetTree()->GetListWindow()->viewport();
  QWidget* editor;
  CEditMaskFilter* maskFilter;
  std::unique_ptr<IMaskedTextAdapter> adapter;
  if (options & OT_EDIT_MULTILINE) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(false);
    maskFilter = new CEditMaskFilter(edit, this);
    adapter = MakeMaskedTextAdapter(edit);
    // The edit is also the connection's context object, so Qt drops the lambda, and its pointer to
    // this row, when the edit is destroyed.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { CountChange(1); });
    editor = edit;
  } else {
    auto* edit = new QLineEdit(parent);
    if (options & OT_EDIT_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    maskFilter = new CEditMaskFilter(edit, this);
    adapter = MakeMaskedTextAdapter(edit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { CountChange(1); });
    editor = edit;
  }
  (void)maskFilter;
  // Installed last, so it sees every event before the mask filter.
  m_pFilter = new CEditItemFilter(this, editor);
  editor->installEventFilter(m_pFilter);
  editor->setFont(GetTree()->GetNormalQFont());
  SetEditor(editor);
  m_pAdapter = std::move(adapter);  // after SetEditor, which drops the old editor's adapter
  if (options & OT_EDIT_MULTILINE) {
    // SetOption uses the same height for multi-line rows; change both together.
    SetItemHeight(75);
    SetLabelOnTop(true);
  }
  PlaceEditor();
  editor->hide();
  // While this is false, ShowEditor(true) leaves the widget hidden; OnActivate sets it.
  m_bActivated = false;
  return true;
}

// Called again on paint, move, refresh and activation, since the value rectangle changes with the
// layout. A rectangle with right below left is clamped to size 0.
void COptionTreeItemEdit::PlaceEditor() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  }
}

void COptionTreeItemEdit::SetEditorText(const std::string& text) {
  if (m_pAdapter) m_pAdapter->SetText(text, 0);
}

void COptionTreeItemEdit::SetEditText(int32_t v) { SetEditText(hx::CFormat("%d", v)); }
void COptionTreeItemEdit::SetEditText(uint32_t v) { SetEditText(hx::CFormat("%d", int(v))); }
// Rounds to a whole number: 2.7 becomes "3".
void COptionTreeItemEdit::SetEditText(float v) { SetEditText(hx::CFormat("%.0f", double(v))); }
void COptionTreeItemEdit::SetEditText(long v) { SetEditText(hx::CFormat("%d", int32_t(v))); }
void COptionTreeItemEdit::SetEditText(double v) { SetEditText(hx::CFormat("%.0f", v)); }

// The stored copy is kept up to date even with an editor, because a widget built later starts from
// it.
void COptionTreeItemEdit::SetEditText(const std::string& text) {
  m_strText = text;
  if (GetEditor()) SetEditorText(text);
  else if (GetTree()) GetTree()->InvalidateItem(this, 3);
}

// Reads the widget alone: before one exists this returns false and leaves text untouched, so
// GetValueText gives an empty string and DrawValue has to use m_strText itself.
bool COptionTreeItemEdit::GetEditText(std::string& text) const {
  if (!GetEditor() || !m_pAdapter) return false;
  text = m_pAdapter->Text();
  return true;
}

std::string COptionTreeItemEdit::GetValueText() const {
  std::string t;
  GetEditText(t);
  return t;
}

// A change of options, styles or mask drops the editor, and the next activation builds a new one
// from the stored values. When none of them differs, the open editor keeps its own text.
bool COptionTreeItemEdit::SetEditProperties(const std::string& text, uint32_t options, uint32_t extraStyles,
                                            const std::string& mask) {
  m_strText = text;
  if (!GetEditor()) {
    m_dwOptions = options;
    m_dwEditStyle = extraStyles;
    m_strMask = mask;
  } else if (options != m_dwOptions || extraStyles != m_dwEditStyle || mask != m_strMask) {
    m_dwOptions = options;
    m_dwEditStyle = extraStyles;
    m_strMask = mask;
    DestroyEditor();
  }
  return true;
}

bool COptionTreeItemEdit::IsNumericText(const std::string& text) {
  static const char* const kRefused = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`~[]{}-_=+\\|'/?>,<";
  // Needs at least one digit and none of the refused characters: "12.5" passes, "1e3" fails for
  // its letter, "-5" for its sign, and empty text for want of a digit.
  return text.find_first_of("1234567890") != std::string::npos && text.find_first_of(kRefused) == std::string::npos;
}

namespace {
// The value is zeroed first, so each failure leaves 0 rather than the caller's old number. For
// "12.5" the floating overloads give 12.5 and the integer ones 12, as strtol stops at the dot.
template <typename T, typename Convert>
bool ReadValue(const COptionTreeItemEdit& item, T& value, Convert convert) {
  value = 0;
  std::string text;
  if (!item.GetEditText(text) || !item.GetOption(OT_EDIT_NUMERIC) || !COptionTreeItemEdit::IsNumericText(text))
    return false;
  value = T(convert(text));
  return true;
}
double ToDouble(const std::string& t) { return std::strtod(t.c_str(), nullptr); }
int32_t ToInt(const std::string& t) { return int32_t(std::strtol(t.c_str(), nullptr, 10)); }
}  // namespace

bool COptionTreeItemEdit::GetEditValue(float& v) const { return ReadValue(*this, v, ToDouble); }
bool COptionTreeItemEdit::GetEditValue(double& v) const { return ReadValue(*this, v, ToDouble); }
bool COptionTreeItemEdit::GetEditValue(int32_t& v) const { return ReadValue(*this, v, ToInt); }
bool COptionTreeItemEdit::GetEditValue(uint32_t& v) const { return ReadValue(*this, v, ToInt); }
bool COptionTreeItemEdit::GetEditValue(long& v) const { return ReadValue(*this, v, ToInt); }

void COptionTreeItemEdit::DrawValue(CDC* dc, const CRect& r) {
  // With the focus the widget itself shows the value, so nothing is painted beneath it.
  if (m_bFocus || !GetTree()) return;
  dc->SaveDC();
  dc->SetTextColor(IsReadOnly() || !GetTree()->IsTreeEnabled() ? HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
  dc->SelectObject(GetTree()->GetNormalFont());
  dc->SetBkMode(TRANSPARENT);
  const bool password = GetOption(OT_EDIT_PASSWORD);
  if (!GetEditor()) {
    CRect rect = r;
    // A password never shows in the clear, not even before its window exists.
    const std::string shown = password ? Stars(m_strText) : m_strText;
    dc->DrawText(shown, &rect, IsMultiLine() ? DT_NOPREFIX : DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  } else {
    PlaceEditor();
    dc->SetBkColor(GetBackgroundColor());
    const std::string text = GetValueText();
    if (!IsMultiLine()) {
      CRect rect = r;
      dc->DrawText(password ? Stars(text) : text, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    } else {
      CRect rect = r;
      size_t start = 0;
      // Draws line by line: "a\r\nb" finds the break at 1, draws "a", continues at 3 and ends
      // after "b". Text ending in a break yields one last empty line.
      while (true) {
        const size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::erase(line, '\r');
        std::erase(line, '\n');
        if (password) line = Stars(line);
        CRect lineRect = rect;
        dc->DrawText(line, &lineRect, DT_SINGLELINE | DT_NOPREFIX);
        // An empty line is measured as a space, so blank lines keep their height.
        rect.top += dc->GetTextExtent(line.empty() ? std::string(" ") : line).cy + 2;
        if (end == std::string::npos) break;
        start = end + 2;
      }
    }
  }
  dc->RestoreDC(-1);
}

void COptionTreeItemEdit::OnEditFocusMovedInTree(QWidget*) {
  m_bFocus = false;
  if (m_nChangeCount > 0) CommitChanges(true);
}

void COptionTreeItemEdit::OnActivate() {
  COptionTreeItem::OnActivate();
  if (!GetEditor()) {
    if (!CreateEditItem(m_dwOptions, m_dwEditStyle, m_strMask)) return;
    // Stored text goes into a newly built editor only; an existing one keeps what it holds.
    SetEditorText(m_strText);
    if (GetTree()) GetTree()->InvalidateItem(this, 1);
  }
  QWidget* w = GetEditor();
  w->show();
  m_bActivated = true;
  SetEditorText(GetValueText());  // caret at 0
  PlaceEditor();
  // Comes after show(), because Qt gives the focus to visible widgets. The resulting FocusIn sets
  // m_bFocus in EditorEvent.
  w->setFocus(Qt::OtherFocusReason);
}

void COptionTreeItemEdit::OnMove() {
  PlaceEditor();
  // A focused editor travels with its row; an unfocused one is hidden and needs a new activation.
  if (!m_bFocus && GetEditor()) {
    GetEditor()->hide();
    m_bActivated = false;
  }
}

void COptionTreeItemEdit::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceEditor();
}

void COptionTreeItemEdit::OnCommit() {
  COptionTreeItem::OnCommit();
  m_bFocus = false;
  HideEditor();
  m_bActivated = false;
}

void COptionTreeItemEdit::DestroyEditor() {
  // The adapter works on the widget, so it goes before the base class drops that widget. The
  // filter is a child of the editor and is deleted with it, hence the plain null.
  m_pAdapter.reset();
  m_pFilter = nullptr;
  m_bFocus = false;
  COptionTreeItem::DestroyEditor();
}

void COptionTreeItemEdit::OnDeselect() {
  COptionTreeItem::OnDeselect();
  m_bFocus = false;
  HideEditor();
  m_bActivated = false;
}

void COptionTreeItemEdit::ShowEditor(bool show) {
  if (QWidget* w = GetEditor()) {
    if (show && m_bActivated) w->show();
    else if (w->isVisible()) HideEditor();
  }
}

void COptionTreeItemEdit::SetOption(uint32_t mask, int set) {
  COptionTreeItem::SetOption(mask, set);
  // The row follows the multi-line bit; the numeric bit only picks the mask at creation.
  SetLabelOnTop(GetOption(OT_EDIT_MULTILINE));
  SetItemHeight(GetOption(OT_EDIT_MULTILINE) ? 75 : 21);
  // The cast gives null for a multi-line edit and for no editor, so both skip the echo mode.
  if (auto* line = qobject_cast<QLineEdit*>(GetEditor()))
    line->setEchoMode(GetOption(OT_EDIT_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
  const bool isMulti = qobject_cast<QPlainTextEdit*>(GetEditor()) != nullptr;
  if (GetEditor() && isMulti != GetOption(OT_EDIT_MULTILINE)) {
    // The other kind of widget, the text kept.
    const std::string text = GetValueText();
    const uint32_t options = m_dwOptions;
    DestroyEditor();
    CreateEditItem(options, m_dwEditStyle, m_strMask);
    SetEditorText(text);
  }
}

bool COptionTreeItemEdit::EditorEvent(QEvent* event) {
  switch (event->type()) {
    // Accepting the override tells Qt the key is no shortcut, so it arrives as an ordinary
    // KeyPress and is handled below.
    case QEvent::ShortcutOverride: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (m_dwEditStyle & ES_WANTRETURN) {
          if (auto* plain = qobject_cast<QPlainTextEdit*>(GetEditor())) plain->textCursor().insertText("\n");
          else if (auto* line = qobject_cast<QLineEdit*>(GetEditor())) line->insert("\r\n");
        } else {
          OnCommit();
          // Cleared after the commit, so a later focus move finds no pending changes.
          m_nChangeCount = 0;
        }
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        // Nothing here puts the old text back on Escape.
        CommitChanges(m_nChangeCount > 0);
        return true;
      }
      // Arrow keys and refused characters count too, and textChanged counts again. The total
      // serves as a "something happened" mark, tested against zero.
      CountChange(1);
      if (m_bDigitsOnly && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString t = key->text();
        // '5' passes and 'a' or '-' is swallowed. Backspace passes because its text is not
        // printable, and Ctrl or Alt combinations are not tested at all.
        if (!t.isEmpty() && t[0].isPrint() && !(t[0] >= '0' && t[0] <= '9')) return true;  // a digits-only edit
      }
      // Tab stays in the edit too.
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return true;
      return false;
    }
    case QEvent::FocusIn: m_bFocus = true; return false;
    case QEvent::FocusOut: {
      auto* focus = static_cast<QFocusEvent*>(event);
      // A context menu takes the focus with the popup reason and must not end the edit. A loss
      // caused by hiding the editor is ignored, since that edit is already ending.
      if (focus->reason() == Qt::PopupFocusReason || IsHidingEditor() || !GetTree()) return false;
      QWidget* next = QApplication::focusWidget();
      // When no widget takes the focus, next is null and this step is skipped, while
      // OnEditFocusLost still runs.
      if (next && GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) OnEditFocusMovedInTree(next);
      OnEditFocusLost(next);
      return false;
    }
    default: return false;
  }
}
