#pragma once
// The form's "Settings" dialog (template 126): form name and caption, background and text
// colours, form size, grid size and margins. The caller fills the public fields, runs it
// modally and reads them back after OK. OK refuses a field that is not a number, and a
// form or grid size below 1, naming the field, and stays open; Cancel changes nothing.
// GUI thread only.
#include <QDialog>
#include <QString>

#include <cstdint>

#include "gdi/GdiObjects.h"

class CColorButton;
class QLineEdit;

enum : int {
  IDC_SETTINGS_BACK = 1012,
  IDC_SETTINGS_TEXT = 1015,
  IDC_FORM_HEIGHT = 1017,
  IDC_FORM_WIDTH = 1009,
  IDC_GRID_HEIGHT = 1029,
  IDC_GRID_WIDTH = 1022,
  IDC_MARGIN_LEFT = 1039,
  IDC_MARGIN_TOP = 1046,
  IDC_MARGIN_RIGHT = 1049,
  IDC_MARGIN_BOTTOM = 1052,
  IDC_FORM_NAME = 1004,
  IDC_FORM_CAPTION = 1007,
};

class CDialogSettings : public QDialog {
 public:
  explicit CDialogSettings(QWidget* parent = nullptr);

  // Fills the controls from the fields and shows the dialog modally; 1 on OK, 2 on Cancel.
  int DoModal();
  // Puts the fields into the controls (DoModal starts with it).
  void FillControls();
  // Reads the controls into the fields; false (with a message) when one is refused.
  bool ReadControls();

  int32_t m_iFormHeight = 0, m_iFormWidth = 0;
  int32_t m_iGridHeight = 0, m_iGridWidth = 0;
  int32_t m_iLeftMargin = 0, m_iTopMargin = 0, m_iBottomMargin = 0, m_iRightMargin = 0;
  QString m_sFormCaption, m_sFormName;
  COLORREF m_clrBackground = 0, m_clrText = 0;

 protected:
  void accept() override;

 private:
  QLineEdit* Edit(int id) const;
  CColorButton* m_pBack = nullptr;
  CColorButton* m_pText = nullptr;
};
