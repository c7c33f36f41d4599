#pragma once
// The Page Setup dialog of the script editor: the four page margins, shown in
// millimetres and kept in hundredths of a millimetre. A dialog of our own, because the
// system's page-setup dialog cannot leave out orientation and paper. GUI thread only.
#include <QDialog>

class QDoubleSpinBox;

struct SPageMargins {
  int m_nLeft = 1000;  // hundredths of a millimetre
  int m_nRight = 1000;
  int m_nTop = 1000;
  int m_nBottom = 1000;
};

class CPageSetupDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPageSetupDlg(QWidget* parent = nullptr);
  void SetMargins(const SPageMargins& margins);
  SPageMargins GetMargins() const;
  // The spin box of a margin by its profile name ("LeftMargin" ...), for tests.
  QDoubleSpinBox* MarginBox(const QString& name) const;

 private:
  QDoubleSpinBox* m_apBoxes[4];
};
