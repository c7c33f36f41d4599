#include "formctl/XMLFormSuperComboBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

#include "engine/host/HostServices.h"
#include "formctl/FieldData.h"
#include "formctl/FieldValidation.h"
#include "formctl/FormQt.h"
#include "ui/QtDC.h"
#include "ui/SystemMetrics.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
COLORREF Sys(int i) { return hx::Host().GetSysColor(i); }
}  // namespace

CXMLFormSuperComboBox::CXMLFormSuperComboBox(int, QWidget* parent)
    : QWidget(parent), CXMLFormControl(this), m_crText(Sys(COLOR_WINDOWTEXT)), m_crBack(Sys(COLOR_WINDOW)) {
  setFocusPolicy(Qt::StrongFocus);
}

bool CXMLFormSuperComboBox::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id) {
  m_uFlags |= SCF_3DBORDER;
  const bool made = CreateFormChild(this, parent, rect, id, style, 0);
  m_items.SetSorted(style & CBS_SORT);
  if ((style & CBS_DROPDOWNLIST) == CBS_DROPDOWN) {
    auto* edit = new CXMLFormChildEdit;
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, kEditId);
    edit->SetBackColor(m_crBack);
    edit->SetFocusBackColor(m_crBack);
    edit->SetTextColor(m_crText);
    edit->SetFocusTextColor(m_crText);
    edit->setFont(m_bHasFont ? m_font : parent ? parent->font() : font());
    m_pEdit = edit;
    m_items.SetEditText(&m_strEditMirror);
    connect(edit, &QLineEdit::textChanged, this, [this] { SyncEditText(); });
  }
  resizeEvent(nullptr);
  return made;
}

void CXMLFormSuperComboBox::SyncEditText() { m_strEditMirror = m_pEdit ? m_pEdit->GetWindowText() : std::string(); }

void CXMLFormSuperComboBox::SetFont(const QFont& font) {
  m_font = font;
  m_bHasFont = true;
  setFont(font);
  if (m_pEdit) m_pEdit->setFont(font);
}

void CXMLFormSuperComboBox::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kRight); }

bool CXMLFormSuperComboBox::SetBackColor(COLORREF color) {
  m_crBack = color;
  update();
  return true;
}
bool CXMLFormSuperComboBox::SetTextColor(COLORREF color) {
  m_crText = color;
  update();
  return true;
}
bool CXMLFormSuperComboBox::GetBackColor(COLORREF* color) const { return color && (*color = m_crBack, true); }
bool CXMLFormSuperComboBox::GetTextColor(COLORREF* color) const { return color && (*color = m_crText, true); }

void CXMLFormSuperComboBox::ModifyFlags(uint32_t remove, uint32_t add) {
  m_uFlags = CSuperComboItems::ModifyFlags(m_uFlags, remove, add);
  update();
}

int CXMLFormSuperComboBox::AddString(const std::string& text) {
  const int index = m_items.AddString(text);
  update();
  return index;
}

void CXMLFormSuperComboBox::ResetContent() {
  m_items.ResetContent();
  update();
}

int CXMLFormSuperComboBox::SetCurSel(int index) {
  const int result = m_items.SetCurSel(index);
  update();
  return result;
}

void CXMLFormSuperComboBox::SetWindowText(const std::string& text) {
  if (m_pEdit) m_pEdit->SetWindowText(text);
  m_items.SetCurrentText(text);
}

std::string CXMLFormSuperComboBox::GetWindowText() const {
  return m_pEdit ? m_pEdit->GetWindowText() : m_items.GetCurrentText();
}

int CXMLFormSuperComboBox::LimitText(int n) {
  if (!m_pEdit) return -1;
  m_pEdit->LimitText(n ? n : 65535);
  return 1;
}

CRect CXMLFormSuperComboBox::GetButtonRect() const {
  CRect r(0, 0, width(), height());
  if (m_uFlags & SCF_3DBORDER) r.DeflateRect(2, 2);
  r.left = r.right - GetFormSystemMetrics(SM_CXHSCROLL);
  return r;
}

void CXMLFormSuperComboBox::resizeEvent(QResizeEvent*) {
  if (!m_pEdit) return;
  CRect field(0, 0, width(), height());
  field.DeflateRect(2, 2);
  field.right = GetButtonRect().left;
  m_pEdit->setGeometry(ToQRect(field));
}

