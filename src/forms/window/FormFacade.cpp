/*
 * Runs one parsed form as a window and gives callers access by name to its controls and values.
 * LoadForm parses the text into pages; RunForm builds the window, raises the form events, sets up
 * key handling for the first page and, for a modal form, waits in a nested event loop until
 * EndModal. Commands arrive through OnCommand, and the OK path collects the typed values,
 * validates them and then ends the form. Collected values are kept by page name apart from window
 * and model, so they outlive CloseForm. Many setters work in two phases: a live control is changed
 * directly, otherwise the value waits in the control's description.
 */
#include "forms/window/FormFacade.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "engine/CAppContext.h"
#include "formctl/FieldValidation.h"
#include "formctl/FormMessages.h"
#include "formctl/XMLFormCalendarControl.h"
#include "formctl/DateTimeMask.h"
#include "formctl/XMLFormColorizedTree.h"
#include "formctl/XMLFormDDXWrapper.h"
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
#include "formctl/XMLFormTabs.h"
#include "forms/window/ControlFactory.h"
#include "forms/window/FormWidgets.h"
#include "forms/window/FormWindow.h"
#include "platform/Numbers.h"
#include "ui/GuiThread.h"
#include "ui/SystemMetrics.h"

namespace {

// Event codes for RaiseFormEvent. Load goes out once window.Create has returned, display-init just
// before the window may be shown, and destroy from CloseForm while window and model still exist.
enum : int32_t { kOnFormLoad = 6, kOnFormDestroy = 7, kOnFormDisplayInit = 8 };

// The run's key handling: the page's tab order and the form's special keys.
class CFormRunKeys : public IFormKeyHandler {
 public:
  CFormRunKeys(QWidget& client, const XmlFormPage& page)
      : m_oTabs(client, page.m_mapTabOrder), m_oKeys(client, m_oTabs, page.m_mapControls) {}
  bool OnKeyPress(void* keyEvent) override { return m_oKeys.OnKeyPress(static_cast<QKeyEvent*>(keyEvent)); }
  bool OnChar(uint32_t code) override { return m_oKeys.OnChar(code); }

 private:
  // Must stay declared before m_oKeys: members are built in declaration order, and the constructor
  // of m_oKeys is handed this object.
  CXMLFormTabsSetManager m_oTabs;
  CXMLFormSpecialKeyHandler m_oKeys;
};

}  // namespace

// The script call holds a plain pointer back to this facade, so the facade has to stay at one
// address for as long as scripts can run.
CXMLFormFacade::CXMLFormFacade(FormEngineFactory engines) : m_oParser(std::move(engines)) { m_oScriptCall.form = this; }

// The context is only borrowed unless owns is true. The reset drops a context owned from an
// earlier call, so the pointer passed must not be one this facade already owns.
void CXMLFormFacade::SetAppContext(CAppContext* context, bool owns) {
  m_oScriptCall.values = context;
  m_poOwnedContext.reset(owns ? context : nullptr);
}

CXMLFormFacade::~CXMLFormFacade() {
  // A modeless window still open is closed first.
  if (m_poWindow) CloseForm();
}

// The first entry of the model's page map. Null before a load, after CloseForm, or when the parse
// gave no pages, so callers have to test it.
XmlFormPage* CXMLFormFacade::FirstPage() const {
  if (!m_poModel || m_poModel->empty()) return nullptr;
  return m_poModel->begin()->second.get();
}

// Keeps the raw text so that RunForm can parse it again after a close has dropped the model.
// Returns true when the parse gave at least one page; otherwise the current page name stays as it
// was.
bool CXMLFormFacade::LoadForm(const std::string& text) {
  m_strFormText = text;
  m_poModel = m_oParser.Parse(text);
  if (XmlFormPage* page = FirstPage()) m_strCurrentPage = page->m_strName;
  return FirstPage() != nullptr;
}

void CXMLFormFacade::RaiseFormEvent(int32_t event) { hx::CallFormScript(FirstPage(), -1, event, &m_oScriptCall); }

