// proptree-demo [--info] [--grab FILE.png]: a property tree filled as the designers fill
// it, printing every notification, click report and mediator call. --grab writes the
// window to a PNG file and exits.
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <string>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemCheckBox.h"
#include "ui/DrawShim.h"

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

// A sub-heading of the designers: a row on the button face.
COptionTreeItem* Heading(COptionTree* tree, COptionTreeItem* parent, const char* label, const char* value) {
  COptionTreeItem* item = Row(tree, parent, label, value);
  const COLORREF face = hx::ui::HostSysColor(COLOR_BTNFACE);
  item->SetBackgroundColor(face);
  item->SetLabelBackgroundColor(face);
  item->SetReadOnly(true);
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

  COptionTreeItem* control = Row(tree, nullptr, "Edit Field", "");
  Heading(tree, control, "Location", "");
  Row(tree, control, "Left", "12", "The distance from the form's left edge");
  Row(tree, control, "Top", "40", "The distance from the form's top edge");
  Heading(tree, control, "Name -- ID Value", "");
  Row(tree, control, "Name", "edit_customer", "The name scripts use for the field");
  Row(tree, control, "A label far too long for the label column", "A&B", "Labels end in dots");
  COptionTreeItem* flags = Row(tree, control, "Script Events", "2 handlers", "Flag buttons add and remove handlers");
  flags->SetFlagButtons(OT_FLAG_PLUS | OT_FLAG_MINUS | OT_FLAG_TEXT, "Edit");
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
  COptionTreeItem* order = Row(tree, nullptr, "Tab Order", "");
  order->SetChildrenMovable(true);
  for (const char* n : {"First Name", "Last Name", "Street", "City"}) Row(tree, order, n, "drag me");
  COptionTreeItem* nested = Row(tree, order, "Address", "");
  Row(tree, nested, "Country", "Fictionland");
  control->Expand(true);
  order->Expand(true);
  tree->RefreshLayout();

  window.resize(420, info ? 460 : 400);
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
