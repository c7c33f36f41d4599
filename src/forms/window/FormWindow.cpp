/*
 * Builds and runs the frameless window of one XML form: it draws its own frame, caption, close
 * button and resize grip, and hosts the controls on an inner client widget. Create must run once
 * the pages are known; it sizes the window, has the factory make the controls and, for a resizable
 * form, hands them to the layout. Control events reach the client, which passes them to the
 * window; the window runs the page's script for the event and then tells the observer, which
 * decides what OK and Cancel mean. Keys come in through PreTranslateKey and may turn into the same
 * commands. Modal forms are also listed in an application-wide filter that swallows outside
 * clicks, so OnDestroy has to take a form off that list before it is freed.
 */
#include "forms/window/FormWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/XMLFormErrorPopup.h"
#include "forms/window/ControlFactory.h"
#include "gdi/SysColor.h"
#include "ui/QtDC.h"
#include "ui/SystemMetrics.h"

namespace {

// The control with id 1 gets the focus on each resize; id 2 is the command that Escape and a modal
// form's close button send.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;

// A COLORREF keeps red in its low byte, so 0x00FF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Eats left presses on other windows while a modal form is up. The newest modal form
// guards; a press on the form itself or on a window its widgets opened (popups) passes.
class CFormModalGuard : public QObject {
 public:
  // Made on first use and kept for the life of the process. It needs a live qApp, since it
  // installs itself as a filter on the application and so sees every GUI-thread event.
  static CFormModalGuard& Instance() {
    static CFormModalGuard* guard = [] {
      auto* g = new CFormModalGuard;
      qApp->installEventFilter(g);
      return g;
    }();
    return *guard;
  }
  // Keeps a bare pointer without owning the form. The order of adding is the stacking order the
  // filter relies on, and m_bGuarded in the window keeps a form from being added twice.
  void Add(CXMLFormWindow* form) { m_forms.push_back(form); }
  void Remove(CXMLFormWindow* form) { m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), form), m_forms.end()); }

 protected:
  // Returning true swallows the press; false lets it go on to its target.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::NonClientAreaMouseButtonPress)
      return false;
    // One decision per press: at the QWindow it reaches first.
    if (!watched->isWindowType()) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    CXMLFormWindow* form = nullptr;
    // Searched from the newest backwards, skipping hidden forms: with A added before B, B guards
    // while it is visible, and A takes over when B is hidden.
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
      if ((*it)->isVisible()) {
        form = *it;
        break;
      }
    if (!form) return false;
    auto* window = static_cast<QWindow*>(watched);
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == window && (top == form || form->isAncestorOf(top))) return false;
    // OnClickOutside says whether the press may pass, so its answer is inverted here: a modal form
    // beeps, returns false, and the press is eaten.
    return !form->OnClickOutside();
  }

 private:
  std::vector<CXMLFormWindow*> m_forms;
};

}  // namespace

// ---- client ----

CXMLFormClient::CXMLFormClient(CXMLFormWindow* window) : QWidget(window), m_pWindow(window) {
  // Qt then skips erasing the background, so PaintClient has to cover the whole client, which its
  // first fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CXMLFormClient::OnControlFocus(QWidget* control, bool gained) {
  m_pWindow->OnControlFocus(control, gained);
  return true;
}