// With a window already there it only makes sure that it is shown and returns 1. Otherwise it
// returns m_iResult, which starts at 0 and which the OK and Cancel paths set to 1 and 2. A modal
// call comes back after its loop has ended and the form is closed; a modeless one comes back at
// once and leaves the window to CloseForm or the destructor.
int CXMLFormFacade::RunForm(bool resizable, bool modal, bool visible) {
  m_bModal = modal;
  if (m_poWindow) {
    if (!m_poWindow->isVisible()) m_poWindow->show();
    return 1;
  }
  // CloseForm has dropped the model, so the kept text is parsed afresh before FirstPage can give a
  // page again.
  if (m_bClosed) {
    LoadForm(m_strFormText);
    m_bClosed = false;
  }
  m_bEndModal = false;
  m_iResult = 0;
  XmlFormPage* page = FirstPage();
  if (!page) return m_iResult;
  m_poWindow = std::make_unique<CXMLFormWindow>(resizable, modal);
  CXMLFormWindow& window = *m_poWindow;
  window.m_poFacade = this;
  window.m_poObserver = this;
  m_strCurrentPage = page->m_strName;
  if (page->m_bHasBackground) {
    window.m_bHasBackgroundScript = true;
    window.m_strBackgroundCode = page->m_strRenderCode;
    window.m_strBackgroundEntry = page->m_strRenderEntry;
  }
  QWidget* owner = modal ? QApplication::activeWindow() : nullptr;
  // Modality comes from disabling the window that was active at the call. An owner that was
  // already disabled is not touched here or enabled at the end, so a nested form does not free a
  // window that an outer one is blocking.
  const bool disableOwner = owner && owner->isEnabled();
  if (disableOwner) owner->setEnabled(false);

  // Centred on the screen as the document sizes it.
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen a 1024 by 768 one is assumed. For a 400 by 300 page on a 1920 by 1080 screen,
  // left is (1920 - 400 + 5) / 2 = 762 and top is (1080 - 300 + 50) / 2 = 415.
  const int32_t horz = screen ? screen->geometry().width() : 1024;
  const int32_t vert = screen ? screen->geometry().height() : 768;
  const int32_t left = (horz - page->m_iWidth + 5) / 2;
  const int32_t top = (vert - page->m_iHeight + 50) / 2;
  // The window's outer rectangle is (width + minimum left) by (height + 50); the client is
  // what its frame and caption strip leave.
  const int32_t frame = GetFormSystemMetrics(SM_CXFRAME);
  // With width 400, minimum left 10 and a frame of 8 the client is 400 + 10 - 16 = 394 wide. With
  // height 300 and a caption height of 30 it is 300 + 50 - 30 - 8 = 312 high. The lower bound of 0
  // keeps a very small page from giving an inverted rectangle.
  const int32_t clientWidth = std::max(0, page->m_iWidth + page->m_iMinLeft - 2 * frame);
  const int32_t clientHeight = std::max(0, page->m_iHeight + 50 - window.CaptionHeight() - frame);
  window.Create(page->m_strCaption, m_oParser.GetPagesByIndex(),
                CRect(left, top, left + clientWidth, top + clientHeight), page->m_dwExStyle);
  // Raised after Create, so that a load script can already work on the window, and before the
  // focus, group states and visibility are applied below.
  RaiseFormEvent(kOnFormLoad);
  // Built only now because it needs the client widget and the page. CloseForm drops it before
  // either of them goes.
  m_poRunKeys = std::make_unique<CFormRunKeys>(*window.GetClient(), *page);
  m_poKeyHandler = m_poRunKeys.get();
  for (const auto& [id, desc] : page->m_mapControls) {
    auto* w = static_cast<QWidget*>(desc->m_pWnd);
    if (!w) continue;
    if (desc->m_strLowerName == "idok") w->setFocus();
    // Both kinds can be backed by a group box. Its colours and its framed controls are set before
    // a wanted visibility is applied to it.
    if (desc->m_iKind == 7 || desc->m_iKind == 31)
      if (auto* box = dynamic_cast<CXMLFormGroupBox*>(w)) {
        box->m_crBack = window.GetBackColor();
        box->m_crText = window.GetTextColor();
        box->CollectFramedControls(window.GetClient(), id, false);
        auto wanted = m_mapGroupVisible.find(desc->m_strName);
        if (wanted != m_mapGroupVisible.end()) box->ShowGroup(wanted->second);
      }
    // Hidden controls and those of kind 31 are not shown by this pass.
    if (!desc->m_bHidden && desc->m_iKind != 31) w->show();
  }
  // The wanted states of the groups, by their names as written.
  for (const auto& [id, desc] : page->m_mapControls) {
    // A second pass is needed because the loop above shows controls one by one and can show one
    // again after its group's state was applied. The two maps are filled by ShowHideGroup and
    // EnableDisableGroup, which record a state even while there is no window.
    auto* box = desc->m_iKind == 7 ? dynamic_cast<CXMLFormGroupBox*>(static_cast<QWidget*>(desc->m_pWnd)) : nullptr;
    if (!box) continue;
    if (auto it = m_mapGroupVisible.find(desc->m_strName); it != m_mapGroupVisible.end()) box->ShowGroup(it->second);
    if (auto it = m_mapGroupEnabled.find(desc->m_strName); it != m_mapGroupEnabled.end()) box->EnableGroup(it->second);
  }
  RaiseFormEvent(kOnFormDisplayInit);
  if (!modal) {
    // With visible false the modeless window exists but stays hidden until ShowFormWindow or a
    // further RunForm shows it.
    if (visible) window.show();
    return m_iResult;
  }
  window.show();
  window.raise();
  window.activateWindow();
  // A script run by the load or display-init event may already have called EndModal. The loop did
  // not exist then, so entering it now would wait for a quit that has already been asked for.
  if (!m_bEndModal) {
    QEventLoop loop;
    // Set only while the loop runs, so that EndModal can tell whether there is a loop to quit. It
    // is cleared straight after exec, before the local loop object goes away.
    m_pLoop = &loop;
    // The loop also ends when the application shuts down.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    // The shutdown flag is polled every 100 ms, so that a shutdown also reaches a form that is
    // waiting in its loop.
    QTimer shutdown;
    QObject::connect(&shutdown, &QTimer::timeout, &loop, [&loop] {
      if (CGuiThread::IsShuttingDown()) loop.quit();
    });
    shutdown.start(100);
    loop.exec();
    m_pLoop = nullptr;
  }
  // The window may be gone by now if something that ran inside the loop called CloseForm.
  if (m_poWindow) m_poWindow->hide();
  if (disableOwner && owner) owner->setEnabled(true);
  // CloseForm itself does not touch m_iResult, so the value set by the button is still there to
  // return.
  CloseForm();
  return m_iResult;
}

