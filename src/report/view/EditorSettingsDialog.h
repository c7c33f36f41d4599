#pragma once
// The report designer's settings dialog (paper, margins, grid, colours, restraint, zoom),
// sizes shown in the chosen units. The caller fills Values() before exec() and reads them
// after an OK. Only a size box the user typed in is taken back, so switching units back and
// forth gives the same pixels. GUI thread only.
#include <QDialog>

#include "report/model/ReportViewSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class CColorStatic;

struct CEditorSettingsValues {
  COLORREF crPaper = 0xFFFFFF, crGrid = 0, crMargin = 0;
  bool bGrid = false, bSnap = false, bMargins = false;
  int32_t iRestraintIndex = 2;  // 0 "Margin", 1 "Paper", 2 "None"
  int32_t iUnits = 0;
  int32_t iZoomStep = 1, iZoomLevel = 100;  // percent
  hx::report::EditorSizes sizes;
};

class CEditorSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // ppiX, ppiY: the screen's resolution (0: the process's screen value).
  explicit CEditorSettingsDialog(QWidget* parent = nullptr, int32_t ppiX = 0, int32_t ppiY = 0);
  CEditorSettingsValues& Values() { return m_values; }
  // Shows the values (call after filling them, before exec()).
  void ValuesToControls();
  void accept() override;

 private:
  void ValuesToTexts();
  void TextsToValues();
  void ControlsToValues();
  void OnDefault();

  CEditorSettingsValues m_values;
  int32_t m_iPpiX, m_iPpiY;
  int32_t m_iShownUnits = 0;
  CColorStatic* m_pSwatch[3] = {};
  QCheckBox* m_pGrid = nullptr;
  QCheckBox* m_pSnap = nullptr;
  QCheckBox* m_pMargins = nullptr;
  QRadioButton* m_pRestraint[3] = {};
  QComboBox* m_pUnits = nullptr;
  QSpinBox* m_pZoomStep = nullptr;
  QSpinBox* m_pZoomLevel = nullptr;
  QLineEdit* m_pSize[hx::report::kSizeFieldCount] = {};
  bool m_bChanged[hx::report::kSizeFieldCount] = {};
};
