#pragma once
// The canvas's context menu and the presenter that opens menus: a QMenu on screen or, in
// tests, a fake that records the entries and answers with a chosen id.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/CommandIds.h"

class CDiagramEditor;

// Canvas command ids with the system's numbers; cut, copy and paste are the framework's
// (CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_PASTE of ui/CommandIds.h).
enum : uint32_t { ID_EDIT_GROUP = 57645, ID_EDIT_UNGROUP = 57646, ID_EDIT_PASTE_AT = 57647 };

struct CMenuEntry {
  uint32_t uId = 0;  // 0: a separator
  std::string sText;
  bool bEnabled = true;
};

// Opens a menu of entries at a screen point and returns the chosen id (0 for none).
class CMenuPresenter {
 public:
  virtual ~CMenuPresenter() = default;
  virtual uint32_t Track(const std::vector<CMenuEntry>& entries, int32_t x, int32_t y, void* parent) = 0;
};
// The presenter in force (a QMenu unless a test installed its own); null restores it.
CMenuPresenter& MenuPresenter();
void SetMenuPresenter(CMenuPresenter* presenter);

class CDiagramMenu {
 public:
  virtual ~CDiagramMenu() = default;
  // The entries, enabled for the canvas's present state.
  virtual std::vector<CMenuEntry> GetPopupMenu(const CDiagramEditor& canvas);
};
