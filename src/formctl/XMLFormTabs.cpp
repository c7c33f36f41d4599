/*
 * Moves a form's focus and selections from the keyboard. A key press enters at OnKeyPress, becomes
 * a number and goes to OnChar, which picks the action by the kind registered for the focused
 * control or, for Up and Down, for its parent. Tab goes on to the tab manager, which finds a
 * target through the tab lookup, lets the control being left refuse, and only then sets the focus.
 * The other keys walk radio siblings or step a list or combo index with wrap-around. No position
 * is kept between keys: it is read anew from the focus widget, the sibling order and the control's
 * selection.
 */
#include "formctl/XMLFormTabs.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <cassert>

#include "formctl/FormChild.h"
#include "formctl/FormKeys.h"
#include "formctl/FormMessages.h"
#include "formctl/FormStyles.h"
#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormSuperComboBox.h"

namespace {

constexpr uint32_t kTab = 9, kEnter = 13, kSpace = 32, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
// Id 1 is the target when a tab entry lists no ids; a move to id 2 skips validation.
constexpr int32_t kOkId = 1, kCancelId = 2;

// 0 stands for a null widget or one that is no form child, so callers may pass parentWidget()
// unchecked.
int32_t IdOf(QWidget* widget) {
  CFormChild* child = widget ? CFormChild::FromWidget(widget) : nullptr;
  return child ? child->GetDlgCtrlID() : 0;
}

bool HasGroupStyle(QWidget* widget) {
  CFormChild* child = widget ? CFormChild::FromWidget(widget) : nullptr;
  return child && (child->GetStyle() & WS_GROUP);
}

bool IsRadioButton(QWidget* widget) {
  auto* button = dynamic_cast<CXMLFormButton*>(widget);
  return button && button->IsRadio();
}

// A following sibling still in the group: a radio button that starts no group of its own
// (a next group that begins with a radio button is not this group's continuation).
bool InGroup(QWidget* next) { return next && IsRadioButton(next) && !HasGroupStyle(next); }

bool ShiftHeld() { return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier; }

}  // namespace

CXMLFormTabsSetManager::CXMLFormTabsSetManager(QWidget& form, TabLookup lookup)
    : m_form(form), m_lookup(std::move(lookup)) {
  // Tests the member because the parameter has been moved from; calling an empty std::function
  // would throw.
  assert(m_lookup);
}

void CXMLFormTabsSetManager::TabFromFocus() { TabFromFocus(ShiftHeld()); }

void CXMLFormTabsSetManager::TabFromFocus(bool shift) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  int32_t id = IdOf(focus);
  const int32_t parentId = IdOf(focus->parentWidget());
  // Only a null list means "no entry"; an empty one counts. The parent's entry serves a focused
  // inner part, such as a combo's edit part.
  if (!m_lookup(id, shift)) {
    if (!m_lookup(parentId, shift)) return;
    id = parentId;
  }
  // Chosen apart from the entry: the focused control validates if its own id is found in the form,
  // even when the parent's entry supplies the order.
  QWidget* leaving = findChildById(&m_form, IdOf(focus));
  if (!leaving) leaving = findChildById(&m_form, parentId);
  TabFrom(id, leaving, shift);
}

void CXMLFormTabsSetManager::TabFromRadioGroup(int32_t groupId) { TabFromRadioGroup(groupId, ShiftHeld()); }

void CXMLFormTabsSetManager::TabFromRadioGroup(int32_t groupId, bool shift) {
  TabFrom(groupId, findChildById(&m_form, groupId), shift);
}

