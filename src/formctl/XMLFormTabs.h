#pragma once
// Keyboard navigation of a running form: CXMLFormTabsSetManager moves the focus along the
// form's own tab definitions and asks the control being left to validate first;
// CXMLFormSpecialKeyHandler decides what Tab, Enter, Space and the arrow keys do by the kind
// of the focused control (radio groups, list boxes, combo boxes, spin buttons, buttons).
//
// Both borrow what they are given (the form window whose children are the controls, the
// page's tab-order and control maps) and must not outlive them; the form window makes them
// per run and deletes them when the form closes. The maps are read through lookups built
// from any map keyed by control id whose values point at records with the runtime's field
// names (m_vecPrev/m_vecNext; m_iKind/m_iGroupId), so this folder does not include the
// runtime's model. GUI thread only.
//
// Key codes: 9 Tab, 13 Enter, 32 Space, 37-40 Left, Up, Right, Down. A key press reaches
// OnChar once, as its virtual key when that is one of these, else as the character it types.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QKeyEvent;

// What the handler reads of a control description.
struct CFormKeyControlInfo {
  int32_t m_iKind = 0;
  int32_t m_iGroupId = 0;
};

class CXMLFormTabsSetManager {
 public:
  // The "previous" (shift) or "next" ids of a control, or null when it has no entry.
  using TabLookup = std::function<const std::vector<int32_t>*(int32_t id, bool previous)>;

  CXMLFormTabsSetManager(QWidget& form, TabLookup lookup);
  // Any id-keyed map of (smart) pointers to entries with m_vecPrev and m_vecNext.
  template <class TabMap>
  CXMLFormTabsSetManager(QWidget& form, const TabMap& tabs)
      : CXMLFormTabsSetManager(form, TabLookup([&tabs](int32_t id, bool previous) -> const std::vector<int32_t>* {
          auto it = tabs.find(id);
          if (it == tabs.end() || !it->second) return nullptr;
          return previous ? &it->second->m_vecPrev : &it->second->m_vecNext;
        })) {}

  // Tab (Shift+Tab with shift) from the focused control.
  void TabFromFocus(bool shift);
  void TabFromFocus();
  // The same with the group's first control standing for the focused one.
  void TabFromRadioGroup(int32_t groupId, bool shift);
  void TabFromRadioGroup(int32_t groupId);

  QWidget& GetForm() const { return m_form; }

 private:
  // Moves from the control whose tab entry is used (entryId) and that validates (leaving).
  void TabFrom(int32_t entryId, QWidget* leaving, bool shift);
  QWidget& m_form;
  TabLookup m_lookup;
};

class CXMLFormSpecialKeyHandler {
 public:
  // The description of a control id, false when the form has none.
  using ControlLookup = std::function<bool(int32_t id, CFormKeyControlInfo* info)>;

  CXMLFormSpecialKeyHandler(QWidget& form, CXMLFormTabsSetManager& tabs, ControlLookup lookup);
  // Any id-keyed map of pointers to descriptions with m_iKind and m_iGroupId.
  template <class ControlMap>
  CXMLFormSpecialKeyHandler(QWidget& form, CXMLFormTabsSetManager& tabs, const ControlMap& controls)
      : CXMLFormSpecialKeyHandler(form, tabs, ControlLookup([&controls](int32_t id, CFormKeyControlInfo* info) {
          auto it = controls.find(id);
          if (it == controls.end() || !it->second) return false;
          info->m_iKind = it->second->m_iKind;
          info->m_iGroupId = it->second->m_iGroupId;
          return true;
        })) {}

  // A key press inside the form: true when it was handled and must not reach the control.
  bool OnKeyPress(QKeyEvent* event);
  // One key (or, with typed, a character a control forwarded): true when handled.
  // A typed "&" or "(" (38, 40) in an editable combo's edit part is text, not Up or Down.
  bool OnChar(uint32_t key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool typed = false);

  void CheckRadioInGroup(int32_t groupId);
  void MoveInRadioGroup(int32_t groupId, bool forward);
  void CycleListSelection(QWidget* list, bool up);
  void CycleComboSelection(QWidget* combo, bool up);
  // Spin buttons take Up and Down from the spin control itself: nothing to step here.
  void OnSpinKey(bool) {}

 private:
  QWidget* Control(int32_t id) const;
  QWidget& m_form;
  CXMLFormTabsSetManager& m_tabs;
  ControlLookup m_lookup;
};
