#pragma once
// Multiple-document templates. A template ties one kind of document to its child frame
// and view and describes it with a document string of seven fields separated by "\n":
// window title, document name, File New name, filter name, filter extension, file type
// id and file type name (an empty field stays empty). The template owns its open
// documents; a document goes when the last frame that shows it has closed. Opening the
// same file again finds the open document (paths compare in their canonical form).
// GUI thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDocument;
class CView;
class CMDIChildWnd;

class CDocTemplate {
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
  using FrameFactory = std::function<CMDIChildWnd*()>;
  using ViewFactory = std::function<CView*()>;

  CDocTemplate(unsigned nIDResource, const QString& sDocString, DocumentFactory fnDocument, FrameFactory fnFrame,
               ViewFactory fnView);
  ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  unsigned GetResourceId() const { return m_nIDResource; }
  QString GetDocString(DocStringIndex index) const;
  // The filter extension with its dot (".orvin"), and "Name (*.ext)" for a file dialog.
  QString GetFilterExt() const { return GetDocString(filterExt); }
  QString GetFilter() const;
  bool MatchesExtension(const QString& sPath) const;

  // The open document of a canonical path, or null.
  CDocument* FindDocument(const QString& sCanonicalPath) const;
  // Opens sPath (empty: a new untitled document) in a new frame. Null when the document
  // cannot be read; the framework message has then been shown.
  CDocument* OpenDocumentFile(const QString& sPath, bool bMakeVisible = true);
  // A further frame with its views on an open document.
  CMDIChildWnd* CreateNewFrame(CDocument* pDocument);
  const std::vector<std::unique_ptr<CDocument>>& GetDocuments() const { return m_documents; }
  // Whether the document is one of this template's open ones (compares addresses only,
  // so a document that already went can be asked about).
  bool HoldsDocument(const CDocument* pDocument) const;
  // Expires when the template goes: a frame whose close is still pending then leaves it
  // alone.
  std::weak_ptr<const int> GetLifeGuard() const { return m_pLife; }

  // Called by a frame that is going, after its views went: closes its document when no
  // other frame shows it.
  void OnFrameClosing(CMDIChildWnd* pFrame, CDocument* pDocument);
  // Deletes an open document (its frames must be gone or going).
  void RemoveDocument(CDocument* pDocument);
  // The document's name changed: its frames' titles follow.
  void OnDocumentRenamed(CDocument* pDocument);

 private:
  unsigned m_nIDResource;
  QStringList m_fields;
  DocumentFactory m_fnDocument;
  FrameFactory m_fnFrame;
  ViewFactory m_fnView;
  std::vector<std::unique_ptr<CDocument>> m_documents;
  int m_nUntitledCount = 0;
  std::shared_ptr<const int> m_pLife = std::make_shared<const int>(0);
};
