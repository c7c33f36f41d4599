#pragma once
// The image row and its popup grid. The row shows the chosen picture of its image list
// (grey when it cannot be edited) and, with IMAGE_SHOW_TEXT, the picture's text; a click on
// the active row opens the popup, and a new choice there commits the row.
//
// Pictures are decoded pixels of the image size (0xAARRGGBB); the masked part of a picture
// has alpha 0, which drawing leaves untouched. The popup is a Qt::Popup that deletes itself
// when it closes and sends its selection to the row once per close (Escape's too). Row and
// popup hold each other only through QPointers, and the row closes an open popup when its
// editor goes, so clearing the tree with the popup open touches nothing freed. GUI thread.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "gdi/Dib.h"
#include "proptree/ItemWindow.h"

struct CIcon;
class CBitmap;
class COptionTreeItemImage;

// The popup's message to its row (the selection as its parameter).
constexpr uint32_t OTM_IMAGE_SELECTED = 0x0400 + 1001;
enum : uint32_t { IMAGE_SHOW_TEXT = 0x40000 };

// A copy of a picture in grey: every pixel that is not black becomes g, g, g with
// g = 0.299 red + 0.587 green + 0.114 blue truncated; black and the mask stay. The copy is
// twice the centre in each direction, so an odd-sized picture loses its last row and column.
CDibPixels MakeGrayIcon(const CDibPixels& icon);

// The popup's grid: cells row by row from (10, 10), 10 pixels apart; columns of 0 or less
// are 3, rows the pictures over the columns rounded up (as many as the columns without
// pictures).
struct CImageGrid {
  int iColumns = 3;
  int iRows = 3;
  CSize size;  // the popup's window
  std::vector<CRect> cells;
};
CImageGrid ComputeImageGrid(int count, const CSize& image, int columns);

class COptionTreeImagePopUp : public QWidget {
 public:
  // Opens at once at the screen position; the pictures and texts are copied.
  COptionTreeImagePopUp(const QPoint& screen, const CSize& image, int columns, const std::vector<CDibPixels>& images,
                        COptionTree* tree, const std::vector<std::string>& texts, int selection,
                        COptionTreeItemImage* notify);
  ~COptionTreeImagePopUp() override;

  int GetSelection() const { return m_nSelection; }
  const CImageGrid& GetGrid() const { return m_grid; }
  const CPoint& GetHoverPoint() const { return m_ptHover; }
  // The row is going: nothing more is sent or painted.
  void Detach();
  // Sends the selection (once) and closes.
  void Finish();
  // Paints the grid as the window shows it.
  void Paint(CDC& dc, const CRect& client);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int CellAt(const CPoint& pt, bool enlargeSelected) const;
  void SendOnce();

  CPoint m_ptHover;
  QPointer<COptionTree> m_pTree;
  std::vector<CDibPixels> m_images;
  QPointer<QWidget> m_pNotifyWindow;
  COptionTreeItemImage* m_pNotify;
  CSize m_szImage;
  std::vector<std::string> m_texts;
  CImageGrid m_grid;
  int m_nSelection;
  bool m_bSent = false;
};

class COptionTreeItemImage : public COptionTreeWindowItem {
 public:
  COptionTreeItemImage();
  ~COptionTreeItemImage() override;

  // False without a tree or when the window exists already.
  bool CreateImageItem(uint32_t options, int cx, int cy, int columns);
  // The icon at the image size, transparent where its mask is set.
  void AddIcon(const CIcon& icon, const std::string& text);
  // The icon ":/icons/<id>.png" (or <name>) at the image size; nothing when it is missing.
  bool AddIconResource(int id, const std::string& text);
  bool AddIconResource(const std::string& name, const std::string& text);
  // The bitmap's top-left image-size part, transparent where it has the mask colour.
  void AddBitmap(const CBitmap* bitmap, COLORREF mask, const std::string& text);
  bool AddBitmapResource(int id, COLORREF mask, const std::string& text);
  bool AddBitmapResource(const std::string& name, COLORREF mask, const std::string& text);
  // A picture already decoded (it is fitted to the image size).
  void AddPixels(const CDibPixels& pixels, const std::string& text);

  CSize GetImageSize() const { return m_szImage; }
  void SetImageSize(int cx, int cy) { m_szImage = CSize(cx, cy); }
  void SetColumns(int columns) { m_nColumns = columns; }
  int GetColumns() const { return m_nColumns; }
  int GetSelection() const { return m_nSelection; }
  void SetSelection(int selection) { m_nSelection = selection; }
  int GetImageCount() const { return int(m_images.size()); }
  const std::vector<CDibPixels>& GetImages() const { return m_images; }
  COptionTreeImagePopUp* GetPopUp() const { return m_pPopUp; }

  // The popup's result (OTM_IMAGE_SELECTED); 1.
  intptr_t OnImageSelected(int index);
  // The value as the row and the active window draw it.
  void DrawImageValue(CDC& dc, const CRect& rect);

  // ---- slots
  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void DestroyEditor() override;
  void OnDeselect() override;
  void OnSelect() override { COptionTreeItem::OnSelect(); }
  void ShowEditor(bool) override {}

  // ---- the window
  void PaintWindow(CDC& dc, const CRect& client) override;
  void ClickAt(const CPoint& pt) override;
  void FocusLost(QWidget* next, Qt::FocusReason reason) override;

 protected:
  bool NotifyOnFocusMove() const override { return true; }

 private:
  void ClosePopUp();

  int m_nColumns = 0;
  CSize m_szImage{0, 0};
  int m_nSelection = -1;
  bool m_bListCreated = false;
  std::vector<CDibPixels> m_images;
  std::vector<std::string> m_texts;
  QPointer<COptionTreeImagePopUp> m_pPopUp;
};
