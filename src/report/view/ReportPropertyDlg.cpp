/*
 * Shows an item's property dialog, brackets its writes and runs the font choice.
 * ShowReportItemDialog creates the window on first use and reuses it afterwards, refilling it from
 * the item each time. A dialog's OK calls PrepareWrite before it changes the item and FinishWrite
 * after. ChooseReportFont uses the chooser set through SetReportFontChooser, or else a dialog
 * built around Qt's font page.
 */
#include "report/view/ReportPropertyDlg.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/model/DiagramEntityContainer.h"
#include "report/view/ReportControls.h"
#include "ui/ShellSeams.h"

CReportPropertyDlg::CReportPropertyDlg(uint32_t templateId, const char* caption) : CDiagramPropertyDlg(templateId) {
  setWindowTitle(QString::fromUtf8(caption));
  setObjectName(QString::number(templateId));
}

CReportPropertyDlg::~CReportPropertyDlg() = default;

// Has to run before the item changes, since the snapshot is meant to hold the old state. An item
// without a parent container gets neither snapshot nor modified mark.
void CReportPropertyDlg::PrepareWrite() {
  if (GetEntity() == nullptr) return;
  if (CDiagramEntityContainer* container = GetEntity()->GetParent()) {
    container->Snapshot();
    container->SetModified(true);
  }
}

void CReportPropertyDlg::FinishWrite() {
  hide();
  Redraw();
}

namespace hx::report {

bool ShowReportItemDialog(CDiagramEntity& item, QWidget* parent, bool show) {
  auto* dialog = dynamic_cast<CReportPropertyDlg*>(item.GetPropertyDialog());
  if (dialog == nullptr) return false;
  // Hiding a dialog that was never created also counts as success and doesn't create it.
  if (!show) {
    if (dialog->HasWindow()) dialog->ShowWindow(false);
    return true;
  }
  if (!dialog->HasWindow() && !dialog->Create(dialog->GetTemplateId(), parent)) return false;
  dialog->SetRedrawWindow(parent);
  dialog->ShowWindow(true);
  // Must follow Create, because the item dialogs' SetValues does nothing without a window.
  dialog->SetValues();
  dialog->SetFocus();
  return true;
}

namespace {

ReportFontChooser& FontChooserSlot() {
  static ReportFontChooser chooser;
  return chooser;
}

// Qt's font page with the colour the report fonts carry: a swatch and "Color...".
bool RunQtFontChooser(QWidget* parent, FontValues& font) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Font"));
  auto* page = new QFontDialog(&dialog);
  // QFontDialog is a window by default; this flag embeds it as a plain child.
  page->setWindowFlags(Qt::Widget);
  page->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
  QFont initial(QString::fromStdString(font.sFace));
  // A height of 0 or less keeps Qt's default size.
  if (font.iHeightTenths > 0) initial.setPointSizeF(FontChooserPointSize(font.iHeightTenths));
  initial.setBold(font.bBold);
  initial.setItalic(font.bItalic);
  initial.setUnderline(font.bUnderline);
  initial.setStrikeOut(font.bStrikeOut);
  page->setCurrentFont(initial);
  auto* swatch = new CColorStatic(&dialog);
  swatch->SetColor(font.crColor);
  auto* colour = new QPushButton(QStringLiteral("&Color..."), &dialog);
  QObject::connect(colour, &QPushButton::clicked, &dialog, [&dialog, swatch] {
    COLORREF chosen = swatch->GetColor();
    if (hx::ui::ShellDialogs().ChooseColor(&dialog, chosen, CC_RGBINIT | CC_FULLOPEN, &chosen)) swatch->SetColor(chosen);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(swatch);
  row->addWidget(colour);
  row->addStretch();
  row->addWidget(buttons);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(page);
  layout->addLayout(row);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The caller's font is changed only from here on, so Cancel leaves it as it was.
  const QFont chosen = page->currentFont();
  font.sFace = chosen.family().toStdString();
  font.iHeightTenths = TenthsOfPointSize(chosen.pointSizeF());
  // Any weight above normal counts as bold, so a medium or demi-bold face comes back as bold.
  font.bBold = chosen.weight() > QFont::Normal;
  font.bItalic = chosen.italic();
  font.bUnderline = chosen.underline();
  font.bStrikeOut = chosen.strikeOut();
  font.crColor = swatch->GetColor();
  return true;
}

}  // namespace

void SetReportFontChooser(ReportFontChooser chooser) { FontChooserSlot() = std::move(chooser); }

bool ChooseReportFont(QWidget* parent, FontValues& font) {
  if (FontChooserSlot()) return FontChooserSlot()(parent, font);
  return RunQtFontChooser(parent, font);
}

}  // namespace hx::report