// Runs one named entry of the first page's script. It needs an engine and an action 9 under the
// key -1; without them, or when the script throws, the result is false.
bool CXMLFormFacade::InvokeApplication(const std::string& function, CAppContext* context) {
  XmlFormPage* page = FirstPage();
  if (!page) return false;
  auto actions = page->m_mapActions.find(-1);
  if (actions == page->m_mapActions.end() || !actions->second.count(9) || !page->m_poEngine) return false;
  // The call is copied so that the caller's context serves this one run and the facade's own call
  // keeps its context.
  FormScriptCall call = m_oScriptCall;
  call.values = context;
  // Holding a share of the engine keeps it alive through the run, even if the script closes the
  // form and the page that holds it goes away.
  std::shared_ptr<IFormScriptEngine> engine = page->m_poEngine;
  try {
    engine->PrepareCall(call);
    return engine->RunEntry(function);
  } catch (...) {
    return false;
  }
}

void CXMLFormFacade::ShowFormWindow(bool show) {
  if (m_poWindow) m_poWindow->setVisible(show);
}

bool CXMLFormFacade::IsFormWindowVisible() const { return m_poWindow && m_poWindow->isVisible(); }

// Both outputs must be valid pointers; they are set to 0 when there is no window.
void CXMLFormFacade::GetFormWindowSize(int32_t* width, int32_t* height) const {
  *width = m_poWindow ? m_poWindow->width() : 0;
  *height = m_poWindow ? m_poWindow->height() : 0;
}

// Grows the window but does not shrink it: asking for 250 by 400 on a 300 by 200 window gives 300
// by 400.
void CXMLFormFacade::EnsureFormWindowSize(int32_t width, int32_t height) {
  if (m_poWindow) m_poWindow->resize(std::max(width, m_poWindow->width()), std::max(height, m_poWindow->height()));
}

// The argument is ignored; the run's result is what the command handlers put in m_iResult.
void CXMLFormFacade::EndModalLoop(int) { EndModal(); }

// Destroys nothing: RunForm does the teardown once its loop has returned. The flag covers a call
// made before the loop starts. A modeless form has no loop, so its callers follow this with
// CloseForm.
void CXMLFormFacade::EndModal() {
  m_bEndModal = true;
  if (m_pLoop) m_pLoop->quit();
}

// The order matters. Key handling goes first because it was built on the client and the page, and
// the destroy event is raised while the controls can still be read. Collected values are left
// alone, and m_bClosed makes the next RunForm parse the text again. A repeated call finds no page
// and no window, so it raises no second destroy event.
void CXMLFormFacade::CloseForm() {
  m_poKeyHandler = nullptr;
  m_poRunKeys.reset();
  if (FirstPage()) RaiseFormEvent(kOnFormDestroy);
  if (m_poWindow) {
    m_poWindow->OnDestroy();
    m_poWindow->hide();
    // The links are cut before a deferred delete, so a window that outlives this call does not
    // reach back into the facade through them.
    m_poWindow->m_poFacade = nullptr;
    m_poWindow->m_poObserver = nullptr;
    // A close from inside the window's own handler: the object goes once the handler
    // has returned; otherwise at once, before the model its controls read is cleared.
    if (m_poWindow->IsInHandler())
      m_poWindow.release()->deleteLater();
    else
      m_poWindow.reset();
  }
  m_oParser.Clear();
  m_poModel = nullptr;
  m_bClosed = true;
}

// An id that belongs to a control on the page goes to that control, even if it is 2; the cancel
// branch is for a 2 that no control claims. Without a current page the command is dropped.
void CXMLFormFacade::OnCommand(int32_t id) {
  XmlFormPage* page = CurrentPage();
  if (!page) return;
  auto it = page->m_mapControls.find(id);
  if (it != page->m_mapControls.end()) {
    OnControlCommand(it->second);
  } else if (id == 2) {
    // A modal form is always closable: Cancel without a control of its own still cancels.
    m_iResult = 2;
    EndModal();
    // A modal form is closed by RunForm when its loop returns; a modeless one has nobody waiting
    // and is closed here.
    if (!m_bModal) CloseForm();
  }
}

// Knows three buttons by their lower-case names and returns 1 for them; anything else, a null
// control included, gives 0. OK collects, validates and ends the form, Apply collects and
// validates but leaves it open, and Cancel ends it without collecting.
int CXMLFormFacade::OnControlCommand(XmlFormControlDesc* control) {
  if (!control) return 0;
  if (control->m_strLowerName == "idok") {
    // A script reported a failed field during this click: the form stays open once.
    if (m_bScriptValidationFailed) {
      m_bScriptValidationFailed = false;
      return 1;
    }
    m_iResult = 1;
    CollectValues();
    if (ValidateAll()) {
      EndModal();
      if (!m_bModal) CloseForm();
    } else {
      ShowValidationPopup(control->m_iId);
    }
    m_bScriptValidationFailed = false;
    return 1;
  }
  if (control->m_strLowerName == "idapply") {
    CollectValues();
    if (!ValidateAll()) ShowValidationPopup(control->m_iId);
    return 1;
  }
  if (control->m_strLowerName == "idcancel") {
    m_iResult = 2;
    EndModal();
    if (!m_bModal) CloseForm();
    return 1;
  }
  return 0;
}

// Shows the text that the last ValidateAll gathered, so that has to run first. Without a window
// nothing happens.
void CXMLFormFacade::ShowValidationPopup(int32_t id) {
  if (!m_poWindow) return;
  m_poWindow->m_strErrorText = "Validation Failed\r\n" + m_strValidationText;
  m_poWindow->ShowErrorPopup(id);
}

// Null means either that there is no live control or that the reader had no value for it. Callers
// treat the two alike.
std::unique_ptr<CXMLFormFieldData> CXMLFormFacade::ReadValue(const XmlFormControlDesc& desc) const {
  if (!desc.m_pWnd || !m_poWindow) return nullptr;
  // The controls' own reader (edits write '|' as '~', report lists give their table text).
  CXMLFormDDXWrapper reader(*m_poWindow->GetClient());
  return reader.ReadControlValue(desc, desc.m_poDataBinding);
}