// Offers the key to the host's handler first. Only a Tab that the handler leaves alone moves the
// focus here.
void CXMLFormClient::OnChar(QWidget* from, uint32_t code, Qt::KeyboardModifiers modifiers) {
  if (m_pWindow->m_poFacade && m_pWindow->m_poFacade->m_poKeyHandler &&
      m_pWindow->m_poFacade->m_poKeyHandler->OnChar(code))
    return;
  // Without a key handler Tab and Shift+Tab walk the controls in child order.
  if (code != 9) return;
  const bool back = modifiers & Qt::ShiftModifier;
  // Rebuilt on every Tab, so controls shown, hidden, enabled or disabled since the last one are
  // taken into account.
  std::vector<QWidget*> order;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && CFormChild::FromWidget(w) && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
      order.push_back(w);
  }
  if (order.empty()) return;
  // The key may come from a widget nested inside a control, such as an inner edit. Climbing to the
  // client's direct child finds the entry that the list holds.
  QWidget* current = from;
  while (current && current->parentWidget() != this) current = current->parentWidget();
  auto it = std::find(order.begin(), order.end(), current);
  size_t index = it == order.end() ? 0 : size_t(it - order.begin());
  // Wraps at both ends: with three controls, back from 0 gives (0 + 2) % 3 = 2 and forward from 2
  // gives 0. Adding the size first keeps the unsigned index from dropping below zero. A sender
  // that is not in the list leaves index 0, the first control.
  if (it != order.end()) index = back ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
  order[index]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void CXMLFormClient::OnCommand(QWidget*, int32_t id, uint32_t code) { m_pWindow->HandleCommand(id, code); }

// The code -551 is the tab control's TCN_SELCHANGE. The destroyed check keeps a selection change
// during teardown from starting a script.
intptr_t CXMLFormClient::OnNotify(QWidget*, int32_t id, uint32_t code, intptr_t) {
  if (code == uint32_t(-551) && !m_pWindow->IsDestroyed() && m_pWindow->m_poObserver)
    m_pWindow->CallScript(id, OnTabSelChange);
  return 0;
}

intptr_t CXMLFormClient::OnControlMessage(QWidget*, uint32_t, uintptr_t, intptr_t) { return 0; }

// The window one step up is the form's key target; the key router asks it next.
bool CXMLFormClient::PreTranslateKey(QWidget*, QKeyEvent*) { return false; }

void CXMLFormClient::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_pWindow->PaintClient(painter);
}

void CXMLFormClient::mousePressEvent(QMouseEvent* event) {
  // A press on the background drags the form; a right press does nothing.
  if (event->button() == Qt::LeftButton && !m_pWindow->m_bChildMode) m_pWindow->StartMove();
}

// ---- window ----

CXMLFormWindow::CXMLFormWindow(bool resizable, bool modal)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      m_bResizable(resizable),
      m_bModal(modal),
      m_pClient(new CXMLFormClient(this)),
      m_crBack(hx::Host().GetSysColor(COLOR_BTNFACE)),
      m_crText(hx::Host().GetSysColor(COLOR_BTNTEXT)) {
  // Widgets, fonts and palettes exist on the GUI thread only.
  assert(QThread::currentThread() == qApp->thread());
  // Without tracking, moves arrive only while a button is held, and m_iCloseHover would go stale
  // between presses.
  setMouseTracking(true);
}

// OnDestroy comes first: it gives the message edit back from an open popup and removes this
// pointer from the modal guard while the window is still whole.
CXMLFormWindow::~CXMLFormWindow() {
  OnDestroy();
  // The controls (sub-form children included) go before the client that parents them.
  m_pFactory.reset();
  m_pOwnEngine.reset();
}

