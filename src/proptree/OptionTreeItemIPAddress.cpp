/*
 * Edits an address in a control of four octet fields laid over the value, and paints it as plain
 * text when no edit is going on. A filter on each octet turns focus, key and typing events into
 * calls on the row, and a hook lets the control ask the row for its layout and painting.
 * Activation shows the control and focuses the first octet; leaving the fields for another part of
 * the tree, or pressing Return or Escape, ends the edit and commits if anything was typed.
 * m_bFocus decides who shows the value, and m_bActivated whether the control may be shown.
 */
#include "proptree/OptionTreeItemIPAddress.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "formctl/XMLFormIPAddressControl.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

// The field is the QObject parent, so Qt deletes the filter with its field; the row's array of
// filters owns nothing.
COptionTreeIPAddressEdit::COptionTreeIPAddressEdit(COptionTreeItemIPAddress* owner, QWidget* field)
    : QObject(field), m_pOwner(owner), m_pField(field) {
  field->installEventFilter(this);
  // textEdited comes from the user's typing and not from setText, so filling an octet from code
  // does not count as a change.
  if (auto* edit = qobject_cast<QLineEdit*>(field))
    connect(edit, &QLineEdit::textEdited, this, [this] { m_pOwner->OnFieldChanged(); });
}

bool COptionTreeIPAddressEdit::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      m_pOwner->OnFieldFocusIn();
      break;
    case QEvent::FocusOut:
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        m_pOwner->OnFieldKillFocus(QApplication::focusWidget(), false);
      break;
    // An accepted override makes Qt deliver the key as an ordinary KeyPress, which the next case
    // then handles.
    case QEvent::ShortcutOverride: {
      // Up and Down, which a line edit ignores, must not reach the tree's list; Return and
      // Escape are the row's, not a dialog's.
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter ||
          key == Qt::Key_Escape)
        event->accept();
      break;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) return true;
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Both keys take the same way out, and a counted change is committed by either.
        m_pOwner->OnFieldKillFocus(nullptr, true);
        return true;
      }
      if (key == Qt::Key_Delete) m_pOwner->OnFieldNext(m_pField);  // and the field deletes as usual
      break;
    }
    default:
      break;
  }
  return false;
}

namespace {
// Passes the control's layout and paint requests on to the row. The plain back pointer holds
// because the row owns the hook.
class CRowLayoutHook : public CIPAddressLayoutHook {
 public:
  explicit CRowLayoutHook(COptionTreeItemIPAddress* row) : m_pRow(row) {}
  void LayoutFields(int32_t width, int32_t height, CRect octets[4], CRect points[3]) override {
    m_pRow->LayoutFields(width, height, octets, points);
  }
  void PaintControl(CDC& dc, const CRect& client, const CRect points[3]) override {
    m_pRow->PaintControl(dc, client, points);
  }

 private:
  COptionTreeItemIPAddress* m_pRow;
};
}  // namespace

COptionTreeItemIPAddress::COptionTreeItemIPAddress() : m_pHook(std::make_unique<CRowLayoutHook>(this)) {
  SetItemKind(12);
  // From -1 the first typed character would count as no change and be lost on commit.
  m_nChangeCount = 0;
}

COptionTreeItemIPAddress::~COptionTreeItemIPAddress() {
  // The field goes before the hook it calls.
  DestroyEditor();
}

CXMLFormIPAddressControl* COptionTreeItemIPAddress::GetControl() const {
  return static_cast<CXMLFormIPAddressControl*>(GetEditor());
}

bool COptionTreeItemIPAddress::CreateIPAddressItem(uint32_t styles) {
  if (!GetTree() || GetEditor()) return false;
  auto* control = new CXMLFormIPAddressControl(GetTree()->GetListWindow()->viewport());
  control->ModifyStyle(0, styles);
  control->SetDlgCtrlID(int32_t(GetCtrlID()));
  control->setFont(GetTree()->GetNormalQFont());
  SetEditor(control);
  // The hook goes in before Place, whose Relayout call should already use the row's own layout.
  control->SetLayoutHook(m_pHook.get());
  for (int i = 0; i < 4; ++i) m_fields[size_t(i)] = new COptionTreeIPAddressEdit(this, control->Octet(i));
  Place();
  m_bActivated = false;
  ShowEditor(false);
  return true;
}

// Finds an octet by pointer identity: 0 to 3, or -1 for another widget or when there is no
// control.
int COptionTreeItemIPAddress::FieldIndex(const QWidget* field) const {
  if (CXMLFormIPAddressControl* c = GetControl())
    for (int i = 0; i < 4; ++i)
      if (c->Octet(i) == field) return i;
  return -1;
}

void COptionTreeItemIPAddress::Place() {
  if (CXMLFormIPAddressControl* c = GetControl()) {
    const CRect& v = GetValueRect();
    c->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
    c->Relayout();
  }
}

