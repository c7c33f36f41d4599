#pragma once
// The small editor window of the check-box and radio rows: painted whole by its row into
// an image through the device context, clicks and focus changes handed to the row, every
// press, release and key kept (a list or dialog behind it must not act on them).
#include <QWidget>

#include "gdi/DC.h"
#include "proptree/OptionTreeItem.h"

class IItemWindowOwner {
 public:
  virtual ~IItemWindowOwner() = default;
  // Nothing is painted while false (the row has left its tree).
  virtual bool CanPaintWindow() const = 0;
  virtual void PaintWindow(CDC& dc, const CRect& client) = 0;
  virtual void ClickAt(const CPoint& pt) = 0;
  virtual void FocusGained() = 0;
  virtual void FocusLost(QWidget* next, Qt::FocusReason reason) = 0;
};

class COptionTreeItemWindow : public QWidget {
  Q_OBJECT
 public:
  COptionTreeItemWindow(IItemWindowOwner* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  IItemWindowOwner* m_pOwner;
};

// A row whose editor is such a window: shown, placed and focused on activation, hidden on
// commit, closed without notification by selection changes; a focus move to another
// widget of the tree's window ends the edit (notified or not, as the kind says). A popup's
// focus, another window and the tree's own move while hiding end nothing.
class COptionTreeWindowItem : public COptionTreeItem, public IItemWindowOwner {
 public:
  bool HasFocus() const { return m_bFocus; }

  void OnActivate() override;
  void OnRefresh() override;
  void OnCommit() override;
  void OnDeselect() override;
  void OnSelect() override;

  bool CanPaintWindow() const override { return GetTree() != nullptr; }
  void FocusGained() override { m_bFocus = true; }
  void FocusLost(QWidget* next, Qt::FocusReason reason) override;

 protected:
  // Makes the row's window (hidden, on the value rectangle, in the tree's font).
  QWidget* MakeWindow();
  void PlaceWindow();
  // Whether ending the edit by a focus move notifies (CommitChanges' argument).
  virtual bool NotifyOnFocusMove() const = 0;

  bool m_bFocus = false;
};