// Adds the current page's values to those collected from other pages, then rebuilds m_strResult
// from all of them. A page Main whose field Name holds "a|b" gives "FORM=Main|Name=a~b|".
// Collecting a page again replaces its values, but a control that gives none this time keeps the
// one stored before. Without a current page only the string is rebuilt.
void CXMLFormFacade::CollectValues() {
  if (XmlFormPage* page = CurrentPage()) {
    // The typed fields of the page, whether shown or enabled or not.
    for (const auto& [id, binding] : page->m_mapDataTypes) {
      auto control = page->m_mapControls.find(id);
      if (control == page->m_mapControls.end() || !control->second->m_pWnd) continue;
      // A control the reader gives no value for stores none.
      if (auto value = ReadValue(*control->second))
        m_mapCollectedValues[page->m_strName][control->second->m_strName] = std::move(value);
    }
  }
  m_strResult.clear();
  for (const auto& [name, controls] : m_mapCollectedValues) {
    m_strResult += "FORM=" + name + "|";
    for (const auto& [control, value] : controls) {
      std::string text = value->GetText();
      // Any value's '|' becomes '~', so no value forges a field.
      for (char& c : text)
        if (c == '|') c = '~';
      m_strResult += control + "=" + text + "|";
    }
  }
}

// Checks the values that CollectValues stored and not what the controls hold now, so collect
// first. The tips of the failed rules are gathered one per line for ShowValidationPopup. No
// current page counts as valid.
bool CXMLFormFacade::ValidateAll() {
  XmlFormPage* page = CurrentPage();
  m_strValidationText.clear();
  m_bValid = true;
  if (!page) return true;
  auto collected = m_mapCollectedValues.find(page->m_strName);
  for (auto& [id, rule] : page->m_mapValidations) {
    auto control = page->m_mapControls.find(rule->m_iCtrlId);
    // A rule whose control was never declared checks nothing.
    if (control == page->m_mapControls.end()) continue;
    // Set before the skips below, so a rule that failed last time does not keep that result once
    // its field is hidden or disabled.
    rule->m_bLastResult = true;
    // Hidden and disabled fields, and fields without a collected value, are not checked.
    auto* w = static_cast<QWidget*>(control->second->m_pWnd);
    // In Qt a child counts as visible only when its ancestors are, so no rule is checked while the
    // form window itself is hidden.
    if (!w || !w->isVisible() || !w->isEnabled() || collected == m_mapCollectedValues.end()) continue;
    auto value = collected->second.find(control->second->m_strName);
    if (value == collected->second.end()) continue;
    if (!ValidateFieldValue(*value->second, *rule, nullptr)) {
      m_bValid = false;
      m_strValidationText += rule->m_strToolTip + "\r\n";
    }
  }
  return m_bValid;
}

namespace {

// Compares names exactly, upper and lower case included, unlike FindControlByName. With typedOnly
// a control without an entry in m_mapDataTypes is passed over and the search goes on, so a later
// typed control of the same name can still be found.
XmlFormControlDesc* FindExact(XmlFormPage* page, const std::string& name, bool typedOnly) {
  if (!page) return nullptr;
  for (const auto& [id, desc] : page->m_mapControls)
    if (desc->m_strName == name && (!typedOnly || page->m_mapDataTypes.count(id))) return desc;
  return nullptr;
}

// Accepts a null description, so the result of a lookup can be passed straight in and one null
// test covers both an unknown name and a control with no window.
QWidget* WindowOf(const XmlFormControlDesc* desc) { return desc ? static_cast<QWidget*>(desc->m_pWnd) : nullptr; }

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// letters pass through as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// Empty text and text with a sign are not digits, so "-1" is looked up as an item's text and not
// taken as an index.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Index by digits (0 to the count, the count itself passed on), else the exact item.
int32_t SelectionFor(const std::string& text, int32_t count, const std::function<std::string(int32_t)>& itemText) {
  // -2 tells the caller to leave the selection alone; it is kept apart from -1, which means no
  // selection. With three items "2" gives index 2, while "7" is out of range and is searched for
  // as an item's text.
  if (text.empty()) return -2;
  if (AllDigits(text)) {
    const int32_t index = hx::CAtoi(text.c_str());
    if (index >= 0 && index <= count) return index;
  }
  for (int32_t i = 0; i < count; ++i)
    if (itemText(i) == text) return i;
  return -2;
}

}  // namespace

// While there is a current page the value is read from the live control, and only typed controls
// are found; one without a value gives true and an empty text. After CloseForm the answer comes
// from the values collected under the last current page name, so a caller can read them once a
// modal run is over. On false the text is untouched.
bool CXMLFormFacade::GetCtrlValue(const std::string& name, std::string& text) const {
  if (XmlFormPage* page = CurrentPage()) {
    if (!m_poWindow) return false;
    const XmlFormControlDesc* desc = FindExact(page, name, true);
    if (!desc) return false;
    std::unique_ptr<CXMLFormFieldData> value = ReadValue(*desc);
    text = value ? value->GetText() : std::string();
    return true;
  }
  auto page = m_mapCollectedValues.find(m_strCurrentPage);
  if (page == m_mapCollectedValues.end()) return false;
  auto value = page->second.find(name);
  if (value == page->second.end()) return false;
  text = value->second->GetText();
  return true;
}

