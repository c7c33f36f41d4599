/*
 * Builds the widgets of the report items' property dialogs, fills them from an item and writes
 * them back on OK. OnInitDialog makes the controls, so it has to run before SetValues, which
 * returns early without a window. OnOK gathers the widgets into a values record, calls
 * PrepareWrite, applies the record to the item, stores it as defaults and ends with FinishWrite.
 * The grid dialog works on a column set of its own, which reaches the item only on OK. Its list
 * entries carry the addresses of those columns, so list and container have to change together.
 */
#include "report/view/ReportItemDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/host/HostServices.h"
#include "report/view/ReportControls.h"
#include "report/view/ReportEditor.h"
#include "ui/FileChooser.h"
#include "ui/ShellSeams.h"

using namespace hx::report;

namespace {

QLabel* Label(QWidget* parent, const char* text, QWidget* buddy = nullptr) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  if (buddy) label->setBuddy(buddy);
  return label;
}

// Each entry also carries its index as user data, which LineGroupControls reads and searches for,
// so the captions play no part in the stored style. A combo that already has entries is left as it
// is.
void FillStyles(QComboBox* combo) {
  if (combo->count() > 0) return;
  for (int i = 0; i < 3; ++i) combo->addItem(QString::fromUtf8(kLineStyleNames[i]), i);
}

// OK (1) and Cancel (2) of every dialog.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("2"));
  // QDialog::accept is virtual, so OK reaches an override such as CColumnDialog::accept, which can
  // keep the dialog open.
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// A line-look group in its own box: ids of the check (0: none), thickness, style, swatch
// and colour button.
LineGroupControls MakeLineGroup(QDialog* dialog, QVBoxLayout* into, const char* title, const char* checkText,
                                int checkId, int thicknessId, int styleId, int swatchId, int colorId) {
  LineGroupControls g;
  auto* box = new QGroupBox(QString::fromUtf8(title), dialog);
  auto* grid = new QGridLayout(box);
  int row = 0;
  // With id 0 pShow stays null, no grid row is used up and Get reports bShow as false.
  if (checkId) {
    g.pShow = MakeControl<QCheckBox>(box, checkId, QString::fromUtf8(checkText));
    grid->addWidget(g.pShow, row++, 0, 1, 3);
  }
  g.pThickness = MakeControl<QSpinBox>(box, thicknessId);
  // The spin box clamps what Set hands it: a thickness of 150 would show as 100, and OK would then
  // write 100.
  g.pThickness->setRange(0, 100);
  grid->addWidget(Label(box, "&Thickness:", g.pThickness), row, 0);
  grid->addWidget(g.pThickness, row++, 1, 1, 2);
  g.pStyle = MakeControl<QComboBox>(box, styleId);
  FillStyles(g.pStyle);
  grid->addWidget(Label(box, "St&yle:", g.pStyle), row, 0);
  grid->addWidget(g.pStyle, row++, 1, 1, 2);
  g.pSwatch = MakeControl<CColorStatic>(box, swatchId);
  g.pColor = MakeControl<QPushButton>(box, colorId, QStringLiteral("C&olor..."));
  grid->addWidget(Label(box, "Color:"), row, 0);
  grid->addWidget(g.pSwatch, row, 1);
  grid->addWidget(g.pColor, row, 2);
  into->addWidget(box);
  // The handler runs long after the local g is gone, so it captures the widget pointers by value
  // and not g itself.
  CColorStatic* swatch = g.pSwatch;
  QCheckBox* show = g.pShow;
  QObject::connect(g.pColor, &QPushButton::clicked, dialog, [dialog, swatch, show] {
    COLORREF chosen = swatch->GetColor();
    if (!hx::ui::ShellDialogs().ChooseColor(dialog, chosen, CC_RGBINIT | CC_FULLOPEN, &chosen)) return;
    swatch->SetColor(chosen);
    if (show) show->setChecked(true);
  });
  return g;
}

