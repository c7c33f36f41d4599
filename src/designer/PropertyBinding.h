#pragma once
// How a design item fills the Workspace's property tree and how committed edits travel
// back: each value row holds a notifier that knows one field of the item and writes the
// row's value into it on commit.
//
// Form mode fills the shared tree with the pages every control has ("Location", "Name --
// ID Value") and then the control's own pages (colours, data type, validation, entries,
// radio groups); report mode shows the item's modeless property dialog instead.
//
// Safety: a notifier reaches its item through the item's life guard, so a commit after
// the item was destroyed writes nothing. A commit that changes its field marks the design
// modified and repaints the canvas; an unchanged one (the tree commits every row at each
// click) changes nothing. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/GdiObjects.h"
#include "proptree/OptionTreeItem.h"

class CDiagramEntity;
class COptionTree;

// What a control's page builder is given (through the item's void* parameter).
struct CPropertyPageContext {
  COptionTree* pTree = nullptr;
  COptionTreeItem* pRoot = nullptr;
  QWidget* pCanvas = nullptr;
};

// The shared part of the designers' notifiers: the item's guard, the canvas to repaint
// and the empty slots; only OnCommit (the apply step) does anything.
class CDesignItemNotify : public CItemNotifyMediator {
 public:
  CDesignItemNotify(CDiagramEntity& item, QWidget* canvas);
  void OnRefresh(COptionTreeItem*) override {}
  void OnActivate(COptionTreeItem*) override {}
  void OnDeselect(COptionTreeItem*) override {}
  void OnSelect(COptionTreeItem*) override {}
  void OnExpand(COptionTreeItem*, bool) override {}

 protected:
  // The item while it lives, else null.
  CDiagramEntity* Item() const { return m_pGuard ? *m_pGuard : nullptr; }
  // After a field changed: the design is modified and the canvas repainted.
  void Changed();

 private:
  std::shared_ptr<CDiagramEntity*> m_pGuard;
  QPointer<QWidget> m_pCanvas;
};

// A field reached through its owner: read and write.
template <typename T>
struct CFieldRef {
  std::function<T()> get;
  std::function<void(const T&)> set;
};

class CTextItemNotify : public CDesignItemNotify {
 public:
  CTextItemNotify(CDiagramEntity& item, QWidget* canvas, CFieldRef<std::string> target);
  void OnCommit(COptionTreeItem* item) override;

 private:
  CFieldRef<std::string> m_pTarget;
};

class CDoubleItemNotify : public CDesignItemNotify {
 public:
  CDoubleItemNotify(CDiagramEntity& item, QWidget* canvas, CFieldRef<double> target);
  void OnCommit(COptionTreeItem* item) override;

 private:
  CFieldRef<double> m_pTarget;
};

// The item's anchoring options.
class CCheckListBoxItemNotify : public CDesignItemNotify {
 public:
  CCheckListBoxItemNotify(CDiagramEntity& item, QWidget* canvas);
  void OnCommit(COptionTreeItem* item) override;
};

class CColorItemNotify : public CDesignItemNotify {
 public:
  CColorItemNotify(CDiagramEntity& item, QWidget* canvas, COLORREF* target);
  void OnCommit(COptionTreeItem* item) override;

 private:
  COLORREF* m_pTarget;
};

class CCheckBoxItemNotify : public CDesignItemNotify {
 public:
  CCheckBoxItemNotify(CDiagramEntity& item, QWidget* canvas, uint8_t* target);
  void OnCommit(COptionTreeItem* item) override;

 private:
  uint8_t* m_pTarget;
};

class CRadioButtonTextItemNotify : public CDesignItemNotify {
 public:
  CRadioButtonTextItemNotify(CDiagramEntity& item, QWidget* canvas, std::string* target);
  void OnCommit(COptionTreeItem* item) override;

 private:
  std::string* m_pTarget;
};

class CListTextItemNotify : public CDesignItemNotify {
 public:
  CListTextItemNotify(CDiagramEntity& item, QWidget* canvas, std::vector<std::string>* target);
  void OnCommit(COptionTreeItem* item) override;

 private:
  std::vector<std::string>* m_pTarget;
};

namespace hx {
// The entries of a list text: "\r\n" or "\n" ends an entry, an empty last piece is
// dropped, empty pieces between line ends stay.
std::vector<std::string> SplitListEntries(const std::string& text);
// The text the "List Entries" row shows: every entry followed by "\r\n".
std::string JoinListEntries(const std::vector<std::string>& entries);

// Fills (show) or empties the tree with the item's pages; the body of the items'
// BuildItemPropertyTree. canvas is the design editor.
void BuildItemPropertyTree(CDiagramEntity& item, COptionTree* tree, QWidget* canvas, bool show);

// Installs everything the form designer's items ask of the GUI: the property-tree
// builder (on the shared tree), the controls' page builders and property dialogs, the
// text files' chooser and the tab-order dialog. Idempotent.
void RegisterFormDesignerHooks();
}  // namespace hx
