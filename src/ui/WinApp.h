#pragma once
// The application object of the framework: its document templates, opening documents
// by path (one document per canonical path; the template whose extension matches, else
// the first), File New and Open, the recent-file list kept in the profile, the
// save-changes pass over every document at exit, and the main window. There is one at a
// time (Get); the environment derives its own. GUI thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "ui/CmdTarget.h"

class CDocTemplate;
class CDocument;
class CMDIFrameWnd;

// The most recently used files, newest first, in the profile section "Recent File List"
// as "File1" to "FileN".
class CRecentFileList {
 public:
  explicit CRecentFileList(int nSize) : m_nSize(nSize) {}
  void Add(const QString& sPath);
  void Remove(int nIndex);
  void ReadList();
  void WriteList() const;
  int GetSize() const { return m_nSize; }
  const QStringList& GetFiles() const { return m_files; }

 private:
  int m_nSize;
  QStringList m_files;
};

class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The application object in force, or null.
  static CWinApp* Get();

  virtual bool InitInstance() { return true; }
  // Reads the recent-file list (nMaxMRU entries) from the profile.
  void LoadStdProfileSettings(int nMaxMRU = 4);
  // Writes what LoadStdProfileSettings read (the recent files).
  void SaveStdProfileSettings();
  void AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate);
  const std::vector<std::unique_ptr<CDocTemplate>>& GetTemplates() const { return m_templates; }

  // The document of a path: the open one (its frame activated) or a newly opened one,
  // which also goes on the recent-file list. Null when it cannot be opened.
  virtual CDocument* OpenDocumentFile(const QString& sPath);
  void OnFileNew();
  void OnFileOpen();
  // Every modified document's prompt; false as soon as one is cancelled.
  bool SaveAllModified();
  // Closes every frame and document without prompts.
  void CloseAllDocuments();
  CRecentFileList* GetRecentFileList() const { return m_pRecentFiles.get(); }
  // Puts a path first on the recent-file list and keeps the list in the profile.
  void AddToRecentFileList(const QString& sPath);

  // New with several templates asks which kind to make: the names offered, answered with
  // an index (-1 cancels). Tests replace it.
  std::function<int(const QStringList&)> m_fnChooseDocType;

  // One step of the event loop: waits for and handles the next events; false once the
  // application is quitting.
  bool PumpOneMessage();

  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

  CMDIFrameWnd* m_pMainWnd = nullptr;

 private:
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  std::unique_ptr<CRecentFileList> m_pRecentFiles;
  bool m_bQuitting = false;
};