// The rectangle mixes two measures: left and top place the outer window, while width and height
// are the size of the client. Frame and caption are added around it. It returns true on each path.
bool CXMLFormWindow::Create(const std::string& caption, const std::map<int32_t, XmlFormPage*>& pages,
                            const CRect& rect, uint32_t exStyle) {
  // The background code is compiled once here, into an engine of the window's own; PaintClient
  // then only runs its entry.
  if (m_bHasBackgroundScript) {
    m_pOwnEngine = m_engineFactory ? m_engineFactory() : MakeFacadeFormEngine();
    if (m_pOwnEngine) m_pOwnEngine->CompileText(m_strBackgroundCode);
  }
  // Set before the window is shown, because changing a window flag in Qt hides a visible window.
  if (exStyle & 0x8) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (m_bModal && !m_bGuarded) {
    CFormModalGuard::Instance().Add(this);
    m_bGuarded = true;
  }
  setWindowTitle(QString::fromStdString(caption));
  CFormKeyRouter::Install();

  const int32_t frame = m_bChildMode ? 0 : GetFormSystemMetrics(SM_CXFRAME);
  const int32_t top = m_bChildMode ? 0 : CaptionHeight();
  m_pClient->setGeometry(frame, top, rect.Width(), rect.Height());
  // With a frame of 4 and a caption height of 22, a client of 200 by 100 gives an outer size of
  // 208 by 126. resizeEvent does the reverse sum, so the two must change together.
  setGeometry(rect.left, rect.top, rect.Width() + 2 * frame, rect.Height() + top + frame);

  // One edit serves all validation messages: ShowErrorPopup lends it to a popup and EndErrorPopup
  // gets it back. It stays hidden in the client between uses.
  m_pMessageEdit = new QPlainTextEdit(m_pClient);
  m_pMessageEdit->setReadOnly(true);
  m_pMessageEdit->setGeometry(0, 0, 340, 75);
  m_pMessageEdit->hide();

  // The outer geometry, not the client's. resizeEvent passes the outer size to the layout too, so
  // both are in the same measure.
  m_rcCreation = ToCRect(geometry());
  m_pFactory = std::make_unique<CXMLFormControlFactory>(this);
  m_pFactory->CreateControls(pages);
  m_pFactory->ShowPageControls(0);
  // The setters push the colours into children that already exist, so this has to come after
  // CreateControls.
  if (XmlFormPage* page = CurrentPage()) {
    SetTextColor(page->m_crTextColor);
    SetBackColor(page->m_crBackColor);
  }
  if (!m_bResizable) return true;
  m_layout.Init(m_pClient, m_rcCreation);
  if (XmlFormPage* page = CurrentPage())
    for (const auto& [id, desc] : page->m_mapControls) {
      // The layout gets the controls of the current page only, each with its horizontal and
      // vertical anchor.
      m_layout.AddChild(desc->m_iId, desc->m_iHorzAnchor, desc->m_iVertAnchor);
      // Controls of kind 31, those marked hidden and those without a widget are left as the
      // factory made them.
      if (desc->m_iKind != 31 && !desc->m_bHidden && desc->m_pWnd) static_cast<QWidget*>(desc->m_pWnd)->show();
    }
  return true;
}

// May run more than once: the popup pointer and the guard flag are cleared on the first pass, so
// the destructor's call after an earlier one does nothing further.
void CXMLFormWindow::OnDestroy() {
  EndErrorPopup();
  if (m_bGuarded) {
    CFormModalGuard::Instance().Remove(this);
    m_bGuarded = false;
  }
  m_bDestroyed = true;
}

// Where the client begins below the top edge. With a frame of 4 and a small caption of 17 it is 4
// / 2 + 17 + 3 = 22. paintEvent repeats this sum for the bottom of the caption bar, so a change
// here belongs there too.
int32_t CXMLFormWindow::CaptionHeight() const {
  return GetFormSystemMetrics(SM_CXFRAME) / 2 + GetFormSystemMetrics(SM_CYSMCAPTION) + 3;
}

// In window coordinates, and computed from the current width so that it follows a resize. With
// width 300, frame 4 and size 18 it is (278, 5, 295, 22), a square of 17 pixels.
CRect CXMLFormWindow::CloseButtonRect() const {
  const int32_t w = width();
  const int32_t fy = GetFormSystemMetrics(SM_CYFRAME);
  const int32_t size = GetFormSystemMetrics(SM_CYSMSIZE);
  return CRect(w - fy - size, fy + 1, w - fy - 1, fy + size);
}

// Gives 1 over the close button and 2 elsewhere, the same values m_iCloseHover holds.
int32_t CXMLFormWindow::HitCloseButton(const QPoint& p) const {
  return CloseButtonRect().PtInRect(CPoint(p.x(), p.y())) ? 1 : 2;
}

// In client coordinates: a client of 200 by 100 with scroll bar metrics of 17 gives (183, 83, 200,
// 100).
CRect CXMLFormWindow::GripRect() const {
  const int32_t w = m_pClient->width(), h = m_pClient->height();
  return CRect(w - GetFormSystemMetrics(SM_CXHSCROLL), h - GetFormSystemMetrics(SM_CYVSCROLL), w, h);
}

