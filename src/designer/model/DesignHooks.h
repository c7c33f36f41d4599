#pragma once
// What the items and the container ask of the GUI without knowing it: a menu presenter for
// an item's context menu, the property tree, a page builder per type word for a control's
// own property pages, and the tab-order dialog. The designer surface registers them at
// start-up; with none registered nothing is shown and nothing happens, which is what a
// headless run and the model tests get. GUI thread only, like the items.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDiagramEntity;
struct CTabOrderTable;

// One entry of a context menu; command 0 is a separator.
struct CContextMenuEntry {
  uint32_t uCommand = 0;
  std::string sText;
};

class IContextMenuPresenter {
 public:
  virtual ~IContextMenuPresenter() = default;
  // Shows the entries as a popup at the screen point, tracked with the right button; the
  // chosen command goes to the parent window as a command message. False when the menu
  // could not be made.
  virtual bool TrackPopupMenu(int32_t x, int32_t y, void* parentWindow,
                              const std::vector<CContextMenuEntry>& entries) = 0;
};

// A property dialog bound to an item: told its item, and asked to reload its fields after
// the item's rectangle changed. The window side is the GUI's: a dialog without one (the
// defaults below) is never shown, so a headless item simply has nothing to show.
class IDiagramPropertyDialog {
 public:
  virtual ~IDiagramPropertyDialog() = default;
  virtual void SetEntity(CDiagramEntity* entity) = 0;
  virtual void SetValues() = 0;
  // Whether the dialog's window exists (it is made at the first showing, then reused).
  virtual bool HasWindow() const { return false; }
  // Makes the window of the template, modeless, with the parent as the window to redraw.
  virtual bool Create(uint32_t templateId, void* parentWindow) { return false; }
  virtual void ShowWindow(bool show) {}
  virtual void SetFocus() {}
};

// The property dialog of a form control before it has a window: the item binds it at
// construction, and only the first Create asks the GUI's maker for the real dialog, so
// building, cloning, reading and exporting controls makes no GUI object. Without a maker
// (headless) Create fails and nothing is shown.
class CControlPropertyHolder : public IDiagramPropertyDialog {
 public:
  using Maker = std::function<std::unique_ptr<IDiagramPropertyDialog>(uint32_t templateId)>;
  static void SetMaker(Maker maker);

  CControlPropertyHolder() = default;
  ~CControlPropertyHolder() override;
  CControlPropertyHolder(const CControlPropertyHolder&) = delete;
  CControlPropertyHolder& operator=(const CControlPropertyHolder&) = delete;

  void SetEntity(CDiagramEntity* entity) override;
  void SetValues() override;
  bool HasWindow() const override;
  bool Create(uint32_t templateId, void* parentWindow) override;
  void ShowWindow(bool show) override;
  void SetFocus() override;
  // The real dialog once made, else null.
  IDiagramPropertyDialog* GetDialog() const { return m_pDialog.get(); }

 private:
  CDiagramEntity* m_pEntity = nullptr;
  std::unique_ptr<IDiagramPropertyDialog> m_pDialog;
};

using PropertyTreeBuilder = std::function<void(CDiagramEntity& item, void* extra, bool show)>;
using ControlPageBuilder = std::function<void(CDiagramEntity& item, void* propertyTree)>;
// Runs the tab-order dialog on the table; true when the user left it with OK.
using TabOrderEditor = std::function<bool(CTabOrderTable& table)>;

namespace hx {

void SetContextMenuPresenter(IContextMenuPresenter* presenter);  // caller keeps ownership
IContextMenuPresenter* GetContextMenuPresenter();

void SetPropertyTreeBuilder(PropertyTreeBuilder builder);
const PropertyTreeBuilder& GetPropertyTreeBuilder();

// A builder for the items whose type word is typeWord; an empty builder removes it.
void RegisterControlPageBuilder(const std::string& typeWord, ControlPageBuilder builder);
const ControlPageBuilder* FindControlPageBuilder(const std::string& typeWord);

void SetTabOrderEditor(TabOrderEditor editor);
const TabOrderEditor& GetTabOrderEditor();

}  // namespace hx
