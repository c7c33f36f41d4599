/*
 * Puts a push button beside the edit and makes the two behave as one editor: they are placed,
 * shown, hidden and destroyed together. Focus passing between them ends nothing, while focus going
 * elsewhere in the tree commits the counted changes. A click goes to the tree as the item's
 * command. This class has its own m_bFocus next to the base's private one, so code that ends an
 * edit has to clear both.
 */
#include "proptree/OptionTreeItemEditButton.h"

#include <QApplication>
#include <QFocusEvent>

#include "gdi/SysColor.h"
#include "platform/DebugOutput.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// The button's focus events for its row, and its keys kept from the list and dialogs.
class CButtonFilter : public QObject {
 public:
  CButtonFilter(std::function<void()> lost, QObject* parent) : QObject(parent), m_fnLost(std::move(lost)) {}
  // Return and Enter are claimed from shortcuts here, but their key presses go on to the button;
  // Escape's press stops.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) m_fnLost();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      return true;  // stops at the button: a dialog around the tree must not close
    } else if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        event->accept();
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> m_fnLost;
};

}  // namespace

COptionTreeItemEditButton::COptionTreeItemEditButton() = default;

// The base destructor reaches only its own DestroyEditor, which knows nothing of the button, so
// the button has to go here.
COptionTreeItemEditButton::~COptionTreeItemEditButton() { DestroyEditor(); }

bool COptionTreeItemEditButton::CreateEditItem(uint32_t options, uint32_t extraStyles, const std::string& mask) {
  // The number style drops non-digits; this kind sets no numeric mask.
  if (!CreateEditWidget(options, extraStyles, mask, true)) return false;
  if (!m_wndButton) {
    auto* button = new QPushButton(QStringLiteral("..."), GetTree()->GetListWindow()->viewport());
    button->setFocusPolicy(Qt::StrongFocus);  // it takes the focus when clicked
    button->setFont(GetTree()->GetNormalQFont());
    button->hide();
    const uint32_t id = GetCtrlID();
    // The click handler holds the tree weakly and the id by value, so it needs no pointer to this
    // row and does nothing once the tree is gone. The id is read once, at creation.
    QPointer<COptionTree> tree(GetTree());
    QObject::connect(button, &QPushButton::clicked, button, [tree, id] {
      if (tree) tree->OnItemCommand(id);
    });
    // The callback captures this row, so the filter must come off before the row goes away;
    // DestroyEditor sees to it.
    m_pButtonFilter = new CButtonFilter([this] { ButtonFocusLost(); }, button);
    button->installEventFilter(m_pButtonFilter);
    m_wndButton = button;
    if (!m_wndButton) hx::OutputDebugString("COptionTreeItemEditButton::CreateEditItem() - CreateButton failed\n");
  }
  return true;
}

void COptionTreeItemEditButton::PlaceEditor() {
  const CRect& v = GetValueRect();
  // The button takes the last 20 pixels: a value from 100 to 300 gives an edit 180 wide at 100 and
  // the button at 280. Below 20 the edit's width is clamped to 0.
  if (QWidget* e = GetEditor()) e->setGeometry(v.left, v.top, std::max(0, v.Width() - 20), std::max(0, v.Height()));
  if (m_wndButton) m_wndButton->setGeometry(v.right - 20, v.top, 20, std::max(0, v.Height()));
}

void COptionTreeItemEditButton::HideBoth() {
  // The button first: hiding a focused one gives the focus to the list (the tree's move).
  if (m_wndButton && m_wndButton->hasFocus() && GetTree()) {
    // Held while the focus moves, so that ButtonFocusLost returns early instead of calling
    // HideBoth again.
    m_bHidingEditor = true;
    GetTree()->GetListWindow()->setFocus(Qt::OtherFocusReason);
    m_bHidingEditor = false;
  }
  if (m_wndButton) m_wndButton->hide();
  HideEditor();
  m_bActivated = false;
}