void CXMLFormWindow::SetBackColor(COLORREF color) {
  m_crBack = color;
  RefreshColoredChildren();
  m_pClient->update();
}

void CXMLFormWindow::SetTextColor(COLORREF color) {
  m_crText = color;
  RefreshColoredChildren();
  m_pClient->update();
}

// Qt children do not ask their parent for colours when they paint, so the form's colours are
// written into each palette whenever one of them changes.
void CXMLFormWindow::RefreshColoredChildren() {
  for (QObject* o : m_pClient->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    CFormChild* child = w ? CFormChild::FromWidget(w) : nullptr;
    if (!child) continue;
    const uint32_t style = child->GetStyle();
    // Chosen by style bits or by being a static text. A low style of 9 passes the first test, 7
    // passes the second since 7 & 3 is 3, and 8 passes neither.
    const bool takes = (style & 9) == 9 || (style & 3) == 3 || std::string(child->GetWindowClassName()) == "Static";
    if (!takes) continue;
    // The form's text colour on a transparent background.
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, ToQColor(m_crText));
    palette.setColor(QPalette::ButtonText, ToQColor(m_crText));
    palette.setColor(QPalette::Window, ToQColor(m_crBack));
    palette.setColor(QPalette::Button, ToQColor(m_crBack));
    w->setPalette(palette);
    w->setAutoFillBackground(false);
    w->update();
  }
}

// The order matters: the fill comes first, the background script draws over it, and the grip goes
// on top of both.
void CXMLFormWindow::PaintClient(QPainter& painter) {
  CQtDC dc(&painter);
  const CRect client(0, 0, m_pClient->width(), m_pClient->height());
  dc.FillSolidRect(client, m_crBack);
  if (m_bHasBackgroundScript && m_pOwnEngine) {
    // The entry draws through the engine's page parameters: the client below a 5-pixel
    // margin, on this paint's device, in mapping mode 7.
    m_renderContext = FormRenderContext{client.left, 5, client.right, client.bottom, &dc, 7, 1.0};
    ++m_iBackgroundRuns;
    // Catching here keeps a script error out of Qt's event handling and makes sure the parameters
    // are still reset below.
    try {
      m_pOwnEngine->SetPageParameters(&m_renderContext);
      m_pOwnEngine->RunEntry(m_strBackgroundEntry);
    } catch (...) {
    }
    // The record lives for the call only.
    m_pOwnEngine->SetPageParameters(nullptr);
    // Drops the stored address of dc, which is a local of this paint and is gone when it returns.
    m_renderContext = FormRenderContext{};
  }
  if (!m_bResizable) return;
  m_rcGrip = client;
  const CRect g = GripRect();
  const COLORREF colours[3] = {hx::Host().GetSysColor(COLOR_BTNHIGHLIGHT), hx::Host().GetSysColor(COLOR_BTNFACE),
                               hx::Host().GetSysColor(COLOR_3DDKSHADOW)};
  // Draws three diagonal ridges. k % 5 gives 0, 1, 2 in each group, so each ridge is highlight,
  // face, shadow; the skipped offsets 3, 4, 8 and 9 leave the gaps between them.
  for (int32_t k : {0, 1, 2, 5, 6, 7, 10, 11, 12}) {
    CPen pen(PS_SOLID, 1, colours[k % 5]);
    CPen old = dc.SelectObject(pen);
    dc.MoveTo(g.left + k, g.bottom);
    dc.LineTo(g.right, g.top + k);
    // Puts the former pen back before this one goes out of scope, so the device is not left with a
    // pen that is gone.
    dc.SelectObject(old);
  }
}

void CXMLFormWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  const int32_t w = width();
  dc.FillSolidRect(CRect(0, 0, w, height()), hx::Host().GetSysColor(COLOR_BTNFACE));
  // In child mode the window has no frame, caption or close button, and the client fills it.
  if (m_bChildMode) return;
  const int32_t fx = GetFormSystemMetrics(SM_CXFRAME);
  const int32_t y = GetFormSystemMetrics(SM_CYFRAME) - 1;
  const int32_t bottom = fx / 2 + GetFormSystemMetrics(SM_CYSMCAPTION) + 3;
  const COLORREF caption = hx::Host().GetSysColor(COLOR_ACTIVECAPTION);
  const COLORREF captionText = hx::Host().GetSysColor(COLOR_CAPTIONTEXT);
  // The right edge works out as the width less one frame: with width 300 and frame 4, 4 + 300 + 4
  // - 12 = 296.
  const CRect bar(fx, y, fx + w + fx - 3 * fx, bottom);
  dc.FillSolidRect(bar, caption);
  painter.setPen(ToQColor(captionText));
  const int32_t textX = fx + GetFormSystemMetrics(SM_CXSIZE) + 5;
  painter.drawText(QRect(textX, y + 1, std::max(0, bar.right - textX), bar.Height() - 1),
                   Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
  // The close button: a raised face with a cross, sunken while pressed over it.
  const CRect c = CloseButtonRect();
  // The button looks pressed only while the mouse is still over it. mouseMoveEvent keeps the hover
  // value current, so sliding off raises it again.
  const bool down = m_bClosePressed && m_iCloseHover == 1;
  dc.FillSolidRect(c, hx::Host().GetSysColor(COLOR_BTNFACE));
  // Light and dark edges trade places when the button is down, which together with the one-pixel
  // shift of the cross makes it look sunken.
  const COLORREF light = hx::Host().GetSysColor(down ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT);
  const COLORREF dark = hx::Host().GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
  painter.setPen(ToQColor(light));
  painter.drawLine(c.left, c.top, c.right - 1, c.top);
  painter.drawLine(c.left, c.top, c.left, c.bottom - 1);
  painter.setPen(ToQColor(dark));
  painter.drawLine(c.left, c.bottom - 1, c.right - 1, c.bottom - 1);
  painter.drawLine(c.right - 1, c.top, c.right - 1, c.bottom - 1);
  const int32_t shift = down ? 1 : 0;
  QPen cross(ToQColor(hx::Host().GetSysColor(COLOR_BTNTEXT)), 2);
  painter.setPen(cross);
  painter.drawLine(c.left + 4 + shift, c.top + 4 + shift, c.right - 5 + shift, c.bottom - 5 + shift);
  painter.drawLine(c.right - 5 + shift, c.top + 4 + shift, c.left + 4 + shift, c.bottom - 5 + shift);
}

// Lays out from the outside in: the client takes what frame and caption leave, then the layout
// moves the controls.
void CXMLFormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (QWidget* ok = findChildById(m_pClient, IDOK)) ok->setFocus();
  const int32_t frame = m_bChildMode ? 0 : GetFormSystemMetrics(SM_CXFRAME);
  const int32_t top = m_bChildMode ? 0 : CaptionHeight();
  // Clamped at 0, since a window smaller than its own frame and caption would otherwise give a
  // negative size.
  m_pClient->setGeometry(frame, top, std::max(0, width() - 2 * frame), std::max(0, height() - top - frame));
  if (m_bResizable) m_layout.Resize(width(), height());
  update();
  m_pClient->update();
}

// Leaves the drag to the window system. A window that has no native handle yet is not moved,
// though the attempt is counted.
void CXMLFormWindow::StartMove() {
  ++m_iSystemMoves;
  if (QWindow* handle = windowHandle()) handle->startSystemMove();
}

// The close button is tested before the grip and the drag, and a press on it only arms it; the
// action waits for the release.
void CXMLFormWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (!m_bChildMode && HitCloseButton(p) == 1) {
    m_bClosePressed = true;
    m_iCloseHover = 1;
    update();
    return;
  }
  // The grip square at the window's bottom-right corner resizes, the rest drags.
  const int32_t gx = GetFormSystemMetrics(SM_CXHSCROLL), gy = GetFormSystemMetrics(SM_CYVSCROLL);
  if (m_bResizable && p.x() >= width() - gx && p.y() >= height() - gy) {
    ++m_iSystemResizes;
    if (QWindow* handle = windowHandle()) handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    return;
  }
  if (!m_bChildMode) StartMove();
}