void CXMLFormTabsSetManager::TabFrom(int32_t entryId, QWidget* leaving, bool shift) {
  const std::vector<int32_t>* ids = m_lookup(entryId, shift);
  if (!ids) return;
  // The fallback if the loop finds nothing usable. With ids 12, 15, 20 and 12 disabled, 15 wins;
  // with all three disabled or hidden, 20 stays the target.
  int32_t target = ids->empty() ? kOkId : ids->back();
  for (int32_t id : *ids) {
    QWidget* w = findChildById(&m_form, id);
    // isVisibleTo ignores whether the form itself is shown yet; isVisible would reject its
    // controls until then.
    if (w && w->isEnabled() && w->isVisibleTo(&m_form)) {
      target = id;
      break;
    }
  }
  QWidget* to = findChildById(&m_form, target);
  if (!to) return;
  if (target != kCancelId && leaving) {
    // Starts at 1 so that a control which writes no answer lets the focus go; only 0 holds it. The
    // control gets the address of this local, so it must not keep it.
    int result = 1;
    SendFormMessage(leaving, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result));
    if (result == 0) return;
  }
  // A target that cannot take the focus (disabled or hidden last id) leaves it where it is.
  to->setFocus(Qt::TabFocusReason);
}

CXMLFormSpecialKeyHandler::CXMLFormSpecialKeyHandler(QWidget& form, CXMLFormTabsSetManager& tabs,
                                                     ControlLookup lookup)
    : m_form(form), m_tabs(tabs), m_lookup(std::move(lookup)) {
  assert(m_lookup);
}

QWidget* CXMLFormSpecialKeyHandler::Control(int32_t id) const { return findChildById(&m_form, id); }

bool CXMLFormSpecialKeyHandler::OnKeyPress(QKeyEvent* event) {
  const uint32_t vk = CFormKeys::VirtualKey(event);
  if (vk == kTab || vk == kEnter || vk == kSpace || (vk >= kLeft && vk <= kDown))
    return OnChar(vk, event->modifiers(), false);
  const uint32_t code = CFormKeys::CharCode(event);
  return code ? OnChar(code, event->modifiers(), true) : false;
}

bool CXMLFormSpecialKeyHandler::OnChar(uint32_t key, Qt::KeyboardModifiers modifiers, bool typed) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  const bool upDown = key == kUp || key == kDown;
  CFormKeyControlInfo info;
  const bool known = m_lookup(IdOf(focus), &info);
  if (key == kTab) {
    const bool shift = modifiers & Qt::ShiftModifier;
    if (known && info.m_iKind == 2)
      m_tabs.TabFromRadioGroup(info.m_iGroupId, shift);
    else
      m_tabs.TabFromFocus(shift);
    // Consumed even when no move took place, so Qt's own tab order does not step in after a
    // refused validation.
    return true;
  }
  if (known) {
    switch (info.m_iKind) {
      case 1:
        return key == kEnter;
      case 2:
        if (key == kSpace) {
          CheckRadioInGroup(info.m_iGroupId);
        } else if (key == kLeft || key == kUp) {
          MoveInRadioGroup(info.m_iGroupId, false);
        } else if (key == kRight || key == kDown) {
          MoveInRadioGroup(info.m_iGroupId, true);
        } else {
          return false;
        }
        return true;
      case 8:
        if (!upDown) return false;
        CycleListSelection(focus, key == kUp);
        return true;
      case 11:
        if (!upDown) return false;
        CycleComboSelection(focus, key == kUp);
        return true;
      case 12:
        if (!upDown) return false;
        OnSpinKey(key == kUp);
        return true;
      default:
        break;
    }
  }
  QWidget* parent = focus->parentWidget();
  CFormKeyControlInfo parentInfo;
  // Typed "&" and "(" are text in a combo's edit part; only the arrow keys cycle there.
  if (upDown && !typed && parent && m_lookup(IdOf(parent), &parentInfo) && parentInfo.m_iKind == 11) {
    CycleComboSelection(parent, key == kUp);
    return true;
  }
  return false;
}