void CXMLFormSuperComboBox::paintEvent(QPaintEvent*) {
  // The current item's text is the text shown; the first such paint gives it to the edit.
  if (const ComboItem* item = m_items.Item(m_items.GetCurrentIndex())) {
    m_items.SetCurrentText(item->strText);
    if (m_pEdit && m_bPushTextOnce) {
      m_bPushTextOnce = false;
      m_pEdit->SetWindowText(item->strText);
    }
  }
  QPainter painter(this);
  CQtDC dc(&painter);
  CRect r(0, 0, width(), height());
  dc.FillSolidRect(r, m_crBack);
  if (m_uFlags & SCF_3DBORDER) {
    dc.Draw3dRect(r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    r.DeflateRect(1, 1);
    dc.Draw3dRect(r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  }
  const CRect button = GetButtonRect();
  if (m_uFlags & (SCF_3DBORDER | SCF_PLAINBUTTON)) {
    dc.FillSolidRect(button, Sys(COLOR_BTNFACE));
    CRect b = button;
    dc.Draw3dRect(b, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    b.DeflateRect(1, 1);
    dc.Draw3dRect(b, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    // The arrow: a small triangle in the button's text colour.
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    for (int i = 0; i < 4; ++i) dc.FillSolidRect(CRect(cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i), Sys(COLOR_BTNTEXT));
  }
  if (!m_pEdit) {
    CFont font(LogFontOf(m_bHasFont ? m_font : this->font()));
    CFont old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    CRect text(4, 2, button.left, height() - 2);
    dc.DrawText(m_items.GetCurrentText(), &text, DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(old);
  }
}

intptr_t CXMLFormSuperComboBox::OnValidate(QWidget* previous, int* result) {
  if (!m_pRule || !GetToolTip()) return 1;
  std::string text;
  m_items.GetLBText(GetCurSel(), text);
  if (text.empty() && m_pEdit) text = m_pEdit->GetWindowText();
  std::unique_ptr<CXMLFormFieldData> value;
  if (m_pSecondary && m_pSecondary->m_iType == XMLFORM_DATA_INDEX)
    value = std::make_unique<CXMLFormFieldData>(int32_t(GetCurSel()));
  else
    value = std::make_unique<CXMLFormFieldData>(text);
  std::string message;
  if (ValidateFieldValue(*value, *m_pRule, &message)) {
    GetToolTip()->HideTip();
    if (result) *result = 1;
    return 1;
  }
  if (previous) SendFormMessage(previous, WM_XMLFORM_HIDETIP);
  setFocus(Qt::OtherFocusReason);
  if (m_pEdit) m_pEdit->selectAll();
  GetToolTip()->HideTip();
  GetToolTip()->ShowTip(this, m_pRule->m_strToolTip + " " + message);
  if (result) *result = 0;
  return 1;
}

intptr_t CXMLFormSuperComboBox::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case CB_ADDSTRING: return AddString(text ? text : "");
    case CB_SETCURSEL: return SetCurSel(int(intptr_t(wParam)));
    case CB_GETCURSEL: return GetCurSel();
    case CB_SELECTSTRING: return SetCurSel(FindStringExact(int(intptr_t(wParam)), text ? text : ""));
    case CB_GETCOUNT: return GetCount();
    case CB_RESETCONTENT:
      m_items.ResetContent();
      if (m_pEdit) m_pEdit->SetWindowText(std::string());
      update();
      return 0;
    case CB_GETLBTEXT: {
      // The text goes into a std::string: no copy can run past a buffer.
      auto* out = reinterpret_cast<std::string*>(lParam);
      std::string value;
      const int n = m_items.GetLBText(int(intptr_t(wParam)), value);
      if (out) *out = value;
      return n;
    }
    case CB_GETLBTEXTLEN: return m_items.GetLBTextLen(int(intptr_t(wParam)));
    case SCM_ITEMCHOSEN:
    case SCM_CLOSEDROPDOWN:
    case SCM_TOGGLEDROPDOWN: return 1;
    default: return CXMLFormControl::OnFormMessage(message, wParam, lParam);
  }
}

void CXMLFormSuperComboBox::OnChildCommand(CFormChild*, int32_t id, uint32_t code) {
  if (id != kEditId) return;
  switch (code) {
    case EN_UPDATE: NotifyParent(this, CBN_EDITUPDATE); break;
    case EN_CHANGE: NotifyParent(this, CBN_EDITCHANGE); break;
    case EN_SETFOCUS:
      if (!m_bEditFocusNotified) {
        m_bEditFocusNotified = true;
        NotifyParent(this, CBN_SETFOCUS);
      }
      NotifyFocus(true);
      break;
    case EN_KILLFOCUS: {
      QWidget* now = QApplication::focusWidget();
      if (now == this || (now && isAncestorOf(now))) break;
      if (GetToolTip()) GetToolTip()->HideTip();
      m_frame.Lose(*this, CFormFocusFrame::kPlain);
      m_bEditFocusNotified = false;
      NotifyParent(this, CBN_KILLFOCUS);
      NotifyFocus(false);
      break;
    }
    default: break;
  }
}

void CXMLFormSuperComboBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  if (m_pEdit) {
    m_frame.Gain(*this, CFormFocusFrame::kPlain);
    NotifyFocus(true);
    // The edit part takes the focus inside this handler: the form hears this control lose
    // it, gain it again through the edit part and CBN_SETFOCUS.
    m_pEdit->setFocus(Qt::OtherFocusReason);
    return;
  }
  m_frame.Gain(*this, CFormFocusFrame::kList);
  NotifyParent(this, CBN_SETFOCUS);
  NotifyFocus(true);
}

void CXMLFormSuperComboBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (m_pEdit && event->reason() != Qt::PopupFocusReason) {
    QWidget* to = QApplication::focusWidget();
    if (to && isAncestorOf(to)) return;
  }
  if (event->reason() == Qt::PopupFocusReason) return;
  QWidget* now = QApplication::focusWidget();
  // Handing the focus to the edit part is no loss.
  if (now && isAncestorOf(now)) return;
  m_frame.Lose(*this, m_pEdit ? CFormFocusFrame::kPlain : CFormFocusFrame::kList);
  m_bEditFocusNotified = false;
  NotifyParent(this, CBN_KILLFOCUS);
  NotifyFocus(false);
}

void DDX_XMLFormCBIndex(QWidget* parent, int32_t id, bool saving, int& index) {
  auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(findChildById(parent, id));
  if (!combo) return;
  if (saving)
    index = combo->GetCurSel();
  else
    combo->SetCurSel(index);
}

void DDX_XMLFormCBString(QWidget* parent, int32_t id, bool saving, std::string& text) {
  auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(findChildById(parent, id));
  if (!combo) return;
  if (saving)
    text = combo->GetWindowText();
  else
    combo->SetWindowText(text);
}
