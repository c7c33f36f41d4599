/*
 * Builds the settings dialog in code and carries its values between m_values and the widgets.
 * ValuesToControls fills everything, while ControlsToValues and TextsToValues read it back; the
 * size boxes go a separate way because their texts depend on the units shown. Sizes are converted
 * with m_iShownUnits, which must name the units the texts are written in at that moment. Changing
 * units, pressing Default and accepting all read the widgets back first, so m_values may already
 * hold edits when the user cancels.
 */
#include "report/view/EditorSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "report/model/ReportUnits.h"
#include "report/view/ReportControls.h"
#include "ui/ShellSeams.h"

using namespace hx::report;

namespace {

// Width, height, left, right, top, bottom, grid size.
const int kSizeIds[kSizeFieldCount] = {1009, 1017, 1039, 1049, 1046, 1052, 1008};
// Matched by index with kSizeIds, m_pSize, m_bChanged and the texts of EditorTexts, so a change of
// order has to be made in all of them.
const char* const kSizeNames[kSizeFieldCount] = {"&Width:", "&Height:", "&Left:", "&Right:", "&Top:", "&Bottom:",
                                                 "Grid si&ze:"};

}  // namespace

CEditorSettingsDialog::CEditorSettingsDialog(QWidget* parent, int32_t ppiX, int32_t ppiY)
    : QDialog(parent),
      m_iPpiX(ppiX > 0 ? ppiX : hx::GetScreenPixelsPerInch()),
      m_iPpiY(ppiY > 0 ? ppiY : hx::GetScreenPixelsPerInch()) {
  setObjectName(QStringLiteral("160"));
  setWindowTitle(QStringLiteral("Editor settings"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  auto* sizes = new QGroupBox(QStringLiteral("Paper and margins"), this);
  auto* grid = new QGridLayout(sizes);
  for (int i = 0; i < kSizeFieldCount; ++i) {
    m_pSize[i] = MakeControl<QLineEdit>(sizes, kSizeIds[i]);
    auto* label = new QLabel(QString::fromUtf8(kSizeNames[i]), sizes);
    label->setBuddy(m_pSize[i]);
    // Two label and box pairs share a row: "&Right:" with i = 3 goes to row 1, columns 2 and 3.
    // The seventh field sits alone in row 3, which leaves row 4 for the units and the Default
    // button.
    grid->addWidget(label, i / 2, (i % 2) * 2);
    grid->addWidget(m_pSize[i], i / 2, (i % 2) * 2 + 1);
    // textEdited comes only from the user's typing, not from setText, so filling the boxes in
    // ValuesToTexts does not mark them as changed.
    connect(m_pSize[i], &QLineEdit::textEdited, this, [this, i] { m_bChanged[i] = true; });
  }
  m_pUnits = MakeControl<QComboBox>(sizes, 1047);
  // The item's index is the units value itself, stored in iUnits and m_iShownUnits. The items are
  // added before the handler is connected, so the first selection does not trigger a conversion.
  m_pUnits->addItems({QStringLiteral("Pixels"), QStringLiteral("Inches"), QStringLiteral("Centimeters")});
  grid->addWidget(new QLabel(QStringLiteral("Measurements:"), sizes), 4, 0);
  grid->addWidget(m_pUnits, 4, 1);
  auto* byDefault = MakeControl<QPushButton>(sizes, 1021, QStringLiteral("&Default"));
  grid->addWidget(byDefault, 4, 3);
  layout->addWidget(sizes);

  auto* colours = new QGroupBox(QStringLiteral("Colors"), this);
  auto* colourGrid = new QGridLayout(colours);
  const struct {
    int swatch, button;
    const char* text;
  } kColours[] = {{1051, 1016, "Paper"}, {1055, 1018, "Grid"}, {1059, 1035, "Margins"}};
  for (int i = 0; i < 3; ++i) {
    m_pSwatch[i] = MakeControl<CColorStatic>(colours, kColours[i].swatch);
    auto* button = MakeControl<QPushButton>(colours, kColours[i].button, QStringLiteral("Color..."));
    colourGrid->addWidget(new QLabel(QString::fromUtf8(kColours[i].text), colours), i, 0);
    colourGrid->addWidget(m_pSwatch[i], i, 1);
    colourGrid->addWidget(button, i, 2);
    CColorStatic* swatch = m_pSwatch[i];
    connect(button, &QPushButton::clicked, this, [this, swatch] {
      // Starts as the swatch's present colour, which the chooser shows first. A cancelled chooser
      // leaves the swatch alone, and a chosen colour reaches m_values only through
      // ControlsToValues.
      COLORREF chosen = swatch->GetColor();
      if (hx::ui::ShellDialogs().ChooseColor(this, chosen, CC_RGBINIT | CC_FULLOPEN, &chosen)) swatch->SetColor(chosen);
    });
  }
  layout->addWidget(colours);

  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  m_pGrid = MakeControl<QCheckBox>(this, 1010, QStringLiteral("&Grid visible"));
  m_pSnap = MakeControl<QCheckBox>(this, 1013, QStringLiteral("&Snap to grid"));
  m_pMargins = MakeControl<QCheckBox>(this, 1063, QStringLiteral("Show &margins"));
  for (QCheckBox* c : {m_pGrid, m_pSnap, m_pMargins}) checks->addWidget(c);
  options->addLayout(checks);
  auto* restraint = new QGroupBox(QStringLiteral("Restraint"), this);
  auto* restraintRow = new QVBoxLayout(restraint);
  m_pRestraint[0] = MakeControl<QRadioButton>(restraint, 1038, QStringLiteral("Ma&rgin"));
  m_pRestraint[1] = MakeControl<QRadioButton>(restraint, 1041, QStringLiteral("&Paper"));
  m_pRestraint[2] = MakeControl<QRadioButton>(restraint, 1045, QStringLiteral("&None"));
  // The three buttons share the group box as parent, which makes them exclude each other without a
  // button group.
  for (QRadioButton* r : m_pRestraint) restraintRow->addWidget(r);
  options->addWidget(restraint);
  auto* zoom = new QGridLayout;
  m_pZoomStep = MakeControl<QSpinBox>(this, 1067);
  m_pZoomStep->setRange(1, 100);
  m_pZoomLevel = MakeControl<QSpinBox>(this, 1005);
  // The spin box clamps what it is given: a stored zoom of 500 shows as 400 and is read back as
  // 400.
  m_pZoomLevel->setRange(5, 400);
  zoom->addWidget(new QLabel(QStringLiteral("Zoom step (%):"), this), 0, 0);
  zoom->addWidget(m_pZoomStep, 0, 1);
  zoom->addWidget(new QLabel(QStringLiteral("Zoom (%):"), this), 1, 0);
  zoom->addWidget(m_pZoomLevel, 1, 1);
  options->addLayout(zoom);
  layout->addLayout(options);

  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);

  connect(m_pUnits, &QComboBox::currentIndexChanged, this, [this](int index) {
    // No selection, or the units already shown, needs no conversion.
    if (index < 0 || index == m_iShownUnits) return;
    ControlsToValues();
    // The typed texts are still in the old units, so they must be read before m_iShownUnits
    // changes. One inch typed before a switch to centimetres would otherwise be taken as one
    // centimetre.
    TextsToValues();
    m_iShownUnits = index;
    ValuesToTexts();
  });
  connect(byDefault, &QPushButton::clicked, this, &CEditorSettingsDialog::OnDefault);
}

void CEditorSettingsDialog::ValuesToControls() {
  for (int i = 0; i < 3; ++i) m_pSwatch[i]->SetColor(i == 0 ? m_values.crPaper : i == 1 ? m_values.crGrid : m_values.crMargin);
  m_pGrid->setChecked(m_values.bGrid);
  m_pSnap->setChecked(m_values.bSnap);
  m_pMargins->setChecked(m_values.bMargins);
  // An index outside 0 to 2 checks no button, and ControlsToValues then keeps it unless a button
  // is checked.
  if (m_values.iRestraintIndex >= 0 && m_values.iRestraintIndex < 3) m_pRestraint[m_values.iRestraintIndex]->setChecked(true);
  m_pZoomStep->setValue(m_values.iZoomStep);
  m_pZoomLevel->setValue(m_values.iZoomLevel);
  // Unknown units are shown as pixels, and the next ControlsToValues stores that choice.
  m_iShownUnits = m_values.iUnits >= 0 && m_values.iUnits <= 2 ? m_values.iUnits : 0;
  {
    // Filling the box is not a change by the user, so it must not reach the units handler, which
    // reads the widgets back into m_values.
    const QSignalBlocker block(m_pUnits);
    m_pUnits->setCurrentIndex(m_iShownUnits);
  }
  ValuesToTexts();
}

void CEditorSettingsDialog::ValuesToTexts() {
  const EditorTexts texts = SizesToTexts(m_values.sizes, m_iShownUnits, m_iPpiX, m_iPpiY);
  for (int i = 0; i < kSizeFieldCount; ++i) {
    m_pSize[i]->setText(QString::fromStdString(texts.s[i]));
    // The text now comes from m_values, so it counts as untouched until the user types in it.
    m_bChanged[i] = false;
  }
}

void CEditorSettingsDialog::TextsToValues() {
  EditorTexts texts;
  for (int i = 0; i < kSizeFieldCount; ++i) {
    texts.s[i] = m_pSize[i]->text().toStdString();
    texts.bChanged[i] = m_bChanged[i];
  }
  TextsToSizes(texts, m_iShownUnits, m_iPpiX, m_iPpiY, m_values.sizes);
  // The edits are now in m_values; clearing the marks keeps a later call from converting the same
  // texts again.
  for (bool& changed : m_bChanged) changed = false;
}

void CEditorSettingsDialog::ControlsToValues() {
  m_values.crPaper = m_pSwatch[0]->GetColor();
  m_values.crGrid = m_pSwatch[1]->GetColor();
  m_values.crMargin = m_pSwatch[2]->GetColor();
  m_values.bGrid = m_pGrid->isChecked();
  m_values.bSnap = m_pSnap->isChecked();
  m_values.bMargins = m_pMargins->isChecked();
  for (int i = 0; i < 3; ++i) {
    if (m_pRestraint[i]->isChecked()) m_values.iRestraintIndex = i;
  }
  m_values.iZoomStep = m_pZoomStep->value();
  m_values.iZoomLevel = m_pZoomLevel->value();
  m_values.iUnits = m_pUnits->currentIndex();
}

void CEditorSettingsDialog::OnDefault() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // What the user entered is stored first, because ValuesToTexts rewrites every size box from
  // m_values and would drop typed sizes not yet read.
  ControlsToValues();
  TextsToValues();
  ApplyDefaultPaper(DefaultPrinterPaper(m_iPpiX), m_values.sizes);
  ValuesToTexts();
  // Qt keeps override cursors on a stack, so each set needs exactly one restore; an early return
  // added above would have to restore it too.
  QApplication::restoreOverrideCursor();
}

void CEditorSettingsDialog::accept() {
  // Read back before the base class closes the dialog, so the caller finds the final values when
  // exec() returns.
  ControlsToValues();
  TextsToValues();
  QDialog::accept();
}
