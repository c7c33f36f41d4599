/*
 * Turns the control descriptions of form pages into child widgets and keeps them in one list per
 * page key, so that a page can be shown or destroyed as a whole. CreateControls walks the pages
 * and CreateControl picks the widget class by the description's kind, applies styles, first
 * values, colours and font, and stores the widget in the description. Controls inside a frame of
 * kind 31 are made by recursion and kept in a list of their own, apart from the page lists.
 * ShowPageControls switches between page lists through m_pCurrent, which points into the page map
 * and has to be cleared before its entry goes.
 */
#include "forms/window/ControlFactory.h"

#include <QImage>

#include <algorithm>
#include <cassert>

#include "engine/host/HostServices.h"
#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormCalendarControl.h"
#include "formctl/XMLFormColorizedTree.h"
#include "formctl/XMLFormDateTimeEdit.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormFileChooser.h"
#include "formctl/XMLFormGroupBox.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormMultiColumnSortList.h"
#include "formctl/XMLFormSlider.h"
#include "formctl/XMLFormSpinButton.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "formctl/XMLFormTypedEdits.h"
#include "forms/window/FormWidgets.h"
#include "forms/window/FormWindow.h"
#include "forms/window/ImageSources.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "ui/QtDC.h"

namespace {

// An empty text, a sign or a blank gives false, so DigitsValue, which checks nothing itself, is
// called after this test.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Saturating decimal text to number, digits only.
int32_t DigitsValue(const std::string& text) {
  // The limit is tested after each digit, so the 64-bit value stays below 21474836480 however long
  // the text is; 2147483648 comes back as INT32_MAX.
  int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return int32_t(value);
}

const std::string& FirstSeed(const XmlFormControlDesc& d) {
  // Static because a reference is returned; a local string would be gone when the caller reads it.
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
  // With the items 10, 20 and 1, the value 1 selects index 2 by its text, not index 1. The value 2
  // matches no text and is taken as index 2, while 3 is past the end and gives -1, as does a
  // saturated number.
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
  // Focused and unfocused colours are set alike, so the edit does not change colour when it gains
  // the focus.
  e->SetBackColor(d.m_crBackColor);
  e->SetFocusBackColor(d.m_crBackColor);
  e->SetTextColor(d.m_crTextColor);
  e->SetFocusTextColor(d.m_crTextColor);
}

// The edit pattern: rule, initial text, window, tip, colours, font.
template <typename Edit>
QWidget* MakeEdit(XmlFormControlDesc& d, QWidget* parent, uint32_t style) {
  auto* e = new Edit(nullptr);
  // The QWidget address is stored rather than that of the edit class, which also has
  // CXMLFormControl as a base; the two addresses can differ. It is set before Create, so code that
  // runs during creation can already find the widget in the description.
  d.m_pWnd = static_cast<QWidget*>(e);
  GiveRule(e, d);
  e->Create(style | WS_CHILD | ES_NOHIDESEL, d.m_rcLocation, parent, d.m_iId, d.m_dwExStyle | WS_EX_CLIENTEDGE);
  e->setText(QString::fromStdString(InitialText(d)));
  e->AttachToolTip();
  Quartet(e, d);
  ApplyFont(e, d);
  return e;
}

// The four bytes of "a.b.c.d": the numbers before the first three dots and the first three
// characters after the third, each kept modulo 256; false with fewer than three dots.
bool ParseAddress(const std::string& text, uint8_t out[4]) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', start);
    if (dot == std::string::npos) return false;
    // The cast keeps the low byte, so 300 becomes 44. Entries before a missing dot are already
    // written when false is returned, so the caller must not use the array then.
    out[i] = uint8_t(hx::CAtoi(text.substr(start, dot - start).c_str()));
    start = dot + 1;
  }
  out[3] = uint8_t(hx::CAtoi(text.substr(start, 3).c_str()));
  return true;
}

}  // namespace