// Radio buttons exclude one another among children of one parent, so all three sit in the same
// group box. The array index is the stored value: 0 left, 1 centre, 2 right.
AlignmentControls MakeAlignment(QDialog* dialog, QVBoxLayout* into, const char* title, const char* center) {
  AlignmentControls a;
  auto* box = new QGroupBox(QString::fromUtf8(title), dialog);
  auto* row = new QHBoxLayout(box);
  a.pRadio[0] = MakeControl<QRadioButton>(box, 1072, QStringLiteral("&Left"));
  a.pRadio[1] = MakeControl<QRadioButton>(box, 1075, QString::fromUtf8(center));
  a.pRadio[2] = MakeControl<QRadioButton>(box, 1078, QStringLiteral("&Right"));
  for (QRadioButton* r : a.pRadio) row->addWidget(r);
  into->addWidget(box);
  return a;
}

// The caption is the edit's buddy, so its mnemonic moves the focus there. The column dialog passes
// its own id; the item dialogs use the default.
QLineEdit* NameRow(QDialog* dialog, QVBoxLayout* into, int id = 1006) {
  auto* row = new QHBoxLayout;
  QLineEdit* edit = MakeControl<QLineEdit>(dialog, id);
  row->addWidget(Label(dialog, "&Name:", edit));
  row->addWidget(edit);
  into->addLayout(row);
  return edit;
}

// Both helpers go through UTF-8, so names and texts with non-ASCII characters survive the way to
// the widget and back.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
QString QText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

namespace hx::report {

// Reads the widgets as they stand. A group without a check gives bShow false, and a combo with
// nothing selected gives style -1, since its current data would turn into 0 and pass for the first
// style.
BorderValues LineGroupControls::Get() const {
  BorderValues v;
  v.bShow = pShow && pShow->isChecked();
  v.crColor = pSwatch->GetColor();
  v.iThickness = pThickness->value();
  v.iStyle = pStyle->currentIndex() < 0 ? -1 : pStyle->currentData().toInt();
  return v;
}

// A style the combo doesn't hold makes findData return -1, which clears the selection. Style 7,
// for example, shows an empty combo and comes back from Get as -1, not 7.
void LineGroupControls::Set(const BorderValues& v) {
  if (pShow) pShow->setChecked(v.bShow);
  pSwatch->SetColor(v.crColor);
  pThickness->setValue(v.iThickness);
  pStyle->setCurrentIndex(pStyle->findData(v.iStyle));
}

int32_t AlignmentControls::Get() const {
  for (int i = 0; i < 3; ++i) {
    if (pRadio[i]->isChecked()) return i;
  }
  return 0;
}

// A value outside 0 to 2 checks nothing and leaves the radios as they were. On a fresh dialog none
// is checked then, and Get answers 0, which is left.
void AlignmentControls::Set(int32_t value) {
  if (value >= 0 && value < 3) pRadio[value]->setChecked(true);
}

}  // namespace hx::report

// ---- box and ellipse

CReportBoxProperties::CReportBoxProperties() : CReportBoxProperties(8603, "Box properties") {}
CReportBoxProperties::CReportBoxProperties(uint32_t templateId, const char* caption)
    : CReportPropertyDlg(templateId, caption) {}
// Only the template id and the caption differ. SetValues and OnOK are inherited with their cast to
// CReportEntityBox, so the item shown here has to be one as well.
CReportEllipseProperties::CReportEllipseProperties() : CReportBoxProperties(161, "Ellipse properties") {}

