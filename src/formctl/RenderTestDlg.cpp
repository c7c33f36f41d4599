#include "formctl/RenderTestDlg.h"

#include <QPainter>

#include "builtins/VMVirtualOpSys.h"
#include "engine/CAppContext.h"
#include "engine/VMFacade.h"
#include "gdi/Color.h"
#include "ui/QtDC.h"

VMPageCreateParams RenderTestDlg::RenderPageParameters;

RenderTestDlg::RenderTestDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Render Test"));
  resize(480, 360);
}

void RenderTestDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const CRect client(0, 0, width(), height());
  {
    CQtDC dc(&painter);
    dc.FillSolidRect(client, RGB(255, 255, 250));

    // The record is positional: the client's left, 5, right and bottom.
    RenderPageParameters = VMPageCreateParams{client.left, 5, client.right, client.bottom, &dc, 1, 1.0};
    {
      AppEnvFieldMap values;  // outlives the facade it is attached to
      VMFacade facade(false, nullptr);
      facade.AttachValueMap(&values, false);
      facade.GetCore().GetInterpreter().SetDebuggerHook(nullptr);
      facade.m_poDebuggerHook = nullptr;
      facade.GetCore().GetMachine().m_poPageParameters = &RenderPageParameters;
      // The run goes ahead after a failed compile: the engine reports both itself.
      facade.CompileText(m_sScriptText.c_str());
      facade.RunEntry("RenderPage");
      facade.GetCore().GetMachine().m_poPageParameters = nullptr;
    }
    // The device context ends with this paint; no later page may draw through it.
    RenderPageParameters.pDC = nullptr;
  }
}
