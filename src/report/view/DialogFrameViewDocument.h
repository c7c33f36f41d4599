#pragma once
// Documents of a frame hosted in a dialog: the Save As prompt of the document's own kind
// (its filter and default extension, through the file chooser), the save that removes a
// half-written new file when it fails, and the basic document of an edit view whose
// text it reads and writes raw. The frame's File New reuses the one document; File Open
// asks with the document's filter. GUI thread only.
#include <QByteArray>
#include <QString>

#include "ui/Document.h"

class QPlainTextEdit;

class CDialogFrameViewDocument : public CDocument {
 public:
  // filterName "Text Files", extension ".txt" (empty: all files only).
  explicit CDialogFrameViewDocument(const QString& filterName = QString(), const QString& extension = QString());

  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const QString& path);
  virtual bool OnSaveDocument(const QString& path);
  // Reads (storing false) or writes (storing true) the document's bytes.
  virtual void Serialize(QByteArray& bytes, bool storing) {}

  // Asks for a file name with this document's filter; true when the user chose one.
  bool DoPromptFileName(QString& name, bool open) const;
  // Saves under path, or asks for a name first when path is empty (proposing the path
  // name, else the title cut before " #%;/\" with the default extension). The path name
  // changes only when replacing. A failed save under a newly asked name removes that file.
  bool DoSave(const QString& path, bool replace = true);

  // File New and File Open of the hosting frame.
  bool FileNew() { return OnNewDocument(); }
  bool FileOpen();

 private:
  QString m_sFilterName;
  QString m_sExtension;
};

// The document of an edit view: its text, raw.
class CBasicDocument : public CDialogFrameViewDocument {
 public:
  using CDialogFrameViewDocument::CDialogFrameViewDocument;
  void SetEditView(QPlainTextEdit* edit) { m_pEdit = edit; }
  bool OnNewDocument() override;
  void Serialize(QByteArray& bytes, bool storing) override;

 private:
  QPlainTextEdit* m_pEdit = nullptr;
};