void CXMLFormWindow::mouseMoveEvent(QMouseEvent* event) {
  const int32_t hover = HitCloseButton(event->position().toPoint());
  if (hover != m_iCloseHover) {
    m_iCloseHover = hover;
    update();
  }
}

// Acts only when both press and release hit the button, so the user can back out by sliding off. A
// modal form turns this into a Cancel command for the host, while a modeless one is just hidden
// and can be shown again.
void CXMLFormWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_bClosePressed) return;
  m_bClosePressed = false;
  update();
  if (HitCloseButton(event->position().toPoint()) != 1) return;
  if (m_bModal)
    HandleCommand(IDCANCEL, 0);
  else
    hide();
}

void CXMLFormWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close is the close button's; the host decides about closing.
  event->ignore();
  // Since the event was ignored, Qt closes nothing itself. A modal window stays up until the host
  // acts on Cancel.
  if (m_bModal)
    HandleCommand(IDCANCEL, 0);
  else
    hide();
}

// A null page, or one naming no function for this control and event, simply runs nothing. Script
// errors do not come out of the call.
void CXMLFormWindow::CallScript(int32_t control, int32_t event) {
  hx::CallFormScript(CurrentPage(), control, event, m_poFacade ? &m_poFacade->m_oScriptCall : nullptr);
}

void CXMLFormWindow::HandleCommand(int32_t id, uint32_t code) {
  // Counts nested handler calls, because a script or the host may cause another command before
  // this one returns. The destructor lowers the count on every way out, early returns included.
  struct Depth {
    int32_t& depth;
    explicit Depth(int32_t& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } inHandler(m_iHandlerDepth);
  if (code == 0) {
    if (id == 0 || !m_poObserver) return;
    // The click script is looked up by the control in m_pLastFocused, while the host gets the id
    // of the command. The script runs first, so the host sees any values it has changed.
    if (CurrentPage() && m_pLastFocused)
      if (CFormChild* last = CFormChild::FromWidget(m_pLastFocused)) CallScript(last->GetDlgCtrlID(), OnButtonClick);
    try {
      // Runs inside a Qt event, so an exception from the host must stop here.
      m_poObserver->OnCommand(id);
    } catch (...) {
    }
  } else if (code == 9) {
    // Notification code 9 is treated as a combo box selection change. It runs the page script
    // only; the host is not told.
    if (m_poObserver && CurrentPage() && m_pLastFocused)
      if (CFormChild* last = CFormChild::FromWidget(m_pLastFocused))
        CallScript(last->GetDlgCtrlID(), OnComboBoxSelChange);
  }
}

void CXMLFormWindow::OnControlFocus(QWidget* control, bool gained) {
  // Set on loss as well as gain, so after the focus has left the form this still names the control
  // it left. HandleCommand depends on that.
  m_pLastFocused = control;
  if (CFormChild* child = CFormChild::FromWidget(control))
    CallScript(child->GetDlgCtrlID(), gained ? OnGainFocus : OnLoseFocus);
  if (!m_poObserver) return;
  if (gained)
    m_poObserver->OnControlGainedFocus(reinterpret_cast<intptr_t>(control));
  else
    m_poObserver->OnControlLostFocus(reinterpret_cast<intptr_t>(control));
}

// True means the key is used up. The order decides who wins: Escape in a multi-line edit, the
// host's key filter, Escape for a modal form, the host's navigation keys, then the Control
// shortcuts.
bool CXMLFormWindow::PreTranslateKey(QWidget* focus, QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  IFormKeyHandler* keys = m_poFacade ? m_poFacade->m_poKeyHandler : nullptr;
  const int key = event->key();
  CFormChild* target = CFormChild::FromWidget(focus);
  // Escape in a multi-line edit cancels the form, unless its Cancel control is disabled.
  if (key == Qt::Key_Escape && target && QString::fromLatin1(target->GetWindowClassName()).compare("Edit", Qt::CaseInsensitive) == 0 &&
      (target->GetStyle() & 0x4)) {
    QWidget* cancel = findChildById(m_pClient, IDCANCEL);
    // A form without a Cancel control counts as cancellable; only one that is present and disabled
    // blocks it. The key then goes on to the tests below.
    if (!cancel || cancel->isEnabled()) {
      HandleCommand(IDCANCEL, 0);
      return true;
    }
  }
  if (keys && keys->OnKeyPress(event)) return true;
  // Escape anywhere else is the form's Cancel (a modal form is always closable), unless
  // the control it goes to keeps it (a super combo box closes its list with it) or the
  // form's Cancel control is disabled.
  if (key == Qt::Key_Escape && m_bModal) {
    // Asks the focused widget and its parents in turn, stopping short of the client and the form,
    // so that only widgets inside the form can claim the key.
    for (QWidget* w = focus; w && w != this && w != m_pClient; w = w->parentWidget())
      if (auto* own = dynamic_cast<CFormKeyTarget*>(w); own && own->PreTranslateKey(focus, event)) return true;
    QWidget* cancel = findChildById(m_pClient, IDCANCEL);
    if (!cancel || cancel->isEnabled()) HandleCommand(IDCANCEL, 0);
    // Used up even when Cancel is disabled, so that Escape has no other effect in a modal form.
    return true;
  }
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      // A key the handler declines goes on through the tests below and then to the control itself.
      if (keys && keys->OnChar(CFormKeys::VirtualKey(event))) return true;
      break;
    default:
      break;
  }
  // Control with a digit or letter: the first control (by id) with that navigation key.
  if ((event->modifiers() & Qt::ControlModifier) &&
      ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))) {
    // Qt's codes for digits and letters equal their ASCII upper-case values, so Ctrl+S looks for
    // 'S'; a description holding 's' is not matched. Controls without a widget are passed over in
    // favour of the next match.
    if (XmlFormPage* page = CurrentPage())
      for (const auto& [id, desc] : page->m_mapControls)
        if (desc->m_chAltNavKey == char(key) && desc->m_pWnd) {
          static_cast<QWidget*>(desc->m_pWnd)->setFocus(Qt::ShortcutFocusReason);
          return true;
        }
  }
  return false;
}

