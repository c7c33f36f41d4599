#pragma once
// The colour grid popup: 40 named colours in rows of eight, an optional default box above
// and an optional custom box below that runs the colour dialog. The property tree's colour
// row and the colour picker button both use it; a style record holds what differs between
// the two (names, sizes, the automatic value and the look of the chosen cell). The geometry,
// the mouse mapping, the keys and the placement are pure functions of the layout so they
// can be checked without a window.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "gdi/DC.h"

// The popup's messages to its owner (the colour in wParam), with the system's numbers.
enum : uint32_t {
  WM_COLORPOPUP_PREVIEW = 2025,
  WM_COLORPOPUP_OPEN = 2026,
  WM_COLORPOPUP_CLOSE = 2027,
  WM_COLORPOPUP_ACCEPT = 2028,
  WM_COLORPOPUP_CANCEL = 2029,
};

// Cell numbers beside 0..39.
enum : int { CELL_NONE = -1, CELL_CUSTOM = -2, CELL_DEFAULT = -3 };

// The colour the picker button stands for "automatic".
constexpr COLORREF kAutomaticColor = 0xFF000000u;

struct ColorTableEntry {
  COLORREF crColor;
  const char* szName;
};
constexpr int kColorTableCount = 40;
extern const ColorTableEntry OptionTreeColorTable[kColorTableCount];
extern const ColorTableEntry ColorPickerTable[kColorTableCount];

struct ColorPopupStyle {
  const ColorTableEntry* pTable = OptionTreeColorTable;
  int iMargin = 2;
  int iBoxSize = 18;
  // Chosen cells and default box in the half-tone of BTNHIGHLIGHT on BTNFACE (the tree's
  // look), else solid BTNHIGHLIGHT cells and a 3DLIGHT default box (the picker's).
  bool bDitherChosen = true;
  // The default box holds a swatch of the default colour inside its frame (the tree's).
  bool bDefaultSwatch = true;
  // A chosen custom box shows sunken (the picker's).
  bool bSunkenChosenCustom = false;

  static ColorPopupStyle Item();
  // The picker's margin is the edge width; a box too small for a swatch grows.
  static ColorPopupStyle Picker(int edge);
};

struct ColorPopupLayout {
  ColorPopupStyle style;
  int nCount = kColorTableCount;
  int nColumns = 8;
  int nRows = 5;
  bool bDefault = false;
  bool bCustom = false;
  CRect rcDefault;
  CRect rcCustom;
  CSize size;  // the window's

  // text: the larger extent of the two texts in the popup's font (ignored when neither
  // box exists).
  static ColorPopupLayout Make(const ColorPopupStyle& style, bool hasDefault, bool hasCustom, CSize text);

  // The cell's client rectangle; an empty one for a cell that does not exist.
  CRect CellRect(int cell) const;
  int RowOf(int cell) const;
  int ColumnOf(int cell) const;
  int CellIndexAt(int row, int column) const;
  // The cell a mouse point (client coordinates) is over; CELL_NONE for none.
  int CellAtPoint(const CPoint& point) const;
  // The cell an arrow key (Qt key code) moves to from the hot cell; hot for other keys.
  int NextCell(int key, int hot) const;
  // The cell shown as chosen for the colour the popup opens with.
  int ChosenCell(COLORREF color, COLORREF automatic) const;
};

// Where a popup of that size opens at a point: kept inside the screen rectangle, and
// above the owner (by its height) when it would pass the bottom.
CRect PlaceColorPopup(const CPoint& point, const CSize& size, int ownerHeight, const CRect& screen);

class CColorGridPopup : public QWidget {
  Q_OBJECT
 public:
  // Opens at once at the screen point. automatic is what the default box stands for (and
  // reports); the owner hears the popup through the signals below, connected directly.
  CColorGridPopup(const ColorPopupStyle& style, const CPoint& point, COLORREF color, COLORREF automatic,
                  QWidget* owner, const std::string& defaultText, const std::string& customText);
  ~CColorGridPopup() override;

  const ColorPopupLayout& Layout() const { return m_layout; }
  int GetHotCell() const { return m_nHotCell; }
  int GetChosenCell() const { return m_nChosenCell; }
  COLORREF GetCurrentColor() const { return m_crCurrent; }
  COLORREF GetInitialColor() const { return m_crInitial; }
  bool IsChildDialogOpen() const { return m_bChildDialog; }
  // The name under a client point, empty outside the colour cells.
  std::string TipAt(const CPoint& point) const;

  void SetHotCell(int cell);
  // Ends the popup with an accept or a cancel (reported once) and closes it.
  void Finish(bool accept);
  // Closes the popup without any report (its owner is going away).
  void Dismiss();

  // Paints the whole popup (the paint event's work) on any device context.
  void PaintPopup(CDC& dc);

 signals:
  void preview(quint32 color);
  void accepted(quint32 color);
  void cancelled(quint32 color);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PaintCell(CDC& dc, int cell);
  void PaintChosenBackground(CDC& dc, const CRect& rect, bool chosen);
  void PaintBoxEdge(CDC& dc, const CRect& rect, bool hot, bool chosen);
  void Report(uint32_t message, COLORREF color);

  ColorPopupLayout m_layout;
  int m_nHotCell = CELL_NONE;
  int m_nChosenCell = CELL_NONE;
  std::string m_strDefaultText;
  std::string m_strCustomText;
  CRect m_rcWindow;
  COLORREF m_crInitial = 0;
  COLORREF m_crCurrent = 0;
  COLORREF m_crDefault = 0;
  QPointer<QWidget> m_pParent;
  bool m_bChildDialog = false;
  bool m_bFinished = false;
};