bool CReportBoxProperties::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  m_pName = NameRow(this, layout);
  auto* fill = new QGroupBox(QStringLiteral("Fill"), this);
  auto* fillRow = new QHBoxLayout(fill);
  m_pFill = MakeControl<QCheckBox>(fill, 1030, QStringLiteral("&Fill object"));
  m_pFillSwatch = MakeControl<CColorStatic>(fill, 1043);
  auto* fillColor = MakeControl<QPushButton>(fill, 1033, QStringLiteral("Co&lor..."));
  fillRow->addWidget(m_pFill);
  fillRow->addWidget(m_pFillSwatch);
  fillRow->addWidget(fillColor);
  layout->addWidget(fill);
  // A cancelled colour dialog changes nothing. A chosen colour ticks the fill check too, and
  // neither reaches the item before OK.
  connect(fillColor, &QPushButton::clicked, this, [this] {
    COLORREF chosen = m_pFillSwatch->GetColor();
    if (!hx::ui::ShellDialogs().ChooseColor(this, chosen, CC_RGBINIT | CC_FULLOPEN, &chosen)) return;
    m_pFillSwatch->SetColor(chosen);
    m_pFill->setChecked(true);
  });
  m_border = MakeLineGroup(this, layout, "Border", "&Show border", 1028, 1037, 1040, 1048, 1050);
  layout->addWidget(OkCancel(this));
  return true;
}

void CReportBoxProperties::SetValues() {
  auto* item = dynamic_cast<CReportEntityBox*>(GetEntity());
  if (item == nullptr || !HasWindow()) return;
  const BoxValues v = BoxValuesOf(*item);
  m_pName->setText(QText(v.sName));
  m_pFill->setChecked(v.bFill);
  m_pFillSwatch->SetColor(v.crFill);
  m_border.Set(v.border);
}

// PrepareWrite must come before ApplyBoxValues, so that the container's snapshot holds the item as
// it was. Without an item the dialog just hides: no snapshot is taken and no defaults are stored.
void CReportBoxProperties::OnOK() {
  auto* item = dynamic_cast<CReportEntityBox*>(GetEntity());
  if (item == nullptr) return hide();
  BoxValues v;
  v.sName = Text(m_pName);
  v.bFill = m_pFill->isChecked();
  v.crFill = m_pFillSwatch->GetColor();
  v.border = m_border.Get();
  PrepareWrite();
  ApplyBoxValues(v, *item);
  StoreBoxDefaults(v, CReportEntitySettings::Instance());
  FinishWrite();
}

// ---- line

CReportLineProperties::CReportLineProperties() : CReportPropertyDlg(136, "Line properties") {}

bool CReportLineProperties::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  m_pName = NameRow(this, layout);
  // Check id 0 leaves this group without a "show" check, so the check text may be null.
  m_line = MakeLineGroup(this, layout, "Line", nullptr, 0, 1054, 1058, 1062, 1024);
  layout->addWidget(OkCancel(this));
  return true;
}

void CReportLineProperties::SetValues() {
  auto* item = dynamic_cast<CReportEntityLine*>(GetEntity());
  if (item == nullptr || !HasWindow()) return;
  const LineValues v = LineValuesOf(*item);
  m_pName->setText(QText(v.sName));
  // The leading false fills bShow, which Set ignores here because the group has no check.
  m_line.Set({false, v.crColor, v.iThickness, v.iStyle});
}

void CReportLineProperties::OnOK() {
  auto* item = dynamic_cast<CReportEntityLine*>(GetEntity());
  if (item == nullptr) return hide();
  const BorderValues g = m_line.Get();
  const LineValues v{Text(m_pName), g.crColor, g.iThickness, g.iStyle};
  PrepareWrite();
  ApplyLineValues(v, *item);
  StoreLineDefaults(v, CReportEntitySettings::Instance());
  FinishWrite();
}

// ---- label and field

CReportTextProperties::CReportTextProperties(uint32_t templateId, const char* caption, bool label)
    : CReportPropertyDlg(templateId, caption), m_bLabel(label) {}
CReportLabelProperties::CReportLabelProperties() : CReportTextProperties(139, "Label properties", true) {}
CReportFieldProperties::CReportFieldProperties() : CReportTextProperties(162, "Field properties", false) {}

