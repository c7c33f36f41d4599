#pragma once
// A document, frame and view shown inside a dialog, in the place of one of its controls.
// The dialog's placeholder control is taken over by a CDialogFrameViewCtrl, which makes a
// single-document template of its own (CDialogFrameViewDocTemplate) and opens a new
// document through it; the template creates the frame as a child of the dialog on the
// placeholder's rectangle, with the view the template's factory makes. The template keeps
// one document: File New and File Open of the hosted frame reuse it.
//
// The frame's resource id names its toolbar (and serves as its title-string id); a child
// frame has no menu bar, so the hosted frame takes none. GUI thread only.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/CmdTarget.h"
#include "ui/DocTemplate.h"

class CDialogFrameViewDocTemplate;
class CDialogFrameViewDocument;
class QDialog;
class QToolBar;

// Styles of the hosted frame (the window-style bits the dialog passes on).
constexpr uint32_t kHostedFrameVisible = 0x10000000;
constexpr uint32_t kHostedFrameBorder = 0x00800000;
constexpr uint32_t kHostedFrameChild = 0x40000000;

// What a frame needs to make its view: the view factory, the document and the template.
struct CHostedCreateContext {
  std::function<QWidget*()> fnNewView;
  CDialogFrameViewDocument* pDocument = nullptr;
  CDialogFrameViewDocTemplate* pTemplate = nullptr;
};

// The hosted frame: a child window of the dialog with its view filling it (below a
// toolbar when the frame kind has one), bordered when its style says so. Commands go to
// the view first, then the frame.
class CDialogFrameViewFrameWnd : public QFrame, public CCmdTarget {
  Q_OBJECT

 public:
  CDialogFrameViewFrameWnd() = default;

  // Creates the frame as a child of parent on rect (the parent's client coordinates) with
  // the style, and its view from the context. False when the view cannot be made or the
  // frame's own creation fails.
  bool LoadFrame(unsigned resourceId, uint32_t style, const QRect& rect, QWidget* parent, uint32_t exStyle,
                 CHostedCreateContext& context);
  QWidget* GetActiveView() const { return m_pView; }
  CDialogFrameViewDocument* GetActiveDocument() const { return m_pDocument; }
  QToolBar* GetToolBar() const { return m_pToolBar; }
  unsigned GetResourceId() const { return m_nResourceId; }

  // File New and File Open through the active document's template (Open asks first).
  void OnFileNew();
  void OnFileOpen();
  // The view answers first; then File New and File Open here.
  bool OnCommand(unsigned id) override;

 protected:
  // After the frame is made and before its view: false fails the creation.
  virtual bool OnCreate() { return true; }
  // Puts a toolbar named after the resource id at the top; the one the frame shows.
  QToolBar* CreateToolBar();

 private:
  unsigned m_nResourceId = 0;
  QWidget* m_pView = nullptr;
  QToolBar* m_pToolBar = nullptr;
  CDialogFrameViewDocument* m_pDocument = nullptr;
};

// A hosted frame without toolbar or status bar.
class CDialogFrameViewMainFrame : public CDialogFrameViewFrameWnd {};

// A hosted frame with a flat toolbar of the frame's resource id at its top.
class CDialogFrameViewToolBarMainFrame : public CDialogFrameViewFrameWnd {
 protected:
  bool OnCreate() override;
};

class CDialogFrameViewDocTemplate : public CDocTemplate {
 public:
  using HostedDocumentFactory = std::function<std::unique_ptr<CDialogFrameViewDocument>()>;
  using HostedFrameFactory = std::function<CDialogFrameViewFrameWnd*()>;
  using HostedViewFactory = std::function<QWidget*()>;

  // The document string gives the filter ("...\n...\n...\nText Files\n.txt").
  CDialogFrameViewDocTemplate(unsigned resourceId, const QString& docString, HostedDocumentFactory fnDocument,
                              HostedFrameFactory fnFrame, HostedViewFactory fnView);
  ~CDialogFrameViewDocTemplate();

  void SetParentDialog(QWidget* dialog) { m_pParent = dialog; }
  QWidget* GetParentDialog() const { return m_pParent; }
  // Where the frame goes (the dialog's client coordinates) and its styles.
  void SetFrameRect(const QRect& rect, uint32_t style, uint32_t exStyle);
  QRect GetFrameRect() const { return m_rectFrame; }
  uint32_t GetFrameStyle() const { return m_uStyle; }

  // The frame this template made (null until then, and after a failed open).
  CDialogFrameViewFrameWnd* GetFrame() const { return m_pFrame; }
  CDialogFrameViewDocument* GetDocument() const { return m_pDocument.get(); }

  // A frame for the document on the stored rectangle of the parent dialog; null, after
  // the message "cannot load create the frame", when none can be made.
  CDialogFrameViewFrameWnd* CreateNewFrame(CDialogFrameViewDocument* document);
  // As a single-document template: the one document is reused (after its save-changes
  // prompt) in the frame this template made; otherwise document and frame are made. An
  // empty path makes a new document. Null when anything fails; a frame made for a failed
  // document is closed again, and a document damaged by a failed open is made new.
  CDialogFrameViewDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
  // The file dialog with this template's own filter first (its default extension is the
  // filter's without the dot), then all files; name is the proposal and the answer. True
  // when the user chose a file.
  bool DoPromptFileName(QString& name, const QString& title, bool open) const;

 private:
  void DestroyFrame();

  HostedDocumentFactory m_fnDocument;
  HostedFrameFactory m_fnFrame;
  HostedViewFactory m_fnView;
  QWidget* m_pParent = nullptr;
  QRect m_rectFrame;
  uint32_t m_uStyle = kHostedFrameChild | kHostedFrameVisible;
  uint32_t m_uExStyle = 0;
  QPointer<CDialogFrameViewFrameWnd> m_pFrame;  // a child of the parent dialog, which owns it
  std::unique_ptr<CDialogFrameViewDocument> m_pDocument;
  int m_nUntitled = 0;
};

// Takes a dialog's placeholder control over and shows a template's document, frame and
// view on its rectangle. Owns the template.
class CDialogFrameViewCtrl {
 public:
  using ViewFactory = std::function<QWidget*()>;
  CDialogFrameViewCtrl();
  ~CDialogFrameViewCtrl();

  // Hides the placeholder (the dialog's child named controlId), makes the template with
  // the factories and opens a new document through it. False, with the message "cannot
  // load create the frame", when there is no placeholder or no frame can be made.
  bool CreateFrameView(QDialog* dialog, int controlId, int resourceId,
                       const CDialogFrameViewDocTemplate::HostedDocumentFactory& makeDocument,
                       const CDialogFrameViewDocTemplate::HostedFrameFactory& makeFrame, const ViewFactory& makeView,
                       uint32_t style = kHostedFrameChild | kHostedFrameVisible | kHostedFrameBorder,
                       uint32_t exStyle = 0);
  // The preview's kinds: a basic document in a frame with a toolbar.
  bool CreateFrameView(QDialog* dialog, int controlId, int resourceId, const ViewFactory& makeView);

  CDialogFrameViewDocTemplate* Template() const { return m_pTemplate.get(); }
  CDialogFrameViewFrameWnd* Frame() const { return m_pTemplate ? m_pTemplate->GetFrame() : nullptr; }
  QWidget* View() const { return Frame() ? Frame()->GetActiveView() : nullptr; }
  QToolBar* ToolBar() const { return Frame() ? Frame()->GetToolBar() : nullptr; }

 private:
  QDialog* m_pDialog = nullptr;
  std::unique_ptr<CDialogFrameViewDocTemplate> m_pTemplate;
};
