#include "forms/window/FormWidgets.h"

CXMLFormTabControl::CXMLFormTabControl(QWidget* parent) : QTabBar(parent), CFormChild(this) {
  // A selection change reaches the form as the control's notification.
  connect(this, &QTabBar::currentChanged, this, [this](int) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnNotify(this, GetDlgCtrlID(), TCN_SELCHANGE, 0);
  });
}

int32_t CXMLFormTabControl::InsertItem(int32_t index, const std::string& text) {
  return insertTab(index, QString::fromStdString(text));
}