// m_bLabel decides which widgets exist: a label gets a name and a multi-line text, a field a
// single-line text and no name. The pointers of the other kind stay null, so SetValues and OnOK
// have to branch on m_bLabel before they touch them.
bool CReportTextProperties::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  if (m_bLabel) {
    m_pName = NameRow(this, layout);
    m_pLabelText = MakeControl<QPlainTextEdit>(this, 1065);
    layout->addWidget(Label(this, "&Text:", m_pLabelText));
    layout->addWidget(m_pLabelText);
  } else {
    auto* row = new QHBoxLayout;
    m_pFieldText = MakeControl<QLineEdit>(this, 1065);
    row->addWidget(Label(this, "&Text:", m_pFieldText));
    row->addWidget(m_pFieldText);
    layout->addLayout(row);
  }
  m_align = MakeAlignment(this, layout, "Justification", "&Centered");
  auto* font = MakeControl<QPushButton>(this, 1069, QStringLiteral("&Font..."));
  layout->addWidget(font);
  // The chosen font goes into m_font, which no widget shows. OnOK writes it to the item, and the
  // next SetValues replaces it, so a font chosen before Cancel is dropped there.
  connect(font, &QPushButton::clicked, this, [this] { ChooseReportFont(this, m_font); });
  layout->addWidget(OkCancel(this));
  return true;
}

void CReportTextProperties::SetValues() {
  if (!HasWindow()) return;
  TextValues v;
  // The item's own type picks the reader. With neither a label nor a field the method returns
  // before m_font or a widget is changed.
  if (auto* label = dynamic_cast<CReportEntityLabel*>(GetEntity())) {
    v = LabelValuesOf(*label);
  } else if (auto* field = dynamic_cast<CReportEntityField*>(GetEntity())) {
    v = FieldValuesOf(*field);
  } else {
    return;
  }
  m_font = v.font;
  if (m_bLabel) {
    m_pName->setText(QText(v.sName));
    m_pLabelText->setPlainText(QText(ToEditLineEnds(v.sText)));
  } else {
    m_pFieldText->setText(QText(v.sText));
  }
  m_align.Set(v.iJustification);
}

// The record is filled before the item is looked up, which is harmless because it is local. For a
// field sName stays at its default, as that dialog has no name edit.
void CReportTextProperties::OnOK() {
  TextValues v;
  v.font = m_font;
  v.iJustification = m_align.Get();
  if (m_bLabel) {
    v.sName = Text(m_pName);
    // Qt's edit gives LF; the label keeps CR LF between its lines.
    v.sText = ToStoredLineEnds(m_pLabelText->toPlainText().toStdString());
  } else {
    v.sText = Text(m_pFieldText);
  }
  auto* label = dynamic_cast<CReportEntityLabel*>(GetEntity());
  auto* field = dynamic_cast<CReportEntityField*>(GetEntity());
  if (label == nullptr && field == nullptr) return hide();
  PrepareWrite();
  if (label) ApplyLabelValues(v, *label);
  else ApplyFieldValues(v, *field);
  StoreTextDefaults(v, CReportEntitySettings::Instance());
  FinishWrite();
}

// ---- picture

CReportPictureProperties::CReportPictureProperties() : CReportPropertyDlg(144, "Picture properties") {}

bool CReportPictureProperties::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  m_pName = NameRow(this, layout);
  auto* fileRow = new QHBoxLayout;
  m_pFile = MakeControl<QLineEdit>(this, 1081);
  auto* browse = MakeControl<QPushButton>(this, 1083, QStringLiteral("..."));
  fileRow->addWidget(Label(this, "&File name:", m_pFile));
  fileRow->addWidget(m_pFile);
  fileRow->addWidget(browse);
  layout->addLayout(fileRow);
  layout->addWidget(Label(this, "Preview"));
  m_pPreview = MakeControl<CPicturePreview>(this, 1085);
  m_pPreview->setMinimumSize(160, 120);
  layout->addWidget(m_pPreview);
  connect(browse, &QPushButton::clicked, this, &CReportPictureProperties::OnBrowse);
  m_border = MakeLineGroup(this, layout, "Border", "&Show border", 1028, 1037, 1040, 1048, 1050);
  layout->addWidget(OkCancel(this));
  return true;
}

