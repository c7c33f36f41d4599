// proptree-demo [--info] [--grab FILE.png]: a property tree filled as the designers fill
// it, printing every notification, click report and mediator call. --grab writes the
// window to a PNG file and exits.
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/SysColor.h"
#include "proptree/BitmapTextButton.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemCheckBox.h"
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

namespace {

std::string Name(const COptionTreeItem* item) { return item ? item->GetLabelText() : "(none)"; }

class CPrintingSink : public COptionTreeNotifySink {
 public:
  intptr_t OnNotify(const NMOPTIONTREE& nm) override {
    std::printf("notify %d %s\n", nm.code, Name(nm.pItem).c_str());
    std::fflush(stdout);
    return 0;
  }
  void OnClickReport(uint32_t message, int button, COptionTreeItem* item) override {
    std::printf("click %u button %d %s\n", message, button, Name(item).c_str());
    std::fflush(stdout);
  }
};

class CPrintingMediator : public CItemNotifyMediator {
 public:
  void OnCommit(COptionTreeItem* i) override { Print("OnCommit", i); }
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
    CRect rect = r;
    dc->SetTextColor(IsReadOnly() ? hx::ui::HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(m_sValue, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  std::string GetValueText() const override { return m_sValue; }

 private:
  std::string m_sValue;
};

COptionTreeItem* Row(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* value,
                     const char* info = "") {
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
    static_cast<COptionTreeItemEdit*>(i)->GetEditText(text);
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
  item->SetBackgroundColor(face);
  item->SetLabelBackgroundColor(face);
  item->CreateStaticItem(0);
  item->SetStaticValue(value);
  item->SetNotifyMediator(new CPrintingMediator, true);
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool info = false;
  std::string grab;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--info")) info = true;
    else if (!std::strcmp(argv[i], "--grab") && i + 1 < argc) grab = argv[++i];
  }
  QWidget window;
  window.setWindowTitle(QStringLiteral("Property tree"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tree = new COptionTree(&window, OTO_GREYMARGIN | OTO_GREYCATEGORIES | (info ? OTO_INFOPANE : 0));
  layout->addWidget(tree);
  CPrintingSink sink;
  tree->SetNotify(true, &sink, 2141, 0);
  tree->SetPadding(4);

  AddPickerRows(tree, [] { return new CPrintingMediator; });
  COptionTreeItem* control = Row(tree, nullptr, "Edit Field", "");
  Heading(tree, control, "Location", "");
  Edit(tree, control, "Left", "12", OT_EDIT_NUMERIC)->SetInfoText("The distance from the form's left edge");
  Edit(tree, control, "Top", "40", OT_EDIT_NUMERIC)->SetInfoText("The distance from the form's top edge");
  Edit(tree, control, "Right", "212", OT_EDIT_NUMERIC);
  Edit(tree, control, "Bottom", "60", OT_EDIT_NUMERIC);
  auto* anchoring = new COptionTreeItemCheckListBox;
  tree->InsertItem(anchoring, control);
  anchoring->SetLabelText("Anchoring");
  anchoring->SetInfoText("The edges the field keeps its distance to");
  if (anchoring->CreateCheckListBoxItem(0, 105)) {
    for (const char* edge : {" fix.all.sides ", " fix.left ", " fix.right ", " fix.top ", " fix.bottom "})
      anchoring->AddString(edge);
    anchoring->SetCheck(0, true);
  }
  anchoring->SetNotifyMediator(new CPrintingMediator, true);
  anchoring->Expand(true);
  Heading(tree, control, "Name -- ID Value", "");
  Edit(tree, control, "Name", "edit_customer", 0)->SetInfoText("The name scripts use for the field");
  Edit(tree, control, "Text", "Customer", 0);
  Edit(tree, control, "ID", "15003", OT_EDIT_NUMERIC);
  Edit(tree, control, "Password", "secret", OT_EDIT_PASSWORD);
  Edit(tree, control, "List Entries", "red\r\ngreen\r\nblue", OT_EDIT_MULTILINE, ES_WANTRETURN | ES_AUTOVSCROLL);
  Row(tree, control, "A label far too long for the label column", "A&B", "Labels end in dots");
  COptionTreeItem* flags = Row(tree, control, "Script Events", "2 handlers", "Flag buttons add and remove handlers");
  flags->SetFlagButtons(OT_FLAG_PLUS | OT_FLAG_MINUS | OT_FLAG_TEXT, "Edit");
  auto* script = new COptionTreeItemEditButton;
  tree->InsertItem(script, control);
  script->SetLabelText("Script File");
  if (script->CreateEditItem(0, 0, "")) script->SetEditText(std::string("customer.tv"));
  script->SetNotifyMediator(new CEditMediator, true);
  Heading(tree, control, "Exported Data Type", "");
  auto* types = new COptionTreeItemRadio;
  tree->InsertItem(types, control);
  types->SetLabelText("Data Types");
  if (types->CreateRadioItem()) {
    types->InsertNewRadio("as.string", true);
    types->InsertNewRadio("as.index", false);
  }
  types->SetNotifyMediator(new CPrintingMediator, true);
  Heading(tree, control, "Data Validation", "");
  auto* validated = new COptionTreeItemCheckBox;
  tree->InsertItem(validated, control);
  validated->SetLabelText("Field Is Validated");
  validated->SetInfoText("Whether the field's value is checked when the form closes");
  if (validated->CreateCheckBoxItem(true, OT_CHECKBOX_SHOWCHECK | OT_CHECKBOX_SHOWTEXT)) {
    validated->SetCheckText("Validated", "Not Validated");
    validated->SetCheck(true, false);
  }
  validated->SetNotifyMediator(new CPrintingMediator, true);
  Edit(tree, control, "Validation Message", "Please enter a customer", 0);
  auto* border = new COptionTreeItemComboBox;
  tree->InsertItem(border, control);
  border->SetLabelText("Border Style");
  border->SetInfoText("Pick one of the border styles from the list");
  if (border->CreateComboWindow(0)) {
    for (const char* e : {"None", "Single", "Double", "Sunken"}) border->AddString(e);
    border->SelectString(-1, "Sunken");
  }
  border->SetValueText("Sunken", 0);
  border->SetNotifyMediator(new CPrintingMediator, true);
  auto* created = new COptionTreeItemDate;
  tree->InsertItem(created, control);
  created->SetLabelText("Created On");
  if (created->CreateDateItem("", DTS_LONGDATEFORMAT)) {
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
  tabIndex->CreateSpinnerItem(SPIN_ALLOW_TYPING | SPIN_WRAP_AROUND, 3, 0, 20);
  tabIndex->SetNotifyMediator(new CPrintingMediator, true);
  auto* plain = new COptionTreeItemListBox;
  tree->InsertItem(plain, control);
  plain->SetLabelText("List Box");
  if (plain->CreateListBoxItem(0, 60))
    for (const char* e : {"first entry", "second entry", "third entry"}) plain->AddString(e);
  plain->SetNotifyMediator(new CPrintingMediator, true);
  plain->Expand(true);
  COptionTreeItem* order = Row(tree, nullptr, "Tab Order", "");
  order->SetChildrenMovable(true);
  for (const char* n : {"First Name", "Last Name", "Street", "City"}) Row(tree, order, n, "drag me");
  COptionTreeItem* nested = Row(tree, order, "Address", "");
  Row(tree, nested, "Country", "Fictionland");
  control->Expand(true);
  order->Expand(true);
  tree->RefreshLayout();

  // The dialog buttons: OK is a bitmap text button (the default) with an icon beside it.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 6, 6, 6);
  buttons->addStretch();
  auto* ok = new CBitmapTextButton(&window);
  ok->setText(QStringLiteral("OK"));
  QImage tick(16, 16, QImage::Format_ARGB32);
  tick.fill(Qt::transparent);
  {
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 2.5));
    p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
  }
  ok->SetIconImage(tick, 16, 16);
  ok->SetDefault(true);
  ok->setMinimumSize(88, 26);
  auto* cancel = new CBitmapTextButton(&window);
  cancel->setText(QStringLiteral("Cancel"));
  cancel->setMinimumSize(88, 26);
  QObject::connect(ok, &QPushButton::clicked, [] { std::printf("OK clicked\n"); });
  QObject::connect(cancel, &QPushButton::clicked, [] { std::printf("Cancel clicked\n"); });
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  AddPickerControls(&window, layout);
  layout->addLayout(buttons);

  window.resize(440, info ? 900 : 840);
  window.show();
  if (!grab.empty()) {
    QTimer::singleShot(200, [&] {
      const bool ok = window.grab().save(QString::fromStdString(grab));
      std::printf("%s %s\n", ok ? "wrote" : "could not write", grab.c_str());
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
