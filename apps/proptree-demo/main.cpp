// proptree-demo [--info] [--controls] [--grab FILE.png]: a property tree filled as the
// designers fill it, printing every notification, click report and mediator call.
// --controls shows the reusable controls instead: two colour buttons, a list edited in
// place (F2, with a "..." button) and the dialog buttons. --grab writes the window to a
// PNG file and exits.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/SysColor.h"
#include "proptree/BitmapTextButton.h"
#include "proptree/ColorButton.h"
#include "proptree/InPlaceControls.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemCheckBox.h"
#include "proptree/OptionTreeItemColor.h"
#include "proptree/OptionTreeItemComboBox.h"
#include "proptree/OptionTreeItemDate.h"
#include "proptree/OptionTreeItemEdit.h"
#include "proptree/OptionTreeItemEditButton.h"
#include "proptree/OptionTreeItemFile.h"
#include "proptree/OptionTreeItemRadio.h"
#include "proptree/OptionTreeItemSpinner.h"
#include "proptree/OptionTreeItemStatic.h"
#include "proptree/OptionTreeItemListBox.h"
#include "ui/DrawShim.h"
#include "PickerRows.h"

// The IP address row, in a unit of its own (the address field's header and the edit
// rows' headers name the same edit styles differently).
void AddAddressRow(COptionTree* tree, COptionTreeItem* parent, CItemNotifyMediator* mediator);

namespace {

// Accepts null, since a notification or click report may come without an item; the output then
// reads "(none)".
std::string Name(const COptionTreeItem* item) { return item ? item->GetLabelText() : "(none)"; }

class CPrintingSink : public COptionTreeNotifySink {
 public:
  intptr_t OnNotify(const NMOPTIONTREE& nm) override {
    // The flush makes the line appear at once even when standard output goes to a pipe or file,
    // where it would otherwise wait in the buffer.
    std::printf("notify %d %s\n", nm.code, Name(nm.pItem).c_str());
    std::fflush(stdout);
    return 0;
  }
  void OnClickReport(uint32_t message, int button, COptionTreeItem* item) override {
    std::printf("click %u button %d %s\n", message, button, Name(item).c_str());
    std::fflush(stdout);
  }
};

// The committed value as the kind's getter reads it.
std::string ValueOf(COptionTreeItem* i) {
  // The kinds with a state of their own are tried first, and whatever matches none of the casts
  // falls through to GetValueText. A check box therefore prints "checked" or "unchecked", not the
  // texts set with SetCheckText.
  if (auto* check = dynamic_cast<COptionTreeItemCheckBox*>(i)) return check->GetCheck() ? "checked" : "unchecked";
  if (auto* radio = dynamic_cast<COptionTreeItemRadio*>(i)) {
    std::string text;
    radio->GetCheckedRadio(text);
    return text;
  }
  if (auto* list = dynamic_cast<COptionTreeItemCheckListBox*>(i)) {
    std::string ticked;
    for (int line = 0; line < list->GetCount(); ++line)
      if (list->GetCheck(line)) ticked += (ticked.empty() ? "" : ",") + std::to_string(line);
    return "lines " + (ticked.empty() ? std::string("none") : ticked) + " ticked";
  }
  return i->GetValueText();
}

class CPrintingMediator : public CItemNotifyMediator {
 public:
  void OnCommit(COptionTreeItem* i) override {
    // ValueOf reads the item at the moment of the call, so the line shows what the row's getter
    // returns during the commit.
    std::printf("mediator OnCommit %s = %s\n", Name(i).c_str(), ValueOf(i).c_str());
    std::fflush(stdout);
  }
  void OnRefresh(COptionTreeItem* i) override { Print("OnRefresh", i); }
  void OnActivate(COptionTreeItem* i) override { Print("OnActivate", i); }
  void OnDeselect(COptionTreeItem* i) override { Print("OnDeselect", i); }
  void OnSelect(COptionTreeItem* i) override { Print("OnSelect", i); }
  void OnExpand(COptionTreeItem* i, bool expanded) override {
    std::printf("mediator OnExpand %s %d\n", Name(i).c_str(), expanded ? 1 : 0);
  }

