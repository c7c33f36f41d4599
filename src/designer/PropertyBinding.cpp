/*
 * Shows a selected item's properties as rows in the shared tree and writes each committed edit
 * back into the item. A row is filled from a field, then given a notifier that knows the item, the
 * canvas and the target. On commit the notifier stores a changed value and calls Changed, which
 * marks the container and repaints. BuildItemPropertyTree is the way in: it lays out the rows
 * common to form items and then lets the item add the pages registered for its type.
 * RegisterFormDesignerHooks connects all this to the model, and items in report mode use a dialog
 * of their own instead.
 */
#include "designer/PropertyBinding.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include "designer/ControlPropertyDlgs.h"
#include "designer/DialogEditor.h"
#include "designer/SortControlsSelector.h"
#include "designer/TextFileChooser.h"
#include "designer/model/ControlItems.h"
#include "designer/model/DiagramEntityContainer.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemCheckBox.h"
#include "proptree/OptionTreeItemColor.h"
#include "proptree/OptionTreeItemEdit.h"
#include "proptree/OptionTreeItemListBox.h"
#include "proptree/OptionTreeItemRadio.h"
#include "proptree/OptionTreeItemStatic.h"
#include "ui/FormFacade.h"

namespace {

// ES_WANTRETURN and ES_AUTOVSCROLL of the entries' multi-line edit.
constexpr uint32_t kEntriesEditStyles = 0x1000 | 0x0040;
// The check box rows' options: show the check and the state's text.
constexpr uint32_t kCheckOptions = OT_CHECKBOX_SHOWCHECK | OT_CHECKBOX_SHOWTEXT;

COLORREF ButtonFace() { return hx::Host().GetSysColor(COLOR_BTNFACE); }

}  // namespace

// ---- notifiers

CDesignItemNotify::CDesignItemNotify(CDiagramEntity& item, QWidget* canvas)
    : m_pGuard(item.GetLifeGuard()), m_pCanvas(canvas) {}

// Marks the container before looking at the canvas, so an edit counts as a change even when the
// canvas is already gone. An item outside any container has nothing to mark.
void CDesignItemNotify::Changed() {
  CDiagramEntity* item = Item();
  if (item != nullptr && item->GetParent() != nullptr) item->GetParent()->SetModified(true);
  QWidget* canvas = m_pCanvas.data();
  if (canvas == nullptr) return;
  // Calling update on a scroll area does not repaint its contents; these are drawn on the
  // viewport.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(canvas)) canvas = area->viewport();
  canvas->update();
}

CTextItemNotify::CTextItemNotify(CDiagramEntity& item, QWidget* canvas, CFieldRef<std::string> target)
    : CDesignItemNotify(item, canvas), m_pTarget(std::move(target)) {}

// The pattern of all notifiers here: the life guard is asked first, because the target lies inside
// the item and must not be touched once the item is gone. An unchanged value returns early, so
// merely leaving a row does not mark the design as modified.
void CTextItemNotify::OnCommit(COptionTreeItem* row) {
  auto* edit = dynamic_cast<COptionTreeItemEdit*>(row);
  if (Item() == nullptr || edit == nullptr) return;
  std::string text;
  if (!edit->GetEditText(text) || text == m_pTarget.get()) return;
  m_pTarget.set(text);
  Changed();
}

CDoubleItemNotify::CDoubleItemNotify(CDiagramEntity& item, QWidget* canvas, CFieldRef<double> target)
    : CDesignItemNotify(item, canvas), m_pTarget(std::move(target)) {}

void CDoubleItemNotify::OnCommit(COptionTreeItem* row) {
  auto* edit = dynamic_cast<COptionTreeItemEdit*>(row);
  if (Item() == nullptr || edit == nullptr) return;
  std::string text;
  if (!edit->GetEditText(text)) return;
  // The leading number in the C locale; 0 when there is none.
  const double value = hx::CAtof(text.c_str());
  // Compares numbers, not text: changing "5" to "5.0" is no edit.
  if (value == m_pTarget.get()) return;
  m_pTarget.set(value);
  Changed();
}

CCheckListBoxItemNotify::CCheckListBoxItemNotify(CDiagramEntity& item, QWidget* canvas)
    : CDesignItemNotify(item, canvas) {}