// One position moves through the text from left to right, and the results are copied out at the
// very end, so a failed read leaves the caller's values as they were. For example, 7 gives
// 7:00:00, 2:05 pm gives 14:05:00 and 24:00 fails.
bool ParseFormTimeOfDay(const std::string& text, int* hour, int* minute, int* second) {
  // h[:mm[:ss]] with an optional AM/PM marker; blanks around the parts are allowed. The
  // 24-hour form is read the same in every locale.
  size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  // Reads one or two digits and fails on none or on a value above the limit. A third digit is left
  // in the text: in 123 the hour is 12 and the 3 is then refused as no AM/PM marker.
  const auto number = [&](int* out, int limit) {
    skipBlanks();
    const size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 2) value = value * 10 + (text[i++] - '0');
    if (i == start || value > limit) return false;
    *out = value;
    return true;
  };
  int h = 0, m = 0, s = 0;
  if (!number(&h, 23)) return false;
  skipBlanks();
  if (i < text.size() && text[i] == ':') {
    ++i;
    if (!number(&m, 59)) return false;
    skipBlanks();
    if (i < text.size() && text[i] == ':') {
      ++i;
      if (!number(&s, 59)) return false;
    }
  }
  skipBlanks();
  if (i < text.size()) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so the marker is read in
    // either case without the locale.
    const char c = char(text[i] | 0x20);
    const bool pm = c == 'p';
    if ((c != 'a' && !pm) || i + 1 >= text.size() || char(text[i + 1] | 0x20) != 'm') return false;
    // With a marker the hour must be on the 12-hour clock; 0 am and 14 pm are refused although
    // both hours passed the first limit.
    if (h < 1 || h > 12) return false;
    i += 2;
    skipBlanks();
    if (i != text.size()) return false;
    // The remainder maps 12 to 0 before the afternoon is added: 12 am is 0, 12 pm is 12 and 3 pm
    // is 15.
    h = h % 12 + (pm ? 12 : 0);
  }
  *hour = h, *minute = m, *second = s;
  return true;
}

std::vector<std::unique_ptr<CXMLFormRowDataInfo>> ParseReportRows(const std::string& seed) {
  std::vector<std::unique_ptr<CXMLFormRowDataInfo>> rows;
  auto row = std::make_unique<CXMLFormRowDataInfo>();
  row->m_bTypedCells = true;
  std::string cell;
  int32_t column = 0;
  // Stores the collected text under the current column and empties it for the next cell. The
  // column number is left to the caller, which advances it after a caret and resets it after a
  // bar.
  const auto putCell = [&] {
    row->m_mapTypedCells[column] = std::make_unique<CXMLVariantData>(cell);
    cell.clear();
  };
  for (size_t i = 0; i < seed.size(); ++i) {
    const char c = seed[i];
    if (c == '^') {
      putCell();
      ++column;
    } else if (c == '|') {
      // A bar completes a row, so the text a^b|c| gives two rows, one with cells 0 and 1 and one
      // with cell 0. An empty row still gets one empty cell, and text after the last bar is not
      // returned as a row.
      putCell();
      column = 0;
      rows.push_back(std::move(row));
      row = std::make_unique<CXMLFormRowDataInfo>();
      row->m_bTypedCells = true;
    } else {
      // Cells of any length are kept whole: a fixed buffer would drop or overrun the rest.
      cell += c;
    }
  }
  return rows;
}

ReportColumn ParseReportColumn(std::string& text, int32_t controlWidth) {
  const size_t caret = text.find('^');
  if (caret == std::string::npos) return {text, 100};
  // The number after the caret is a fraction of the control's width: Name^0.25 in a control 400
  // wide gives the heading Name and the width 100. The fraction has to be read before the text is
  // cut back to the heading.
  ReportColumn column{text.substr(0, caret), int32_t(hx::CAtof(text.substr(caret + 1).c_str()) * controlWidth)};
  text.resize(caret);
  return column;
}

QFont FormFontToQFont(const LOGFONT& font) {
  // The conversion belongs to the device context, which needs something to draw on; one pixel is
  // enough. The image is declared first so that it outlives the context using it.
  QImage device(1, 1, QImage::Format_RGB32);
  CQtDC dc(&device);
  return dc.ToQFont(font);
}