 private:
  static void Print(const char* what, COptionTreeItem* i) { std::printf("mediator %s %s\n", what, Name(i).c_str()); }
};

// A row whose value is a fixed text.
class CTextRow : public COptionTreeItem {
 public:
  explicit CTextRow(std::string value) : m_sValue(std::move(value)) {}
  void DrawValue(CDC* dc, const CRect& r) override {
    // A copy, because the rectangle arrives const and DrawText takes a pointer it may write
    // through.
    CRect rect = r;
    dc->SetTextColor(IsReadOnly() ? hx::ui::HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
    dc->SetBkMode(TRANSPARENT);
    // DT_NOPREFIX keeps an ampersand as text; without it the value "A&B" of one row below would
    // lose its "&" and show an underlined B.
    dc->DrawText(m_sValue, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // ValueOf has no cast for this class, so this override is what supplies the text of a commit
  // line.
  std::string GetValueText() const override { return m_sValue; }

 private:
  std::string m_sValue;
};

COptionTreeItem* Row(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* value,
                     const char* info = "") {
  // A null parent is used for the top categories, and the returned item serves as the parent of
  // further rows. The mediator is created here and no pointer to it is kept, so the item is its
  // sole holder.
  auto* item = new CTextRow(value);
  tree->InsertItem(item, parent);
  item->SetLabelText(label);
  item->SetInfoText(info);
  item->SetNotifyMediator(new CPrintingMediator, true);
  return item;
}

// An edit row; its mediator prints the value at each commit.
class CEditMediator : public CPrintingMediator {
 public:
  void OnCommit(COptionTreeItem* i) override {
    std::string text;
    // The cast is unchecked: this mediator must be attached only to items that really derive from
    // COptionTreeItemEdit, otherwise the call is undefined behaviour.
    static_cast<COptionTreeItemEdit*>(i)->GetEditText(text);
    // A password is reported by its length in bytes instead of its text, so "secret" prints as "6
    // characters".
    if (i->GetOption(OT_EDIT_PASSWORD)) text = std::to_string(text.size()) + " characters";
    std::printf("mediator OnCommit %s = %s\n", Name(i).c_str(), text.c_str());
    std::fflush(stdout);
  }
};

COptionTreeItem* Edit(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* text,
                      uint32_t options, uint32_t styles = 0) {
  auto* item = new COptionTreeItemEdit;
  tree->InsertItem(item, parent);
  item->SetLabelText(label);
  // The text is set only when the edit was created. The mediator follows after it, so it is not
  // yet attached while the starting text goes in.
  if (item->CreateEditItem(options, styles, "")) item->SetEditText(std::string(text));
  item->SetNotifyMediator(new CEditMediator, true);
  return item;
}

// A sub-heading of the designers: a static row on the button face.
COptionTreeItem* Heading(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* value) {
  auto* item = new COptionTreeItemStatic;
  tree->InsertItem(item, parent);
  item->SetLabelText(label);
  const COLORREF face = hx::ui::HostSysColor(COLOR_BTNFACE);
  // Value side and label side get the same face colour, which makes the row read as one band
  // across both columns.
  item->SetBackgroundColor(face);
  item->SetLabelBackgroundColor(face);
  item->CreateStaticItem(0);
  item->SetStaticValue(value);
  item->SetNotifyMediator(new CPrintingMediator, true);
  return item;
}

// ---- anchoring

// The form designer's thirteen anchoring options in their order; a new item has only
// " fix.all.sides " ticked.
void AddAnchoringOptions(COptionTreeItemCheckListBox* list) {
  static const char* const kOptions[] = {
      " fix.width ",       " fix.edge.left ",   " fix.edge.right ", " fix.width.left ", " fix.width.right ",
      " fix.left.right ",  " fix.height ",      " fix.edge.top ",   " fix.edge.bottom ", " fix.height.top ",
      " fix.height.bottom ", " fix.top.bottom ", " fix.all.sides ",
  };
  int index = 0;
  for (const char* option : kOptions) {
    list->AddString(option);
    list->SetCheck(index++, std::strcmp(option, " fix.all.sides ") == 0);
  }
}

// ---- colours

// The "Colors" rows of the designers' pages: options 0, automatic colour 0.
void AddColorRows(COptionTree* tree, COptionTreeItem* parent) {
  Heading(tree, parent, "Colors", "")->SetInfoText("Colors for the Selected Item");
  // This local type hides the function Row inside AddColorRows, so a text row cannot be added here
  // by that name.
  struct Row {
    const char* label;
    COLORREF color;
    const char* info;
  } rows[] = {
      {"Background Color", RGB(255, 255, 224), "Background color for the selected item."},
      {"Text Color", RGB(0, 0, 139), "Text color for the selected item."},
  };
  for (const Row& r : rows) {
    auto* item = new COptionTreeItemColor;
    tree->InsertItem(item, parent);
    item->SetLabelText(r.label);
    item->SetInfoText(r.info);
    item->CreateColorItem(0, r.color, 0);
    item->SetNotifyMediator(new CPrintingMediator, true);
  }
}

// ---- the reusable controls (--controls)

// A list whose current line F2 edits in place, with a "..." button beside the edit; the
// in-place reports are printed and answered as the form designer's sortable list answers.
class CInPlaceList : public QListWidget, public CInPlaceControlHost {
 public:
  explicit CInPlaceList(QWidget* parent) : QListWidget(parent), m_edit(this), m_button(this, 2) {
    // Switches off the view's own editing triggers, leaving BeginEdit as the way an edit starts.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_button.setText(QStringLiteral("..."));
  }

  void BeginEdit(int row) {
    // One edit at a time: a second request is ignored while a line is open. The range test also
    // covers row -1, which currentRow() returns when the list has no current line.
    if (m_nEdited >= 0 || row < 0 || row >= count()) return;
    m_nEdited = row;
    setCurrentRow(row);
    // visualItemRect answers in viewport coordinates; adding the viewport's position turns them
    // into coordinates of the list widget itself, whose frame would otherwise shift the controls.
    QRect r = visualItemRect(item(row)).translated(viewport()->pos());
    // The edit leaves 30 pixels at the right for the button and stands 2 pixels over the line at
    // top and bottom. For a line from x = 0 to 199 the edit covers 5 to 169 and the button 170 to
    // 194, 25 pixels wide.
    QRect editRect = r.adjusted(5, -2, -30, 2);
    m_edit.setText(item(row)->text());
    m_edit.Show(editRect);
    m_button.Show(QRect(QPoint(editRect.right() + 1, editRect.top()), QPoint(r.right() - 5, editRect.bottom())));
  }

  intptr_t OnInPlaceControlNotify(const InPlaceControlNotify& n) override {
    std::printf("%s reason %d detail %s\n", kInPlaceControlMessage, n.iReason, DetailText(n).c_str());
    std::fflush(stdout);
    // A reported key or a focus change to somewhere else closes the edit. A click on the button
    // and a focus change between edit and button leave it open, and these two cases return 0 where
    // the others return 1.
    switch (n.iReason) {
      case IPC_REASON_KEY:
        // Detail 27 cancels; another reported key accepts the text.
        EndEdit(n.iDetail == 27);
        return 1;
      case IPC_REASON_CLICK:
        std::printf("browse line %d\n", m_nEdited);
        return 0;
      case IPC_REASON_FOCUS: {
        // For a focus report the detail is the address of the widget that gains the focus, or zero
        // for none. Zero matches neither control, so the edit then ends and its text is accepted.
        auto* next = reinterpret_cast<QWidget*>(n.iDetail);
        if (next == &m_edit || next == &m_button) return 0;
        EndEdit(false);
        return 1;
      }
      default:
        return 1;
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // F2 is taken before the base class sees it; the other keys keep the list's normal handling.
    if (event->key() == Qt::Key_F2) {
      BeginEdit(currentRow());
      return;
    }
    QListWidget::keyPressEvent(event);
  }

 private:
  std::string DetailText(const InPlaceControlNotify& n) const {
    // For the other reasons the detail is a plain number and must not be turned into a pointer. A
    // focus detail is dereferenced for its class name below, so that widget has to be alive during
    // the report.
    if (n.iReason != IPC_REASON_FOCUS) return std::to_string(n.iDetail);
    auto* next = reinterpret_cast<QWidget*>(n.iDetail);
    if (!next) return "none";
    if (next == &m_edit) return "edit";
    if (next == &m_button) return "button";
    return next->metaObject()->className();
  }
  void EndEdit(bool cancel) {
    // Hiding a control that has the focus moves the focus on, which can bring a focus report and a
    // second call while this one still runs. Clearing m_nEdited before the controls are hidden
    // makes such a nested call return here.
    if (m_nEdited < 0) return;
    const int row = m_nEdited;
    m_nEdited = -1;
    m_edit.Hide();
    m_button.Hide();
    // An emptied edit removes its line, and this test comes before the cancel test, so it applies
    // to a cancelled edit too. takeItem hands the item to the caller, hence the delete.
    if (m_edit.text().isEmpty()) {
      delete takeItem(row);
    } else if (!cancel) {
      // The list item is written only here; until an accepted end, the typed text exists in the
      // edit alone.
      item(row)->setText(m_edit.text());
      setCurrentRow(row);
    }
    std::printf("end edit %s\n", cancel ? "cancelled" : "accepted");
    std::fflush(stdout);
    setFocus(Qt::OtherFocusReason);
  }

  CInPlaceEdit m_edit;
  CInPlaceButton m_button;
  int m_nEdited = -1;
};

QImage TickIcon() {
  QImage tick(16, 16, QImage::Format_ARGB32);
  tick.fill(Qt::transparent);
  QPainter p(&tick);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 128, 0), 2.5));
  p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
  return tick;
}

// OK (the default, with an icon) and Cancel on the right of a row.
QHBoxLayout* DialogButtons(QWidget* window) {
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 6, 6, 6);
  // The stretch comes first and takes the spare width, pushing both buttons to the right. The
  // returned layout has no parent yet, so the caller must add it to the window's layout.
  buttons->addStretch();
  auto* ok = new CBitmapTextButton(window);
  ok->setText(QStringLiteral("OK"));
  ok->SetIconImage(TickIcon(), 16, 16);
  ok->SetDefault(true);
  ok->setMinimumSize(88, 26);
  auto* cancel = new CBitmapTextButton(window);
  cancel->setText(QStringLiteral("Cancel"));
  cancel->setMinimumSize(88, 26);
  QObject::connect(ok, &QPushButton::clicked, [] { std::printf("OK clicked\n"); });
  QObject::connect(cancel, &QPushButton::clicked, [] { std::printf("Cancel clicked\n"); });
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  return buttons;
}

const char* ColorMessageName(uint32_t message) {
  switch (message) {
    case WM_COLORPOPUP_PREVIEW: return "PREVIEW";
    case WM_COLORPOPUP_OPEN: return "OPEN";
    case WM_COLORPOPUP_CLOSE: return "CLOSE";
    case WM_COLORPOPUP_ACCEPT: return "ACCEPT";
    case WM_COLORPOPUP_CANCEL: return "CANCEL";
    default: return "?";
  }
}

void BuildControlsWindow(QWidget* window) {
  window->setWindowTitle(QStringLiteral("Controls"));
  auto* layout = new QVBoxLayout(window);
  auto* grid = new QHBoxLayout;
  int id = 1001;
  for (const char* label : {"Background:", "Text:"}) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), window));
    // The counter has already moved on when it is tested below: the buttons get 1001 and 1002, and
    // id == 1003 is true for the second one, "Text:". Another label or another start value would
    // shift that test.
    auto* button = new CColorButton(window, id++);
    button->setMinimumWidth(70);
    if (id == 1003) button->SetColor(RGB(0, 0, 139));
    QObject::connect(button, &CColorButton::colorMessage, [](quint32 message, quint32 color, int ctrl) {
      // The colour prints as a COLORREF, with red in the lowest byte: RGB(0, 0, 139) shows as
      // 0x008B0000.
      std::printf("colour button %d %s 0x%08X\n", ctrl, ColorMessageName(message), unsigned(color));
      std::fflush(stdout);
    });
    grid->addWidget(button);
  }
  grid->addStretch();
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("Tab order (F2 edits the current line):"), window));
  auto* list = new CInPlaceList(window);
  for (const char* name : {"edit_customer", "edit_street", "combo_city", "---Separator---", "idok", "idcancel"})
    list->addItem(QString::fromUtf8(name));
  // Row 1 is "edit_street", so F2 has a line to work on from the start; the grab in main opens the
  // same row.
  list->setCurrentRow(1);
  layout->addWidget(list);
  layout->addLayout(DialogButtons(window));
  window->resize(360, 300);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool info = false;
  bool controls = false;
  std::string grab;
  for (int i = 1; i < argc; ++i) {
    // Options may come in any order. An unknown argument is ignored, and so is --grab as the last
    // argument, because it then has no file name to take.
    if (!std::strcmp(argv[i], "--info")) info = true;
    else if (!std::strcmp(argv[i], "--controls")) controls = true;
    else if (!std::strcmp(argv[i], "--grab") && i + 1 < argc) grab = argv[++i];
  }
  // Declared after the application object, so it is destroyed before it, as Qt requires of
  // widgets.
  QWidget window;
  if (controls) {
    BuildControlsWindow(&window);
    window.show();
    if (!grab.empty()) {
      // Two steps: 200 ms for the window to appear, then 100 ms for the opened edit to be painted.
      // CInPlaceList declares no meta object of its own, so findChild matches by that of
      // QListWidget; another list widget found first in this window would be taken for it. The
      // references captured stay valid because main waits in exec() meanwhile.
      QTimer::singleShot(200, [&] {
        // The list's second line is being edited in place when the picture is taken.
        if (auto* list = window.findChild<CInPlaceList*>()) list->BeginEdit(1);
        QTimer::singleShot(100, [&] {
          const bool ok = window.grab().save(QString::fromStdString(grab));
          std::printf("%s %s\n", ok ? "wrote" : "could not write", grab.c_str());
          // The code given here is what app.exec() returns, so the process ends with 0 for a
          // written picture and 1 for a failed one.
          QApplication::exit(ok ? 0 : 1);
        });
      });
    }
    return app.exec();
  }
  window.setWindowTitle(QStringLiteral("Property tree"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tree = new COptionTree(&window, OTO_GREYMARGIN | OTO_GREYCATEGORIES | (info ? OTO_INFOPANE : 0));
  layout->addWidget(tree);
  CPrintingSink sink;
  // Registered before the first row goes in, so notifications raised while the tree is being
  // filled can reach the sink too. The tree is given the sink's address, and the sink stays in
  // main's frame for the whole event loop.
  tree->SetNotify(true, &sink, 2141, 0);
  tree->SetPadding(4);

  // A factory rather than one object, so that AddPickerRows can give its three items a mediator
  // apiece.
  AddPickerRows(tree, [] { return new CPrintingMediator; });
  // The pages every form item has, as the form designer fills them.
  COptionTreeItem* control = Row(tree, nullptr, "Item Properties", "", "Properties for the Selected Item");
  Heading(tree, control, "Location", "")->SetInfoText("Location for the Selected Item");
  Edit(tree, control, "Left", "12", OT_EDIT_NUMERIC)->SetInfoText("Left Side of Selected Item.");
  Edit(tree, control, "Right", "212", OT_EDIT_NUMERIC)->SetInfoText("Right Side of Selected Item.");
  Edit(tree, control, "Top", "40", OT_EDIT_NUMERIC)->SetInfoText("Top of Selected Item.");
  Edit(tree, control, "Bottom", "60", OT_EDIT_NUMERIC)->SetInfoText("Bottom of Selected Item.");
  auto* anchoring = new COptionTreeItemCheckListBox;
  tree->InsertItem(anchoring, control);
  anchoring->SetLabelText("Anchoring");
  anchoring->SetInfoText("Set the Anchor Properties for the Selected Item.");
  // The thirteen options are filled in only if the list was created; label, info text, mediator
  // and expansion do not depend on it.
  if (anchoring->CreateCheckListBoxItem(0, 105)) {
    AddAnchoringOptions(anchoring);
  }
  anchoring->SetNotifyMediator(new CPrintingMediator, true);
  anchoring->Expand(true);
  Heading(tree, control, "Name -- ID Value", "")->SetInfoText("Form-Name for the Selected Item");
  Edit(tree, control, "Text", "Customer", 0)->SetInfoText("Initial Text For Selected Item.");
  Edit(tree, control, "ID", "edit_customer", 0)->SetInfoText("ID Selected Item.");
  // The list box's own pages.
  AddColorRows(tree, control);
  Heading(tree, control, "Exported Data Type", "")->SetInfoText("Exported Data Type for the Selected Item");
  auto* types = new COptionTreeItemRadio;
  tree->InsertItem(types, control);
  types->SetLabelText("Data Types");
  types->SetInfoText("Exported Data Type for the Selected Item");
  if (types->CreateRadioItem()) {
    types->InsertNewRadio("as.string", true);
    types->InsertNewRadio("as.index", false);
  }
  types->SetNotifyMediator(new CPrintingMediator, true);
  Heading(tree, control, "Data Validation", "")->SetInfoText("Validation Rules for the Selected Item");
  auto* validated = new COptionTreeItemCheckBox;
  tree->InsertItem(validated, control);
  validated->SetLabelText("Field Is Validated");
  validated->SetInfoText("Include this field in validation checks.");
  if (validated->CreateCheckBoxItem(true, OT_CHECKBOX_SHOWCHECK | OT_CHECKBOX_SHOWTEXT)) {
    validated->SetCheckText("Validated", "Not Validated");
    validated->SetCheck(true, false);
  }
  validated->SetNotifyMediator(new CPrintingMediator, true);
  Edit(tree, control, "Validation Message", "Please enter a customer", 0)
      ->SetInfoText("Message Shown When Validation Fails.");
  Heading(tree, control, "List Entries", "")->SetInfoText("List Entries for the Selected Item");
  // The entries are one text in which CR LF ends a line, here three. ES_WANTRETURN asks that
  // Return start a new line in the edit, as a list of entries needs.
  Edit(tree, control, "List Entries", "red\r\ngreen\r\nblue\r\n", OT_EDIT_MULTILINE, ES_WANTRETURN | ES_AUTOVSCROLL)
      ->SetInfoText("List Elements To Add to the Selected Item.");
  // More kinds to try.
  Heading(tree, control, "Other Kinds", "");
  Edit(tree, control, "Password", "secret", OT_EDIT_PASSWORD);
  Row(tree, control, "A label far too long for the label column", "A&B", "Labels end in dots");
  COptionTreeItem* flags = Row(tree, control, "Script Events", "2 handlers", "Flag buttons add and remove handlers");
  flags->SetFlagButtons(OT_FLAG_PLUS | OT_FLAG_MINUS | OT_FLAG_TEXT, "Edit");
  auto* script = new COptionTreeItemEditButton;
  tree->InsertItem(script, control);
  script->SetLabelText("Script File");
  if (script->CreateEditItem(0, 0, "")) script->SetEditText(std::string("customer.tv"));
  // CEditMediator's unchecked cast applies here as well, so this item class has to remain a kind
  // of COptionTreeItemEdit.
  script->SetNotifyMediator(new CEditMediator, true);
  auto* border = new COptionTreeItemComboBox;
  tree->InsertItem(border, control);
  border->SetLabelText("Border Style");
  border->SetInfoText("Pick one of the border styles from the list");
  if (border->CreateComboWindow(0)) {
    for (const char* e : {"None", "Single", "Double", "Sunken"}) border->AddString(e);
    // The list's selection and the row's own value text are set separately, so both must name the
    // same entry. The value text is set outside the test, whether or not the combo was created; -1
    // starts the search at the top of the list.
    border->SelectString(-1, "Sunken");
  }
  border->SetValueText("Sunken", 0);
  border->SetNotifyMediator(new CPrintingMediator, true);
  auto* created = new COptionTreeItemDate;
  tree->InsertItem(created, control);
  created->SetLabelText("Created On");
  if (created->CreateDateItem("", DTS_LONGDATEFORMAT)) {
    // The empty braces set the remaining fields, weekday and time of day among them, to zero; the
    // date becomes 14 March 2026.
    SYSTEMTIME day{};
    day.wYear = 2026;
    day.wMonth = 3;
    day.wDay = 14;
    created->SetTime(day);
  }
  created->SetNotifyMediator(new CPrintingMediator, true);
  auto* sources = new COptionTreeItemFile;
  tree->InsertItem(sources, control);
  sources->SetLabelText("Source Files");
  sources->SetInfoText("Click the value to choose files; each shows on a line of its own");
  if (sources->CreateFileItem("/home/user/forms/customer.tv", "tv", "Scripts|*.tv|All Files|*.*||",
                              OT_FILE_OPENDIALOG | OT_FILE_SHOWFULLPATH, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST)) {
    // With the name given at creation this makes three files, and the factor 3 in the height below
    // must follow that count. The font height is taken without its sign because lfHeight may be
    // negative: -12 and a padding of 4 give 3 * (12 + 3) + 4 = 49.
    sources->AddFileName("/home/user/forms/orders.tv");
    sources->AddFileName("/home/user/forms/common.tv");
    // Sized as a pick of three files sizes it.
    sources->SetItemHeight(3 * (std::abs(tree->GetNormalFont().GetLogFont().lfHeight) + 3) + tree->GetPadding());
    sources->SetLabelOnTop(true);
  }
  sources->SetNotifyMediator(new CPrintingMediator, true);
  auto* tabIndex = new COptionTreeItemSpinner;
  tree->InsertItem(tabIndex, control);
  tabIndex->SetLabelText("Tab Index");
  tabIndex->SetInfoText("Up and Down, or the arrows, step the number from 0 to 20");
  // The limits 0 and 20 are repeated in the info text above, so a change has to be made in both
  // places.
  tabIndex->CreateSpinnerItem(SPIN_ALLOW_TYPING | SPIN_WRAP_AROUND, 3, 0, 20);
  tabIndex->SetNotifyMediator(new CPrintingMediator, true);
  AddAddressRow(tree, control, new CPrintingMediator);
  auto* plain = new COptionTreeItemListBox;
  tree->InsertItem(plain, control);
  plain->SetLabelText("List Box");
  if (plain->CreateListBoxItem(0, 60))
    for (const char* e : {"first entry", "second entry", "third entry"}) plain->AddString(e);
  plain->SetNotifyMediator(new CPrintingMediator, true);
  plain->Expand(true);
  COptionTreeItem* order = Row(tree, nullptr, "Tab Order", "");
  // Concerns the children of "Tab Order". "Country" is added under "Address", one level deeper, so
  // the tree also shows a nested group inside the movable rows.
  order->SetChildrenMovable(true);
  for (const char* n : {"First Name", "Last Name", "Street", "City"}) Row(tree, order, n, "drag me");
  COptionTreeItem* nested = Row(tree, order, "Address", "");
  Row(tree, nested, "Country", "Fictionland");
  control->Expand(true);
  order->Expand(true);
  // Runs once the rows, their heights and the expanded states are all set, so that the layout
  // takes account of them together.
  tree->RefreshLayout();

  // The dialog buttons: OK is a bitmap text button (the default) with an icon beside it.
  AddPickerControls(&window, layout);
  // The vertical layout stacks in the order of adding: tree, picker controls, then the dialog
  // buttons at the bottom.
  layout->addLayout(DialogButtons(&window));

  // With --info the window is 60 pixels taller, which leaves room for the info pane switched on at
  // the tree's creation.
  window.resize(440, info ? 900 : 840);
  window.show();
  if (!grab.empty()) {
    // The delay lets the event loop show and paint the window first. The timer fires inside
    // exec(), while window and grab, captured by reference, still exist.
    QTimer::singleShot(200, [&] {
      const bool ok = window.grab().save(QString::fromStdString(grab));
      std::printf("%s %s\n", ok ? "wrote" : "could not write", grab.c_str());
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
