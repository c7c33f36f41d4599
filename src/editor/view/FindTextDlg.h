#pragma once
// CFindTextDlg: the modal Find dialog of the script editor. It searches its owner view
// from the search start with wrap-around, selects the first match and closes with OK; a
// miss shows the not-found message, moves the search start to the top and stays open.
// Cancel keeps the boxes as the user left them, so the Find command can store them.
// Each control's object name is its number, so tests find them. GUI thread only.
#include <QDialog>

#include "editor/view/ColorTextView.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFindTextDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CFindTextDlg(CColorTextView* owner);

  void SetFields(const SFindTextFields& fields);
  // The fields as the controls left them (read on Find Next and Cancel).
  const SFindTextFields& GetFields() const { return m_fields; }

  QLineEdit* TextEdit() const { return m_pText; }
  QPushButton* FindNextButton() const { return m_pFindNext; }

 public slots:
  void OnFindNext();
  void OnCancel();

 private:
  void ReadControls();
  void UpdateFindNext();

  CColorTextView* m_pOwner;
  SFindTextFields m_fields;
  QLineEdit* m_pText;
  QCheckBox* m_pWholeWord;
  QCheckBox* m_pMatchCase;
  QRadioButton* m_pUp;
  QRadioButton* m_pDown;
  QPushButton* m_pFindNext;
  QPushButton* m_pCancel;
};