namespace {

// The current local time, as the calendar shows it when set or cleared.
void ResetCalendar(CXMLFormCalendarControl* cal) {
  cal->SetFormat("MM/dd/yyyy");
  const CFormDateTime now = CFormDateTime::Now();
  // SYSTEMTIME has the day of the week between month and day and the milliseconds last; both are
  // passed as 0.
  cal->SetTime(SYSTEMTIME{uint16_t(now.year), uint16_t(now.month), 0, uint16_t(now.day), uint16_t(now.hour),
                          uint16_t(now.minute), uint16_t(now.second), 0});
}

// The four bytes of "a.b.c.d" (the fourth from at most three characters); false without
// three dots.
// The combo's selection and the text it shows (-1: none, no text).
void SelectComboItem(CXMLFormSuperComboBox* combo, int32_t index) {
  combo->SetCurSel(index);
  std::string text;
  if (index >= 0) combo->Items().GetLBText(index, text);
  // A negative index leaves the text empty, which clears what the combo shows. An index at or past
  // the count keeps the shown text as it is.
  if (index == -1 || index < combo->GetCount()) combo->SetWindowText(text);
}

bool AddressBytes(const std::string& text, uint8_t out[4]) {
  if (std::count(text.begin(), text.end(), '.') != 3) return false;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', start);
    out[i] = uint8_t(hx::CAtoi(text.substr(start, dot - start).c_str()));
    start = dot + 1;
  }
  out[3] = uint8_t(hx::CAtoi(text.substr(start, 3).c_str()));
  return true;
}

// One record can add several rows, or none if it has no '|' to end a row.
void AddRecordRows(CXMLFormMultiColumnSortList* list, const std::string& record) {
  for (auto& row : ParseReportRows(record)) list->AddRow(std::move(row));
}

// A scroll-type position taken when inside the control's range.
bool InRange(const XmlFormControlDesc& desc, const std::string& text, int32_t* value) {
  *value = hx::CAtoi(text.c_str());
  // Both ends of the range count as inside. The number is written even when the result is false,
  // so callers use it only on true.
  return *value >= desc.m_iMinValue && *value <= desc.m_iMaxValue;
}

}  // namespace

// False means that there is no current page or that it has no control of exactly this name. True
// does not mean that the control took the text: a position out of range or an unknown list item is
// passed over without notice.
bool CXMLFormFacade::SetCtrlValue(const std::string& name, const std::string& text) {
  XmlFormControlDesc* desc = FindExact(CurrentPage(), name, false);
  if (!desc) return false;
  QWidget* w = WindowOf(desc);
  const int32_t kind = desc->m_iKind;
  // Before the window exists the value waits in the description for the factory.
  const auto seed = [&] {
    // Used by the text, swipe, list box and combo kinds. Kinds 14 and 18 leave their text among
    // the seed items instead.
    if (!w) desc->m_strSeedText = text;
  };
  switch (kind) {
    case 2:
    case 3: {
      auto* button = dynamic_cast<QAbstractButton*>(w);
      if (!button) break;
      // Lower-cased once, so "TRUE" and "Checked" match the words below. A word in neither list,
      // such as "yes", leaves the button as it is.
      const std::string word = LowerAscii(text);
      for (const char* on : {"true", "1", "check", "checked", "on", "one"})
        if (word == on) button->setChecked(true);
      for (const char* off : {"false", "0", "uncheck", "unchecked", "off", "zero"})
        if (word == off) button->setChecked(false);
      break;
    }
    case 4:
    case 6:
    case 7:
    case 16:
    case 25:
      // The widget's class decides how the text is set, not the kind; a widget of none of these
      // classes takes it as its window title.
      if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
        edit->setText(QString::fromStdString(text));
      } else if (auto* label = dynamic_cast<QLabel*>(w)) {
        label->setText(QString::fromStdString(text));
      } else if (auto* button = dynamic_cast<QAbstractButton*>(w)) {
        button->setText(QString::fromStdString(text));
      } else if (w) {
        w->setWindowTitle(QString::fromStdString(text));
      }
      seed();
      break;
    case 5:
      if (auto* swipe = dynamic_cast<CXMLFormSwipeEdit*>(w)) {
        // A clear goes through the card data's own wipe: nothing of a card survives it.
        if (text.empty())
          swipe->ClearCardData();
        else
          swipe->SetSwipeData(text);
      }
      seed();
      break;
    case 8:
      if (auto* list = dynamic_cast<CXMLFormListBox*>(w)) {
        const int32_t sel = SelectionFor(text, list->GetCount(), [list](int32_t i) { return list->GetText(i); });
        if (sel != -2) list->SetCurSel(sel);
      }
      seed();
      break;
    case 11:
      if (auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(w)) {
        const int32_t sel = SelectionFor(text, combo->GetCount(), [combo](int32_t i) {
          std::string item;
          combo->Items().GetLBText(i, item);
          return item;
        });
        if (sel != -2) SelectComboItem(combo, sel);
      }
      seed();
      break;
    case 9:
    case 10:
      if (auto* bar = dynamic_cast<QScrollBar*>(w)) {
        int32_t value = 0;
        if (InRange(*desc, text, &value)) bar->setValue(value);
      }
      break;
    case 12:
      if (auto* spin = dynamic_cast<CXMLFormSpinButton*>(w)) {
        int32_t value = 0;
        if (InRange(*desc, text, &value)) SendFormMessage(spin, UDM_SETPOS32, 0, value);
      }
      break;
    case 13:
      if (auto* slider = dynamic_cast<CXMLFormSliderButton*>(w)) {
        int32_t value = 0;
        if (InRange(*desc, text, &value)) slider->SetPos(value);
      }
      break;
    case 14:
      // Rows are added to those already in the list. Without a window the record is kept whole as
      // a seed item, and an empty one is not kept.
      if (auto* list = dynamic_cast<CXMLFormMultiColumnSortList*>(w))
        AddRecordRows(list, text);
      else if (!w && !text.empty())
        desc->m_vecSeedItems.push_back(text);
      break;
    case 15:
      if (auto* tree = dynamic_cast<CXMLFormColorizedTree*>(w))
        if (QTreeWidgetItem* item = tree->FindItem(text, false, true, false, tree->GetSelectedItem()))
          tree->SelectItem(item);
      break;
    case 17:
      if (auto* cal = dynamic_cast<CXMLFormCalendarControl*>(w)) ResetCalendar(cal);
      break;
    case 18:
      if (auto* ip = dynamic_cast<CXMLFormIPAddressControl*>(w)) {
        // The title takes the text whatever it holds, but the address bytes are sent only when the
        // text has three dots.
        ip->setWindowTitle(QString::fromStdString(text));
        uint8_t bytes[4] = {0, 0, 0, 0};
        if (AddressBytes(text, bytes)) SendFormMessage(ip, WM_XMLFORM_SETADDRESS, 0, reinterpret_cast<intptr_t>(bytes));
      } else if (!w) {
        // The factory reads an address from the first seed item.
        desc->m_vecSeedItems.insert(desc->m_vecSeedItems.begin(), text);
      }
      break;
    case 29:
    case 30:
      if (auto* chooser = dynamic_cast<CXMLFormFileDirBrowseCtrl*>(w)) chooser->SetPathText(text);
      break;
    default:
      break;
  }
  return true;
}

