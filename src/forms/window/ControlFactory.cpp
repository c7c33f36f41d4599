#include "forms/window/ControlFactory.h"

#include <QImage>

#include <algorithm>
#include <cassert>

#include "engine/host/HostServices.h"
#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormComboBox.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormGroupBox.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "formctl/XMLFormTypedEdits.h"
#include "forms/window/FormWidgets.h"
#include "forms/window/FormWindow.h"
#include "forms/window/ImageSources.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "ui/QtDC.h"

namespace {

constexpr uint32_t LVS_REPORT = 0x0001;

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Saturating decimal text to number, digits only.
int32_t DigitsValue(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return int32_t(value);
}

const std::string& FirstSeed(const XmlFormControlDesc& d) {
  static const std::string empty;
  return d.m_vecSeedItems.empty() ? empty : d.m_vecSeedItems.front();
}

// An edit's first text: the value text, else the first seed value, else empty.
const std::string& InitialText(const XmlFormControlDesc& d) {
  return d.m_strSeedText.empty() ? FirstSeed(d) : d.m_strSeedText;
}

// The index to select for a value text among items: an exact text first, else an
// all-digit text as an index; -1 for none.
int32_t ValueSelection(const std::string& value, int32_t count, const std::function<std::string(int32_t)>& textAt) {
  if (value.empty()) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (textAt(i) == value) return i;
  if (AllDigits(value)) {
    const int32_t index = DigitsValue(value);
    return index < count ? index : -1;
  }
  return -1;
}

void ApplyFont(QWidget* w, const XmlFormControlDesc& d) {
  if (d.m_bHasFont) w->setFont(FormFontToQFont(d.m_oFont));
}

void GiveRule(CXMLFormControl* c, const XmlFormControlDesc& d) {
  c->SetValidationRule(d.m_poValidation);
  c->SetSecondarySetting(d.m_poDataBinding);
}

template <typename Edit>
void Quartet(Edit* e, const XmlFormControlDesc& d) {
  e->SetBackColor(d.m_crBackColor);
  e->SetFocusBackColor(d.m_crBackColor);
  e->SetTextColor(d.m_crTextColor);
  e->SetFocusTextColor(d.m_crTextColor);
}

// The edit pattern: rule, initial text, window, tip, colours, font.
template <typename Edit>
QWidget* MakeEdit(XmlFormControlDesc& d, QWidget* parent, uint32_t style) {
  auto* e = new Edit(nullptr);
  d.m_pWnd = static_cast<QWidget*>(e);
  GiveRule(e, d);
  e->Create(style | WS_CHILD | ES_NOHIDESEL, d.m_rcLocation, parent, d.m_iId, d.m_dwExStyle | WS_EX_CLIENTEDGE);
  e->setText(QString::fromStdString(InitialText(d)));
  e->AttachToolTip();
  Quartet(e, d);
  ApplyFont(e, d);
  return e;
}

QWidget* MakePlaceholder(XmlFormControlDesc& d, QWidget* parent, uint32_t style) {
  auto* p = new CXMLFormPlaceholder(d.m_iKind);
  d.m_pWnd = static_cast<QWidget*>(p);
  CreateFormChild(p, parent, d.m_rcLocation, d.m_iId, style | WS_CHILD, d.m_dwExStyle);
  p->setObjectName(QString::fromStdString(d.m_strName));
  return p;
}

// The four bytes of "a.b.c.d": the numbers before the first three dots and the first three
// characters after the third, each kept modulo 256; false with fewer than three dots.
bool ParseAddress(const std::string& text, uint8_t out[4]) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', start);
    if (dot == std::string::npos) return false;
    out[i] = uint8_t(hx::CAtoi(text.substr(start, dot - start).c_str()));
    start = dot + 1;
  }
  out[3] = uint8_t(hx::CAtoi(text.substr(start, 3).c_str()));
  return true;
}

}  // namespace

QFont FormFontToQFont(const LOGFONT& font) {
  QImage device(1, 1, QImage::Format_RGB32);
  CQtDC dc(&device);
  return dc.ToQFont(font);
}

