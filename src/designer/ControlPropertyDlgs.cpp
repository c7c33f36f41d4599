/*
 * Builds the two property dialogs in code, with positions in dialog units, and moves text between
 * their edits and the diagram item they are attached to. OnInitDialog creates the edits and
 * connects Apply, SetValues fills them from the item, and OnApply writes them back. SetValues and
 * OnApply do nothing until the window exists and an item is set, since the edit pointers are null
 * before that. The maker at the end picks the dialog class by template id.
 */
#include "designer/ControlPropertyDlgs.h"

#include <QLabel>

#include "designer/model/ControlItems.h"
#include "designer/model/DiagramEntity.h"

namespace {

QLineEdit* AddEdit(CDiagramPropertyDlg* dlg, int id, int x, int y, int cx, int cy) {
  // The dialog is the Qt parent and deletes the edit, so the member pointers to it own nothing.
  auto* edit = new QLineEdit(dlg);
  edit->setObjectName(QString::number(id));
  edit->setGeometry(CDiagramPropertyDlg::DialogUnits(dlg, x, y, cx, cy));
  return edit;
}

void AddLabel(CDiagramPropertyDlg* dlg, const char* text, int x, int y, int cx, int cy) {
  auto* label = new QLabel(QString::fromUtf8(text), dlg);
  label->setGeometry(CDiagramPropertyDlg::DialogUnits(dlg, x, y, cx, cy));
}

QPushButton* AddApply(CDiagramPropertyDlg* dlg) {
  auto* button = new QPushButton(QStringLiteral("Apply"), dlg);
  button->setObjectName(QString::number(IDC_BUTTON_APPLY));
  button->setGeometry(CDiagramPropertyDlg::DialogUnits(dlg, 125, 20, 35, 15));
  // Enter in an edit must not apply behind the user's back: only a click applies.
  button->setAutoDefault(false);
  return button;
}

void StartTemplate(CDiagramPropertyDlg* dlg, int cx, int cy) {
  dlg->setWindowTitle(QStringLiteral("Control properties"));
  dlg->setFixedSize(CDiagramPropertyDlg::DialogUnits(dlg, 0, 0, cx, cy).size());
}

std::string Text(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }
// The length is passed along, so the conversion does not stop at a zero character inside the text.
QString QText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

// ---- button dialog

CButtonPropertyDlg::CButtonPropertyDlg(QWidget* parent) : CDiagramPropertyDlg(kButtonPropertyDlgId, parent) {}

bool CButtonPropertyDlg::OnInitDialog() {
  // The window's size is fixed before the controls are placed, as all of them are positioned in
  // the same dialog units.
  StartTemplate(this, 167, 47);
  m_editTitle = AddEdit(this, IDC_EDIT_TITLE, 30, 4, 130, 12);
  m_editName = AddEdit(this, IDC_EDIT_NAME, 30, 20, 90, 12);
  QPushButton* apply = AddApply(this);
  AddLabel(this, "Title:", 5, 5, 15, 10);
  AddLabel(this, "Name:", 5, 20, 20, 10);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  return true;
}

void CButtonPropertyDlg::SetValues() {
  CDiagramEntity* item = GetEntity();
  if (!HasWindow() || item == nullptr) return;
  m_editTitle->setText(QText(item->GetTitle()));
  m_editName->setText(QText(item->GetName()));
}

void CButtonPropertyDlg::OnApply() {
  CDiagramEntity* item = GetEntity();
  if (!HasWindow() || item == nullptr) return;
  const std::string title = Text(m_editTitle);
  const std::string name = Text(m_editName);
  // Unchanged text leaves the item untouched and saves the redraw.
  if (title == item->GetTitle() && name == item->GetName()) return;
  item->SetTitle(title);
  item->SetName(name);
  Redraw();
}

// ---- edit dialog

CEditPropertyDlg::CEditPropertyDlg(QWidget* parent) : CDiagramPropertyDlg(kEditPropertyDlgId, parent) {}

bool CEditPropertyDlg::OnInitDialog() {
  StartTemplate(this, 167, 42);
  QPushButton* apply = AddApply(this);
  AddLabel(this, "Name:", 5, 5, 20, 10);
  m_editName = AddEdit(this, IDC_EDIT_NAME, 30, 5, 130, 12);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  return true;
}

void CEditPropertyDlg::SetValues() {
  CDiagramEntity* item = GetEntity();
  if (!HasWindow() || item == nullptr) return;
  m_editName->setText(QText(item->GetName()));
}

void CEditPropertyDlg::OnApply() {
  CDiagramEntity* item = GetEntity();
  if (!HasWindow() || item == nullptr) return;
  item->SetName(Text(m_editName));
}

namespace hx {
void RegisterControlPropertyDialogs() {
  CControlPropertyHolder::SetMaker([](uint32_t templateId) -> std::unique_ptr<IDiagramPropertyDialog> {
    if (templateId == kEditPropertyDlgId) return std::make_unique<CEditPropertyDlg>();
    // Any id other than the edit dialog's gets the button dialog, so the maker does not return
    // null for an unknown one.
    return std::make_unique<CButtonPropertyDlg>();
  });
}
}  // namespace hx