// True when the page has a typed control of this name, even if it has no window yet and so no tip
// is shown.
bool CXMLFormFacade::ValidateFail(const std::string& name, const std::string& message) {
  XmlFormControlDesc* desc = FindExact(CurrentPage(), name, true);
  if (!desc) return false;
  if (QWidget* w = WindowOf(desc)) SendFormMessage(w, WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>(message.c_str()));
  return true;
}

// Works on live controls and leaves seeds in the description alone. The all flag matters only for
// kinds 29 and 30, whose path ClearAllFields empties and ClearFieldByName keeps.
void CXMLFormFacade::ClearControl(XmlFormControlDesc& desc, bool all) {
  QWidget* w = WindowOf(&desc);
  if (!w) return;
  switch (desc.m_iKind) {
    case 2:
    case 3:
      if (auto* button = dynamic_cast<QAbstractButton*>(w)) button->setChecked(false);
      break;
    case 4:
    case 16:
      if (auto* edit = dynamic_cast<QLineEdit*>(w)) edit->clear();
      break;
    case 5:
      // The card's fields go with its text.
      if (auto* swipe = dynamic_cast<CXMLFormSwipeEdit*>(w)) swipe->ClearCardData();
      break;
    case 8:
      if (auto* list = dynamic_cast<CXMLFormListBox*>(w)) list->SetCurSel(-1);
      break;
    case 9:
    case 10:
      // Qt holds the value inside the bar's range, so a bar running from 10 to 50 ends at 10.
      if (auto* bar = dynamic_cast<QScrollBar*>(w)) bar->setValue(0);
      break;
    case 11:
      if (auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(w)) SelectComboItem(combo, -1);
      break;
    case 12:
      SendFormMessage(w, UDM_SETPOS32, 0, 0);
      break;
    case 13:
      if (auto* slider = dynamic_cast<CXMLFormSliderButton*>(w)) slider->SetPos(0);
      break;
    case 14:
      if (auto* list = dynamic_cast<CXMLFormMultiColumnSortList*>(w)) list->DeleteAllRows();
      break;
    case 15:
      // A cleared tree has its first top-level item selected; an empty tree is left as it is.
      if (auto* tree = dynamic_cast<CXMLFormColorizedTree*>(w))
        if (QTreeWidgetItem* root = tree->topLevelItem(0)) tree->SelectItem(root);
      break;
    case 17:
      if (auto* cal = dynamic_cast<CXMLFormCalendarControl*>(w)) ResetCalendar(cal);
      break;
    case 18: {
      uint8_t zeros[4] = {0, 0, 0, 0};
      w->setWindowTitle(QString());
      SendFormMessage(w, WM_XMLFORM_SETADDRESS, 0, reinterpret_cast<intptr_t>(zeros));
      break;
    }
    case 29:
    case 30:
      if (all)
        if (auto* chooser = dynamic_cast<CXMLFormFileDirBrowseCtrl*>(w)) chooser->SetPathText(std::string());
      break;
    default:
      break;
  }
}

// Clears each control on the page that has exactly this name, not just the first.
void CXMLFormFacade::ClearFieldByName(const std::string& name) {
  if (XmlFormPage* page = CurrentPage())
    for (const auto& [id, desc] : page->m_mapControls)
      if (desc->m_strName == name) ClearControl(*desc, false);
}

void CXMLFormFacade::ClearAllFields() {
  if (XmlFormPage* page = CurrentPage())
    for (const auto& [id, desc] : page->m_mapControls) ClearControl(*desc, true);
}

// Searches the first page, ignoring ASCII case, and makes that page's name the current one even
// when no control matches. The methods that look up through here share this side effect, queries
// such as IsControlVisible included.
XmlFormControlDesc* CXMLFormFacade::FindControlByName(const std::string& name) {
  XmlFormPage* page = FirstPage();
  if (!page) return nullptr;
  m_strCurrentPage = page->m_strName;
  const std::string lower = LowerAscii(name);
  for (const auto& [id, desc] : page->m_mapControls)
    if (desc->m_strLowerName == lower) return desc;
  return nullptr;
}