// Row i of the list stands for anchor i, which holds because FormModeTree adds the rows in the
// order of GetAnchors. Changed runs once after the loop, however many anchors differ.
void CCheckListBoxItemNotify::OnCommit(COptionTreeItem* row) {
  auto* list = dynamic_cast<COptionTreeItemCheckListBox*>(row);
  CDiagramEntity* item = Item();
  if (item == nullptr || list == nullptr) return;
  bool changed = false;
  const size_t count = item->GetAnchors().size();
  for (size_t i = 0; i < count; ++i) {
    const int32_t state = list->GetCheck(static_cast<int>(i)) ? CAnchorOption::kChecked : CAnchorOption::kUnchecked;
    if (item->GetAnchors()[i].iState == state) continue;
    item->SetAnchorState(i, state);
    changed = true;
  }
  if (changed) Changed();
}

CColorItemNotify::CColorItemNotify(CDiagramEntity& item, QWidget* canvas, COLORREF* target)
    : CDesignItemNotify(item, canvas), m_pTarget(target) {}

void CColorItemNotify::OnCommit(COptionTreeItem* row) {
  auto* color = dynamic_cast<COptionTreeItemColor*>(row);
  if (Item() == nullptr || color == nullptr) return;
  // The target is a bare pointer into the item, valid here only because Item() was tested just
  // above.
  if (*m_pTarget == color->GetColor()) return;
  *m_pTarget = color->GetColor();
  Changed();
}

CCheckBoxItemNotify::CCheckBoxItemNotify(CDiagramEntity& item, QWidget* canvas, uint8_t* target)
    : CDesignItemNotify(item, canvas), m_pTarget(target) {}

void CCheckBoxItemNotify::OnCommit(COptionTreeItem* row) {
  auto* check = dynamic_cast<COptionTreeItemCheckBox*>(row);
  if (Item() == nullptr || check == nullptr) return;
  // Stores only 0 or 1. A loaded value such as 2 shows as checked and becomes 1 at the next
  // commit.
  const uint8_t value = check->GetCheck() ? 1 : 0;
  if (*m_pTarget == value) return;
  *m_pTarget = value;
  Changed();
}

CRadioButtonTextItemNotify::CRadioButtonTextItemNotify(CDiagramEntity& item, QWidget* canvas, std::string* target)
    : CDesignItemNotify(item, canvas), m_pTarget(target) {}

void CRadioButtonTextItemNotify::OnCommit(COptionTreeItem* row) {
  auto* radio = dynamic_cast<COptionTreeItemRadio*>(row);
  if (Item() == nullptr || radio == nullptr) return;
  // No checked choice (a foreign data type word) leaves the field as it is.
  std::string text = *m_pTarget;
  radio->GetCheckedRadio(text);
  if (text == *m_pTarget) return;
  *m_pTarget = text;
  Changed();
}

CListTextItemNotify::CListTextItemNotify(CDiagramEntity& item, QWidget* canvas, std::vector<std::string>* target)
    : CDesignItemNotify(item, canvas), m_pTarget(target) {}

void CListTextItemNotify::OnCommit(COptionTreeItem* row) {
  auto* edit = dynamic_cast<COptionTreeItemEdit*>(row);
  if (Item() == nullptr || edit == nullptr) return;
  std::string text;
  if (!edit->GetEditText(text)) return;
  std::vector<std::string> entries = hx::SplitListEntries(text);
  // Compares the split lists, so adding or removing the line break after a non-empty last entry is
  // no change.
  if (entries == *m_pTarget) return;
  *m_pTarget = std::move(entries);
  Changed();
}

