#pragma once
// RenderTestDlg: a dialog that paints its client area by running a script. Every paint
// compiles the script text with an engine of its own and calls the script's "RenderPage";
// a Page the script makes draws on the dialog from y = 5 down to the client's bottom.
//
// RenderPageParameters is the one page-creation record all these dialogs share: it holds
// the paint's device context only while a paint runs (cleared afterwards, so no page can
// reach a painter that has ended). Compile and run errors are reported by the engine
// itself; the background is painted whatever the script does. GUI thread only.
#include <QDialog>

#include <string>

#include "runtime/print/VMPageCreateParams.h"

class RenderTestDlg : public QDialog {
 public:
  explicit RenderTestDlg(QWidget* parent = nullptr);

  void SetScriptText(const std::string& text) { m_sScriptText = text; }
  const std::string& GetScriptText() const { return m_sScriptText; }

  static VMPageCreateParams RenderPageParameters;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string m_sScriptText;
};