CXMLFormControlFactory::CXMLFormControlFactory(CXMLFormWindow* window)
    : m_pParent(window ? window->GetClient() : nullptr), m_pWindow(window) {
  assert(window);
}

CXMLFormControlFactory::~CXMLFormControlFactory() { DestroyAllControls(); }

void CXMLFormControlFactory::CreateControls(const std::map<int32_t, XmlFormPage*>& pages) {
  for (const auto& [key, page] : pages) {
    auto list = std::make_unique<PageControlList>();
    PageControlList* controls = list.get();
    m_mapPages[key] = std::move(list);
    if (!page) continue;
    for (auto& desc : page->m_vecControls)
      if (QWidget* w = CreateControl(*desc)) controls->push_back(w);
  }
}

QWidget* CXMLFormControlFactory::CreateControl(XmlFormControlDesc& d) {
  QWidget* parent = m_pParent;
  const CRect& rc = d.m_rcLocation;
  const int32_t kind = d.m_iKind;
  switch (kind) {
    case 1:
    case 2:
    case 3: {
      auto* b = new CXMLFormButton(nullptr);
      d.m_pWnd = static_cast<QWidget*>(b);
      if (kind == 1) {
        b->Create(FirstSeed(d), d.m_dwStyle | WS_CHILD | BS_OWNERDRAW, rc, parent, d.m_iId);
        b->SubclassButton(d.m_iId, parent, d.m_crBackColor, d.m_crTextColor, RGB(128, 128, 128), 2);
        b->SetColors(d.m_crBackColor, d.m_crTextColor, RGB(128, 128, 128));
      } else {
        uint32_t style = d.m_dwStyle | WS_CHILD | (kind == 2 ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX);
        if (kind == 2 && d.m_iGroupId == d.m_iId) style |= WS_GROUP;
        b->CreatePlain(FirstSeed(d), style, rc, parent, d.m_iId);
      }
      ApplyFont(b, d);
      return b;
    }
    case 4: {
      uint32_t style = d.m_dwStyle;
      if (style & ES_MULTILINE) {
        if (style & ES_AUTOHSCROLL) style |= WS_HSCROLL;
        if (style & ES_AUTOVSCROLL) style |= WS_VSCROLL;
        d.m_dwStyle = style;
      }
      return MakeEdit<CXMLFormEdit>(d, parent, style);
    }
    case 5: {
      auto* e = new CXMLFormSwipeEdit(nullptr);
      d.m_pWnd = static_cast<QWidget*>(e);
      GiveRule(e, d);
      e->Create(d.m_dwStyle | WS_CHILD | ES_WANTRETURN | ES_NOHIDESEL | ES_AUTOHSCROLL | ES_MULTILINE, rc, parent,
                d.m_iId, d.m_dwExStyle | WS_EX_CLIENTEDGE);
      e->setText(QString::fromStdString(InitialText(d)));
      e->LimitText(255);
      e->AttachToolTip();
      Quartet(e, d);
      ApplyFont(e, d);
      return e;
    }
    case 6: {
      auto* l = new CXMLFormLabel(nullptr);
      d.m_pWnd = static_cast<QWidget*>(l);
      CreateFormChild(l, parent, rc, d.m_iId, d.m_dwStyle | WS_CHILD, d.m_dwExStyle);
      l->setText(QString::fromStdString(FirstSeed(d)));
      ApplyFont(l, d);
      return l;
    }
    case 7:
    case 31: {
      const COLORREF face = hx::Host().GetSysColor(COLOR_BTNFACE);
      auto* g = new CXMLFormGroupBox(face, face, kind == 31);
      d.m_pWnd = static_cast<QWidget*>(g);
      uint32_t style = d.m_dwStyle | WS_CHILD | BS_GROUPBOX;
      if (kind == 7) {
        style &= ~WS_VISIBLE;
        d.m_bHidden = 1;
      } else {
        style |= WS_CLIPSIBLINGS | BS_OWNERDRAW;
      }
      g->Create(FirstSeed(d), style, rc, parent, d.m_iId);
      g->m_crBack = m_pWindow->GetBackColor();
      g->m_crText = m_pWindow->GetTextColor();
      ApplyFont(g, d);
      if (kind == 31) {
        g->ModifyStyleEx(0, WS_EX_DLGMODALFRAME);
        for (auto& child : d.m_vecChildren) {
          child->m_bHidden = 1;
          if (QWidget* w = CreateControl(*child)) m_vecSubFormChildren.push_back(w);
        }
      }
      return g;
    }
    case 8: {
      auto* l = new CXMLFormListBox(nullptr);
      d.m_pWnd = static_cast<QWidget*>(l);
      GiveRule(l, d);
      l->Create(d.m_dwStyle | WS_CHILD | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_SORT, rc, parent, d.m_iId,
                d.m_dwExStyle | WS_EX_CLIENTEDGE);
      for (const std::string& item : d.m_vecSeedItems) l->AddString(item);
      for (size_t i = 0; i < d.m_vecSeedItemData.size() && int32_t(i) < l->GetCount(); ++i)
        l->SetItemData(int32_t(i), d.m_vecSeedItemData[i]);
      const int32_t sel = ValueSelection(d.m_strSeedText, l->GetCount(), [l](int32_t i) { return l->GetText(i); });
      if (sel >= 0) {
        l->SetCurSel(sel);
        if (QListWidgetItem* item = l->item(sel)) item->setSelected(true);
      }
      l->AttachToolTip();
      l->SetBackColor(d.m_crBackColor);
      l->SetTextColor(d.m_crTextColor);
      ApplyFont(l, d);
      return l;
    }
    case 9:
    case 10: {
      auto* s = new CXMLFormScrollBar(nullptr);
      d.m_pWnd = static_cast<QWidget*>(s);
      s->Create(d.m_dwStyle | WS_CHILD | (kind == 10 ? SBS_VERT : SBS_HORZ), rc, parent, d.m_iId);
      s->SetScrollRange(d.m_iMinValue, d.m_iMaxValue);
      if (AllDigits(d.m_strSeedText)) s->setValue(DigitsValue(d.m_strSeedText));
      return s;
    }
    case 11: {
      auto* c = new CXMLFormComboBox(nullptr);
      d.m_pWnd = static_cast<QWidget*>(c);
      GiveRule(c, d);
      c->SetBackColor(d.m_crBackColor);
      c->SetTextColor(d.m_crTextColor);
      const uint32_t type = d.m_bEditableCombo ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
      c->Create(d.m_dwStyle | WS_CHILD | CBS_HASSTRINGS | type, rc, parent, d.m_iId);
      for (const std::string& item : d.m_vecSeedItems) c->addItem(QString::fromStdString(item));
      for (size_t i = 0; i < d.m_vecSeedItemData.size() && int32_t(i) < c->count(); ++i)
        c->setItemData(int32_t(i), QVariant::fromValue<qlonglong>(d.m_vecSeedItemData[i]));
      const int32_t sel = ValueSelection(d.m_strSeedText, c->count(),
                                         [c](int32_t i) { return c->itemText(i).toStdString(); });
      c->setCurrentIndex(sel);
      c->AttachToolTip();
      ApplyFont(c, d);
      return c;
    }
    case 18: {
      auto* ip = new CXMLFormIPAddressControl(nullptr);
      d.m_pWnd = static_cast<QWidget*>(ip);
      ip->SetValidationRule(d.m_poValidation);
      ip->Create(d.m_dwStyle | WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, rc, parent, d.m_iId, 0);
      uint8_t bytes[4] = {0, 0, 0, 0};
      if (!d.m_vecSeedItems.empty() && ParseAddress(FirstSeed(d), bytes))
        SendFormMessage(ip, WM_XMLFORM_SETADDRESS, 0, reinterpret_cast<intptr_t>(bytes));
      ip->AttachToolTip();
      Quartet(ip, d);
      ApplyFont(ip, d);
      return ip;
    }
    case 19:
      d.m_pWnd = nullptr;
      return nullptr;
    case 20: {
      auto* image = new CXMLFormBMPImage(parent, MakeFormImageSource(d.m_iImageSource, uint32_t(d.m_iImageType),
                                                                     d.m_iResourceId),
                                         100);
      d.m_pWnd = static_cast<QWidget*>(image);
      image->Create(rc, d.m_iId, WS_CHILD | WS_THICKFRAME | (d.m_dwStyle & WS_VISIBLE));
      return image;
    }
    case 22: {
      auto* t = new CXMLFormTabControl(nullptr);
      d.m_pWnd = static_cast<QWidget*>(t);
      CreateFormChild(t, parent, rc, d.m_iId, d.m_dwStyle | WS_CHILD | WS_CLIPSIBLINGS | TCS_FIXEDWIDTH,
                      d.m_dwExStyle);
      {
        const QSignalBlocker quiet(t);
        for (size_t i = 0; i < d.m_vecSeedItems.size(); ++i) t->InsertItem(int32_t(i), d.m_vecSeedItems[i]);
      }
      ApplyFont(t, d);
      return t;
    }
    case 23:
      return MakeEdit<CXMLFormMoneyEdit>(d, parent, d.m_dwStyle);
    case 24:
      return MakeEdit<CXMLFormAlphaEdit>(d, parent, d.m_dwStyle);
    case 25:
      return MakeEdit<CXMLFormNumericEdit>(d, parent, d.m_dwStyle);
    case 26:
      return MakeEdit<CXMLFormAlphaNumericEdit>(d, parent, d.m_dwStyle);
    case 27:
      return MakeEdit<CXMLFormIntegerEdit>(d, parent, d.m_dwStyle);
    case 28:
      return MakeEdit<CXMLFormFloatEdit>(d, parent, d.m_dwStyle);
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 29:
    case 30:
      return MakePlaceholder(d, parent, d.m_dwStyle | (kind == 14 ? LVS_REPORT : 0));
    default:
      // 21 (HTML) leaves the description untouched; 0 and unknown kinds make nothing.
      return nullptr;
  }
}

