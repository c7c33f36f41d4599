#pragma once
// The hyperlink row: a link text in the value column, opened through the desktop's opener
// when the user clicks the text or activates the row. Unlike other kinds its window stays
// shown over the value whenever the row is drawn and paints the link itself (the tree
// draws no value for it); the text changes colour and underline under the mouse and after
// a visit as the option bits say, and the cursor over it is the link cursor. Hover ends on
// a 100 ms timer that reads the cursor through the tree's cursor source, so the look comes
// back even when no mouse event follows the leave. GUI thread.
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>

#include "proptree/OptionTreeItem.h"

class COptionTreeItemHyperLink;

// The row's window: paints through the row, hands the mouse and focus to it.
class COptionTreeHyperLinkWindow : public QWidget {
 public:
  COptionTreeHyperLinkWindow(COptionTreeItemHyperLink* item, QWidget* parent);
  QTimer& HoverTimer() { return m_timer; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  COptionTreeItemHyperLink* m_pItem;
  QTimer m_timer;
};

class COptionTreeItemHyperLink : public COptionTreeItem {
 public:
  enum : uint32_t {
    LINK_UNDERLINE = 0x100,
    LINK_UNDERLINE_HOVER = 0x200,
    LINK_USE_VISITED = 0x400,
    LINK_USE_HOVER = 0x40000,
  };
  static constexpr int kHoverTimerId = 1000;
  static constexpr int kHoverPeriodMs = 100;

  COptionTreeItemHyperLink();
  ~COptionTreeItemHyperLink() override;

  // False without a tree or when the window exists already.
  bool CreateHyperLinkItem(uint32_t options, const std::string& text, COLORREF link, COLORREF hover,
                           COLORREF visited);
  void SetLinkText(const std::string& text) { m_strLinkText = text; }
  const std::string& GetLinkText() const { return m_strLinkText; }
  void SetLinkColor(COLORREF c) { m_crLink = c; }
  COLORREF GetLinkColor() const { return m_crLink; }
  void SetHoverColor(COLORREF c) { m_crHover = c; }
  COLORREF GetHoverColor() const { return m_crHover; }
  void SetVisitedColor(COLORREF c) { m_crVisited = c; }
  COLORREF GetVisitedColor() const { return m_crVisited; }
  void SetVisited(bool visited) { m_bVisited = visited; }
  bool IsVisited() const { return m_bVisited; }
  // The cursor shown over the text; null puts the default hand back, so the cursor is
  // always one that shows.
  void SetLinkCursor(const QCursor* cursor);
  const QCursor& GetLinkCursor() const { return m_cursor; }

  bool IsHovering() const { return m_bHover; }
  bool IsHoverTimerActive() const;
  bool HasFocus() const { return m_bFocus; }
  const CRect& GetTextRect() const { return m_rcText; }
  COptionTreeHyperLinkWindow* GetLinkWindow() const;
  // The text's colour and whether it is underlined in the present state.
  COLORREF TextColor() const;
  bool IsUnderlined() const;

  // ---- what the window hands on (window coordinates)
  void PaintWindow(CDC& dc, const CRect& client);
  void MouseMoveAt(const CPoint& pt);
  void LeftReleaseAt(const CPoint& pt);
  // Timer 1000: ends the hover when the cursor has left the text.
  void HoverTick();
  void FocusGained() { m_bFocus = true; }
  void FocusLost(QWidget* next);

  // ---- slots
  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnExpand(bool expanded) override;
  void ShowEditor(bool show) override;
  std::string GetValueText() const override { return m_strLinkText; }

 private:
  void PlaceWindow();
  void OpenLink();

  bool m_bFocus = false;
  COLORREF m_crLink = RGB(0, 0, 255);
  COLORREF m_crHover = RGB(0, 0, 255);
  COLORREF m_crVisited = RGB(0, 0, 255);
  bool m_bVisited = false;
  std::string m_strLinkText;
  QCursor m_cursor{Qt::PointingHandCursor};
  CRect m_rcText;
  bool m_bHover = false;
  CFont m_fontUnderline;
};
