/*
 * Builds the canvas's context menu and shows it. GetPopupMenu turns the canvas's present state
 * into entries; the presenter in force displays such entries and returns the chosen id, and
 * carrying out the command is left to the caller.
 */
#include "designer/DiagramMenu.h"

#include <QMenu>
#include <QWidget>

#include "designer/DiagramEditor.h"

namespace {

class CQtMenuPresenter : public CMenuPresenter {
 public:
  uint32_t Track(const std::vector<CMenuEntry>& entries, int32_t x, int32_t y, void* parent) override {
    QMenu menu(static_cast<QWidget*>(parent));
    for (const CMenuEntry& entry : entries) {
      if (entry.uId == 0) {
        menu.addSeparator();
        continue;
      }
      QAction* action = menu.addAction(QString::fromStdString(entry.sText));
      action->setData(entry.uId);
      action->setEnabled(entry.bEnabled);
    }
    // Runs its own event loop until the menu closes. Dismissing it gives null, returned as 0,
    // which is also the separators' id and so cannot be mistaken for a command.
    QAction* chosen = menu.exec(QPoint(x, y));
    return chosen ? chosen->data().toUInt() : 0;
  }
};

CQtMenuPresenter g_qtPresenter;
CMenuPresenter* g_presenter = nullptr;

}  // namespace

CMenuPresenter& MenuPresenter() { return g_presenter ? *g_presenter : g_qtPresenter; }
// Only the pointer is kept, so an installed presenter must outlive its use or be replaced by null
// first.
void SetMenuPresenter(CMenuPresenter* presenter) { g_presenter = presenter; }

std::vector<CMenuEntry> CDiagramMenu::GetPopupMenu(const CDiagramEditor& canvas) {
  const bool any = canvas.IsAnyObjectSelected();
  const bool paste = canvas.OnUpdatePaste();
  const bool group = canvas.GetSelectCount() >= 2;
  return {{CMD_EDIT_CUT, "Cut", any},     {CMD_EDIT_COPY, "Copy", any},         {CMD_EDIT_PASTE, "Paste", paste},
          {ID_EDIT_PASTE_AT, "Paste to position", paste}, {0, "", true},
          {ID_EDIT_GROUP, "Group", group}, {ID_EDIT_UNGROUP, "Ungroup", group}};
}
