#pragma once
// The frame that groups controls (kind label.box) and, filling only, the frame of a
// sub-form. It lies beside the controls it frames, below them in the stacking order, and
// collects the controls inside its rectangle so the form can show, hide, enable and
// disable them as one group. The list is made once per run and not kept up to date.
//
// Collecting gives each framed control the focus in turn (the form hears each) and then
// gives the focus back. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "formctl/FormChild.h"
#include "gdi/Color.h"

class CDC;

class CXMLFormGroupBox : public QWidget, public CFormChild {
 public:
  CXMLFormGroupBox(COLORREF back, COLORREF text, bool fillOnly = false, QWidget* parent = nullptr);

  bool Create(const std::string& caption, uint32_t style, const CRect& rect, QWidget* parent, int32_t id);
  const char* GetWindowClassName() const override { return "Button"; }

  // The controls of parent inside the frame control frameId (widgets with a control id,
  // depth first in child order); a box when frameId names no child.
  void CollectFramedControls(QWidget* parent, int32_t frameId, bool enabled);
  void ShowGroup(bool show);
  void EnableGroup(bool enable);
  void EnableFramedControls(bool enable);
  const std::vector<QPointer<QWidget>>& GetFramedWindows() const { return m_vFramed; }
  bool IsGroupEnabled() const { return m_bEnabled; }

  // The rectangle holds its left and top edges, not its right and bottom ones.
  static bool IsRectInside(const CRect& frame, const CRect& rect);
  // Paints the group's background; answers 1.
  int OnEraseBkgnd(CDC& dc);

  COLORREF m_crBack;
  COLORREF m_crText;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void CollectFramedWindow(QWidget* widget);
  bool m_bEnabled = true;
  QPointer<QWidget> m_pFrame;
  QPointer<QWidget> m_pParent;
  CRect m_rcFrame;
  std::vector<QPointer<QWidget>> m_vFramed;
  bool m_bFillOnly;
};
