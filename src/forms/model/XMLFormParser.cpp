/*
 * Builds the page model of a form from its XML text. The stream calls back for each element, a
 * table turns the element's name into an id, and a handler fills the current page or its last
 * control, both looked up afresh each time. Order therefore counts: a page comes before its parts,
 * and a control's type before its style and name. Within a page, names map to ids without regard
 * to case, which lets tab order, buddies, bindings and rules refer to controls. Scripts gather on
 * the page and are compiled when the sheet ends.
 */
#include "forms/model/XMLFormParser.h"

#include <algorithm>
#include <cstring>

#include "engine/host/HostServices.h"
#include "forms/model/FontColorText.h"
#include "forms/model/WindowStyleNames.h"
#include "forms/model/XmlFormKeywords.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"

std::shared_ptr<IFormScriptEngine> MakeFacadeFormEngine();  // FormEngine.cpp

namespace {

namespace K = XmlFormKeywords;

// Zero stays free: OnStartElement stores it for names outside the table, and no case handles it.
enum : int32_t {
  E_SHEET = 1, E_PAGE, E_PAGE_CAPTION, E_PAGE_BACKGROUND, E_FRAME_STYLE = 6, E_TAB_ORDER, E_TAB_DEFN,
  E_CONTROLS, E_CONTROL, E_CTRL_BUDDY, E_CTRL_TYPE, E_CTRL_NAME, E_CTRL_STYLE, E_CTRL_LOCATION, E_CTRL_ANCHOR,
  E_DATA_TYPES, E_DATA_TYPE, E_SEED_VALUES, E_SEED, E_VALIDATIONS, E_VALIDATE, E_COLUMN, E_ACTIONS,
  E_FORM_ACTION, E_CTRL_ACTION, E_SUB_FORM,
};

// The element-name table, from the vocabulary.
const std::pair<const std::string*, int32_t> kElements[] = {
    {&XmlFormKeywords::kElementSheet, E_SHEET},
    {&XmlFormKeywords::kElementPage, E_PAGE},
    {&XmlFormKeywords::kElementPageCaption, E_PAGE_CAPTION},
    {&XmlFormKeywords::kElementPageBackground, E_PAGE_BACKGROUND},
    {&XmlFormKeywords::kElementFrameStyle, E_FRAME_STYLE},
    {&XmlFormKeywords::kElementTabOrder, E_TAB_ORDER},
    {&XmlFormKeywords::kElementTabDefn, E_TAB_DEFN},
    {&XmlFormKeywords::kElementControls, E_CONTROLS},
    {&XmlFormKeywords::kElementControl, E_CONTROL},
    {&XmlFormKeywords::kElementCtrlBuddy, E_CTRL_BUDDY},
    {&XmlFormKeywords::kElementCtrlType, E_CTRL_TYPE},
    {&XmlFormKeywords::kElementCtrlName, E_CTRL_NAME},
    {&XmlFormKeywords::kElementCtrlStyle, E_CTRL_STYLE},
    {&XmlFormKeywords::kElementCtrlLocation, E_CTRL_LOCATION},
    {&XmlFormKeywords::kElementCtrlAnchor, E_CTRL_ANCHOR},
    {&XmlFormKeywords::kElementDataTypes, E_DATA_TYPES},
    {&XmlFormKeywords::kElementDataType, E_DATA_TYPE},
    {&XmlFormKeywords::kElementSeedValues, E_SEED_VALUES},
    {&XmlFormKeywords::kElementSeed, E_SEED},
    {&XmlFormKeywords::kElementValidations, E_VALIDATIONS},
    {&XmlFormKeywords::kElementValidate, E_VALIDATE},
    {&XmlFormKeywords::kElementColumn, E_COLUMN},
    {&XmlFormKeywords::kElementActions, E_ACTIONS},
    {&XmlFormKeywords::kElementFormAction, E_FORM_ACTION},
    {&XmlFormKeywords::kElementCtrlAction, E_CTRL_ACTION},
    {&XmlFormKeywords::kElementSubForm, E_SUB_FORM},
};

// Control kinds 1 to 30 with their default colours (0 none, 1 button face, 2 window).
struct Kind {
  // A reference to the keyword, not a copy; the string is read only when a control type is
  // matched.
  const std::string& word;
  int32_t kind;
  // Also tells OnCtrlType whether defaults apply at all: with 0 it leaves the colours alone.
  int colours;
};
const Kind kKinds[] = {
    {K::kButton, 1, 1},       {K::kRadioButton, 2, 1}, {K::kCheckBox, 3, 1},     {K::kEditText, 4, 2},
    {K::kCardSwipeCtrl, 5, 2}, {K::kLabel, 6, 1},     {K::kLabelBox, 7, 1},     {K::kListBox, 8, 2},
    {K::kHScroll, 9, 0},     {K::kVScroll, 10, 0},    {K::kCombobox, 11, 2},     {K::kSpinButton, 12, 0},
    {K::kSliderCtrl, 13, 0}, {K::kReportList, 14, 1}, {K::kTreeCtrl, 15, 1},    {K::kDateTime, 16, 1},
    {K::kCalendar, 17, 1},    {K::kIPAddress, 18, 1}, {K::kColorPicker, 19, 1}, {K::kImage, 20, 0},
    {K::kHtmlCtrl, 21, 0},   {K::kTabControl, 22, 0}, {K::kMoneyEdit, 23, 2},   {K::kAlphaEdit, 24, 2},
    {K::kNumericEdit, 25, 2}, {K::kAlphaNumeric, 26, 2}, {K::kIntegerEdit, 27, 2}, {K::kFloatEdit, 28, 2},
    {K::kFileChooser, 29, 2}, {K::kDirChooser, 30, 2},
};

// The position in the array is the stored code, so reordering or inserting words changes what the
// model holds. Callers choose the value for an unknown word.
template <size_t N>
int32_t WordIndex(const std::string* const (&words)[N], const std::string& text, int32_t other) {
  for (size_t i = 0; i < N; ++i)
    if (text == *words[i]) return int32_t(i);
  return other;
}

// Changes ASCII letters only; the bytes of other UTF-8 characters pass unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

int32_t Atoi(const std::string& text) { return hx::CAtoi(text.c_str()); }

// Empty text and a text with one comma give kNone, a triple kSet, a known name kRecognised and any
// other name kUnknown. Only kNone and kUnknown make OnPage use the host's default.
enum class Colour { kNone, kSet, kRecognised, kUnknown };

// The colour rule: r,g,b (each cut to 8 bits); one comma is no colour; no comma a name.
Colour ReadColour(const std::string& text, COLORREF& colour) {
  if (text.empty()) return Colour::kNone;
  size_t first = text.find(',');
  if (first == std::string::npos) {
    COLORREF c = colour;
    if (!hx::LookupSysColorName(text, c)) return Colour::kUnknown;
    bool changed = c != colour || true;
    colour = c;
    return changed ? Colour::kRecognised : Colour::kRecognised;
  }
  size_t second = text.find(',', first + 1);
  if (second == std::string::npos) return Colour::kNone;
  // The mask wraps and does not clamp: 300 becomes 44.
  uint32_t r = uint32_t(Atoi(text.substr(0, first))) & 0xFF;
  uint32_t g = uint32_t(Atoi(text.substr(first + 1, second - first - 1))) & 0xFF;
  uint32_t b = uint32_t(Atoi(text.substr(second + 1))) & 0xFF;
  // A COLORREF keeps red in the lowest byte: "255,128,0" gives 255 + 32768 = 33023.
  colour = r + 256 * g + 65536 * b;
  return Colour::kSet;
}

// Looks only for two commas, not at the numbers between them. It lets ReadFontAndColours tell a
// triple from a name and pass over a text with a single comma.
bool IsTriple(const std::string& text) {
  size_t first = text.find(',');
  return first != std::string::npos && text.find(',', first + 1) != std::string::npos;
}

// An empty text is no number here, so a missing precision falls back to its default.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void AppendOnce(std::vector<int32_t>& ids, int32_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

CXMLFormParser::CXMLFormParser(FormEngineFactory engines) : m_engines(std::move(engines)) {
  // Copied into a map of the parser's own because unknown element names are added to it during
  // parsing.
  for (const auto& [name, id] : kElements) m_mapElementIds[*name] = id;
  // OnAction calls the factory without a test, so an empty one is replaced here.
  if (!m_engines) m_engines = MakeFacadeFormEngine;
}

CXMLFormParser::~CXMLFormParser() { Clear(); }

void CXMLFormParser::Clear() {
  // The index map holds plain pointers to pages that m_mapPages owns, so it is emptied before the
  // pages are freed. The page count and the last id are not reset: a second Parse goes on with
  // higher numbers.
  m_mapPagesByIndex.clear();
  m_mapPages.clear();
}

// The result points to the parser's own map. The next Parse empties it and the destructor frees
// it, so the caller must not delete it or keep pages beyond that.
XmlFormModel* CXMLFormParser::Parse(const std::string& text) {
  if (!m_mapPages.empty()) Clear();
  CXMLStream stream(this);
  // The last character is not scanned: documents end with a line break.
  stream.Parse(text.data(), int64_t(text.size()) - 1);
  return &m_mapPages;
}

// Finds the name in the raw attribute text and returns what stands between the next two quotes:
// "top" in left='10' top='20' gives 20. Either kind of quote ends a value, so a value cannot hold
// a quote itself; scripts write &sqt; and &dqt; for DecodeEntities. A missing attribute and an
// empty one both give an empty text.
std::string CXMLFormParser::GetAttribute(const std::string& attributes, const std::string& name) {
  if (attributes.empty() || name.empty()) return std::string();
  // Signed: a name longer than the text finds nothing instead of wrapping the bound.
  const int64_t bound = int64_t(attributes.size()) - int64_t(name.size());
  // The last possible start is left out: a name that ends the text has no value after it.
  for (int64_t i = 0; i < bound; ++i) {
    if (attributes.compare(size_t(i), name.size(), name) != 0) continue;
    size_t open = attributes.find_first_of("'\"", size_t(i) + name.size());
    if (open == std::string::npos) continue;
    size_t close = attributes.find_first_of("'\"", open + 1);
    if (close == std::string::npos) continue;
    return attributes.substr(open + 1, close - open - 1);
  }
  return std::string();
}

// Goes through the text once and does not read its own output again, so a decoded character never
// becomes part of another entity. An entity outside the table, such as &amp;, is copied as it
// stands.
std::string CXMLFormParser::DecodeEntities(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {{"&dqt;", '"'}, {"&sqt;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bool decoded = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        size_t n = std::strlen(entity);
        if (text.compare(i, n, entity) == 0) {
          out += c;
          // One less than the entity's length, because the loop adds the last step.
          i += n - 1;
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[i];
  }
  return out;
}

// Null until a page has been stored. Uses find, as operator[] would add an empty page under that
// name.
XmlFormPage* CXMLFormParser::CurrentPage() const {
  auto it = m_mapPages.find(m_strCurrentPage);
  return it == m_mapPages.end() ? nullptr : it->second.get();
}

// The control that CTRL_ elements apply to: the page's last one or, inside a sub form, the last
// child of the page's last control. Null when there is none yet, and OnStartElement then ignores
// such elements.
XmlFormControlDesc* CXMLFormParser::CurrentControl() const {
  XmlFormPage* page = CurrentPage();
  if (page == nullptr || page->m_vecControls.empty()) return nullptr;
  XmlFormControlDesc* last = page->m_vecControls.back().get();
  if (!m_bInSubForm) return last;
  return last->m_vecChildren.empty() ? nullptr : last->m_vecChildren.back().get();
}

// Gives the page's id for a name, making one when the name is new. A tab order or buddy may thus
// name a control that comes later: the id reserved here is the one OnCtrlName then finds, except
// for labels. Missing names share the id of the empty text.
int32_t CXMLFormParser::Resolve(XmlFormPage& page, const std::string& name) {
  std::string lower = Lower(name);
  auto it = page.m_mapNameIds.find(lower);
  if (it != page.m_mapNameIds.end()) return it->second;
  int32_t id = ++m_iLastId;
  page.m_mapNameIds[lower] = id;
  return id;
}

void CXMLFormParser::OnLeafElement(const std::string& name, const std::string&, const std::string& attributes) {
  // An element without content carries its data in attributes too, so it takes the same path as an
  // opening one.
  OnStartElement(name, attributes);
}

void CXMLFormParser::OnOpenElement(const std::string& name, const std::string&, const std::string&) {
  if (name == K::kElementSubForm) m_bInSubForm = true;
}

void CXMLFormParser::OnEndElement(const std::string& name, const std::string&, const std::string&) {
  if (name == K::kElementSubForm) m_bInSubForm = false;
  if (name == K::kElementSheet) {
    XmlFormPage* page = CurrentPage();
    // By now the actions of the page have added their scripts. An engine exists only if there was
    // an action, so a page without any compiles nothing.
    if (page != nullptr && page->m_poEngine) page->m_poEngine->CompileText(page->m_strScript);
  }
}

void CXMLFormParser::OnStartElement(const std::string& name, const std::string& a) {
  auto it = m_mapElementIds.find(name);
  if (it == m_mapElementIds.end()) {
    // Remembered with id 0, so the name is found next time and falls through both switches.
    m_mapElementIds[name] = 0;
    return;
  }
  int32_t id = it->second;
  // Handled before the page test, as it is the one element that works without a current page.
  if (id == E_PAGE) {
    OnPage(a);
    return;
  }
  XmlFormPage* page = CurrentPage();
  if (page == nullptr) return;
  // Taken before the switch, so for a control or sub form element it still means the previous
  // control. That does no harm, since the second switch has no case for those two.
  XmlFormControlDesc* d = CurrentControl();
  switch (id) {
    case E_PAGE_CAPTION: page->m_strCaption = GetAttribute(a, K::kValue); break;
    case E_PAGE_BACKGROUND:
      page->m_bHasBackground = 1;
      page->m_strRenderEntry = GetAttribute(a, K::kRenderEntry);
      page->m_strRenderCode = DecodeEntities(GetAttribute(a, K::kRenderCode));
      break;
    case E_FRAME_STYLE:
      page->m_dwStyle = hx::ParseFrameStyleNames(GetAttribute(a, K::kStyle));
      page->m_dwExStyle = hx::ParseFrameExStyleNames(GetAttribute(a, K::kExstyle));
      break;
    case E_TAB_DEFN: OnTabDefn(*page, a); break;
    case E_DATA_TYPE: OnDataType(*page, a); break;
    case E_VALIDATE: OnValidate(*page, a); break;
    case E_FORM_ACTION: {
      static const std::string* const kEvents[] = {
          &K::kOnFormLoad, &K::kOnFormDestroy, &K::kOnFormDisplayInit, &K::kOnApplicationInvoke};
      int32_t event = WordIndex(kEvents, GetAttribute(a, K::kWhen), -1);
      // Form events follow the control events' 0 to 5: the first word becomes 6 and the last 9.
      // The form itself is stored as control -1. An unknown word gives event -1, which adds the
      // script but registers no function.
      OnAction(*page, -1, event < 0 ? -1 : event + 6, GetAttribute(a, K::kForCall), GetAttribute(a, K::kScript));
      break;
    }
    case E_CTRL_ACTION: {
      std::string on = GetAttribute(a, K::kOn);
      // Without this test Resolve would make an id for the empty name and hang the action on it.
      if (on.empty()) break;
      int32_t control = Resolve(*page, on);
      static const std::string* const kEvents[] = {
          &K::kOnLoseFocus, &K::kOnGainFocus, &K::kOnButtonClick, &K::kOnComboBoxSelChange,
          &K::kOnListBoxSelChange, &K::kOnTabSelChange};
      OnAction(*page, control, WordIndex(kEvents, GetAttribute(a, K::kFor), -1), GetAttribute(a, K::kDo),
               GetAttribute(a, K::kScript));
      break;
    }
    case E_CONTROL: OnControl(*page); break;
    case E_SUB_FORM: OnSubForm(*page, a); break;
    default: break;
  }
  // The elements below change a control, so they are dropped while the page or sub form has none.
  if (d == nullptr) return;
  switch (id) {
    case E_CTRL_TYPE: OnCtrlType(*page, *d, a); break;
    case E_CTRL_NAME: OnCtrlName(*page, *d, a); break;
    case E_CTRL_STYLE:
      // The kind picks the family of style names, so CTRL_TYPE must have been read by now; before
      // it, family names have no effect.
      d->m_dwStyle = hx::ParseWindowStyleNames(GetAttribute(a, K::kStyle), d->m_iKind);
      d->m_dwExStyle = hx::ParseExStyleNames(GetAttribute(a, K::kExstyle));
      break;
    case E_CTRL_LOCATION: OnLocation(*page, *d, a); break;
    case E_CTRL_ANCHOR: ApplyAnchors(*d, GetAttribute(a, K::kValue)); break;
    case E_CTRL_BUDDY: {
      std::string buddy = Lower(GetAttribute(a, K::kSpinnerFor));
      if (!buddy.empty()) {
        d->m_strBuddyName = buddy;
        d->m_iBuddyId = Resolve(*page, buddy);
      }
      std::string side = Lower(GetAttribute(a, K::kOnSide));
      // Both side bits go first, so this element overrides an alignment named in the style, and
      // without a side neither bit stays. It has to follow the style element, which assigns
      // m_dwStyle as a whole.
      d->m_dwStyle &= ~0xCu;
      if (side == K::kRightOfBuddy) d->m_dwStyle |= 0x4;
      if (side == K::kLeftOfBuddy) d->m_dwStyle |= 0x8;
      std::string as = GetAttribute(a, K::kAs);
      if (as == K::kAsInteger) d->m_iBuddyValueType = 3;
      if (as == K::kAsDecimal) {
        d->m_iBuddyValueType = 4;
        std::string precision = GetAttribute(a, K::kPrecision);
        // A missing precision, or one with a sign or letter such as "2x", counts as 4.
        d->m_iPrecision = AllDigits(precision) ? Atoi(precision) : 4;
      }
      break;
    }
    case E_SEED: {
      d->m_vecSeedItems.push_back(GetAttribute(a, K::kValue));
      std::string data = GetAttribute(a, K::kItemData);
      if (!data.empty()) d->m_vecSeedItemData.push_back(Atoi(data));
      break;
    }
    case E_COLUMN: d->m_vecColumns.push_back(GetAttribute(a, K::kValue)); break;
    default: break;
  }
}

void CXMLFormParser::OnPage(const std::string& a) {
  auto page = std::make_unique<XmlFormPage>();
  // Counted before the name is checked, so a repeated page uses up a number: pages A, A, B give A
  // index 0 and B index 2.
  page->m_iIndex = m_iPageCount++;
  page->m_strName = GetAttribute(a, K::kName);
  m_strCurrentPage = page->m_strName;
  // A name already taken: the new page is freed at once and the older one, which the
  // current name now means, takes what follows.
  if (m_mapPages.count(page->m_strName) != 0) return;
  std::string font = GetAttribute(a, K::kFont);
  if (!font.empty()) {
    page->m_bHasFont = 1;
    hx::ParseFontText(page->m_oFont, font);
  }
  Colour back = ReadColour(GetAttribute(a, K::kBackColor), page->m_crBackColor);
  // A known name without a colour of its own is not replaced here; the page keeps the value it was
  // built with.
  if (back == Colour::kNone || back == Colour::kUnknown) page->m_crBackColor = hx::Host().GetSysColor(COLOR_BTNFACE);
  Colour text = ReadColour(GetAttribute(a, K::kTextColor), page->m_crTextColor);
  if (text == Colour::kNone || text == Colour::kUnknown) page->m_crTextColor = hx::Host().GetSysColor(COLOR_BTNTEXT);
  // These match the Windows ids IDOK and IDCANCEL, so controls with these names get 1 and 2 from
  // Resolve. The keys are in lower case because Resolve looks them up that way.
  page->m_mapNameIds["idcancel"] = 2;
  page->m_mapNameIds["idok"] = 1;
  // A starting size only: OnLocation and OnSubForm enlarge it when a control reaches further.
  page->m_iWidth = Atoi(GetAttribute(a, K::kWindowWidth));
  page->m_iHeight = Atoi(GetAttribute(a, K::kWindowHeight));
  // A plain pointer beside the owning entry below; moving the unique_ptr does not move the page.
  m_mapPagesByIndex[page->m_iIndex] = page.get();
  std::string name = page->m_strName;
  m_mapPages[name] = std::move(page);
}

void CXMLFormParser::OnControl(XmlFormPage& page) {
  auto d = std::make_unique<XmlFormControlDesc>();
  if (m_bInSubForm) {
    if (page.m_vecControls.empty()) return;
    // Appended last, so CurrentControl returns this description for the CTRL_ elements that
    // follow.
    page.m_vecControls.back()->m_vecChildren.push_back(std::move(d));
  } else {
    page.m_vecControls.push_back(std::move(d));
  }
}

// Reads the font, falling back to the page's, and both colours. The result is true only if a
// background was given and a text colour name, when there is one, is known: a good background with
// an unknown text name gives false. On false the caller may put its default pair over both
// colours.
bool CXMLFormParser::ReadFontAndColours(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a) {
  std::string font = GetAttribute(a, K::kFont);
  if (!font.empty()) {
    hx::ParseFontText(d.m_oFont, font);
    d.m_bHasFont = 1;
  } else if (page.m_bHasFont) {
    d.m_oFont = page.m_oFont;
    d.m_bHasFont = 1;
  }
  bool given = false;
  std::string back = GetAttribute(a, K::kBackColor);
  if (IsTriple(back)) {
    ReadColour(back, d.m_crBackColor);
    given = true;
  } else if (!back.empty() && back.find(',') == std::string::npos) {
    given = hx::LookupSysColorName(back, d.m_crBackColor);
  }
  std::string text = GetAttribute(a, K::kTextColor);
  if (IsTriple(text)) {
    ReadColour(text, d.m_crTextColor);
  } else if (!text.empty() && text.find(',') == std::string::npos) {
    // The lookup stands first because && would skip it when no background was given, and the text
    // colour would then not be read.
    given = hx::LookupSysColorName(text, d.m_crTextColor) && given;
  }
  return given;
}

void CXMLFormParser::OnCtrlType(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a) {
  d.m_strKindText = GetAttribute(a, K::kValue);
  bool given = ReadFontAndColours(page, d, a);
  std::string grid = GetAttribute(a, K::kGridlines);
  // A missing attribute means lines are drawn; a word other than true or false leaves the value as
  // it was.
  if (grid.empty() || grid == "true") d.m_bGridLines = 1;
  if (grid == "false") d.m_bGridLines = 0;
  // An unknown word leaves kind 0: the control stays in the model but gets no default colours and
  // no settings by kind.
  d.m_iKind = 0;
  int colours = 0;
  for (const Kind& k : kKinds) {
    if (d.m_strKindText == k.word) {
      d.m_iKind = k.kind;
      colours = k.colours;
      break;
    }
  }
  // The defaults replace both colours as a pair, button face with button text or window with
  // window text, so that they suit each other.
  if (colours != 0 && !given) {
    d.m_crBackColor = hx::Host().GetSysColor(colours == 1 ? COLOR_BTNFACE : COLOR_WINDOW);
    d.m_crTextColor = hx::Host().GetSysColor(colours == 1 ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
  }
  auto range = [&] {
    d.m_iMinValue = Atoi(GetAttribute(a, K::kMinValue));
    d.m_iMaxValue = Atoi(GetAttribute(a, K::kMaxValue));
  };
  switch (d.m_iKind) {
    case 20: {
      std::string type = GetAttribute(a, K::kImageType);
      if (type == K::kBmp) d.m_iImageType = 2;
      if (type == K::kIcon) d.m_iImageType = 1;
      std::string source = GetAttribute(a, K::kImageSource);
      // Files are stored by name, resources and system files by number. An unknown source leaves
      // these members as they were built.
      if (source == K::kNetFile || source == K::kLocalFile) {
        d.m_iImageSource = source == K::kNetFile ? 2 : 1;
        d.m_strImageFile = GetAttribute(a, K::kFileName);
      } else if (source == K::kResource || source == K::kSysFile) {
        d.m_iImageSource = source == K::kResource ? 0 : 3;
        d.m_iResourceId = Atoi(GetAttribute(a, K::kResourceId));
      }
      break;
    }
    // The 1 is the value ApplyAnchors gives a fixed height, and in the next case a fixed width: a
    // scroll bar keeps its thickness unless all sides are anchored.
    case 9: d.m_iVertAnchor = 1; range(); break;
    case 10: d.m_iHorzAnchor = 1; range(); break;
    case 13: range(); break;
    // The partner may stand later in the document, as Resolve reserves its id. A CTRL_BUDDY
    // element that names a partner replaces this one.
    case 12: range(); d.m_iBuddyId = Resolve(page, GetAttribute(a, K::kSpinnerFor)); break;
    case 11: {
      std::string edit = GetAttribute(a, K::kEditCombo);
      d.m_bEditableCombo = (edit.empty() || edit == "true") ? 1 : 0;
      break;
    }
    default: break;
  }
}

void CXMLFormParser::OnCtrlName(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a) {
  std::string key = GetAttribute(a, K::kAltNavKey);
  // Keeps the first byte of the text only; 0 means no key.
  d.m_chAltNavKey = key.empty() ? 0 : key[0];
  d.m_strName = GetAttribute(a, K::kValue);
  d.m_strLowerName = Lower(d.m_strName);
  // The kind must be known here, so the type element has to come before the name. Two labels
  // called "lbl" get two ids, and the name goes on meaning the first.
  if (d.m_iKind == 6) {
    // Labels always take a fresh id; the name is entered only when absent.
    d.m_iId = ++m_iLastId;
    page.m_mapNameIds.emplace(d.m_strLowerName, d.m_iId);
  } else {
    d.m_iId = Resolve(page, d.m_strLowerName);
  }
  // emplace keeps the first control of an id, so a second one with the same name is not found
  // through this map. The pointer is borrowed; the page's or the frame's vector owns the control.
  page.m_mapControls.emplace(d.m_iId, &d);
  // Group names share the map of control names, so radio buttons that name the same group get the
  // same group id.
  if (d.m_iKind == 2) d.m_iGroupId = Resolve(page, GetAttribute(a, K::kGroup));
}

void CXMLFormParser::OnLocation(XmlFormPage& page, XmlFormControlDesc& d, const std::string& a) {
  d.m_rcLocation = CRect(Atoi(GetAttribute(a, K::kLeft)), Atoi(GetAttribute(a, K::kTop)), Atoi(GetAttribute(a, K::kRight)),
                         Atoi(GetAttribute(a, K::kBottom)));
  XmlFormControlDesc* frame = m_bInSubForm && !page.m_vecControls.empty() ? page.m_vecControls.back().get() : nullptr;
  // Adds in 64 bits and clamps, so extreme coordinates cannot overflow the 32-bit sum.
  auto add = [](int32_t v, int32_t by) { return int32_t(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX)); };
  // A child's place is given from the frame's corner and stored from the page's. With the frame at
  // left 100, top 50, a child at 10, 10, 60, 30 becomes 110, 60, 160, 80.
  if (frame != nullptr) {
    d.m_rcLocation = CRect(add(d.m_rcLocation.left, frame->m_rcLocation.left), add(d.m_rcLocation.top, frame->m_rcLocation.top),
                           add(d.m_rcLocation.right, frame->m_rcLocation.left),
                           add(d.m_rcLocation.bottom, frame->m_rcLocation.top));
  }
  // The page only grows. This uses the moved coordinates, so it must come after the shift above.
  page.m_iWidth = std::max(page.m_iWidth, d.m_rcLocation.right);
  page.m_iHeight = std::max(page.m_iHeight, d.m_rcLocation.bottom);
  page.m_iMinLeft = std::min(page.m_iMinLeft, d.m_rcLocation.left);
  // Continuing the example, a frame whose right edge is 150 moves it to 170, as the child ends at
  // 160. Left and top stay, so later children are still placed from the same corner.
  if (frame != nullptr) {
    // The frame grows to hold its child with a margin of 10; the page does not.
    if (d.m_rcLocation.right > frame->m_rcLocation.right) frame->m_rcLocation.right = add(d.m_rcLocation.right, 10);
    if (d.m_rcLocation.bottom > frame->m_rcLocation.bottom) frame->m_rcLocation.bottom = add(d.m_rcLocation.bottom, 10);
  }
}

// Looks for each word anywhere in the lower-cased text and adds up the values, so top and bottom
// together give 2 + 4 = 6. The sum starts from what the control already has, such as the 1
// OnCtrlType sets for scroll bars.
void CXMLFormParser::ApplyAnchors(XmlFormControlDesc& d, const std::string& value) {
  std::string text = Lower(value);
  static const std::pair<const std::string*, int32_t> kVertical[] = {{&K::kFixEdgeTop, 2}, {&K::kFixEdgeBottom, 4},
                                                              {&K::kFixHeight, 1},   {&K::kFixHeightTop, 8},
                                                              {&K::kFixHeightBottom, 16}, {&K::kFixTopBottom, 32}};
  static const std::pair<const std::string*, int32_t> kHorizontal[] = {{&K::kFixEdgeLeft, 2}, {&K::kFixEdgeRight, 4},
                                                                {&K::kFixWidth, 1},     {&K::kFixLeftRight, 32},
                                                                {&K::kFixWidthLeft, 8}, {&K::kFixWidthRight, 16}};
  for (const auto& [word, value] : kVertical)
    if (text.find(*word) != std::string::npos) d.m_iVertAnchor += value;
  for (const auto& [word, value] : kHorizontal)
    if (text.find(*word) != std::string::npos) d.m_iHorzAnchor += value;
  // Assigned, not added: this word overrides everything counted above.
  if (text.find(K::kFixAllSides) != std::string::npos) d.m_iHorzAnchor = d.m_iVertAnchor = 7;
}

void CXMLFormParser::OnSubForm(XmlFormPage& page, const std::string& a) {
  // From here on, new controls become children of this frame, until the sub form's end element
  // clears the flag.
  m_bInSubForm = true;
  auto frame = std::make_unique<XmlFormControlDesc>();
  XmlFormControlDesc& f = *frame;
  // One past the kinds in the table, so no CTRL_TYPE word can produce it.
  f.m_iKind = 31;
  // Without a usable pair of its own the frame takes both of the page's colours, not the host's
  // defaults.
  if (!ReadFontAndColours(page, f, a)) {
    f.m_crBackColor = page.m_crBackColor;
    f.m_crTextColor = page.m_crTextColor;
  }
  std::string onTop = GetAttribute(a, K::kOnTopOf);
  if (!onTop.empty()) f.m_iBuddyId = Resolve(page, onTop);
  f.m_rcLocation = CRect(Atoi(GetAttribute(a, K::kLeft)), Atoi(GetAttribute(a, K::kTop)), Atoi(GetAttribute(a, K::kRight)),
                         Atoi(GetAttribute(a, K::kBottom)));
  // The frame's place is already measured from the page, so unlike a child's it is not shifted.
  page.m_iWidth = std::max(page.m_iWidth, f.m_rcLocation.right);
  page.m_iHeight = std::max(page.m_iHeight, f.m_rcLocation.bottom);
  page.m_iMinLeft = std::min(page.m_iMinLeft, f.m_rcLocation.left);
  f.m_strName = GetAttribute(a, K::kName);
  f.m_strLowerName = Lower(f.m_strName);
  f.m_iId = Resolve(page, f.m_strLowerName);
  page.m_mapControls.emplace(f.m_iId, &f);
  ApplyAnchors(f, GetAttribute(a, K::kAnchorStyle));
  f.m_vecSeedItems.push_back(GetAttribute(a, K::kDisplayName));
  f.m_strTabAlias = GetAttribute(a, K::kTabAlias);
  f.m_strTabEnter = GetAttribute(a, K::kTabEnterToCtrl);
  f.m_strTabExit = GetAttribute(a, K::kTabExitFromCtrl);
  // These borrowed pointers stay good when the frame is moved into m_vecControls below, because
  // only the unique_ptr moves.
  page.m_vecSubForms.push_back(&f);
  // The element opens a first child too, for CTRL_ elements standing directly inside it.
  f.m_vecChildren.push_back(std::make_unique<XmlFormControlDesc>());
  // Being last in the vector makes the frame the one whose children CurrentControl and OnLocation
  // work on.
  page.m_vecControls.push_back(std::move(frame));
}

// Collects the neighbours of one control in the tab order. Several definitions for the same
// control are merged: a, b, c and then d, b, c give b the previous ids a and d and the single next
// id c, in the order first seen.
void CXMLFormParser::OnTabDefn(XmlFormPage& page, const std::string& a) {
  int32_t prev = Resolve(page, GetAttribute(a, K::kPrev));
  std::string ref = Lower(GetAttribute(a, K::kRef));
  int32_t refId = Resolve(page, ref);
  int32_t next = Resolve(page, GetAttribute(a, K::kNext));
  // operator[] makes a null entry for a new control, which the next test uses to tell the first
  // definition from later ones.
  auto& entry = page.m_mapTabOrder[refId];
  if (!entry) {
    entry = std::make_unique<XmlFormTabEntry>();
    entry->m_vecPrev = {prev};
    entry->m_strRef = ref;
    entry->m_iRefId = refId;
    entry->m_vecNext = {next};
  } else {
    AppendOnce(entry->m_vecPrev, prev);
    AppendOnce(entry->m_vecNext, next);
  }
}

void CXMLFormParser::OnDataType(XmlFormPage& page, const std::string& a) {
  std::string name = Lower(GetAttribute(a, K::kControl));
  // Must be asked before Resolve, which enters the name and would make the answer true each time.
  bool known = page.m_mapNameIds.count(name) != 0;
  auto binding = std::make_unique<XmlFormDataBinding>();
  binding->m_iCtrlId = Resolve(page, name);
  static const std::string* const kTypes[] = {
      &K::kAsString, &K::kAsBoolean, &K::kAsIndex, &K::kAsInteger, &K::kAsDecimal, &K::kAsItemData};
  // A missing or unknown word is stored as 6, one past the last type.
  binding->m_iType = WordIndex(kTypes, GetAttribute(a, K::kAs), 6);
  auto control = page.m_mapControls.find(binding->m_iCtrlId);
  // Tried with null first, so a second binding for the same id leaves the slot alone and is freed
  // on return.
  auto [slot, added] = page.m_mapDataTypes.emplace(binding->m_iCtrlId, nullptr);
  if (!added) return;  // an id keeps its first binding
  slot->second = std::move(binding);
  // The map owns the binding and the control only points to it. If the control is not defined yet,
  // the binding is reachable by its id alone.
  if (known && control != page.m_mapControls.end()) control->second->m_poDataBinding = slot->second.get();
}

void CXMLFormParser::OnValidate(XmlFormPage& page, const std::string& a) {
  std::string name = Lower(GetAttribute(a, K::kControl));
  bool known = page.m_mapNameIds.count(name) != 0;
  auto rule = std::make_unique<XmlFormValidationRule>();
  rule->m_strToolTip = GetAttribute(a, K::kToolTipText);
  rule->m_iCtrlId = Resolve(page, name);
  static const std::string* const kKindsByIndex[] = {
      &K::kSimpleString, &K::kLengthCheckedString, &K::kSimpleInteger, &K::kRangeCheckedInteger,
      &K::kSimpleDecimal, &K::kRangeCheckedDecimal, &K::kPhoneNumber, &K::kEmailAddress, &K::kCreditCard,
      &K::kCreditCardDate, &K::kUsingScript, &K::kAsTrackData};
  // Unknown words become 12, one past the last kind in the array.
  rule->m_iKind = WordIndex(kKindsByIndex, GetAttribute(a, K::kUsing), 12);
  // Only the length and range checks, the card date and the script kind take arguments; for other
  // kinds the text stays empty even if the attribute is there.
  if (rule->m_iKind == 1 || rule->m_iKind == 3 || rule->m_iKind == 5 || rule->m_iKind == 9 || rule->m_iKind == 10)
    rule->m_strArguments = GetAttribute(a, K::kArguments);
  auto control = page.m_mapControls.find(rule->m_iCtrlId);
  auto [slot, added] = page.m_mapValidations.emplace(rule->m_iCtrlId, nullptr);
  // The first rule for a control stays, as with bindings; controls point to it, so it must not be
  // replaced.
  if (!added) return;
  slot->second = std::move(rule);
  if (known && control != page.m_mapControls.end()) control->second->m_poValidation = slot->second.get();
}

void CXMLFormParser::OnAction(XmlFormPage& page, int32_t control, int32_t event, const std::string& function,
                              const std::string& script) {
  // A blank line keeps one action's script from running into the next, since they are all compiled
  // as one text.
  page.m_strScript += "\r\n\r\n";
  page.m_strScript += DecodeEntities(script);
  // Made with the page's first action, so a page without actions never costs an engine.
  if (!page.m_poEngine) page.m_poEngine = m_engines();
  // Tested before the map is touched, so an unknown event leaves no empty entry for the control.
  if (event >= 0) page.m_mapActions[control].emplace(event, function);
}