// Loads the chosen file into the preview first and then shows the name the preview reports, so
// edit and preview agree after browsing. An empty path means the chooser was cancelled, and both
// stay as they were.
void CReportPictureProperties::OnBrowse() {
  hx::ui::FileChooserRequest request;
  request.eKind = hx::ui::FileChooserRequest::Open;
  request.sInitialPath = QStringLiteral("*.bmp");
  request.sDefaultSuffix = QStringLiteral("bmp");
  const QString path = hx::ui::FileChooser().Choose(request);
  if (path.isEmpty()) return;
  m_pPreview->SetPicture(path.toStdString());
  m_pFile->setText(QText(m_pPreview->GetPicture()));
}

void CReportPictureProperties::SetValues() {
  auto* item = dynamic_cast<CReportEntityPicture*>(GetEntity());
  if (item == nullptr || !HasWindow()) return;
  const PictureValues v = PictureValuesOf(*item);
  m_pName->setText(QText(v.sName));
  m_pFile->setText(QText(v.sFileName));
  m_pPreview->SetPicture(v.sFileName);
  m_border.Set(v.border);
}

// The file name comes from the edit and not from the preview, so a name typed by hand counts even
// though typing doesn't load it into the preview.
void CReportPictureProperties::OnOK() {
  auto* item = dynamic_cast<CReportEntityPicture*>(GetEntity());
  if (item == nullptr) return hide();
  PictureValues v;
  v.sName = Text(m_pName);
  v.sFileName = Text(m_pFile);
  v.border = m_border.Get();
  PrepareWrite();
  ApplyPictureValues(v, *item);
  StorePictureDefaults(v, CReportEntitySettings::Instance());
  FinishWrite();
}

// ---- grid

CReportGridProperties::CReportGridProperties() : CReportPropertyDlg(146, "Data grid properties") {}

bool CReportGridProperties::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  m_pName = NameRow(this, layout);
  auto* lpiRow = new QHBoxLayout;
  m_pLinesPerInch = MakeControl<QSpinBox>(this, 1095);
  m_pLinesPerInch->setRange(1, 100);
  m_pLinesPerInch->setValue(6);
  lpiRow->addWidget(Label(this, "L&ines per inch", m_pLinesPerInch));
  lpiRow->addWidget(m_pLinesPerInch);
  m_pUnits = MakeControl<QComboBox>(this, 1079);
  m_pUnits->addItems({QStringLiteral("Pixels"), QStringLiteral("Inches"), QStringLiteral("Centimeters")});
  lpiRow->addWidget(Label(this, "&Measurements:", m_pUnits));
  lpiRow->addWidget(m_pUnits);
  layout->addLayout(lpiRow);

  auto* columns = new QGroupBox(QStringLiteral("Columns"), this);
  auto* columnsRow = new QHBoxLayout(columns);
  m_pList = MakeControl<CExListBox>(columns, 1087);
  columnsRow->addWidget(m_pList);
  auto* buttons = new QVBoxLayout;
  auto* add = MakeControl<QPushButton>(columns, 1089, QStringLiteral("&Add..."));
  auto* up = MakeControl<QPushButton>(columns, 1091, QStringLiteral("Move &up"));
  auto* down = MakeControl<QPushButton>(columns, 1092, QStringLiteral("Move &down"));
  auto* remove = MakeControl<QPushButton>(columns, 1093, QStringLiteral("D&elete"));
  for (QPushButton* b : {add, up, down, remove}) buttons->addWidget(b);
  buttons->addStretch();
  columnsRow->addLayout(buttons);
  layout->addWidget(columns);

  auto* groups = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* middle = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // Each of the three groups needs its own ids, because they become object names within one
  // dialog.
  m_border = MakeLineGroup(this, left, "Border", "&Show border", 1028, 1037, 1040, 1048, 1050);
  m_columnLine = MakeLineGroup(this, middle, "Column dividers", "Show &column dividers", 1031, 1044, 1053, 1061, 1057);
  m_rowLine = MakeLineGroup(this, right, "Row dividers", "Show &row dividers", 1034, 1066, 1070, 1076, 1073);
  groups->addLayout(left);
  groups->addLayout(middle);
  groups->addLayout(right);
  layout->addLayout(groups);
  layout->addWidget(OkCancel(this));

  connect(add, &QPushButton::clicked, this, &CReportGridProperties::OnAdd);
  connect(up, &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(down, &QPushButton::clicked, this, [this] { OnMove(1); });
  connect(remove, &QPushButton::clicked, this, &CReportGridProperties::OnDelete);
  connect(m_pList, &CExListBox::entryDoubleClicked, this, &CReportGridProperties::OnEdit);
  connect(m_pList, &CExListBox::deletePressed, this, &CReportGridProperties::OnDelete);
  // Connected after addItems, whose first entry already moves the index from -1 to 0 and would
  // otherwise run FillList during setup. The index is the unit itself: 0 pixels, 1 inches, 2
  // centimeters. A change only rewrites the list's texts; the columns stay as they are.
  connect(m_pUnits, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    m_iUnits = index;
    FillList();
  });
  return true;
}

