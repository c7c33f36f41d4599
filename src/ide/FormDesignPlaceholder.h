#pragma once
// The form design document and view until the form designer is in the tree: an empty
// document and a view that says so, so the second template and File New's choice exist.
#include "ui/Document.h"

class CFormDesignPlaceholderDoc : public CDocument {};

class CFormDesignPlaceholderView : public CView {
  Q_OBJECT

 public:
  explicit CFormDesignPlaceholderView(QWidget* pParent = nullptr);

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
};
