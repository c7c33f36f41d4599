/*
 * Keeps one process-wide table of GUI callbacks, plus a separate slot for the maker of control
 * dialogs, and forwards a control's dialog calls to the real dialog once that exists. Registration
 * fills the slots; the getters hand out what is there, possibly empty, so callers test before
 * calling. Nothing is locked.
 */
#include "designer/model/DesignHooks.h"

#include <map>

#include "designer/model/DiagramEntity.h"

namespace hx {
namespace {

struct Hooks {
  IContextMenuPresenter* pPresenter = nullptr;
  PropertyTreeBuilder treeBuilder;
  std::map<std::string, ControlPageBuilder> pageBuilders;
  TabOrderEditor tabOrderEditor;
};

// Built at the first call, so registering works even from another file's static initialiser.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void SetContextMenuPresenter(IContextMenuPresenter* presenter) { TheHooks().pPresenter = presenter; }
IContextMenuPresenter* GetContextMenuPresenter() { return TheHooks().pPresenter; }

void SetPropertyTreeBuilder(PropertyTreeBuilder builder) { TheHooks().treeBuilder = std::move(builder); }
const PropertyTreeBuilder& GetPropertyTreeBuilder() { return TheHooks().treeBuilder; }

void RegisterControlPageBuilder(const std::string& typeWord, ControlPageBuilder builder) {
  if (builder) {
    TheHooks().pageBuilders[typeWord] = std::move(builder);
  } else {
    TheHooks().pageBuilders.erase(typeWord);
  }
}

// The pointer leads into the table: registering the same word again changes the builder behind it,
// and removing the word leaves it dangling.
const ControlPageBuilder* FindControlPageBuilder(const std::string& typeWord) {
  auto it = TheHooks().pageBuilders.find(typeWord);
  return it == TheHooks().pageBuilders.end() ? nullptr : &it->second;
}

void SetTabOrderEditor(TabOrderEditor editor) { TheHooks().tabOrderEditor = std::move(editor); }
const TabOrderEditor& GetTabOrderEditor() { return TheHooks().tabOrderEditor; }

}  // namespace hx

namespace {
CControlPropertyHolder::Maker& ControlDialogMaker() {
  static CControlPropertyHolder::Maker maker;
  return maker;
}
}  // namespace

void CControlPropertyHolder::SetMaker(Maker maker) { ControlDialogMaker() = std::move(maker); }

CControlPropertyHolder::~CControlPropertyHolder() {
  // The dialog may still point at the item, which is being destroyed with us.
  if (m_pDialog) m_pDialog->SetEntity(nullptr);
}

// Remembered even without a dialog, because Create passes it on to the one it makes later.
void CControlPropertyHolder::SetEntity(CDiagramEntity* entity) {
  m_pEntity = entity;
  if (m_pDialog) m_pDialog->SetEntity(entity);
}

void CControlPropertyHolder::SetValues() {
  if (m_pDialog) m_pDialog->SetValues();
}

bool CControlPropertyHolder::HasWindow() const { return m_pDialog && m_pDialog->HasWindow(); }

// The maker runs until it once yields a dialog; a failed try leaves the holder empty, so a later
// call tries again. After that the same dialog is reused, whatever template id is passed.
bool CControlPropertyHolder::Create(uint32_t templateId, void* parentWindow) {
  if (!m_pDialog) {
    const Maker& maker = ControlDialogMaker();
    if (!maker) return false;
    m_pDialog = maker(templateId);
    if (!m_pDialog) return false;
    // Bound before the window is made, so the dialog already knows its item while Create runs.
    m_pDialog->SetEntity(m_pEntity);
  }
  return m_pDialog->Create(templateId, parentWindow);
}

void CControlPropertyHolder::ShowWindow(bool show) {
  if (m_pDialog) m_pDialog->ShowWindow(show);
}

void CControlPropertyHolder::SetFocus() {
  if (m_pDialog) m_pDialog->SetFocus();
}