namespace hx {

// Cuts the text into lines: "red\r\n\r\nblue" gives "red", an empty entry and "blue". Empty lines
// between entries are kept, and empty text gives no entries.
std::vector<std::string> SplitListEntries(const std::string& text) {
  std::vector<std::string> entries;
  std::string piece;
  for (char c : text) {
    // Dropped wherever it stands, so "\r\n" and "\n" split alike.
    if (c == '\r') continue;
    if (c == '\n') {
      entries.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  // Takes a last line that has no line break. Text that ends in one adds nothing here, so "a\n" is
  // one entry, not two.
  if (!piece.empty()) entries.push_back(piece);
  return entries;
}

// Ends every entry with a line break, the last one too. That keeps a trailing empty entry through
// SplitListEntries: "a" and "" become "a\r\n\r\n" and split into the same two. An entry that
// itself holds a line break would come back as two.
std::string JoinListEntries(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + "\r\n";
  return text;
}

}  // namespace hx

// ---- the pages

namespace {

// Puts the new row in the tree and labels it; the caller then creates its editor and attaches the
// notifier. Row needs a default constructor and the interface of a tree item.
template <typename Row>
Row* Insert(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* info) {
  auto* row = new Row();
  tree->InsertItem(row, parent);
  row->SetLabelText(label);
  row->SetInfoText(info);
  return row;
}

// A grey static row without a value, used as the parent of the rows that belong together.
COptionTreeItem* Heading(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* info) {
  auto* row = Insert<COptionTreeItemStatic>(tree, parent, label, info);
  row->SetLabelBackgroundColor(ButtonFace());
  row->SetBackgroundColor(ButtonFace());
  row->CreateStaticItem(0);
  return row;
}

// Fills the edit before the notifier is attached, so the initial value cannot arrive as a commit.
// The field is moved into the notifier and must not be read after that.
COptionTreeItemEdit* TextRow(const CPropertyPageContext& ctx, CDiagramEntity& item, COptionTreeItem* parent,
                             const char* label, const char* info, CFieldRef<std::string> field) {
  auto* row = Insert<COptionTreeItemEdit>(ctx.pTree, parent, label, info);
  if (row->CreateEditItem(0, 0, std::string())) row->SetEditText(field.get());
  row->SetNotifyMediator(new CTextItemNotify(item, ctx.pCanvas, std::move(field)), true);
  return row;
}

// Like TextRow, but with a numeric edit and a double behind it; the notifier turns the committed
// text back into a number.
COptionTreeItemEdit* NumberRow(const CPropertyPageContext& ctx, CDiagramEntity& item, COptionTreeItem* parent,
                               const char* label, const char* info, CFieldRef<double> field) {
  auto* row = Insert<COptionTreeItemEdit>(ctx.pTree, parent, label, info);
  if (row->CreateEditItem(OT_EDIT_NUMERIC, 0, std::string())) row->SetEditDouble(field.get());
  row->SetNotifyMediator(new CDoubleItemNotify(item, ctx.pCanvas, std::move(field)), true);
  return row;
}

// The field pointer must lead into the item passed along with it, since the notifier relies on
// that item's life guard to know whether the pointer is still good.
void ColorRow(const CPropertyPageContext& ctx, CDiagramEntity& item, COptionTreeItem* parent, const char* label,
              const char* info, COLORREF* field) {
  auto* row = Insert<COptionTreeItemColor>(ctx.pTree, parent, label, info);
  row->CreateColorItem(0, *field, 0);
  row->SetNotifyMediator(new CColorItemNotify(item, ctx.pCanvas, field), true);
}

void ColorsPage(const CPropertyPageContext& ctx, CDiagramEntity& item, COLORREF* background, COLORREF* text) {
  COptionTreeItem* colors = Heading(ctx.pTree, ctx.pRoot, "Colors", "Colors for the Selected Item");
  ColorRow(ctx, item, colors, "Background Color", "Background color for the selected item.", background);
  ColorRow(ctx, item, colors, "Text Color", "Text color for the selected item.", text);
}

void CheckRow(const CPropertyPageContext& ctx, CDiagramEntity& item, COptionTreeItem* parent, const char* label,
              const char* info, const char* checkedText, const char* uncheckedText, uint8_t* field) {
  auto* row = Insert<COptionTreeItemCheckBox>(ctx.pTree, parent, label, info);
  if (row->CreateCheckBoxItem(true, kCheckOptions)) {
    row->SetCheckText(checkedText, uncheckedText);
    // Any value other than 0 shows as checked; building the row does not alter the field.
    row->SetCheck(*field != 0, false);
  }
  row->SetNotifyMediator(new CCheckBoxItemNotify(item, ctx.pCanvas, field), true);
}

// Each choice is the word to store and whether it starts checked. If none is checked, the stored
// word stays until the user picks one.
void DataTypePage(const CPropertyPageContext& ctx, CDiagramEntity& item, std::string* dataType,
                  const std::vector<std::pair<const char*, bool>>& choices) {
  COptionTreeItem* heading =
      Heading(ctx.pTree, ctx.pRoot, "Exported Data Type", "Exported Data Type for the Selected Item");
  auto* radio = Insert<COptionTreeItemRadio>(ctx.pTree, heading, "Data Types", "Exported Data Type for the Selected Item");
  if (radio->CreateRadioItem()) {
    for (const auto& choice : choices) radio->InsertNewRadio(choice.first, choice.second);
  }
  radio->SetNotifyMediator(new CRadioButtonTextItemNotify(item, ctx.pCanvas, dataType), true);
}

// Returns the heading so that a caller can hang more rules under it, as EditPages does with the
// minimum and maximum.
COptionTreeItem* ValidationPage(const CPropertyPageContext& ctx, CDiagramEntity& item, uint8_t* validated,
                                std::string* message) {
  COptionTreeItem* heading = Heading(ctx.pTree, ctx.pRoot, "Data Validation", "Validation Rules for the Selected Item");
  CheckRow(ctx, item, heading, "Field Is Validated", "Include this field in validation checks.", "Validated",
           "Not Validated", validated);
  // The accessors capture the address of the field, not the item. They are only run after the
  // notifier has found the item alive, apart from the first fill here.
  TextRow(ctx, item, heading, "Validation Message", "Message Shown When Validation Fails.",
          {[message] { return *message; }, [message](const std::string& v) { *message = v; }});
  return heading;
}

// Valid only for the pointer FormModeTree hands to AddControlPropertyItems. That context is a
// local there, so a page may read it while building but must not keep it.
const CPropertyPageContext* Context(void* extra) { return static_cast<const CPropertyPageContext*>(extra); }

// Casts to the shared colour base class, so one function serves both types it is registered for.
// An item of another class gets no rows.
void ButtonPages(CDiagramEntity& item, void* extra) {
  auto* control = dynamic_cast<CColorControlItem*>(&item);
  if (control == nullptr) return;
  ColorsPage(*Context(extra), item, &control->m_clrBackground, &control->m_clrText);
}

// Radio buttons get their grouping rows here and no colours page.
void RadioPages(CDiagramEntity& item, void* extra) {
  auto* radio = dynamic_cast<CDiagramRadiobutton*>(&item);
  if (radio == nullptr) return;
  const CPropertyPageContext& ctx = *Context(extra);
  COptionTreeItem* heading =
      Heading(ctx.pTree, ctx.pRoot, "Radio Button Groups", "Define the Grouping for Selected Item");
  CheckRow(ctx, item, heading, "Head of Group", "This Radio Button Defines the Group.", "Group Marker",
           "Not a Group Marker", &radio->m_bGroupHead);
  std::string* marker = &radio->m_strGroupMarker;
  TextRow(ctx, item, heading, "Group Marker Name (if not this)", "Name of the radio button that defines the group.",
          {[marker] { return *marker; }, [marker](const std::string& v) { *marker = v; }});
}

void EditPages(CDiagramEntity& item, void* extra) {
  auto* edit = dynamic_cast<CDiagramEdit*>(&item);
  if (edit == nullptr) return;
  const CPropertyPageContext& ctx = *Context(extra);
  ColorsPage(ctx, item, &edit->m_clrBackground, &edit->m_clrText);
  std::vector<std::pair<const char*, bool>> choices;
  // Checks the choice equal to the stored word. A word outside these three leaves all of them
  // unchecked, and so stays in the field.
  for (const char* word : {"as.string", "as.integer", "as.decimal"}) choices.emplace_back(word, edit->m_strDataType == word);
  DataTypePage(ctx, item, &edit->m_strDataType, choices);
  COptionTreeItem* heading = ValidationPage(ctx, item, &edit->m_bValidated, &edit->m_strValidationMessage);
  double* minimum = &edit->m_dMinimum;
  double* maximum = &edit->m_dMaximum;
  // The accessors hold plain pointers to the fields, so no setter of the item runs; the notifier
  // does the marking and repainting.
  NumberRow(ctx, item, heading, "Minimum Value", "Minimum Length or Value.",
            {[minimum] { return *minimum; }, [minimum](const double& v) { *minimum = v; }});
  NumberRow(ctx, item, heading, "Maximum Value", "Maximum Length or Value.",
            {[maximum] { return *maximum; }, [maximum](const double& v) { *maximum = v; }});
}

void ListPages(CDiagramEntity& item, void* extra) {
  auto* list = dynamic_cast<CListControlItem*>(&item);
  if (list == nullptr) return;
  const CPropertyPageContext& ctx = *Context(extra);
  ColorsPage(ctx, item, &list->m_clrBackground, &list->m_clrText);
  // Only "as.string" counts as a string; every other word shows as "as.index". Unlike EditPages,
  // one choice is thus always checked, and a commit of the row then stores it.
  const bool isString = list->m_strDataType == "as.string";
  DataTypePage(ctx, item, &list->m_strDataType, {{"as.string", isString}, {"as.index", !isString}});
  ValidationPage(ctx, item, &list->m_bValidated, &list->m_strValidationMessage);
  COptionTreeItem* heading = Heading(ctx.pTree, ctx.pRoot, "List Entries", "List Entries for the Selected Item");
  auto* row = Insert<COptionTreeItemEdit>(ctx.pTree, heading, "List Entries", "List Elements To Add to the Selected Item.");
  if (row->CreateEditItem(OT_EDIT_MULTILINE, kEntriesEditStyles, std::string())) {
    row->SetEditText(hx::JoinListEntries(list->m_lstEntries));
  } else {
    row->SetEditText(std::string());
  }
  row->SetNotifyMediator(new CListTextItemNotify(item, ctx.pCanvas, &list->m_lstEntries), true);
}

void FormModeTree(CDiagramEntity& item, COptionTree* tree, QWidget* canvas) {
  // Both locks stay on until all rows are in place, so the tree neither redraws nor notifies for
  // each one. There must be no return between here and the unlocking at the end.
  tree->LockUpdate();
  tree->LockNotification();
  auto* root = Insert<COptionTreeItem>(tree, nullptr, "Item Properties", "Properties for the Selected Item");
  COptionTreeItem* location = Heading(tree, root, "Location", "Location for the Selected Item");
  COptionTreeItem* names = Heading(tree, root, "Name -- ID Value", "Form-Name for the Selected Item");
  const CPropertyPageContext ctx{tree, root, canvas};
  // The position rows go through the item's getters and setters and not to bare fields, so they
  // capture the item itself. Their notifiers test that it is alive before using it.
  CDiagramEntity* self = &item;
  NumberRow(ctx, item, location, "Left", "Left Side of Selected Item.",
            {[self] { return self->GetLeft(); }, [self](const double& v) { self->SetLeft(v); }});
  NumberRow(ctx, item, location, "Right", "Right Side of Selected Item.",
            {[self] { return self->GetRight(); }, [self](const double& v) { self->SetRight(v); }});
  NumberRow(ctx, item, location, "Top", "Top of Selected Item.",
            {[self] { return self->GetTop(); }, [self](const double& v) { self->SetTop(v); }});
  NumberRow(ctx, item, location, "Bottom", "Bottom of Selected Item.",
            {[self] { return self->GetBottom(); }, [self](const double& v) { self->SetBottom(v); }});
  auto* anchors = Insert<COptionTreeItemCheckListBox>(tree, location, "Anchoring",
                                                      "Set the Anchor Properties for the Selected Item.");
  if (anchors->CreateCheckListBoxItem(0, 105)) {
    // Counts along with the anchors, because the check is set by row number and
    // CCheckListBoxItemNotify later reads the rows back by the same index.
    int line = 0;
    for (const CAnchorOption& option : item.GetAnchors()) {
      anchors->AddString(option.sText);
      if (option.iState == CAnchorOption::kChecked) anchors->SetCheck(line, true);
      ++line;
    }
  }
  anchors->SetNotifyMediator(new CCheckListBoxItemNotify(item, canvas), true);
  TextRow(ctx, item, names, "Text", "Initial Text For Selected Item.",
          {[self] { return self->GetTitle(); }, [self](const std::string& v) { self->SetTitle(v); }});
  TextRow(ctx, item, names, "ID", "ID Selected Item.",
          {[self] { return self->GetName(); },
           [self](const std::string& v) {
             // The tab order names the control: its record follows the rename, keeping
             // its place and inclusion.
             if (CDiagramEntityContainer* parent = self->GetParent()) {
               CTabOrderTable& table = parent->GetTabOrder();
               // Looks through the first nCount records only and renames the first match.
               for (int i = 0; i < table.nCount; ++i) {
                 if (table.vRecords[i].sName == self->GetName()) {
                   table.vRecords[i].sName = v;
                   break;
                 }
               }
             }
             // Must come after the table update: the search finds the record by the old name,
             // which GetName would no longer return.
             self->SetName(v);
           }});
  // A copy that is not const, because the page builders take the context as a plain void pointer.
  CPropertyPageContext pages = ctx;
  item.AddControlPropertyItems(&pages);
  // The locks are released in the reverse order of taking them.
  tree->UnlockNotification();
  tree->UnlockUpdate();
}

}  // namespace

namespace hx {

// Shows or hides the properties of one item. Report mode works with the item's dialog, form mode
// with the tree, and any other mode does nothing.
void BuildItemPropertyTree(CDiagramEntity& item, COptionTree* tree, QWidget* canvas, bool show) {
  if (item.GetMode() == kReportMode) {
    IDiagramPropertyDialog* dialog = item.GetPropertyDialog();
    if (dialog == nullptr) return;
    if (show) {
      // The window is created at the first show and reused afterwards; if creating it fails,
      // nothing is shown.
      if (!dialog->HasWindow() && !dialog->Create(item.GetPropertyDialogId(), canvas)) return;
      dialog->ShowWindow(true);
      // Filled at each show, because a window kept from before may hold old values.
      dialog->SetValues();
      dialog->SetFocus();
    } else if (dialog->HasWindow()) {
      dialog->ShowWindow(false);
    }
    return;
  }
  if (item.GetMode() != kFormMode || tree == nullptr) return;
  // Clears before looking at show, so hiding leaves an empty tree and no row, with its notifier,
  // stays behind for an item that is no longer selected.
  tree->DeleteAllItems();
  tree->Invalidate(true);
  if (!show) return;
  FormModeTree(item, tree, canvas);
}

// Each view's constructor calls this; the flag lets the first call register and turns the rest
// into no-ops. It needs no lock as long as all calls come from the GUI thread.
void RegisterFormDesignerHooks() {
  static bool done = false;
  if (done) return;
  done = true;
  // Looks the shared tree up at each call instead of capturing it, so the hook holds no pointer
  // that could go stale. If there is none, the cast gives null and form mode does nothing. Here
  // extra is the canvas, while the page builders get a CPropertyPageContext under the same name.
  SetPropertyTreeBuilder([](CDiagramEntity& item, void* extra, bool show) {
    BuildItemPropertyTree(item, qobject_cast<COptionTree*>(hx::ui::SharedPropertyTree()),
                          static_cast<QWidget*>(extra), show);
  });
  // The type words are those of the add-control table. No page is registered here for "static",
  // "checkbox" and "groupbox".
  for (const char* type : {"button", "datepick"}) RegisterControlPageBuilder(type, &ButtonPages);
  RegisterControlPageBuilder("radiobutton", &RadioPages);
  RegisterControlPageBuilder("editbox", &EditPages);
  for (const char* type : {"combobox", "listbox"}) RegisterControlPageBuilder(type, &ListPages);
  RegisterControlPropertyDialogs();
  InstallTextFileChooser();
  // The tab-order dialog runs modally over the main window.
  SetTabOrderEditor([](CTabOrderTable& table) {
    // Asked when the dialog opens, not at registration, when there may be no window yet. It is
    // null while none of the application's windows is active.
    QWidget* parent = QApplication::activeWindow();
    return CSortControlsSelector::Run(table, parent);
  });
}

}  // namespace hx