// Each entry's user role holds the address of a column in m_columns, stored as an integer. The
// result is valid only until that column is removed or m_columns is filled anew. Before
// OnInitDialog there is no list and the result is empty.
std::vector<const CReportEditorColumn*> CReportGridProperties::ListedColumns() const {
  std::vector<const CReportEditorColumn*> out;
  if (m_pList == nullptr) return out;
  for (int i = 0; i < m_pList->count(); ++i) {
    out.push_back(reinterpret_cast<const CReportEditorColumn*>(m_pList->item(i)->data(Qt::UserRole).value<quintptr>()));
  }
  return out;
}

void CReportGridProperties::FillList() {
  // Keeps the list's order, which may differ from the container's until OK.
  std::vector<const CReportEditorColumn*> order = ListedColumns();
  // Differing counts mean the list doesn't mirror the container, as after SetValues has cleared
  // it, so the container's order is taken. With equal counts the list's order wins, and the
  // addresses in it must still be current.
  if (order.size() != static_cast<size_t>(m_columns.GetSize())) {
    order.clear();
    for (int i = 0; i < m_columns.GetSize(); ++i) order.push_back(m_columns.GetAt(i));
  }
  // The selection is kept by row, which still means the same column because the order doesn't
  // change when the texts are rewritten.
  const int selected = m_pList->currentRow();
  m_pList->clear();
  for (const CReportEditorColumn* column : order) {
    const int index = m_pList->AddStringWithExtent(QText(ColumnListEntry(*column, m_iUnits)));
    m_pList->item(index)->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(column)));
  }
  if (selected >= 0 && selected < m_pList->count()) m_pList->setCurrentRow(selected);
}

void CReportGridProperties::SetValues() {
  auto* item = dynamic_cast<CReportEntityGrid*>(GetEntity());
  if (item == nullptr || !HasWindow()) return;
  const GridValues v = GridValuesOf(*item);
  m_pName->setText(QText(v.sName));
  m_pLinesPerInch->setValue(v.iLinesPerInch);
  m_border.Set(v.border);
  m_columnLine.Set(v.columnLine);
  m_rowLine.Set(v.rowLine);
  m_columns.Copy(item->GetColumns());
  // The entries still hold addresses from the columns before Copy. Emptying the list drops them
  // and makes FillList start from the container; with an equal count it would otherwise reuse the
  // old addresses.
  m_pList->clear();
  const int32_t units = CReportEntitySettings::Instance().GetMeasurementUnits();
  // Units outside 0 to 2 fall back to pixels, so a stored 5 becomes 0 and the combo always has a
  // valid index.
  m_iUnits = units >= 0 && units <= 2 ? units : 0;
  {
    // Without the blocker a changed index would run the combo's handler and fill the list once
    // more. An unchanged index emits nothing, so the FillList below is needed in either case.
    const QSignalBlocker block(m_pUnits);
    m_pUnits->setCurrentIndex(m_iUnits);
  }
  FillList();
}

