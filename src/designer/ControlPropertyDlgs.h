#pragma once
// The two small property dialogs of the form controls. The button dialog (template 130)
// edits title and name of the button, check box, radio button, group box and static text;
// the edit dialog (template 137) edits the name of the edit box, combo box, list box and
// date picker. Both write back only when "Apply" (1060) is pressed; the controls carry their
// template's ids as object names (1056 title, 1006 name, 1060 Apply), which tests use.
//
// RegisterControlPropertyDialogs installs the maker the controls' holders ask at their
// first showing. GUI thread only.
#include <QLineEdit>
#include <QPushButton>

#include "designer/DiagramPropertyDlg.h"

enum : int { IDC_EDIT_TITLE = 1056, IDC_EDIT_NAME = 1006, IDC_BUTTON_APPLY = 1060 };

class CButtonPropertyDlg : public CDiagramPropertyDlg {
 public:
  explicit CButtonPropertyDlg(QWidget* parent = nullptr);
  void SetValues() override;
  void OnApply();

  QLineEdit* m_editTitle = nullptr;
  QLineEdit* m_editName = nullptr;

 protected:
  bool OnInitDialog() override;
};

class CEditPropertyDlg : public CDiagramPropertyDlg {
 public:
  explicit CEditPropertyDlg(QWidget* parent = nullptr);
  void SetValues() override;
  void OnApply();

  QLineEdit* m_editName = nullptr;

 protected:
  bool OnInitDialog() override;
};

namespace hx {
// The controls' dialogs by template id (130 button, 137 edit) from now on.
void RegisterControlPropertyDialogs();
}  // namespace hx