CXMLFormControlFactory::CXMLFormControlFactory(CXMLFormWindow* window)
    : m_pParent(window ? window->GetClient() : nullptr), m_pWindow(window) {
  // The member initializers run before this check, which is why they test the window for null
  // themselves.
  assert(window);
}

CXMLFormControlFactory::~CXMLFormControlFactory() { DestroyAllControls(); }

void CXMLFormControlFactory::CreateControls(const std::map<int32_t, XmlFormPage*>& pages) {
  for (const auto& [key, page] : pages) {
    // The list is entered before the page is looked at, so a null page still has a key and
    // ShowPageControls succeeds for it with nothing to show. The plain pointer is taken first
    // because the move empties the unique_ptr.
    auto list = std::make_unique<PageControlList>();
    PageControlList* controls = list.get();
    m_mapPages[key] = std::move(list);
    if (!page) continue;
    for (auto& desc : page->m_vecControls)
      if (QWidget* w = CreateControl(*desc)) controls->push_back(w);
  }
}

// Makes the widget for one description and returns it, or null for a kind that has none; the
// caller puts it in a list. Controls of a sub-form frame get the same parent as the frame itself,
// so they are its siblings in Qt and do not move, hide or get deleted with it.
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
        // The radio button whose id is the group id opens the group: of 101, 102 and 103 with
        // group 101, just 101 gets WS_GROUP.
        if (kind == 2 && d.m_iGroupId == d.m_iId) style |= WS_GROUP;
        b->CreatePlain(FirstSeed(d), style, rc, parent, d.m_iId);
      }
      ApplyFont(b, d);
      return b;
    }
    case 4: {
      uint32_t style = d.m_dwStyle;
      if (style & ES_MULTILINE) {
        // A multi-line edit that scrolls by itself along an axis also gets the scroll bar for it.
        // The widened style is written back, so the description agrees with the window that was
        // made.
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
      // This edit is multi-line whatever the description says, and Enter goes into its text. Those
      // fixed styles and the length limit are why it does not go through MakeEdit.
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
        // A group box of kind 7 is created without the visible style and marked hidden in its
        // description. Kind 31 keeps its visibility and is drawn as a frame.
        style &= ~WS_VISIBLE;
        d.m_bHidden = 1;
      } else {
        style |= WS_CLIPSIBLINGS | BS_OWNERDRAW;
      }
      g->Create(FirstSeed(d), style, rc, parent, d.m_iId);
      // Both colours come from the form window; those in the description are not used for a group
      // box.
      g->m_crBack = m_pWindow->GetBackColor();
      g->m_crText = m_pWindow->GetTextColor();
      ApplyFont(g, d);
      if (kind == 31) {
        g->ModifyStyleEx(0, WS_EX_DLGMODALFRAME);
        // Children are made after the frame, so Qt stacks them above it. They go to
        // m_vecSubFormChildren and not to the page's list, so ShowPageControls neither shows nor
        // hides them, and they stay until DestroyAllControls.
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
      // Both bounds count: surplus item data are dropped, and rows beyond the last datum get none.
      for (size_t i = 0; i < d.m_vecSeedItemData.size() && int32_t(i) < l->GetCount(); ++i)
        l->SetItemData(int32_t(i), d.m_vecSeedItemData[i]);
      // The texts are read back from the list box, so the result is a row as the control holds it,
      // whatever the order of the seed items.
      const int32_t sel = ValueSelection(d.m_strSeedText, l->GetCount(), [l](int32_t i) { return l->GetText(i); });
      if (sel >= 0) {
        l->SetCurSel(sel);
        // The current row and the selected state are separate in a list with extended selection,
        // so the item is marked as well.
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
      // The range comes first because Qt clamps a value to the range in force when it is set. A
      // start text such as -5 is not all digits and is ignored.
      s->SetScrollRange(d.m_iMinValue, d.m_iMaxValue);
      if (AllDigits(d.m_strSeedText)) s->setValue(DigitsValue(d.m_strSeedText));
      return s;
    }
    case 11: {
      auto* c = new CXMLFormSuperComboBox(0);
      d.m_pWnd = static_cast<QWidget*>(c);
      GiveRule(c, d);
      c->SetBackColor(d.m_crBackColor);
      c->SetTextColor(d.m_crTextColor);
      const uint32_t type = d.m_bEditableCombo ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
      c->Create(d.m_dwStyle | WS_CHILD | CBS_HASSTRINGS | type, rc, parent, d.m_iId);
      for (const std::string& item : d.m_vecSeedItems) c->AddString(item);
      for (size_t i = 0; i < d.m_vecSeedItemData.size() && int32_t(i) < c->GetCount(); ++i)
        c->SetItemData(int32_t(i), d.m_vecSeedItemData[i]);
      const int32_t sel = ValueSelection(d.m_strSeedText, c->GetCount(), [c](int32_t i) {
        std::string text;
        c->Items().GetLBText(i, text);
        return text;
      });
      // Unlike the list box, -1 is passed on too; by the combo box convention it means no
      // selection.
      c->SetCurSel(sel);
      c->AttachToolTip();
      if (d.m_bHasFont) c->SetFont(FormFontToQFont(d.m_oFont));
      return c;
    }
    case 12: {
      auto* spin = new CXMLFormSpinButton(nullptr);
      d.m_pWnd = static_cast<QWidget*>(spin);
      spin->Create(d.m_dwStyle | WS_CHILD, rc, parent, d.m_iId);
      spin->SetRange32(d.m_iMinValue, d.m_iMaxValue);
      spin->SetValueKind(d.m_iBuddyValueType, d.m_iPrecision);
      // Only an edit can carry a spin button's steps; any other buddy would be left
      // pointing at a control that never hears of it, so it gets none.
      if (auto* edit = dynamic_cast<CXMLFormEdit*>(findChildById(parent, d.m_iBuddyId)); edit && d.m_iBuddyId != d.m_iId) {
        // The link is made in both directions. The lookup sees controls that exist already, so the
        // edit has to stand before its spin button in the page's control list.
        spin->SetBuddy(edit);
        edit->SetCompanion(spin);
      }
      return spin;
    }
    case 13: {
      auto* slider = new CXMLFormSliderButton(nullptr);
      d.m_pWnd = static_cast<QWidget*>(slider);
      slider->Create(false, d.m_dwExStyle | WS_EX_CLIENTEDGE, std::string(), d.m_dwStyle | WS_CHILD | ES_NOHIDESEL, rc,
                     parent, d.m_iId);
      slider->SetRange(d.m_iMinValue, d.m_iMaxValue);
      slider->SetPos(0);
      if (AllDigits(d.m_strSeedText)) slider->SetPos(DigitsValue(d.m_strSeedText));
      return slider;
    }
    case 14: {
      auto* list = new CXMLFormMultiColumnSortList(nullptr);
      list->m_bGridLines = d.m_bGridLines != 0;
      d.m_pWnd = static_cast<QWidget*>(list);
      list->Create(d.m_dwStyle | WS_CHILD | LVS_REPORT, rc, parent, d.m_iId);
      std::vector<ReportColumn> columns;
      // The column texts are cut back to their headings in the description itself, and fractions
      // are taken of this control's width.
      for (std::string& text : d.m_vecColumns) columns.push_back(ParseReportColumn(text, rc.Width()));
      std::vector<std::string> headings;
      for (const ReportColumn& c : columns) headings.push_back(c.heading);
      list->SetColumns(headings);
      // Widths are set after SetColumns, since a column has to exist before it can be sized.
      for (size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(int(i), columns[i].width);
      // Item data go to the rows' row values, one each in the order the rows are added.
      size_t data = 0;
      for (const std::string& seed : d.m_vecSeedItems)
        for (auto& row : ParseReportRows(seed)) {
          // The data index runs on across the seed items: a|b| followed by c| with the data 7, 8
          // and 9 gives a 7, b 8 and c 9. The value is set before AddRow because the row is moved
          // away there.
          if (data < d.m_vecSeedItemData.size()) row->m_iRowValue = int32_t(d.m_vecSeedItemData[data++]);
          list->AddRow(std::move(row));
        }
      list->SetBackColor(d.m_crBackColor);
      list->SetTextColor(d.m_crTextColor);
      ApplyFont(list, d);
      return list;
    }
    case 15: {
      auto* tree = new CXMLFormColorizedTree(nullptr);
      d.m_pWnd = static_cast<QWidget*>(tree);
      tree->Create(d.m_dwStyle | WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS | TVS_DISABLEDRAGDROP |
                       TVS_NOTOOLTIPS,
                   rc, parent, d.m_iId, d.m_dwExStyle);
      // The root is inserted before the paths, as the lookups below start from it.
      QTreeWidgetItem* root = tree->InsertItem(nullptr, "Root", 0, 1, 0);
      size_t data = 0;
      for (const std::string& seed : d.m_vecSeedItems) {
        tree->AddPath(seed);
        // The data index advances when the path is found; a seed that is not found uses up no
        // datum, and the next one found takes it.
        if (data < d.m_vecSeedItemData.size())
          if (QTreeWidgetItem* item = tree->FindPath(root, seed)) tree->SetItemData(item, d.m_vecSeedItemData[data++]);
      }
      if (!d.m_strSeedText.empty())
        if (QTreeWidgetItem* item = tree->FindPath(root, d.m_strSeedText)) tree->setCurrentItem(item);
      tree->AttachToolTip();
      tree->SetBackColor(d.m_crBackColor);
      ApplyFont(tree, d);
      return tree;
    }
    case 16: {
      auto* e = new CXMLFormDateTimeEdit(DATETIME_MASK_TIME);
      d.m_pWnd = static_cast<QWidget*>(e);
      e->Create(d.m_dwStyle | WS_CHILD | ES_NOHIDESEL | ES_LOWERCASE | ES_MULTILINE | ES_CENTER, rc, parent, d.m_iId,
                d.m_dwExStyle | WS_EX_CLIENTEDGE);
      // The control starts at the present moment. A readable text replaces the time of day and
      // leaves today's date; an empty or unreadable one, such as 25:00, changes nothing.
      CFormDateTime shown = CFormDateTime::Now();
      const std::string& text = InitialText(d);
      int hour = 0, minute = 0, second = 0;
      if (!text.empty() && ParseFormTimeOfDay(text, &hour, &minute, &second))
        shown.hour = hour, shown.minute = minute, shown.second = second, shown.valid = true;
      e->SetDateTime(shown);
      e->AttachToolTip();
      Quartet(e, d);
      ApplyFont(e, d);
      return e;
    }
    case 17: {
      auto* cal = new CXMLFormCalendarControl(nullptr);
      d.m_pWnd = static_cast<QWidget*>(cal);
      cal->Create(d.m_dwStyle | WS_CHILD, rc, parent, d.m_iId, d.m_dwExStyle);
      cal->AttachToolTip();
      cal->SetFormat("MM/dd/yyyy");
      const CFormDateTime now = CFormDateTime::Now();
      // The first 0 is the day of the week, which stands between month and day in SYSTEMTIME; the
      // last is the milliseconds. The start is the present moment whatever value the description
      // holds.
      cal->SetTime(SYSTEMTIME{uint16_t(now.year), uint16_t(now.month), 0, uint16_t(now.day), uint16_t(now.hour),
                              uint16_t(now.minute), uint16_t(now.second), 0});
      Quartet(cal, d);
      ApplyFont(cal, d);
      return cal;
    }
    case 18: {
      auto* ip = new CXMLFormIPAddressControl(nullptr);
      d.m_pWnd = static_cast<QWidget*>(ip);
      ip->SetValidationRule(d.m_poValidation);
      ip->Create(d.m_dwStyle | WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, rc, parent, d.m_iId, 0);
      uint8_t bytes[4] = {0, 0, 0, 0};
      // The message carries the address of a local array, so it has to be handled before the call
      // returns. The address is read from the first seed item, not from the value text.
      if (!d.m_vecSeedItems.empty() && ParseAddress(FirstSeed(d), bytes))
        SendFormMessage(ip, WM_XMLFORM_SETADDRESS, 0, reinterpret_cast<intptr_t>(bytes));
      ip->AttachToolTip();
      Quartet(ip, d);
      ApplyFont(ip, d);
      return ip;
    }
    case 19:
      // No window is made, and the pointer is cleared so that the description does not name an
      // earlier one.
      d.m_pWnd = nullptr;
      return nullptr;
    case 20: {
      auto* image = new CXMLFormBMPImage(parent, MakeFormImageSource(d.m_iImageSource, uint32_t(d.m_iImageType),
                                                                     d.m_iResourceId),
                                         100);
      d.m_pWnd = static_cast<QWidget*>(image);
      // Of the description's own styles just the visible bit is taken over.
      image->Create(rc, d.m_iId, WS_CHILD | WS_THICKFRAME | (d.m_dwStyle & WS_VISIBLE));
      return image;
    }
    case 22: {
      auto* t = new CXMLFormTabControl(nullptr);
      d.m_pWnd = static_cast<QWidget*>(t);
      CreateFormChild(t, parent, rc, d.m_iId, d.m_dwStyle | WS_CHILD | WS_CLIPSIBLINGS | TCS_FIXEDWIDTH,
                      d.m_dwExStyle);
      {
        // Qt makes the first inserted tab current and signals the change. The blocker holds that
        // back while the tabs are filled in, and the braces end it before the control is used.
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
    case 29:
    case 30: {
      auto* chooser = new CXMLFormFileDirBrowseCtrl(nullptr);
      d.m_pWnd = static_cast<QWidget*>(chooser);
      chooser->Create(rc, parent, d.m_iId);
      ApplyFont(chooser, d);
      if (kind == 29) {
        chooser->SetOpenDialog(true);
        chooser->SetDefaultExtension(nullptr);
        chooser->SetFilter("All Files (*.*)|*.*||");
        chooser->SetFileDialogFlags(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
        // An untouched chooser reads as empty, like the folder chooser; a drive path
        // would name the file-system root here.
        chooser->SetPathText(std::string());
      } else {
        // The mask keeps bit 0x01 of the present flags and the rest is fixed: 0x0D becomes 0xD3
        // and 0x0C becomes 0xD2.
        chooser->SetStyleFlags((chooser->GetStyleFlags() & 0xD3) | 0xD2);
        chooser->SetBrowseFlags(0x11);
        chooser->SetFolderPrompt("Please select a folder");
      }
      return chooser;
    }
    default:
      // 21 (HTML) leaves the description untouched; 0 and unknown kinds make nothing.
      return nullptr;
  }
}

std::vector<int32_t> CXMLFormControlFactory::PlaceholderKinds() { return {}; }

// The shown page is hidden before the new key is looked up, so an unknown key leaves no page
// shown. m_iCurrentPage then still holds the last key that was found.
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

// Both corners are mapped to the top-level window and subtracted, so the control need not be a
// direct child of the client, but it must lie in the same top-level window. A control at (110, 80)
// with the client at (10, 30) and a width of 60 gives left 100, top 50 and right 160.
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
  // m_pCurrent points at the list that is about to be erased; left set, the next ShowPageControls
  // would walk freed memory.
  if (m_pCurrent == it->second.get()) m_pCurrent = nullptr;
  for (QWidget* w : *it->second) delete w;
  m_mapPages.erase(it);
}

// Null for an unknown key. The list belongs to the map, so the pointer holds until the page is
// destroyed or created anew.
const CXMLFormControlFactory::PageControlList* CXMLFormControlFactory::GetPage(int32_t key) const {
  auto it = m_mapPages.find(key);
  return it == m_mapPages.end() ? nullptr : it->second.get();
}

void CXMLFormControlFactory::DestroyAllControls() {
  m_pCurrent = nullptr;
  for (auto& [key, list] : m_mapPages)
    for (QWidget* w : *list) delete w;
  m_mapPages.clear();
  // Deleting a frame does not delete its children, which are its siblings in Qt, so they need this
  // pass of their own. A deleted widget leaves its parent's child list, so Qt does not delete it
  // again.
  for (QWidget* w : m_vecSubFormChildren) delete w;
  m_vecSubFormChildren.clear();
}
