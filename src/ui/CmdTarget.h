#pragma once
// Commands of the environment. A command is a number (the framework's and the resources'
// ids, kept as they are); menus, toolbars and accelerators carry it on a QAction. Whoever
// can act on a command is a CCmdTarget: the command router offers a command and its state
// query to the active view first, then its document, its child frame, the main frame and
// the application, and stops at the first target that answers true. A command that no
// target answers for is disabled. GUI thread only.
#include <QString>

// The state of one command, filled by the target that handles it. A fresh CCmdUI is
// enabled, unchecked and keeps the action's text.
class CCmdUI {
 public:
  explicit CCmdUI(unsigned nID) : m_nID(nID) {}

  void Enable(bool bOn = true) { m_bEnabled = bOn; }
  // 0 unchecked, 1 checked (2, indeterminate, shows as checked on a QAction).
  void SetCheck(int nCheck = 1) { m_nCheck = nCheck; m_bCheckSet = true; }
  void SetText(const QString& sText) { m_sText = sText; m_bTextSet = true; }

  unsigned m_nID;
  bool m_bEnabled = true;
  int m_nCheck = 0;
  bool m_bCheckSet = false;
  QString m_sText;
  bool m_bTextSet = false;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Runs command nID; false when this target does not handle it.
  virtual bool OnCommand(unsigned nID) { return false; }
  // Fills ui for its command; false when this target does not handle it.
  virtual bool OnUpdateCommand(CCmdUI& ui) { return false; }
};
