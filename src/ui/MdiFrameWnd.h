#pragma once
// The main window of the framework: a QMainWindow around a QMdiArea, and the command
// router. Every command is a QAction carrying its id (AddCommand); triggering it routes
// the id to the active view, its document, the child frame, this frame and the
// application, and the first target that handles it runs it. The same chain answers
// the update query: a command nobody handles is disabled. Menus are brought up to date
// when they open, toolbars and the status bar on an idle timer. GUI thread only.
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QTimer>

#include <map>

#include "ui/CmdTarget.h"

class QMdiArea;
class QMenu;
class QLabel;
class CMDIChildWnd;
class CView;
class CDocument;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
  Q_OBJECT

 public:
  explicit CMDIFrameWnd(QWidget* pParent = nullptr);
  ~CMDIFrameWnd() override;

  QMdiArea* GetMdiArea() const { return m_pMdiArea; }
  // The action of a command, made on first use with its text, keys and status prompt.
  QAction* AddCommand(unsigned nID, const QString& sText, const QList<QKeySequence>& keys = {},
                      const QString& sPrompt = QString());
  QAction* GetCommandAction(unsigned nID) const;
  // Runs a command through the chain; false when no target handled it.
  bool RouteCommand(unsigned nID);
  // The state of a command as the chain answers it; bHandled false: nobody handles it.
  CCmdUI QueryCommand(unsigned nID, bool* pbHandled = nullptr);
  void UpdateCommandAction(QAction* pAction);
  // Brings every command action and status pane up to date.
  void UpdateAllCommands();
  // Keeps a menu's actions up to date each time it opens.
  void WatchMenu(QMenu* pMenu);
  // A status-bar pane showing the text its update handler gives (empty while disabled).
  QLabel* AddStatusPane(unsigned nID, const QString& sSample);

  CMDIChildWnd* MDIGetActive() const;
  CView* GetActiveView() const;
  CDocument* GetActiveDocument() const;
  // The frame's title follows the active document ("Halvex - name").
  void OnUpdateFrameTitle();
  void SetBaseTitle(const QString& sTitle);

 protected:
  QMdiArea* m_pMdiArea;
  QTimer m_oIdleTimer;
  QString m_sBaseTitle;
  std::map<unsigned, QAction*> m_actions;
  std::map<unsigned, QLabel*> m_statusPanes;
};
