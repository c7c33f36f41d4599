#pragma once
// The form children that need no control class of their own: the label (a static text),
// the tab control, and the placeholder that stands in for a kind whose control is not
// built yet (a bare child at its rectangle with its id and style, no value).
#include <QLabel>
#include <QTabBar>
#include <QWidget>

#include "formctl/FormChild.h"
#include "formctl/FormStyles.h"

// The tab control's selection change, as its notification code.
constexpr uint32_t TCN_SELCHANGE = uint32_t(-551);

class CXMLFormLabel : public QLabel, public CFormChild {
 public:
  explicit CXMLFormLabel(QWidget* parent = nullptr) : QLabel(parent), CFormChild(this) {}
  const char* GetWindowClassName() const override { return "Static"; }
};

class CXMLFormTabControl : public QTabBar, public CFormChild {
 public:
  explicit CXMLFormTabControl(QWidget* parent = nullptr);
  const char* GetWindowClassName() const override { return "SysTabControl32"; }
  int32_t InsertItem(int32_t index, const std::string& text);
};

class CXMLFormPlaceholder : public QWidget, public CFormChild {
 public:
  explicit CXMLFormPlaceholder(int32_t kind, QWidget* parent = nullptr)
      : QWidget(parent), CFormChild(this), m_iKind(kind) {}
  int32_t GetKind() const { return m_iKind; }

 private:
  int32_t m_iKind;
};