// Goes through the current page's name-to-id map and, unlike FindControlByName, leaves the current
// page name alone.
QWidget* CXMLFormFacade::GetControlWindowByName(const std::string& name) const {
  XmlFormPage* page = CurrentPage();
  if (!page) return nullptr;
  auto id = page->m_mapNameIds.find(LowerAscii(name));
  if (id == page->m_mapNameIds.end()) return nullptr;
  auto desc = page->m_mapControls.find(id->second);
  return desc == page->m_mapControls.end() ? nullptr : WindowOf(desc->second);
}

// Fills seed texts only, so controls that already exist do not change. "Name=Ann|Note=a=b|" gives
// Ann to Name and a=b to Note, because a piece is split at its first '='. Pieces without '=' and
// names not on the page are skipped.
void CXMLFormFacade::SetValuesFromText(const std::string& text) {
  XmlFormPage* page = CurrentPage();
  if (!page) return;
  size_t start = 0;
  // The last piece ends at text.size(), which puts start one past it and so ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = piece.find('=');
    if (piece.empty() || equals == std::string::npos) continue;
    if (XmlFormControlDesc* desc = FindExact(page, piece.substr(0, equals), false))
      desc->m_strSeedText = piece.substr(equals + 1);
  }
}

void CXMLFormFacade::ShowHideGroup(const std::string& name, bool on) {
  // Recorded before the lookup, so that RunForm can apply the state when the group has no window
  // yet.
  m_mapGroupVisible[name] = on;
  XmlFormControlDesc* desc = FindControlByName(name);
  if (desc && (desc->m_iKind == 7 || desc->m_iKind == 31))
    if (auto* box = dynamic_cast<CXMLFormGroupBox*>(WindowOf(desc))) box->ShowGroup(on);
}

void CXMLFormFacade::EnableDisableGroup(const std::string& name, bool on) {
  m_mapGroupEnabled[name] = on;
  XmlFormControlDesc* desc = FindControlByName(name);
  if (desc && (desc->m_iKind == 7 || desc->m_iKind == 31))
    if (auto* box = dynamic_cast<CXMLFormGroupBox*>(WindowOf(desc))) box->EnableGroup(on);
}

void CXMLFormFacade::ShowHideSubForm(const std::string& name, bool on) {
  XmlFormControlDesc* desc = FindControlByName(name);
  QWidget* frame = WindowOf(desc);
  if (!frame) return;
  // A live frame proves that desc is not null, so it needs no test of its own. A buddy id of 0
  // means that there is no control to stay behind.
  QWidget* behind = desc->m_iBuddyId && m_poWindow ? findChildById(m_poWindow->GetClient(), desc->m_iBuddyId) : nullptr;
  // Shown behind the control the frame is placed after, children likewise.
  const auto place = [&](QWidget* w) {
    if (on) {
      // The control to stay behind may itself be one of the children being placed, and a widget
      // cannot be stacked under itself.
      if (behind && behind != w) w->stackUnder(behind);
      w->show();
    } else {
      w->hide();
    }
  };
  place(frame);
  for (const auto& child : desc->m_vecChildren)
    if (QWidget* w = WindowOf(child.get())) {
      place(w);
      w->update();
    }
  if (behind && m_poWindow) m_poWindow->update();
}

void CXMLFormFacade::ShowHideControl(bool show, const std::string& name) {
  if (QWidget* w = WindowOf(FindControlByName(name))) w->setVisible(show);
}

void CXMLFormFacade::EnableDisableControl(bool enable, const std::string& name) {
  if (QWidget* w = WindowOf(FindControlByName(name))) w->setEnabled(enable);
}

// Also false for an unknown name, for a control with no window and while the form window is
// hidden.
bool CXMLFormFacade::IsControlVisible(const std::string& name) {
  QWidget* w = WindowOf(FindControlByName(name));
  return w && w->isVisible();
}

bool CXMLFormFacade::IsControlEnabled(const std::string& name) {
  QWidget* w = WindowOf(FindControlByName(name));
  return w && w->isEnabled();
}

bool CXMLFormFacade::IsButtonChecked(const std::string& name) {
  XmlFormControlDesc* desc = FindControlByName(name);
  auto* button = dynamic_cast<QAbstractButton*>(WindowOf(desc));
  // A non-null button implies a non-null desc, so testing it first makes reading the kind valid.
  return button && (desc->m_iKind == 2 || desc->m_iKind == 3) && button->isChecked();
}