void CReportGridProperties::OnAdd() {
  auto column = std::make_unique<CReportEditorColumn>();
  CColumnDialog dialog(this, column.get(), m_iUnits);
  if (dialog.exec() != QDialog::Accepted) return;  // the new column goes with `column`
  // Released only after OK, then added at the end of both container and list. The counts stay
  // equal, so a later FillList keeps the order the user has arranged.
  CReportEditorColumn* added = column.release();
  m_columns.Add(added);
  const int index = m_pList->AddStringWithExtent(QText(ColumnListEntry(*added, m_iUnits)));
  m_pList->item(index)->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(added)));
  m_pList->setCurrentRow(index);
  m_pList->setFocus();
}

// The column dialog writes straight into the dialog's own column on OK, so only the entry texts
// have to be rebuilt. The item itself is untouched until the grid dialog's OK.
void CReportGridProperties::OnEdit() {
  QListWidgetItem* entry = m_pList->currentItem();
  if (entry == nullptr) return;
  auto* column = reinterpret_cast<CReportEditorColumn*>(entry->data(Qt::UserRole).value<quintptr>());
  CColumnDialog dialog(this, column, m_iUnits);
  if (dialog.exec() == QDialog::Accepted) FillList();
  m_pList->setFocus();
}

void CReportGridProperties::OnMove(int step) {
  const int row = m_pList->currentRow();
  const int to = row + step;
  // The row needs a test of its own: with nothing selected, row -1 and step 1 give the valid
  // looking target 0.
  if (row < 0 || to < 0 || to >= m_pList->count()) return;
  // Taking the entry out first makes the target an index in the shortened list. Moving B down in
  // A, B, C leaves A, C and inserts at 2, giving A, C, B. The container isn't reordered; OnOK
  // reads the order from the list.
  QListWidgetItem* entry = m_pList->takeItem(row);
  m_pList->insertItem(to, entry);
  m_pList->setCurrentRow(to);
}

void CReportGridProperties::OnDelete() {
  const int row = m_pList->currentRow();
  if (row < 0) return;
  QListWidgetItem* entry = m_pList->takeItem(row);
  // The address has to be read before the entry is deleted. The container is then searched by
  // address, because moves may have given the column another index there.
  const auto* column = reinterpret_cast<const CReportEditorColumn*>(entry->data(Qt::UserRole).value<quintptr>());
  delete entry;
  for (int i = 0; i < m_columns.GetSize(); ++i) {
    if (m_columns.GetAt(i) == column) {
      m_columns.RemoveAt(i);
      break;
    }
  }
  // The selection stays on the same row, or on the new last one: deleting row 2 of three leaves
  // two entries and selects min(2, 1) = 1.
  if (m_pList->count() > 0) m_pList->setCurrentRow(std::min(row, m_pList->count() - 1));
  m_pList->setFocus();
}

void CReportGridProperties::OnOK() {
  auto* item = dynamic_cast<CReportEntityGrid*>(GetEntity());
  if (item == nullptr) return hide();
  const std::vector<const CReportEditorColumn*> columns = ListedColumns();
  // Tested before PrepareWrite, so a refusal leaves the item without a snapshot or a change, and
  // the dialog stays open with the user's input.
  if (HasSeveralZeroWidthColumns(columns)) {
    hx::Host().MessageBox(kZeroWidthMessage, "Data grid properties", 0);
    return;
  }
  GridValues v;
  v.sName = Text(m_pName);
  v.iLinesPerInch = m_pLinesPerInch->value();
  v.border = m_border.Get();
  v.columnLine = m_columnLine.Get();
  v.rowLine = m_rowLine.Get();
  PrepareWrite();
  // The pointers in columns lead into m_columns, so this has to happen before m_columns is
  // refilled from the item below.
  ApplyGridValues(v, columns, *item);
  StoreGridDefaults(v, CReportEntitySettings::Instance());
  // The dialog's columns now follow the list's order, as the item's do.
  m_columns.Copy(item->GetColumns());
  m_pList->clear();
  FillList();
  // The units aren't part of GridValues and leave the dialog only here, on OK. If the redraw
  // window isn't a report editor, the cast gives null and nothing is sent.
  if (auto* editor = qobject_cast<CReportEditor*>(GetRedrawWindow())) editor->SendMeasurement(m_iUnits);
  FinishWrite();
}

