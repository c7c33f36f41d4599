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

#include "formctl/FieldValidation.h"
#include "formctl/XMLFormSwipeEdit.h"
#include "platform/Numbers.h"
#include "formctl/XMLFormEdit.h"
#include "formctl/XMLFormGroupBox.h"
#include "forms/window/FormWindow.h"
#include "ui/GuiThread.h"

namespace {

enum : int32_t { kOnFormLoad = 6, kOnFormDestroy = 7, kOnFormDisplayInit = 8 };

bool IsEditKind(int32_t kind) { return kind == 4 || kind == 5 || (kind >= 23 && kind <= 28); }

}  // namespace

CXMLFormFacade::CXMLFormFacade(FormEngineFactory engines) : m_oParser(std::move(engines)) {}

CXMLFormFacade::~CXMLFormFacade() {
  // A modeless window still open is closed first.
  if (m_poWindow) CloseForm();
}

XmlFormPage* CXMLFormFacade::FirstPage() const {
  if (!m_poModel || m_poModel->empty()) return nullptr;
  return m_poModel->begin()->second.get();
}

bool CXMLFormFacade::LoadForm(const std::string& text) {
  m_strFormText = text;
  m_poModel = m_oParser.Parse(text);
  if (XmlFormPage* page = FirstPage()) m_strCurrentPage = page->m_strName;
  return FirstPage() != nullptr;
}

void CXMLFormFacade::RaiseFormEvent(int32_t event) { hx::CallFormScript(FirstPage(), -1, event); }

int CXMLFormFacade::RunForm(bool resizable, bool modal, bool visible) {
  m_bModal = modal;
  if (m_poWindow) {
    if (!m_poWindow->isVisible()) m_poWindow->show();
    return 1;
  }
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
  const bool disableOwner = owner && owner->isEnabled();
  if (disableOwner) owner->setEnabled(false);

  // Centred on the screen as the document sizes it.
  QScreen* screen = QGuiApplication::primaryScreen();
  const int32_t horz = screen ? screen->geometry().width() : 1024;
  const int32_t vert = screen ? screen->geometry().height() : 768;
  const int32_t left = (horz - page->m_iWidth + 5) / 2;
  const int32_t top = (vert - page->m_iHeight + 50) / 2;
  const int32_t clientHeight = std::max(0, page->m_iHeight + 50 - window.CaptionHeight());
  window.Create(page->m_strCaption, m_oParser.GetPagesByIndex(),
                CRect(left, top, left + page->m_iWidth + page->m_iMinLeft, top + clientHeight), page->m_dwExStyle);
  RaiseFormEvent(kOnFormLoad);
  for (const auto& [id, desc] : page->m_mapControls) {
    auto* w = static_cast<QWidget*>(desc->m_pWnd);
    if (!w) continue;
    if (desc->m_strLowerName == "idok") w->setFocus();
    if (desc->m_iKind == 7 || desc->m_iKind == 31)
      if (auto* box = dynamic_cast<CXMLFormGroupBox*>(w)) {
        box->m_crBack = window.GetBackColor();
        box->m_crText = window.GetTextColor();
        box->CollectFramedControls(window.GetClient(), id, false);
      }
    if (!desc->m_bHidden && desc->m_iKind != 31) w->show();
  }
  RaiseFormEvent(kOnFormDisplayInit);
  if (!modal) {
    if (visible) window.show();
    return m_iResult;
  }
  window.show();
  window.raise();
  window.activateWindow();
  if (!m_bEndModal) {
    QEventLoop loop;
    m_pLoop = &loop;
    // The loop also ends when the application shuts down.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    QTimer shutdown;
    QObject::connect(&shutdown, &QTimer::timeout, &loop, [&loop] {
      if (CGuiThread::IsShuttingDown()) loop.quit();
    });
    shutdown.start(100);
    loop.exec();
    m_pLoop = nullptr;
  }
  if (m_poWindow) m_poWindow->hide();
  if (disableOwner && owner) owner->setEnabled(true);
  CloseForm();
  return m_iResult;
}

void CXMLFormFacade::EndModal() {
  m_bEndModal = true;
  if (m_pLoop) m_pLoop->quit();
}

