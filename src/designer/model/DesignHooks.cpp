#include "designer/model/DesignHooks.h"

#include <map>

namespace hx {
namespace {

struct Hooks {
  IContextMenuPresenter* pPresenter = nullptr;
  PropertyTreeBuilder treeBuilder;
  std::map<std::string, ControlPageBuilder> pageBuilders;
  TabOrderEditor tabOrderEditor;
};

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

const ControlPageBuilder* FindControlPageBuilder(const std::string& typeWord) {
  auto it = TheHooks().pageBuilders.find(typeWord);
  return it == TheHooks().pageBuilders.end() ? nullptr : &it->second;
}

void SetTabOrderEditor(TabOrderEditor editor) { TheHooks().tabOrderEditor = std::move(editor); }
const TabOrderEditor& GetTabOrderEditor() { return TheHooks().tabOrderEditor; }

}  // namespace hx
