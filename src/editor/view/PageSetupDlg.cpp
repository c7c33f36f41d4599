/*
 * Edits the margins in millimetre spin boxes and converts to and from hundredths of a millimetre.
 * The index order left, right, top, bottom ties the names, labels, boxes and both conversions
 * together, so it can only be changed in all of them at once.
 */
#include "editor/view/PageSetupDlg.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Object names that MarginBox looks up, spelled like the profile keys OnFilePageSetup writes.
const char* const kNames[4] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
const char* const kLabels[4] = {"&Left:", "&Right:", "&Top:", "&Bottom:"};
}  // namespace

CPageSetupDlg::CPageSetupDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("57605"));
  setWindowTitle(QStringLiteral("Page Setup"));
  auto* group = new QGroupBox(QStringLiteral("Margins (millimeters)"), this);
  auto* form = new QFormLayout(group);
  for (int i = 0; i < 4; ++i) {
    m_apBoxes[i] = new QDoubleSpinBox(group);
    m_apBoxes[i]->setObjectName(QString::fromLatin1(kNames[i]));
    // The spin box clamps what SetMargins gives it: a margin of -100 comes back from GetMargins as
    // 0, and 60000 as 50000.
    m_apBoxes[i]->setRange(0.0, 500.0);
    m_apBoxes[i]->setDecimals(2);
    m_apBoxes[i]->setSuffix(QStringLiteral(" mm"));
    form->addRow(QString::fromLatin1(kLabels[i]), m_apBoxes[i]);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

void CPageSetupDlg::SetMargins(const SPageMargins& margins) {
  const int values[4] = {margins.m_nLeft, margins.m_nRight, margins.m_nTop, margins.m_nBottom};
  for (int i = 0; i < 4; ++i) m_apBoxes[i]->setValue(values[i] / 100.0);
}

SPageMargins CPageSetupDlg::GetMargins() const {
  // Rounds because a product such as 0.29 * 100.0 falls just below 29 in binary floating point,
  // and a plain cast would give 28.
  auto value = [this](int i) { return int(std::lround(m_apBoxes[i]->value() * 100.0)); };
  return SPageMargins{value(0), value(1), value(2), value(3)};
}

QDoubleSpinBox* CPageSetupDlg::MarginBox(const QString& name) const {
  for (QDoubleSpinBox* box : m_apBoxes)
    if (box->objectName() == name) return box;
  return nullptr;
}