void CXMLFormFacade::CloseForm() {
  if (FirstPage()) RaiseFormEvent(kOnFormDestroy);
  if (m_poWindow) {
    m_poWindow->OnDestroy();
    m_poWindow->hide();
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
    if (!m_bModal) CloseForm();
  }
}

int CXMLFormFacade::OnControlCommand(XmlFormControlDesc* control) {
  if (!control) return 0;
  if (control->m_strLowerName == "idok") {
    m_iResult = 1;
    CollectValues();
    if (ValidateAll()) {
      EndModal();
      if (!m_bModal) CloseForm();
    } else if (m_poWindow) {
      m_poWindow->m_strErrorText = "Validation Failed\r\n" + m_strValidationText;
      m_poWindow->ShowErrorPopup(control->m_iId);
    }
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

std::unique_ptr<CXMLFormFieldData> CXMLFormFacade::ReadValue(const XmlFormControlDesc& desc) {
  auto* w = static_cast<QWidget*>(desc.m_pWnd);
  if (!w) return nullptr;
  if (IsEditKind(desc.m_iKind)) {
    auto* edit = dynamic_cast<QLineEdit*>(w);
    if (!edit) return nullptr;
    // An edit's '|' would forge a field of the result text.
    std::string text = edit->text().toStdString();
    for (char& c : text)
      if (c == '|') c = '~';
    return std::make_unique<CXMLFormFieldData>(text);
  }
  if (desc.m_iKind == 2 || desc.m_iKind == 3) {
    if (auto* button = dynamic_cast<QAbstractButton*>(w)) return std::make_unique<CXMLFormFieldData>(button->isChecked());
  }
  if (desc.m_iKind == 8)
    if (auto* list = dynamic_cast<QListWidget*>(w))
      return std::make_unique<CXMLFormFieldData>(list->currentItem() ? list->currentItem()->text().toStdString()
                                                                       : std::string());
  if (desc.m_iKind == 11)
    if (auto* combo = dynamic_cast<QComboBox*>(w)) return std::make_unique<CXMLFormFieldData>(combo->currentText().toStdString());
  if (desc.m_iKind == 9 || desc.m_iKind == 10)
    if (auto* bar = dynamic_cast<QScrollBar*>(w)) return std::make_unique<CXMLFormFieldData>(int32_t(bar->value()));
  return nullptr;
}

void CXMLFormFacade::CollectValues() {
  XmlFormPage* page = CurrentPage();
  if (!page) return;
  auto& values = m_mapCollectedValues[page->m_strName];
  values.clear();
  for (const auto& [id, desc] : page->m_mapControls)
    // A control the reader gives no value for stores none.
    if (auto value = ReadValue(*desc)) values[desc->m_strName] = std::move(value);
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

bool CXMLFormFacade::ValidateAll() {
  XmlFormPage* page = CurrentPage();
  m_strValidationText.clear();
  if (!page) return true;
  bool valid = true;
  for (auto& [id, rule] : page->m_mapValidations) {
    auto control = page->m_mapControls.find(rule->m_iCtrlId);
    // A rule whose control was never declared checks nothing.
    if (control == page->m_mapControls.end()) continue;
    rule->m_bLastResult = true;
    std::unique_ptr<CXMLFormFieldData> value = ReadValue(*control->second);
    if (!value) continue;
    std::string message;
    if (!ValidateFieldValue(*value, *rule, &message)) {
      valid = false;
      m_strValidationText += message + "\r\n";
    }
  }
  return valid;
}

namespace {

XmlFormControlDesc* FindExact(XmlFormPage* page, const std::string& name, bool typedOnly) {
  if (!page) return nullptr;
  for (const auto& [id, desc] : page->m_mapControls)
    if (desc->m_strName == name && (!typedOnly || page->m_mapDataTypes.count(id))) return desc;
  return nullptr;
}

QWidget* WindowOf(const XmlFormControlDesc* desc) { return desc ? static_cast<QWidget*>(desc->m_pWnd) : nullptr; }

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Index by digits (0 to the count, the count itself passed on), else the exact item.
int32_t SelectionFor(const std::string& text, int32_t count, const std::function<std::string(int32_t)>& itemText) {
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

bool CXMLFormFacade::SetCtrlValue(const std::string& name, const std::string& text) {
  XmlFormControlDesc* desc = FindExact(CurrentPage(), name, false);
  if (!desc) return false;
  QWidget* w = WindowOf(desc);
  const int32_t kind = desc->m_iKind;
  switch (kind) {
    case 2:
    case 3: {
      auto* button = dynamic_cast<QAbstractButton*>(w);
      if (!button) break;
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
      if (!w) {
        desc->m_strSeedText = text;
      } else if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
        edit->setText(QString::fromStdString(text));
      } else if (auto* label = dynamic_cast<QLabel*>(w)) {
        label->setText(QString::fromStdString(text));
      } else {
        w->setWindowTitle(QString::fromStdString(text));
      }
      break;
    case 5:
      if (auto* swipe = dynamic_cast<CXMLFormSwipeEdit*>(w)) {
        // A clear goes through the card data's own wipe: nothing of a card survives it.
        if (text.empty())
          swipe->ClearCardData();
        else
          swipe->SetSwipeData(text);
      } else if (!w) {
        desc->m_strSeedText = text;
      }
      break;
    case 8:
      if (auto* list = dynamic_cast<QListWidget*>(w)) {
        const int32_t sel = SelectionFor(text, list->count(), [list](int32_t i) { return list->item(i)->text().toStdString(); });
        if (sel != -2) list->setCurrentRow(sel);
      } else if (!w) {
        desc->m_strSeedText = text;
      }
      break;
    case 11:
      if (auto* combo = dynamic_cast<QComboBox*>(w)) {
        const int32_t sel = SelectionFor(text, combo->count(), [combo](int32_t i) { return combo->itemText(i).toStdString(); });
        if (sel != -2) combo->setCurrentIndex(sel < combo->count() ? sel : -1);
      } else if (!w) {
        desc->m_strSeedText = text;
      }
      break;
    case 9:
    case 10:
      if (auto* bar = dynamic_cast<QScrollBar*>(w)) {
        const int32_t value = hx::CAtoi(text.c_str());
        if (value >= desc->m_iMinValue && value <= desc->m_iMaxValue) bar->setValue(value);
      }
      break;
    default:
      break;
  }
  return true;
}

XmlFormControlDesc* CXMLFormFacade::FindControlByName(const std::string& name) {
  XmlFormPage* page = FirstPage();
  if (!page) return nullptr;
  m_strCurrentPage = page->m_strName;
  const std::string lower = LowerAscii(name);
  for (const auto& [id, desc] : page->m_mapControls)
    if (desc->m_strLowerName == lower) return desc;
  return nullptr;
}

void CXMLFormFacade::ShowHideControl(bool show, const std::string& name) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (QWidget* w = WindowOf(desc)) w->setVisible(show);
}

void CXMLFormFacade::EnableDisableControl(bool enable, const std::string& name) {
  XmlFormControlDesc* desc = FindControlByName(name);
  if (QWidget* w = WindowOf(desc)) w->setEnabled(enable);
}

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
  return button && (desc->m_iKind == 2 || desc->m_iKind == 3) && button->isChecked();
}

void CXMLFormFacade::SetFocusToControl(const std::string& name) {
  QWidget* w = WindowOf(FindControlByName(name));
  if (w && w->isVisible() && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
}

void CXMLFormFacade::CheckButton(const std::string& name, bool on) {
  XmlFormControlDesc* desc = FindControlByName(name);
  auto* button = dynamic_cast<QAbstractButton*>(WindowOf(desc));
  if (button && (desc->m_iKind == 2 || desc->m_iKind == 3)) button->setChecked(on);
}

void CXMLFormFacade::EndPage(const std::string&, const std::string& next) {
  CollectValues();
  SetCurrentPage(next);
}

namespace hx::forms {

std::unique_ptr<CXMLFormFacade> CreateFormFacade() { return std::make_unique<CXMLFormFacade>(); }

int RunFormOnGuiThread(IFormFacade* facade, bool resizable, bool modal, bool visible) {
  if (!facade) return 0;
  if (CGuiThread::IsGuiThread()) return facade->RunForm(resizable, modal, visible);
  int result = 0;
  if (!CGuiThread::Run([&] { result = facade->RunForm(resizable, modal, visible); })) return 0;
  return result;
}

}  // namespace hx::forms