// ---- column

CColumnDialog::CColumnDialog(QWidget* parent, CReportEditorColumn* column, int32_t units)
    : QDialog(parent), m_pColumn(column), m_iUnits(units) {
  setObjectName(QStringLiteral("148"));
  setWindowTitle(QStringLiteral("Add/edit column"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_pName = NameRow(this, layout, 1041);
  auto* widthRow = new QHBoxLayout;
  m_pWidth = MakeControl<QLineEdit>(this, 1000);
  // A decimal number without a sign: a negative width would shift the later cells.
  m_pWidth->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_pWidth));
  widthRow->addWidget(Label(this, "&Width", m_pWidth));
  widthRow->addWidget(m_pWidth);
  layout->addLayout(widthRow);
  m_align = MakeAlignment(this, layout, "Alignment", "&Center");
  auto* font = MakeControl<QPushButton>(this, 1069, QStringLiteral("&Font..."));
  layout->addWidget(font);
  connect(font, &QPushButton::clicked, this, [this] { ChooseReportFont(this, m_font); });
  layout->addWidget(OkCancel(this));
  CReportEditorColumn defaults;
  // Without a column the font and alignment come from a default one, while name and width stay
  // blank. OnAdd passes a fresh column, so there its own title and width are shown.
  const CReportEditorColumn& shown = column ? *column : defaults;
  const ColumnValues v = ColumnValuesOf(shown, units);
  m_font = v.font;
  if (column) {
    m_pName->setText(QText(v.sTitle));
    m_pWidth->setText(QText(v.sWidth));
  }
  m_align.Set(v.iAlignment);
}

// Closes the dialog only after the values have been applied, so exec returning Accepted means the
// column holds them.
void CColumnDialog::accept() {
  ColumnValues v;
  v.sTitle = Text(m_pName);
  // The validator's pattern also matches an empty text, which counts as width 0.
  v.sWidth = m_pWidth->text().isEmpty() ? std::string("0") : Text(m_pWidth);
  v.font = m_font;
  v.iAlignment = m_align.Get();
  // Made at most once: if applying fails, the column stays in m_pColumn and the next OK uses it
  // again.
  if (m_pColumn == nullptr) m_pColumn = new CReportEditorColumn;
  if (!ApplyColumnValues(v, m_iUnits, *m_pColumn)) {
    m_pWidth->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- registration

namespace hx::report {

// Registers factories under the items' type names, so no dialog or widget is built at this point.
void RegisterReportItemDialogs() {
  hx::RegisterReportDialog("report_box", [] { return std::make_unique<CReportBoxProperties>(); });
  hx::RegisterReportDialog("report_ellipse", [] { return std::make_unique<CReportEllipseProperties>(); });
  hx::RegisterReportDialog("report_line", [] { return std::make_unique<CReportLineProperties>(); });
  hx::RegisterReportDialog("report_label", [] { return std::make_unique<CReportLabelProperties>(); });
  hx::RegisterReportDialog("report_field", [] { return std::make_unique<CReportFieldProperties>(); });
  hx::RegisterReportDialog("report_picture", [] { return std::make_unique<CReportPictureProperties>(); });
  hx::RegisterReportDialog("report_grid", [] { return std::make_unique<CReportGridProperties>(); });
}

void RegisterReportItemDialogsOnce() {
  // A function-local static is initialised once, even with concurrent first calls, so repeated
  // calls register nothing more. Calling RegisterReportItemDialogs directly bypasses this guard.
  static const bool registered = [] {
    RegisterReportItemDialogs();
    return true;
  }();
  (void)registered;
}

}  // namespace hx::report
