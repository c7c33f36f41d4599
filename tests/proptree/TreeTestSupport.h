#pragma once
// Fixtures of the tree tests: a sink that records notifications and click reports, a
// mediator that logs every call into a shared log, a test kind that draws its value text
// and owns a QLineEdit editor, and ShowActive.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "proptree/OptionTree.h"

inline std::string NameOf(const COptionTreeItem* item) { return item ? item->GetLabelText() : "null"; }

class CRecordingSink : public COptionTreeNotifySink {
 public:
  intptr_t OnNotify(const NMOPTIONTREE& nm) override {
    log.push_back(std::to_string(nm.code) + " " + NameOf(nm.pItem));
    return nm.code == iCancelCode ? 1 : 0;
  }
  void OnClickReport(uint32_t message, int button, COptionTreeItem* item) override {
    log.push_back("click " + std::to_string(message) + " " + std::to_string(button) + " " + NameOf(item));
  }
  std::vector<std::string> log;
  int iCancelCode = 0;  // a notification code answered non-zero
};

class CLoggingMediator : public CItemNotifyMediator {
 public:
  explicit CLoggingMediator(std::vector<std::string>* log) : m_pLog(log) {}
  void OnItemDestroyed(COptionTreeItem* i) override { Add("destroyed", i); }
  void OnCommit(COptionTreeItem* i) override { Add("commit", i); }
  void OnRefresh(COptionTreeItem* i) override { Add("refresh", i); }
  void OnActivate(COptionTreeItem* i) override { Add("activate", i); }
  void OnDeselect(COptionTreeItem* i) override { Add("deselect", i); }
  void OnSelect(COptionTreeItem* i) override { Add("select", i); }
  void OnExpand(COptionTreeItem* i, bool expanded) override { Add(expanded ? "expand" : "collapse", i); }

 private:
  void Add(const char* what, COptionTreeItem* i) { m_pLog->push_back(std::string(what) + " " + NameOf(i)); }
  std::vector<std::string>* m_pLog;
};

// A kind with a text value drawn as it stands and a QLineEdit editor.
class CTestTextItem : public COptionTreeItem {
 public:
  explicit CTestTextItem(std::string value = {}) : m_sValue(std::move(value)) {}
  void DrawValue(CDC* dc, const CRect& r) override {
    CRect rect = r;
    dc->SetTextColor(GetTextColor());
    dc->DrawText(m_sValue, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  std::string GetValueText() const override { return m_sValue; }
  void CreateEditor() {
    auto* edit = new QLineEdit(GetTree()->GetListWindow()->viewport());
    SetEditor(edit);
  }
  void OnActivate() override {
    COptionTreeItem::OnActivate();
    if (!GetEditor()) CreateEditor();
    const CRect& v = GetValueRect();
    GetEditor()->setGeometry(v.left, v.top, v.Width(), v.Height());
    GetEditor()->show();
    GetEditor()->setFocus(Qt::OtherFocusReason);
  }
  void OnCommit() override {
    COptionTreeItem::OnCommit();
    HideEditor();
  }
  void ShowEditor(bool show) override {
    ++iShowEditorCalls;
    if (GetEditor()) GetEditor()->setVisible(show && IsActivated());
  }
  std::string m_sValue;
  int iShowEditorCalls = 0;
};

// Shows a window and waits until it is active.
inline bool ShowActive(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  return QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w);
}
