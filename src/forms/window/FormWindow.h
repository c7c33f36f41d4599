#pragma once
// The top-level window of a running form: a frameless tool window that draws its own
// caption strip and close button above a client widget. The client parents the controls
// in the document's coordinates and is their sink: it turns their commands, notifications
// and focus changes into calls of the page's script functions and into reports to the
// observer. A resizable form anchors its controls and shows a size grip.
//
// A modal form eats left presses on the application's other windows with a beep, through
// an application-wide filter of our own (Qt's own modality drops such presses before any
// filter could beep).
//
// Made, driven and deleted by its host on the GUI thread only; the window never deletes
// itself, and OnDestroy may run any number of times.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "formctl/FormChild.h"
#include "forms/model/XMLFormParser.h"
#include "forms/window/AnchorLayout.h"
#include "forms/window/FormObserver.h"
#include "runtime/print/VMPageCreateParams.h"

class QPlainTextEdit;
class CXMLFormControlFactory;
class CXMLFormErrorPopup;
class CXMLFormWindow;

// The render record the background script gets while the form paints; valid during the
// call only.
// The background entry's drawing target, in the order of the page parameters.
using FormRenderContext = VMPageCreateParams;

// The client area: parent and sink of the controls.
class CXMLFormClient : public QWidget, public CXMLFormWindowSink {
 public:
  explicit CXMLFormClient(CXMLFormWindow* window);

  bool OnControlFocus(QWidget* control, bool gained) override;
  void OnChar(QWidget* from, uint32_t code, Qt::KeyboardModifiers modifiers) override;
  void OnCommand(QWidget* control, int32_t id, uint32_t code) override;
  intptr_t OnNotify(QWidget* control, int32_t id, uint32_t code, intptr_t data) override;
  intptr_t OnControlMessage(QWidget* control, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The form decides where the focus goes (Tab reaches it as a character).
  bool focusNextPrevChild(bool) override { return true; }

 private:
  CXMLFormWindow* m_pWindow;
};

class CXMLFormWindow : public QWidget, public CFormKeyTarget {
 public:
  CXMLFormWindow(bool resizable, bool modal);
  ~CXMLFormWindow() override;

  // Filled in by the host before Create.
  CXMLFormObserver* m_poObserver = nullptr;
  CXMLFormHost* m_poFacade = nullptr;
  bool m_bHasBackgroundScript = false;
  std::string m_strBackgroundCode;
  std::string m_strBackgroundEntry;
  bool m_bChildMode = false;
  // Makes the window's own engine for the background script.
  FormEngineFactory m_engineFactory;

  // The creation handler: the window at rect (client size), its own engine, the message
  // edit, every page's controls (page 0 shown), the page colours and, when resizable,
  // the anchoring.
  bool Create(const std::string& caption, const std::map<int32_t, XmlFormPage*>& pages, const CRect& rect,
              uint32_t exStyle = 0);
  // Idempotent: unregisters the modal guard and sets the destroyed flag.
  void OnDestroy();
  bool IsDestroyed() const { return m_bDestroyed; }

  QWidget* GetClient() const { return m_pClient; }
  CXMLFormControlFactory* GetFactory() const { return m_pFactory.get(); }
  QPlainTextEdit* GetMessageEdit() const { return m_pMessageEdit; }
  const CXMLFormAnchorLayout& GetAnchorLayout() const { return m_layout; }
  QWidget* GetLastFocused() const { return m_pLastFocused; }
  IFormScriptEngine* GetOwnEngine() const { return m_pOwnEngine.get(); }
  bool IsResizable() const { return m_bResizable; }
  bool IsModal() const { return m_bModal; }

  void SetBackColor(COLORREF color);
  void SetTextColor(COLORREF color);
  COLORREF GetBackColor() const { return m_crBack; }
  COLORREF GetTextColor() const { return m_crText; }

  // The caption strip's geometry in window coordinates.
  int32_t CaptionHeight() const;
  CRect CloseButtonRect() const;
  // 1 on the close button, 2 elsewhere.
  int32_t HitCloseButton(const QPoint& windowPoint) const;
  // The grip square at the client's bottom-right corner, client coordinates.
  CRect GripRect() const;

  void ShowErrorPopup(int32_t id);
  CXMLFormErrorPopup* GetErrorPopup() const;
  std::string m_strErrorText;

  // A command of a control (code 0 clicks, 9 combo selection confirmed).
  void HandleCommand(int32_t id, uint32_t code);
  // True while HandleCommand runs: a host closing the form from there deletes it later.
  bool IsInHandler() const { return m_iHandlerDepth > 0; }
  // Script call for (control, event) on the host's current page.
  void CallScript(int32_t control, int32_t event);
  void OnControlFocus(QWidget* control, bool gained);
  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override;
  // A press outside a modal form: beeps and answers false (eat it).
  virtual bool OnClickOutside();

  // What the tests read: background entries run and system moves and resizes asked for.
  int32_t m_iBackgroundRuns = 0;
  int32_t m_iSystemMoves = 0;
  int32_t m_iSystemResizes = 0;
  // Paints the client: fill, background entry, grip (also what the client's paint runs).
  void PaintClient(QPainter& painter);
  void StartMove();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void EndErrorPopup();
  void RefreshColoredChildren();
  XmlFormPage* CurrentPage() const { return m_poFacade ? m_poFacade->CurrentPage() : nullptr; }

  bool m_bResizable;
  bool m_bModal;
  bool m_bDestroyed = false;
  bool m_bGuarded = false;
  int32_t m_iHandlerDepth = 0;
  CXMLFormClient* m_pClient;
  QPlainTextEdit* m_pMessageEdit = nullptr;
  QPointer<QWidget> m_pErrorControl;
  // The popup last shown; it deletes itself when it ends and gives the message edit back.
  QPointer<CXMLFormErrorPopup> m_pErrorPopup;
  QPointer<QWidget> m_pLastFocused;
  CRect m_rcCreation;
  CRect m_rcGrip;
  COLORREF m_crBack;
  COLORREF m_crText;
  std::unique_ptr<CXMLFormControlFactory> m_pFactory;
  CXMLFormAnchorLayout m_layout;
  int32_t m_iCloseHover = 0;
  bool m_bClosePressed = false;
  std::shared_ptr<IFormScriptEngine> m_pOwnEngine;
  FormRenderContext m_renderContext;
};
