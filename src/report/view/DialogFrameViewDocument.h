#pragma once
// Documents of a frame hosted in a dialog: the Save As prompt of the document's own kind
// (its filter and default extension, through the file chooser), the save that removes a
// half-written new file when it fails, and the basic document of an edit view whose
// text it reads and writes raw. The frame's File New reuses the one document; File Open
// asks with the document's filter. A document that a hosted template made asks with that
// template's filter; one made on its own, with the filter it was given. GUI thread only.
#include <QByteArray>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include "ui/Document.h"

class CDialogFrameViewDocTemplate;
class QWidget;

class CDialogFrameViewDocument : public CDocument {
 public:
  // filterName "Text Files", extension ".txt" (empty: all files only).
  explicit CDialogFrameViewDocument(const QString& filterName = QString(), const QString& extension = QString());

  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const QString& path);
  virtual bool OnSaveDocument(const QString& path);
  // Reads (storing false) or writes (storing true) the document's bytes.
  virtual void Serialize(QByteArray& bytes, bool storing) {}

  // The template that made this document (its prompts use the template's filter).
  void SetHostTemplate(CDialogFrameViewDocTemplate* hostTemplate) { m_pHostTemplate = hostTemplate; }
  CDialogFrameViewDocTemplate* GetHostTemplate() const { return m_pHostTemplate; }
  // The view the hosted frame made for this document.
  virtual void BindView(QWidget* view) {}

  // Asks for a file name with this document's filter ("Open", or title when saving); true
  // when the user chose one.
  bool DoPromptFileName(QString& name, bool open, const QString& title = "Save As") const;
  // Saves under path, or asks for a name first when path is empty (proposing the path
  // name, else the title cut before " #%;/\" with the default extension). The path name
  // changes only when replacing. A failed save under a newly asked name removes that file.
  bool DoSave(const QString& path, bool replace = true);

  // File New and File Open of the hosting frame.
  bool FileNew() { return OnNewDocument(); }
  bool FileOpen();

 private:
  QString DefaultExtension() const;

  QString m_sFilterName;
  QString m_sExtension;
  CDialogFrameViewDocTemplate* m_pHostTemplate = nullptr;
};

// The document of an edit view: its text, raw.
class CBasicDocument : public CDialogFrameViewDocument {
 public:
  using CDialogFrameViewDocument::CDialogFrameViewDocument;
  void SetEditView(QPlainTextEdit* edit) { m_pEdit = edit; }
  // An edit view becomes the document's view; any other view is not read or written.
  void BindView(QWidget* view) override;
  bool OnNewDocument() override;
  void Serialize(QByteArray& bytes, bool storing) override;

 private:
  QPointer<QPlainTextEdit> m_pEdit;  // the view goes with its frame
};
