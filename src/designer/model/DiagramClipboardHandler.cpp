#include "designer/model/DiagramClipboardHandler.h"

#include <map>

#include "designer/model/DiagramEntity.h"
#include "designer/model/DiagramEntityContainer.h"

CDiagramClipboardHandler::CDiagramClipboardHandler() = default;

CDiagramClipboardHandler::~CDiagramClipboardHandler() { ClearPaste(); }

void CDiagramClipboardHandler::Hold(CDiagramEntity* item) {
  CDiagramEntity* clone = item->Clone();
  // Selecting while the clone still knows the item's container selects the rest of its
  // group there, as a copy on the canvas does; then the link goes.
  clone->Select(true);
  clone->MoveBy(10.0, 10.0);
  clone->SetGroup(item->GetGroup());
  clone->SetParent(nullptr);
  m_vItems.push_back(clone);
}

void CDiagramClipboardHandler::Copy(CDiagramEntity* item) {
  ClearPaste();
  if (item != nullptr) Hold(item);
}

int32_t CDiagramClipboardHandler::CopyAllSelected(CDiagramEntityContainer* container) {
  ClearPaste();
  if (container == nullptr) return 0;
  // A copy of the array: selecting a clone may select other items of the container.
  std::vector<CDiagramEntity*> items = container->GetData();
  for (CDiagramEntity* item : items)
    if (item->IsSelected()) Hold(item);
  return container->GetSize();
}

void CDiagramClipboardHandler::Paste(CDiagramEntityContainer* container) {
  if (container == nullptr) return;
  std::map<int32_t, int32_t> groups;
  for (CDiagramEntity* held : m_vItems) {
    if (held->GetMode() != container->GetMode()) continue;
    if (held->GetGroup() != 0 && groups.count(held->GetGroup()) == 0) groups[held->GetGroup()] = hx::NextGroupNumber();
  }
  for (CDiagramEntity* held : m_vItems) {
    if (held->GetMode() != container->GetMode()) continue;
    CDiagramEntity* clone = held->Clone();
    clone->SetGroup(held->GetGroup() == 0 ? 0 : groups[held->GetGroup()]);
    clone->SetParent(container);
    container->Add(clone);
  }
}

int32_t CDiagramClipboardHandler::ObjectsInPaste() { return static_cast<int32_t>(m_vItems.size()); }

void CDiagramClipboardHandler::ClearPaste() {
  while (!m_vItems.empty()) {
    delete m_vItems.back();
    m_vItems.pop_back();
  }
}

namespace hx {
CDiagramClipboardHandler& DesignClipboard() {
  static CDiagramClipboardHandler clipboard;
  return clipboard;
}
}  // namespace hx