std::string COptionTreeItemIPAddress::GetValueText() const {
  CXMLFormIPAddressControl* c = GetControl();
  if (!c) return {};
  uint8_t b[4];
  c->GetAddress(b[0], b[1], b[2], b[3]);
  return hx::CFormat("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

void COptionTreeItemIPAddress::LayoutFields(int32_t width, int32_t height, CRect octets[4], CRect points[3]) {
  // The 25 is five gaps of 5: before, between and after the octets. Width 225 gives a = 50, octets
  // at 5, 60, 115 and 170, and points starting at 55, 110 and 165. Width 228 gives the same, with
  // the 3 left-over pixels at the right.
  const int a = (width - 25) / 4;
  for (int i = 0; i < 4; ++i) octets[i] = CRect(5 + i * (a + 5), 0, 5 + i * (a + 5) + a, height);
  for (int k = 1; k <= 3; ++k) points[k - 1] = CRect(k * (a + 5), 0, 100, height);
}

void COptionTreeItemIPAddress::PaintControl(CDC& dc, const CRect& client, const CRect points[3]) {
  dc.FillSolidRect(client, HostSysColor(COLOR_WINDOW));
  if (GetTree()) dc.SelectObject(GetTree()->GetBoldFont());
  dc.SetTextColor(GetTextColor());
  dc.SetBkMode(TRANSPARENT);
  for (int k = 0; k < 3; ++k) {
    // Only the left edge of the stored rectangle is used. The 100 is a starting value: the
    // measuring call fits r to the point before the second call draws it.
    CRect r(points[k].left, 0, 100, client.Height());
    dc.DrawText(".", &r, DT_SINGLELINE | DT_CENTER | DT_CALCRECT);
    dc.DrawText(".", &r, DT_SINGLELINE | DT_CENTER);
  }
}

void COptionTreeItemIPAddress::DrawValue(CDC* dc, const CRect& value) {
  CXMLFormIPAddressControl* c = GetControl();
  // While an octet has the focus the control shows the value itself, and hiding it here would
  // break off the edit.
  if (m_bFocus || !GetTree() || !c) return;
  c->hide();
  Place();
  dc->SaveDC();
  dc->SelectObject(GetTree()->GetNormalFont());
  dc->SetBkMode(TRANSPARENT);
  dc->SetBkColor(GetBackgroundColor());
  dc->SetTextColor(HostSysColor(IsReadOnly() || !GetTree()->IsTreeEnabled() ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  CRect r = value;
  dc->DrawText(GetValueText(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->RestoreDC(-1);
}

void COptionTreeItemIPAddress::OnActivate() {
  COptionTreeItem::OnActivate();
  if (CXMLFormIPAddressControl* c = GetControl()) {
    c->show();
    m_bActivated = true;
    Place();
    for (int i = 0; i < 4; ++i) c->Octet(i)->show();
    // Comes last, when the control and its octets are visible and in place to take the focus.
    c->SetFieldFocus(0);
  }
}

void COptionTreeItemIPAddress::OnMove() {
  if (!GetControl()) return;
  Place();
  // A row moved during an edit takes its control along; without the focus the control is put away
  // instead.
  if (!m_bFocus) {
    m_bActivated = false;
    ShowEditor(false);
  }
}

void COptionTreeItemIPAddress::OnRefresh() {
  COptionTreeItem::OnRefresh();
  Place();
}

void COptionTreeItemIPAddress::OnCommit() {
  COptionTreeItem::OnCommit();
  if (GetControl()) {
    // Cleared so that DrawValue paints the text again. OnFieldKillFocus does nothing while
    // IsHidingEditor holds, so a focus loss caused by the hiding starts no second commit.
    m_bFocus = false;
    HideEditor();
    m_bActivated = false;
  }
}

void COptionTreeItemIPAddress::OnDeselect() {
  COptionTreeItem::OnDeselect();
  if (GetControl()) {
    m_bActivated = false;
    ShowEditor(false);
  }
}

void COptionTreeItemIPAddress::ShowEditor(bool show) {
  CXMLFormIPAddressControl* c = GetControl();
  if (!c) return;
  // A request to show is honoured only after OnActivate has set m_bActivated; otherwise it does
  // nothing.
  if (show && m_bActivated) {
    for (int i = 0; i < 4; ++i) c->Octet(i)->show();
    c->show();
    return;
  }
  if (!show) {
    m_bFocus = false;
    HideEditor();
  }
}

bool COptionTreeItemIPAddress::OnFieldNext(QWidget* field) {
  const int index = FieldIndex(field);
  if (!GetTree() || index < 0) return false;
  // From the last octet the focus stays where it is, yet the answer is still true; false means no
  // tree or an unknown field.
  if (index < 3) GetControl()->SetFieldFocus(index + 1);
  return true;
}

bool COptionTreeItemIPAddress::OnFieldKillFocus(QWidget* next, bool byKey) {
  COptionTree* tree = GetTree();
  if (!tree || IsHidingEditor()) return false;
  // The list window stands in for the next widget, so a key ends the edit just as a focus move
  // within the tree does.
  if (byKey) next = tree->GetListWindow();
  if (next) {
    if (FieldIndex(next) >= 0 || next == GetControl()) return false;  // the edit goes on
    // For a widget outside the tree, or in another window, the edit stays open and uncommitted. A
    // null next widget skips both tests and ends the edit.
    if (!tree->isAncestorOf(next) || next->window() != tree->window()) return true;
  }
  m_bFocus = false;
  // Read before the commit, since the same answer is needed again after it.
  const bool changed = GetChangeCount() > 0;
  CommitChanges(changed);
  // Without a change no commit hides the control: it would stay open over the row, holding
  // the keyboard focus after the edit has ended.
  if (!changed && GetControl()) {
    HideEditor();
    m_bActivated = false;
  }
  return true;
}
