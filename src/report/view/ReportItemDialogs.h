#pragma once
// The property dialogs of the seven report items and the modal column dialog, built in
// code; every control's id is its object name (OK 1, Cancel 2). Each dialog only moves
// values between its widgets and the values records of ReportItemValues.h, which hold the
// rules. Colours come from the shell's colour dialog, fonts from ChooseReportFont, the
// picture's file from the file chooser: all seams tests replace. GUI thread only.
#include <QDialog>

#include "report/model/ReportEntities.h"
#include "report/model/ReportItemValues.h"
#include "report/view/ReportPropertyDlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class CColorStatic;
class CExListBox;
class CPicturePreview;

namespace hx::report {

// One group of a line look: shown check (none for the line item), thickness, style combo,
// swatch and "Color..." (which ticks the check).
struct LineGroupControls {
  QCheckBox* pShow = nullptr;
  QSpinBox* pThickness = nullptr;
  QComboBox* pStyle = nullptr;
  CColorStatic* pSwatch = nullptr;
  QPushButton* pColor = nullptr;
  BorderValues Get() const;
  void Set(const BorderValues& values);
};

// The three justification radios and their group.
struct AlignmentControls {
  QRadioButton* pRadio[3] = {nullptr, nullptr, nullptr};
  int32_t Get() const;
  void Set(int32_t value);
};

}  // namespace hx::report

class CReportBoxProperties : public CReportPropertyDlg {
  Q_OBJECT

 public:
  CReportBoxProperties();
  void SetValues() override;

 protected:
  CReportBoxProperties(uint32_t templateId, const char* caption);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  QLineEdit* m_pName = nullptr;
  QCheckBox* m_pFill = nullptr;
  CColorStatic* m_pFillSwatch = nullptr;
  hx::report::LineGroupControls m_border;
};

class CReportEllipseProperties : public CReportBoxProperties {
  Q_OBJECT

 public:
  CReportEllipseProperties();
};

class CReportLineProperties : public CReportPropertyDlg {
  Q_OBJECT

 public:
  CReportLineProperties();
  void SetValues() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  QLineEdit* m_pName = nullptr;
  hx::report::LineGroupControls m_line;
};

// Label and field: the font, its colour and the justification.
class CReportTextProperties : public CReportPropertyDlg {
  Q_OBJECT

 public:
  void SetValues() override;

 protected:
  CReportTextProperties(uint32_t templateId, const char* caption, bool label);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  bool m_bLabel;
  hx::report::FontValues m_font;
  QLineEdit* m_pName = nullptr;
  QLineEdit* m_pFieldText = nullptr;
  QPlainTextEdit* m_pLabelText = nullptr;
  hx::report::AlignmentControls m_align;
};

class CReportLabelProperties : public CReportTextProperties {
  Q_OBJECT

 public:
  CReportLabelProperties();
};

class CReportFieldProperties : public CReportTextProperties {
  Q_OBJECT

 public:
  CReportFieldProperties();
};

class CReportPictureProperties : public CReportPropertyDlg {
  Q_OBJECT

 public:
  CReportPictureProperties();
  void SetValues() override;
  CPicturePreview* Preview() const { return m_pPreview; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnBrowse();
  QLineEdit* m_pName = nullptr;
  QLineEdit* m_pFile = nullptr;
  CPicturePreview* m_pPreview = nullptr;
  hx::report::LineGroupControls m_border;
};

class CReportGridProperties : public CReportPropertyDlg {
  Q_OBJECT

 public:
  CReportGridProperties();
  void SetValues() override;
  int32_t GetUnits() const { return m_iUnits; }
  // The dialog's own columns, in the list's order.
  std::vector<const CReportEditorColumn*> ListedColumns() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void FillList();
  void OnAdd();
  void OnEdit();
  void OnMove(int step);
  void OnDelete();
  CColumnContainer m_columns;
  int32_t m_iUnits = 0;
  QLineEdit* m_pName = nullptr;
  QSpinBox* m_pLinesPerInch = nullptr;
  CExListBox* m_pList = nullptr;
  QComboBox* m_pUnits = nullptr;
  hx::report::LineGroupControls m_border, m_columnLine, m_rowLine;
};

// One grid column, modal; the width in the grid dialog's units.
class CColumnDialog : public QDialog {
  Q_OBJECT

 public:
  CColumnDialog(QWidget* parent, CReportEditorColumn* column, int32_t units);
  // The column made by an OK without one given (owned by the caller), else the one given.
  CReportEditorColumn* GetColumn() const { return m_pColumn; }
  void accept() override;

 private:
  CReportEditorColumn* m_pColumn;
  int32_t m_iUnits;
  hx::report::FontValues m_font;
  QLineEdit* m_pName = nullptr;
  QLineEdit* m_pWidth = nullptr;
  hx::report::AlignmentControls m_align;
};