void COptionTreeItemEditButton::DrawValue(CDC* dc, const CRect& r) {
  if (m_bFocus || !GetTree()) return;
  // Without an editor the base draws the stored text, stars included.
  if (!GetEditor()) {
    COptionTreeItemEdit::DrawValue(dc, r);
    return;
  }
  PlaceEditor();
  dc->SaveDC();
  dc->SetTextColor(IsReadOnly() || !GetTree()->IsTreeEnabled() ? HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
  dc->SetBkColor(GetBackgroundColor());
  dc->SetBkMode(TRANSPARENT);
  dc->SelectObject(GetTree()->GetNormalFont());
  std::string text = GetValueText();
  if (GetOption(OT_EDIT_PASSWORD)) {
    std::string stars;
    for (unsigned char c : text)
      if ((c & 0xC0) != 0x80) stars += '*';
    text = stars;
  }
  CRect rect = r;
  dc->DrawText(text, &rect, IsMultiLine() ? DT_NOPREFIX : DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->RestoreDC(-1);
}

void COptionTreeItemEditButton::OnActivate() {
  // Goes past COptionTreeItemEdit's version, whose steps are repeated below with the button added.
  COptionTreeItem::OnActivate();
  if (!GetEditor()) {
    CreateEditItem(m_dwOptions, GetEditStyle(), GetStoredMask());
    SetEditorText(GetStoredText());
    if (GetTree()) GetTree()->InvalidateItem(this, 1);
  }
  if (m_wndButton) {
    m_wndButton->show();
    m_bActivated = true;
    PlaceEditor();
  }
  if (QWidget* e = GetEditor()) {
    e->show();
    m_bActivated = true;
    SetEditorText(GetValueText());
    PlaceEditor();
    e->setFocus(Qt::OtherFocusReason);
    // Set by hand, because the FocusIn handling in EditorEvent reaches only the base's flag.
    m_bFocus = true;
  }
}

void COptionTreeItemEditButton::OnMove() {
  PlaceEditor();
  if (m_bFocus) return;
  if (GetEditor()) {
    // Cleared before the call, because ShowEditor restores the flag it finds; the row then stays
    // closed until activated again.
    m_bActivated = false;
    ShowEditor(false);
  }
}

void COptionTreeItemEditButton::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceEditor();
}

void COptionTreeItemEditButton::OnCommit() {
  COptionTreeItem::OnCommit();
  m_bFocus = false;
  SetFocusFlag(false);
  HideBoth();
}

void COptionTreeItemEditButton::OnDeselect() {
  COptionTreeItem::OnDeselect();
  m_bFocus = false;
  SetFocusFlag(false);
  HideBoth();
}

void COptionTreeItemEditButton::DestroyEditor() {
  if (QPushButton* b = m_wndButton) {
    // The pointer is cleared, the filter removed and the connections cut before the delete, since
    // deleting a focused button can send a FocusOut that would call back into this row. The filter
    // is the button's child and dies with it.
    m_wndButton = nullptr;
    b->removeEventFilter(m_pButtonFilter);
    QObject::disconnect(b, nullptr, nullptr, nullptr);
    delete b;
  }
  m_pButtonFilter = nullptr;
  COptionTreeItemEdit::DestroyEditor();
}

void COptionTreeItemEditButton::ShowEditor(bool show) {
  if (!GetEditor()) return;
  if (show && m_bActivated) {
    GetEditor()->show();
    if (m_wndButton) m_wndButton->show();
  } else if (GetEditor()->isVisible() || (m_wndButton && m_wndButton->isVisible())) {
    // HideBoth clears the flag, but this hiding is temporary: with it restored, ShowEditor(true)
    // brings both widgets back.
    const bool activated = m_bActivated;
    HideBoth();
    m_bActivated = activated;
  }
}

void COptionTreeItemEditButton::OnEditFocusMovedInTree(QWidget* next) {
  // Its own button taking the focus ends nothing.
  if (next == m_wndButton) return;
  // OnEditFocusLost is empty in this class, so this method alone decides what a lost edit focus
  // ends.
  m_bFocus = false;
  SetFocusFlag(false);
  if (GetChangeCount() > 0) CommitChanges(true);
}

void COptionTreeItemEditButton::ButtonFocusLost() {
  if (IsHidingEditor() || !GetTree()) return;
  QWidget* next = QApplication::focusWidget();
  if (next == GetEditor()) return;
  // Focus going to another window, such as a dialog the click opened, or to no widget leaves the
  // row open.
  if (next && GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) {
    m_bFocus = false;
    SetFocusFlag(false);
    if (GetChangeCount() > 0) CommitChanges(true);
    else HideBoth();
  }
}