// True lets the press through, false has the modal guard drop it.
bool CXMLFormWindow::OnClickOutside() {
  if (!m_bModal) return true;
  hx::Host().MessageBeep(1);
  return false;
}

CXMLFormErrorPopup* CXMLFormWindow::GetErrorPopup() const { return m_pErrorPopup.data(); }

void CXMLFormWindow::EndErrorPopup() {
  // The popup holds the message edit while it is up: end it now, so the edit is back in
  // the client before anything is deleted or a new popup takes it.
  if (CXMLFormErrorPopup* popup = m_pErrorPopup) {
    // Cleared before the popup is ended, so a nested call that arrives meanwhile finds no popup
    // and does not delete it a second time.
    m_pErrorPopup = nullptr;
    if (!popup->IsEnding()) popup->EndPopup(true, false);
    delete popup;
  }
}

// Needs Create to have run, which makes the message edit, and m_strErrorText to be set beforehand.
// Any earlier popup is ended first because both would use the same edit.
void CXMLFormWindow::ShowErrorPopup(int32_t id) {
  EndErrorPopup();
  m_pErrorControl = findChildById(m_pClient, id);
  // When no control has this id, the message is placed against the whole client instead.
  QWidget* anchor = m_pErrorControl ? m_pErrorControl.data() : m_pClient;
  // The popup is placed in screen coordinates: an anchor at (100, 200) sized 80 by 20 gives the
  // rectangle (100, 200, 180, 220).
  const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
  const CRect rect(topLeft.x(), topLeft.y(), topLeft.x() + anchor->width(), topLeft.y() + anchor->height());
  m_pMessageEdit->setPlainText(QString::fromStdString(m_strErrorText));
  auto* popup = new CXMLFormErrorPopup;
  m_pErrorPopup = popup;
  // A failed Create deletes the popup itself; the guarded pointer then reads null.
  popup->Create(m_pMessageEdit, m_pErrorControl, rect);
}