void CXMLFormFacade::SetFocusToControl(const std::string& name) {
  QWidget* w = WindowOf(FindControlByName(name));
  // Before the form is on screen its children do not count as visible, so a call made that early
  // has no effect.
  if (w && w->isVisible() && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
}

void CXMLFormFacade::CheckButton(const std::string& name, bool on) {
  XmlFormControlDesc* desc = FindControlByName(name);
  auto* button = dynamic_cast<QAbstractButton*>(WindowOf(desc));
  if (button && (desc->m_iKind == 2 || desc->m_iKind == 3)) button->setChecked(on);
}

namespace {

// The named control's window as its class when the control is of that kind, else null.
template <class T>
T* KindWindow(XmlFormControlDesc* desc, int32_t kind) {
  // A wrong kind, a wrong class and a control with no window all give null, which turns the calls
  // below into no-ops.
  return desc && desc->m_iKind == kind ? dynamic_cast<T*>(WindowOf(desc)) : nullptr;
}

}  // namespace

void CXMLFormFacade::SetTabControlCurSel(const std::string& name, int index) {
  if (auto* tabs = KindWindow<CXMLFormTabControl>(FindControlByName(name), 22)) tabs->setCurrentIndex(index);
}

void CXMLFormFacade::SetComboBoxCurSel(const std::string& name, int index) {
  // -1 also clears the text shown.
  if (auto* combo = KindWindow<CXMLFormSuperComboBox>(FindControlByName(name), 11)) SelectComboItem(combo, index);
}

void CXMLFormFacade::SetListBoxCurSel(const std::string& name, int index) {
  if (auto* list = KindWindow<CXMLFormListBox>(FindControlByName(name), 8)) list->SetCurSel(index);
}

void CXMLFormFacade::RemoveRecordFromListByIndex(const std::string& name, int index) {
  if (auto* list = KindWindow<CXMLFormMultiColumnSortList>(FindControlByName(name), 14)) list->RemoveRow(index);
}

// Before the control has a window the record is kept whole as a seed item, whatever the kind;
// afterwards it is split into rows for a live report list.
void CXMLFormFacade::AddRecordToList(const std::string& name, const std::string& record) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (!desc) return;
  if (!desc->m_pWnd) {
    desc->m_vecSeedItems.push_back(record);
  } else if (auto* list = KindWindow<CXMLFormMultiColumnSortList>(desc, 14)) {
    AddRecordRows(list, record);
  }
}

namespace {

// The list operations over the two list kinds: count, exact search, add, delete.
struct ItemList {
  // ItemsOf sets at most one of the two. The methods below fall through to combo when list is
  // null, so the bool has to be tested before any of them is called.
  CXMLFormListBox* list = nullptr;
  CXMLFormSuperComboBox* combo = nullptr;
  explicit operator bool() const { return list || combo; }
  int32_t Find(const std::string& text) const {
    return list ? list->FindStringExact(-1, text) : combo->FindStringExact(-1, text);
  }
  void Add(const std::string& text) const { list ? list->AddString(text) : combo->AddString(text); }
  void Delete(int32_t index) const { list ? list->DeleteString(index) : combo->DeleteString(index); }
  int32_t Count() const { return list ? list->GetCount() : combo->GetCount(); }
};

// The kind asked for must be the control's own, so a call meant for a list box does not change a
// combo of that name.
ItemList ItemsOf(XmlFormControlDesc* desc, int32_t kind) {
  ItemList items;
  if (!desc || desc->m_iKind != kind) return items;
  if (kind == 8) items.list = dynamic_cast<CXMLFormListBox*>(WindowOf(desc));
  if (kind == 11) items.combo = dynamic_cast<CXMLFormSuperComboBox*>(WindowOf(desc));
  return items;
}

}  // namespace

void CXMLFormFacade::AddItem(const std::string& name, const std::string& text, int32_t kind) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (!desc) return;
  if (!desc->m_pWnd) {
    desc->m_vecSeedItems.push_back(text);
  } else if (ItemList items = ItemsOf(desc, kind); items && items.Find(text) < 0) {
    items.Add(text);
  }
}

// Removes a single match: the first equal seed item, or in a live control the one that Find
// reports.
void CXMLFormFacade::RemoveItem(const std::string& name, const std::string& text, int32_t kind) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (!desc) return;
  if (!desc->m_pWnd) {
    auto& seeds = desc->m_vecSeedItems;
    auto it = std::find(seeds.begin(), seeds.end(), text);
    if (it != seeds.end()) seeds.erase(it);
  } else if (ItemList items = ItemsOf(desc, kind)) {
    const int32_t index = items.Find(text);
    if (index >= 0) items.Delete(index);
  }
}

void CXMLFormFacade::RemoveAllItems(const std::string& name, int32_t kind) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (!desc) return;
  if (!desc->m_pWnd) {
    desc->m_vecSeedItems.clear();
  } else if (ItemList items = ItemsOf(desc, kind)) {
    // The count is read once and item 0 is deleted that many times, so the shifting of later items
    // after each delete does no harm.
    for (int32_t n = items.Count(); n > 0; --n) items.Delete(0);
  }
}

// A live control is searched again before each add, so a text that stands twice in texts is added
// once.
void CXMLFormFacade::SetItems(const std::string& name, const std::vector<std::string>& texts, int32_t kind) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (!desc) return;
  if (!desc->m_pWnd) {
    desc->m_vecSeedItems.insert(desc->m_vecSeedItems.end(), texts.begin(), texts.end());
    return;
  }
  // Only adds: strings already there stay.
  if (ItemList items = ItemsOf(desc, kind))
    for (const std::string& text : texts)
      if (items.Find(text) < 0) items.Add(text);
}


void CXMLFormFacade::EndPage(const std::string&, const std::string& next) {
  // Has to come before the switch, because CollectValues reads whichever page is current. No rules
  // are checked on this path.
  CollectValues();
  SetCurrentPage(next);
}

namespace hx::forms {

std::unique_ptr<CXMLFormFacade> CreateFormFacade() { return std::make_unique<CXMLFormFacade>(); }

// Off the GUI thread the lambda writes to a local by reference, so this relies on Run returning
// only after the lambda has finished; for a modal form that means after it has closed. A null
// facade and a failed Run both give 0, which RunForm can also return.
int RunFormOnGuiThread(IFormFacade* facade, bool resizable, bool modal, bool visible) {
  if (!facade) return 0;
  if (CGuiThread::IsGuiThread()) return facade->RunForm(resizable, modal, visible);
  int result = 0;
  if (!CGuiThread::Run([&] { result = facade->RunForm(resizable, modal, visible); })) return 0;
  return result;
}

}  // namespace hx::forms
