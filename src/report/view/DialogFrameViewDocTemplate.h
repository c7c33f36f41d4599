#pragma once
// The single-document template of a frame hosted in a dialog: it makes its one document,
// and the frame (a toolbar above the view) as a child of the dialog on a given rectangle.
// Opening again reuses that document and that frame (after the save prompt); a frame that
// cannot be made shows "cannot load create the frame" and leaves no document open; a
// document whose open fails is reset to a new one, or goes with the frame made for it.
// GUI thread only.
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QToolBar;
class QWidget;
class CDialogFrameViewDocument;

class CDialogFrameViewDocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<CDialogFrameViewDocument>()>;
  using ViewFactory = std::function<QWidget*()>;

  // withToolBar: the frame carries a toolbar named resourceId (the toolbar frame kind).
  CDialogFrameViewDocTemplate(int resourceId, DocumentFactory makeDocument, ViewFactory makeView,
                              bool withToolBar = true);
  ~CDialogFrameViewDocTemplate();

  void SetParentDialog(QDialog* dialog) { m_pDialog = dialog; }
  // In the dialog's client coordinates.
  void SetFrameRect(const QRect& rect) { m_rcFrame = rect; }

  // The frame for the document, or null after the message box.
  QWidget* CreateNewFrame(CDialogFrameViewDocument* document);
  // Empty path: a new document. Null when the document or its frame cannot be made or the
  // file cannot be opened.
  CDialogFrameViewDocument* OpenDocumentFile(const QString& path);
  // The frame's File New (the one document again) and File Open (asked with the
  // document's filter).
  CDialogFrameViewDocument* OnFileNew() { return OpenDocumentFile(QString()); }
  CDialogFrameViewDocument* OnFileOpen();

  CDialogFrameViewDocument* GetDocument() const { return m_pDocument.get(); }
  QWidget* GetFrame() const { return m_pFrame; }
  QWidget* GetView() const { return m_pView; }
  QToolBar* GetToolBar() const { return m_pToolBar; }

 private:
  void DestroyFrame();

  int m_iResourceId;
  DocumentFactory m_fnDocument;
  ViewFactory m_fnView;
  bool m_bToolBar;
  QDialog* m_pDialog = nullptr;
  QRect m_rcFrame;
  std::unique_ptr<CDialogFrameViewDocument> m_pDocument;
  QWidget* m_pFrame = nullptr;  // child of the dialog
  QWidget* m_pView = nullptr;
  QToolBar* m_pToolBar = nullptr;
};
