/*
 * Shows a form's settings for editing and takes them back only if every number is acceptable. The
 * constructor builds the controls, each named after its numeric id, and Edit finds the line edits
 * again by that name. DoModal copies the public fields into the controls and runs the dialog; OK
 * leads through accept to ReadControls, which copies them back. One table ties each number field
 * to its edit, label and lower limit, and serves both directions.
 */
#include "designer/DialogSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "engine/host/HostServices.h"
#include "proptree/ColorButton.h"

namespace {

// A row links an edit to the field it fills through a pointer to member, so filling and reading
// share one loop each instead of code for every field.
struct IntField {
  int id;
  const char* label;
  int32_t CDialogSettings::*field;
  int32_t minimum;  // sizes must be at least 1; margins may be anything
};

// INT32_MIN means no lower limit. A new row also needs a MakeEdit with the same id in the
// constructor, because the result of Edit is used without a null test.
const IntField kIntFields[] = {
    {IDC_FORM_HEIGHT, "Form height", &CDialogSettings::m_iFormHeight, 1},
    {IDC_FORM_WIDTH, "Form width", &CDialogSettings::m_iFormWidth, 1},
    {IDC_GRID_HEIGHT, "Grid height", &CDialogSettings::m_iGridHeight, 1},
    {IDC_GRID_WIDTH, "Grid width", &CDialogSettings::m_iGridWidth, 1},
    {IDC_MARGIN_LEFT, "Left margin", &CDialogSettings::m_iLeftMargin, INT32_MIN},
    {IDC_MARGIN_TOP, "Top margin", &CDialogSettings::m_iTopMargin, INT32_MIN},
    {IDC_MARGIN_RIGHT, "Right margin", &CDialogSettings::m_iRightMargin, INT32_MIN},
    {IDC_MARGIN_BOTTOM, "Bottom margin", &CDialogSettings::m_iBottomMargin, INT32_MIN},
};

// The id in decimal is the object name, so 1017 becomes "1017". Edit depends on exactly this form.
QLineEdit* MakeEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  return edit;
}

}  // namespace

CDialogSettings::CDialogSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Settings"));
  auto* grid = new QGridLayout(this);

  auto* form = new QGroupBox(QStringLiteral("Form"), this);
  auto* formLayout = new QFormLayout(form);
  formLayout->addRow(QStringLiteral("Form Name:"), MakeEdit(form, IDC_FORM_NAME));
  formLayout->addRow(QStringLiteral("Form Caption:"), MakeEdit(form, IDC_FORM_CAPTION));
  grid->addWidget(form, 0, 0, 1, 2);

  auto* colors = new QGroupBox(QStringLiteral("Colors"), this);
  auto* colorLayout = new QFormLayout(colors);
  m_pBack = new CColorButton(colors, IDC_SETTINGS_BACK);
  m_pBack->setObjectName(QString::number(IDC_SETTINGS_BACK));
  m_pText = new CColorButton(colors, IDC_SETTINGS_TEXT);
  m_pText->setObjectName(QString::number(IDC_SETTINGS_TEXT));
  colorLayout->addRow(QStringLiteral("Background:"), m_pBack);
  colorLayout->addRow(QStringLiteral("Text:"), m_pText);
  grid->addWidget(colors, 1, 0);

  auto* size = new QGroupBox(QStringLiteral("Form Size"), this);
  auto* sizeLayout = new QFormLayout(size);
  sizeLayout->addRow(QStringLiteral("Width:"), MakeEdit(size, IDC_FORM_WIDTH));
  sizeLayout->addRow(QStringLiteral("Height:"), MakeEdit(size, IDC_FORM_HEIGHT));
  grid->addWidget(size, 1, 1);

  auto* gridSize = new QGroupBox(QStringLiteral("Grid size"), this);
  auto* gridLayout = new QFormLayout(gridSize);
  gridLayout->addRow(QStringLiteral("Width:"), MakeEdit(gridSize, IDC_GRID_WIDTH));
  gridLayout->addRow(QStringLiteral("Height"), MakeEdit(gridSize, IDC_GRID_HEIGHT));
  grid->addWidget(gridSize, 2, 0);

  auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
  auto* marginLayout = new QFormLayout(margins);
  marginLayout->addRow(QStringLiteral("Left:"), MakeEdit(margins, IDC_MARGIN_LEFT));
  marginLayout->addRow(QStringLiteral("Top:"), MakeEdit(margins, IDC_MARGIN_TOP));
  marginLayout->addRow(QStringLiteral("Right:"), MakeEdit(margins, IDC_MARGIN_RIGHT));
  marginLayout->addRow(QStringLiteral("Bottom"), MakeEdit(margins, IDC_MARGIN_BOTTOM));
  grid->addWidget(margins, 2, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The buttons are named after the results that DoModal gives for them, 1 and 2.
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  // accept is virtual, so this connection reaches the override below and its checks although it
  // names the base class.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 3, 0, 1, 2);
}

// The search goes through all levels of children, which is needed because the edits sit inside
// group boxes.
QLineEdit* CDialogSettings::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

void CDialogSettings::FillControls() {
  for (const IntField& f : kIntFields) Edit(f.id)->setText(QString::number(this->*f.field));
  Edit(IDC_FORM_NAME)->setText(m_sFormName);
  Edit(IDC_FORM_CAPTION)->setText(m_sFormCaption);
  m_pBack->SetColor(m_clrBackground);
  m_pText->SetColor(m_clrText);
}

int CDialogSettings::DoModal() {
  FillControls();
  // Any way of leaving other than an accepted OK, Escape included, counts as 2.
  return exec() == QDialog::Accepted ? 1 : 2;
}

// Works in two passes: all numbers are parsed into a local array first, and the fields are written
// only when every one has passed. A refused entry therefore leaves all fields as they were.
bool CDialogSettings::ReadControls() {
  int32_t values[std::size(kIntFields)];
  for (size_t i = 0; i < std::size(kIntFields); ++i) {
    const IntField& f = kIntFields[i];
    bool ok = false;
    // Blanks around the number are dropped. Empty text, "12.5" and values beyond the int range all
    // clear ok.
    const int value = Edit(f.id)->text().trimmed().toInt(&ok);
    // A form width of 0 parses but is below its minimum of 1, so the first message appears; "abc"
    // gets the second. Margins can only fail by not being integers, so the fixed "at least 1" fits
    // every row that reaches it.
    if (!ok || value < f.minimum) {
      const std::string text = ok ? std::string(f.label) + ": please enter a number of at least 1."
                                  : std::string(f.label) + ": please enter an integer.";
      hx::Host().MessageBox(text.c_str(), "Settings", hx::MB_OK | hx::MB_ICONEXCLAMATION);
      Edit(f.id)->setFocus();
      // With the text selected, typing replaces the refused entry.
      Edit(f.id)->selectAll();
      return false;
    }
    values[i] = value;
  }
  for (size_t i = 0; i < std::size(kIntFields); ++i) this->*kIntFields[i].field = values[i];
  // Name, caption and colours are taken without a check; an empty name is accepted.
  m_sFormName = Edit(IDC_FORM_NAME)->text();
  m_sFormCaption = Edit(IDC_FORM_CAPTION)->text();
  m_clrBackground = m_pBack->GetColor();
  m_clrText = m_pText->GetColor();
  return true;
}

void CDialogSettings::accept() {
  // Leaving out the base call keeps the dialog open after a refusal.
  if (ReadControls()) QDialog::accept();
}
