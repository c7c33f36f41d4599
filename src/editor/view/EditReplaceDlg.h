#pragma once
// CEditReplaceDlg: the modal Replace dialog of the script editor. It finds and replaces
// in its owner edit view, in the whole text or inside the block that was selected when
// it opened, never upwards and never wrapping. Its found flag makes the first press of
// Replace or Replace All a plain search; every failed search shows the not-found message
// and moves the search start back to the block's (or the text's) start. Each control's
// object name is its number. GUI thread only.
#include <QDialog>

#include "editor/view/ColorEditView.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CEditReplaceDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CEditReplaceDlg(CColorEditView* owner);

  void SetFields(const SReplaceFields& fields);
  const SReplaceFields& GetFields() const { return m_fields; }
  bool FindAndHighlight();
  bool IsFound() const { return m_bFound; }
  CTextPosition GetFoundPosition() const { return m_ptFoundAt; }

  QLineEdit* TextEdit() const { return m_pText; }
  QLineEdit* NewTextEdit() const { return m_pNewText; }

 public slots:
  void OnFindNext();
  void OnReplace();
  void OnReplaceAll();
  void OnCancel();

 private:
  void ReadControls();
  void UpdateButtons();
  // Replaces the selected match and moves the block and the found position past it.
  void ReplaceMatch();

  CColorEditView* m_pOwner;
  bool m_bFound = false;
  CTextPosition m_ptFoundAt;
  SReplaceFields m_fields;
  QLineEdit* m_pText;
  QLineEdit* m_pNewText;
  QCheckBox* m_pWholeWord;
  QCheckBox* m_pMatchCase;
  QRadioButton* m_pSelection;
  QRadioButton* m_pWholeFile;
  QPushButton* m_pFindNext;
  QPushButton* m_pReplace;
  QPushButton* m_pReplaceAll;
  QPushButton* m_pCancel;
};