// Walks from the leader to the next sibling with the group style, skipping widgets that are not
// radio buttons. The focused button gets the reverse of its state and the others are cleared: with
// A checked and B focused, A goes off and B on.
void CXMLFormSpecialKeyHandler::CheckRadioInGroup(int32_t groupId) {
  QWidget* first = Control(groupId);
  // A missing or non-radio leader is the form's own inconsistency: consume, change nothing.
  if (!HasGroupStyle(first) || !IsRadioButton(first)) return;
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* w = first; w; w = GetNextSibling(w)) {
    // The leader carries the group style itself, so without the first test the loop would end
    // before doing anything.
    if (w != first && HasGroupStyle(w)) break;
    if (!IsRadioButton(w)) continue;
    auto* button = static_cast<CXMLFormButton*>(w);
    button->setChecked(w == focus && !button->isChecked());
  }
}

// Moves the focus only, wrapping at both ends: in a group A, B, C, forward from C gives A and back
// from A gives C. Unlike CheckRadioInGroup, the group ends here at the first sibling that is not a
// radio button.
void CXMLFormSpecialKeyHandler::MoveInRadioGroup(int32_t groupId, bool forward) {
  QWidget* first = Control(groupId);
  if (!HasGroupStyle(first) || !IsRadioButton(first)) return;
  QWidget* last = first;
  for (QWidget* next = GetNextSibling(last); next && !HasGroupStyle(next) && IsRadioButton(next);
       next = GetNextSibling(last))
    last = next;
  QWidget* focus = QApplication::focusWidget();
  QWidget* target = nullptr;
  if (focus == first) {
    if (forward) {
      QWidget* next = GetNextSibling(first);
      if (InGroup(next)) target = next;
    } else {
      target = last;
    }
  } else if (focus) {
    if (forward) {
      QWidget* next = GetNextSibling(focus);
      target = InGroup(next) ? next : first;
    } else {
      QWidget* prev = GetPrevSibling(focus);
      // InGroup would be wrong here: the previous button may be the leader, whose group style
      // InGroup rejects.
      target = prev && IsRadioButton(prev) ? prev : last;
    }
  }
  if (target) target->setFocus(Qt::OtherFocusReason);
}

namespace {

// s - 1 (n - 1 from 0) upwards, s + 1 (0 past the end) downwards; nothing on an empty
// list or upwards without a selection, so no invalid row is ever selected.
int32_t CycledIndex(int32_t current, int32_t count, bool up) {
  if (count <= 0) return -1;
  if (up) {
    if (current < 0) return -1;
    return current == 0 ? count - 1 : current - 1;
  }
  // With no selection, current is -1 and this gives 0, so Down picks the first row. With 3 rows,
  // Down from 2 gives 0.
  return current + 1 >= count ? 0 : current + 1;
}

}  // namespace

void CXMLFormSpecialKeyHandler::CycleListSelection(QWidget* list, bool up) {
  auto* box = dynamic_cast<CXMLFormListBox*>(list);
  // A control of another class is left alone, though OnChar still reports the key as handled.
  if (!box) return;
  const int32_t index = CycledIndex(box->GetCurSel(), box->GetCount(), up);
  if (index < 0) return;
  box->SetCurSel(index);
  box->setFocus(Qt::OtherFocusReason);
}

void CXMLFormSpecialKeyHandler::CycleComboSelection(QWidget* combo, bool up) {
  if (auto* super = dynamic_cast<CXMLFormSuperComboBox*>(combo)) {
    const int32_t index = CycledIndex(super->GetCurSel(), super->GetCount(), up);
    if (index < 0) return;
    super->SetCurSel(index);
    // An editable combo's selection follows its edit part: the row's text goes there too.
    std::string text;
    // The text is written only if the row could be read, so a failed read leaves the edit part as
    // it was.
    if (super->GetEditPart() && super->Items().GetLBText(index, text) >= 0) super->SetWindowText(text);
    super->setFocus(Qt::OtherFocusReason);
  } else if (auto* plain = qobject_cast<QComboBox*>(combo)) {
    // QComboBox also reports -1 for no selection, so CycledIndex fits it unchanged.
    const int32_t index = CycledIndex(plain->currentIndex(), plain->count(), up);
    if (index < 0) return;
    plain->setCurrentIndex(index);
    plain->setFocus(Qt::OtherFocusReason);
  }
}