std::vector<int32_t> CXMLFormControlFactory::PlaceholderKinds() { return {12, 13, 14, 15, 16, 17, 29, 30}; }

bool CXMLFormControlFactory::ShowPageControls(int32_t key) {
  if (m_pCurrent)
    for (QWidget* w : *m_pCurrent) w->hide();
  auto it = m_mapPages.find(key);
  if (it == m_mapPages.end()) {
    m_pCurrent = nullptr;
    return false;
  }
  m_iCurrentPage = key;
  m_pCurrent = it->second.get();
  for (QWidget* w : *m_pCurrent) w->show();
  return true;
}

CRect CXMLFormControlFactory::GetControlRect(QWidget* window) const {
  if (!window || !m_pParent) return CRect();
  const QPoint topLeft = window->mapTo(m_pParent->window(), QPoint(0, 0));
  const QPoint origin = m_pParent->mapTo(m_pParent->window(), QPoint(0, 0));
  return CRect(topLeft.x() - origin.x(), topLeft.y() - origin.y(), topLeft.x() - origin.x() + window->width(),
               topLeft.y() - origin.y() + window->height());
}

void CXMLFormControlFactory::DestroyPageControls(int32_t key) {
  auto it = m_mapPages.find(key);
  if (it == m_mapPages.end()) return;
  if (m_pCurrent == it->second.get()) m_pCurrent = nullptr;
  for (QWidget* w : *it->second) delete w;
  m_mapPages.erase(it);
}

const CXMLFormControlFactory::PageControlList* CXMLFormControlFactory::GetPage(int32_t key) const {
  auto it = m_mapPages.find(key);
  return it == m_mapPages.end() ? nullptr : it->second.get();
}

void CXMLFormControlFactory::DestroyAllControls() {
  m_pCurrent = nullptr;
  for (auto& [key, list] : m_mapPages)
    for (QWidget* w : *list) delete w;
  m_mapPages.clear();
  for (QWidget* w : m_vecSubFormChildren) delete w;
  m_vecSubFormChildren.clear();
}
