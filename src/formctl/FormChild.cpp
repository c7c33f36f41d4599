/*
 * Gives form widgets their window-like side: styles, rectangles, lookup by id and the routing of
 * messages and commands. The links between a widget, its CFormChild part and its form are found by
 * dynamic_cast on the live object, so no table has to be kept in step with the widget tree.
 * Commands travel one level up, from a child to its direct parent. CreateFormChild ties these
 * together when a control is placed on its form.
 */
#include "formctl/FormChild.h"

#include <QWidget>

#include "formctl/FormKeys.h"

CFormKeyTarget::~CFormKeyTarget() = default;

// Looks at the direct parent and no further, so a control nested inside another control gets null
// unless that control is itself a sink.
CXMLFormWindowSink* CXMLFormWindowSink::Of(const QWidget* control) {
  return control ? dynamic_cast<CXMLFormWindowSink*>(control->parentWidget()) : nullptr;
}

CFormChild::CFormChild(QWidget* self) : m_pSelf(self) {}
CFormChild::~CFormChild() = default;

CFormChild* CFormChild::FromWidget(QWidget* widget) { return dynamic_cast<CFormChild*>(widget); }

bool CFormChild::ModifyStyle(uint32_t remove, uint32_t add) {
  // Bits are removed before others are added, so a bit named in both ends up set.
  uint32_t style = (m_dwStyle & ~remove) | add;
  if (style == m_dwStyle) return false;
  // Stored before the hook runs, so an override of OnStyleChanged reads the new style.
  m_dwStyle = style;
  OnStyleChanged();
  return true;
}

bool CFormChild::ModifyStyleEx(uint32_t remove, uint32_t add) {
  uint32_t style = (m_dwExStyle & ~remove) | add;
  if (style == m_dwExStyle) return false;
  m_dwExStyle = style;
  OnStyleChanged();
  return true;
}

intptr_t CFormChild::OnFormMessage(uint32_t, uintptr_t, intptr_t) { return 0; }
void CFormChild::OnChildCommand(CFormChild*, int32_t, uint32_t) {}

CRect CFormChild::GetWindowRect() const {
  QPoint origin = m_pSelf->mapToGlobal(QPoint(0, 0));
  return CRect(origin.x(), origin.y(), origin.x() + m_pSelf->width(), origin.y() + m_pSelf->height());
}

CRect CFormChild::GetParentRect() const { return ToCRect(m_pSelf->geometry()); }

CRect CFormChild::GetClientRect() const { return CRect(0, 0, m_pSelf->width(), m_pSelf->height()); }

QWidget* findChildById(QWidget* parent, int32_t id) {
  if (!parent) return nullptr;
  for (QObject* object : parent->children()) {
    // The children of a QObject can include layouts and other objects that are no widgets; these
    // are skipped. Grandchildren are not searched.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) continue;
    if (CFormChild* child = CFormChild::FromWidget(widget); child && child->GetDlgCtrlID() == id) return widget;
  }
  return nullptr;
}

intptr_t SendFormMessage(QWidget* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CFormChild* child = CFormChild::FromWidget(target);
  return child ? child->OnFormMessage(message, wParam, lParam) : 0;
}

void NotifyParent(CFormChild* child, uint32_t code) {
  if (!child) return;
  QWidget* parent = child->GetWidget()->parentWidget();
  // The form child is tried first, so a parent that is both a form child and a sink hears the
  // command once, in OnChildCommand.
  if (CFormChild* owner = CFormChild::FromWidget(parent)) {
    owner->OnChildCommand(child, child->GetDlgCtrlID(), code);
  } else if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(child->GetWidget())) {
    sink->OnCommand(child->GetWidget(), child->GetDlgCtrlID(), code);
  }
}

namespace {
// Steps through the parent's child list from the widget's own place, passing over non-widgets and
// over children that are windows of their own, such as dialogs.
QWidget* Sibling(QWidget* widget, int step) {
  if (!widget || !widget->parentWidget()) return nullptr;
  const QObjectList& list = widget->parentWidget()->children();
  int at = int(list.indexOf(widget));
  for (int i = at + step; at >= 0 && i >= 0 && i < int(list.size()); i += step)
    if (auto* sibling = qobject_cast<QWidget*>(list[i]); sibling && !sibling->isWindow()) return sibling;
  return nullptr;
}
}  // namespace

QWidget* GetNextSibling(QWidget* widget) { return Sibling(widget, 1); }
QWidget* GetPrevSibling(QWidget* widget) { return Sibling(widget, -1); }

bool CreateFormChild(CFormChild* child, QWidget* parent, const CRect& rect, int32_t id, uint32_t style,
                     uint32_t exStyle) {
  if (!child) return false;
  QWidget* widget = child->GetWidget();
  CFormKeyRouter::Install();
  // Qt hides a widget when its parent changes, so the visibility has to be set after this.
  widget->setParent(parent);
  child->SetDlgCtrlID(id);
  // Removing all bits first makes this a full replacement of the style. OnStyleChanged may run
  // here, with parent and id in place but the rectangle not yet set.
  child->ModifyStyle(~0u, style);
  child->ModifyStyleEx(~0u, exStyle);
  widget->setGeometry(ToQRect(rect));
  widget->setEnabled(!(style & WS_DISABLED));
  // Comes last so that the widget first appears with its final place, styles and enabled state.
  widget->setVisible((style & WS_VISIBLE) != 0);
  return true;
}
