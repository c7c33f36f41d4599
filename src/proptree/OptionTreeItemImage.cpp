/*
 * Lets the user pick one of a list of pictures: the row draws the chosen one with its text, and a
 * click opens a popup grid of them all. Icons, bitmaps and images are turned into 32-bit pixels
 * and fitted to one common size, so CreateImageItem must set that size before pictures are added.
 * The popup works on its own selection and reports it to OnImageSelected when it closes, where a
 * new index is committed and an unchanged one gives the row its window back. While the popup is
 * open the row ignores focus losses, so nothing is committed before the choice is known.
 */
#include "proptree/OptionTreeItemImage.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "formctl/XMLFormBMPImage.h"
#include "gdi/DrawShim.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "proptree/TreeResources.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

using hx::ui::HostSysColor;

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// A COLORREF holds red in its lowest byte, these pixels hold blue there, so the two change places:
// RGB(1, 2, 3), which is 0x00030201, becomes 0xFF010203.
uint32_t ToArgb(COLORREF c) { return kOpaque | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A picture fitted to the image size: cut, or padded with transparent pixels.
CDibPixels Fit(const CDibPixels& source, const CSize& size) {
  CDibPixels out;
  out.iWidth = std::max(0, size.cx);
  out.iHeight = std::max(0, size.cy);
  out.vPixels.assign(size_t(out.iWidth) * size_t(out.iHeight), 0);
  // Nothing is scaled. A 16 by 16 source in a 20 by 12 picture loses its last 4 rows and gets 4
  // transparent columns at the right.
  for (int32_t y = 0; y < std::min(out.iHeight, source.iHeight); ++y)
    for (int32_t x = 0; x < std::min(out.iWidth, source.iWidth); ++x)
      out.vPixels[size_t(y) * out.iWidth + x] = source.vPixels[size_t(y) * source.iWidth + x];
  return out;
}

CDibPixels FromImage(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  CDibPixels out;
  out.iWidth = image.width();
  out.iHeight = image.height();
  out.vPixels.resize(size_t(out.iWidth) * size_t(out.iHeight));
  for (int y = 0; y < out.iHeight; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // Transparency becomes all or nothing: a pixel with alpha 1 turns fully opaque in its own
    // colour, and one with alpha 0 becomes 0.
    for (int x = 0; x < out.iWidth; ++x) out.vPixels[size_t(y) * out.iWidth + x] = qAlpha(line[x]) ? line[x] | kOpaque : 0;
  }
  return out;
}

// A bitmap's pixels; those of the mask colour are transparent.
CDibPixels FromDib(const CDibData& dib, COLORREF mask) {
  CDibPixels out;
  if (dib.IsEmpty()) return out;
  out.iWidth = dib.GetWidth();
  out.iHeight = dib.GetHeight();
  out.vPixels.resize(size_t(out.iWidth) * size_t(out.iHeight));
  for (int32_t y = 0; y < out.iHeight; ++y)
    for (int32_t x = 0; x < out.iWidth; ++x) {
      const COLORREF c = dib.GetPixelColor(x, y);
      // A pixel without a valid colour is treated like one of the mask colour.
      out.vPixels[size_t(y) * out.iWidth + x] = (c == CLR_INVALID || c == mask) ? 0 : ToArgb(c);
    }
  return out;
}

// An icon's pixels: transparent where the AND mask is set; a monochrome icon takes its
// XOR half for the colours.
CDibPixels FromIcon(const CIcon& icon) {
  CDibPixels out;
  if (!icon.pMask || icon.pMask->IsEmpty()) return out;
  const bool colour = icon.pColor && !icon.pColor->IsEmpty();
  out.iWidth = colour ? icon.pColor->GetWidth() : icon.pMask->GetWidth();
  // A monochrome icon keeps both masks in one bitmap of double height, AND above XOR. A 32 by 64
  // bitmap makes a 32 by 32 picture, and the colour of pixel (5, 3) is read at (5, 35).
  out.iHeight = colour ? icon.pColor->GetHeight() : icon.pMask->GetHeight() / 2;
  out.vPixels.resize(size_t(out.iWidth) * size_t(out.iHeight));
  for (int32_t y = 0; y < out.iHeight; ++y)
    for (int32_t x = 0; x < out.iWidth; ++x) {
      uint32_t p = 0;
      // The size comes from the colour bitmap when there is one, so the mask may be smaller;
      // pixels beyond it stay transparent.
      if (y < icon.pMask->GetHeight() && x < icon.pMask->GetWidth() && icon.pMask->GetPixelValue(x, y) == 0) {
        COLORREF c = colour ? icon.pColor->GetPixelColor(x, y)
                            : (icon.pMask->GetPixelValue(x, y + out.iHeight) != 0 ? RGB(255, 255, 255) : 0);
        if (c != CLR_INVALID) p = ToArgb(c);
      }
      out.vPixels[size_t(y) * out.iWidth + x] = p;
    }
  return out;
}

}  // namespace

CDibPixels MakeGrayIcon(const CDibPixels& icon) {
  CDibPixels out;
  // A size of zero or less, or a buffer shorter than its size calls for, gives an empty picture;
  // the loops below index without further checks.
  if (icon.iWidth <= 0 || icon.iHeight <= 0 || icon.vPixels.size() < size_t(icon.iWidth) * size_t(icon.iHeight))
    return out;
  // Odd sizes are rounded down to even ones, so 17 by 15 gives 16 by 14. Source rows must still be
  // stepped by the full icon width.
  out.iWidth = 2 * (icon.iWidth / 2);
  out.iHeight = 2 * (icon.iHeight / 2);
  out.vPixels.resize(size_t(out.iWidth) * size_t(out.iHeight));
  for (int32_t y = 0; y < out.iHeight; ++y)
    for (int32_t x = 0; x < out.iWidth; ++x) {
      const uint32_t p = icon.vPixels[size_t(y) * icon.iWidth + x];
      uint32_t q = p;
      // Black is already grey and a transparent pixel is 0, so both are copied as they are.
      if ((p & 0xFFFFFF) != 0) {
        const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights add up to 1, so the result stays within 0 to 255. Pure red gives 0.299 * 255
        // = 76.2, cut to 76, and 0xFFFF0000 becomes 0xFF4C4C4C.
        const auto grey = uint32_t(0.299 * r + 0.587 * g + 0.114 * b);
        q = (p & kOpaque) | (grey << 16) | (grey << 8) | grey;
      }
      out.vPixels[size_t(y) * out.iWidth + x] = q;
    }
  return out;
}

CImageGrid ComputeImageGrid(int count, const CSize& image, int columns) {
  CImageGrid grid;
  grid.iColumns = columns <= 0 ? 3 : columns;
  const int c = grid.iColumns;
  // Rounds up so that a part-filled last row counts: 7 images in 3 columns give (7 + 2) / 3 = 3
  // rows. Without images the grid is as many rows high as it has columns.
  grid.iRows = count <= 0 ? c : (count + c - 1) / c;
  const int r = grid.iRows;
  // There is a margin of 10 all round and a gap of 10 between cells. Three by three cells of 16
  // pixels give 20 + 48 + 20 = 88 each way.
  grid.size = CSize(20 + c * image.cx + (c - 1) * 10, 20 + r * image.cy + (r - 1) * 10);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) {
      // Cells are added row by row, so a cell's index is its image's index. With 16-pixel images
      // and 3 columns, cell 4 (i = 1, j = 1) starts at 10 + 26 = 36 both ways. The grid may hold
      // more cells than there are images, so users must check both counts.
      const int left = 10 + j * (image.cx + 10), top = 10 + i * (image.cy + 10);
      grid.cells.emplace_back(left, top, left + image.cx, top + image.cy);
    }
  return grid;
}

// ---------------------------------------------------------------- the popup

COptionTreeImagePopUp::COptionTreeImagePopUp(const QPoint& screen, const CSize& image, int columns,
                                             const std::vector<CDibPixels>& images, COptionTree* tree,
                                             const std::vector<std::string>& texts, int selection,
                                             COptionTreeItemImage* notify)
    : QWidget(notify && notify->GetEditor() ? notify->GetEditor()->window() : nullptr, Qt::Popup),
      m_ptHover(screen.x(), screen.y()),
      m_pTree(tree),
      m_images(images),
      m_pNotifyWindow(notify ? notify->GetEditor() : nullptr),
      m_pNotify(notify),
      m_szImage(image),
      m_texts(texts),
      m_nSelection(selection) {
  // Closing also deletes the popup, so its owner must let go of the pointer by then; the row does
  // so in OnImageSelected and ClosePopUp.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (tree) setFont(tree->GetNormalQFont());
  m_grid = ComputeImageGrid(int(m_images.size()), image, columns);
  setGeometry(screen.x(), screen.y(), m_grid.size.cx, m_grid.size.cy);
  show();
  setFocus(Qt::PopupFocusReason);
}

COptionTreeImagePopUp::~COptionTreeImagePopUp() = default;

// Cuts the ties to the row and the tree, so that a following close reports nothing and a late
// paint draws nothing.
void COptionTreeImagePopUp::Detach() {
  m_pNotifyWindow = nullptr;
  m_pNotify = nullptr;
  m_pTree = nullptr;
}

void COptionTreeImagePopUp::SendOnce() {
  if (m_bSent) return;
  // Set before the call, so that a close reached again from inside the row's handler sends nothing
  // more.
  m_bSent = true;
  if (m_pNotifyWindow && m_pNotify) m_pNotify->OnImageSelected(m_nSelection);
}

void COptionTreeImagePopUp::Finish() { close(); }

void COptionTreeImagePopUp::closeEvent(QCloseEvent* event) {
  // Every way out reports once: Return, a click, Escape, a click elsewhere.
  SendOnce();
  QWidget::closeEvent(event);
}

int COptionTreeImagePopUp::CellAt(const CPoint& pt, bool enlargeSelected) const {
  for (int n = 0; n < int(m_images.size()) && n < int(m_grid.cells.size()); ++n) {
    CRect c = m_grid.cells[size_t(n)];
    // The selected cell also answers within its frame, 3 pixels out on each side. The gaps are 10
    // wide, so it does not reach into a neighbour and the order of the search does not matter.
    if (enlargeSelected && n == m_nSelection) c.InflateRect(3, 3);
    if (c.PtInRect(pt)) return n;
  }
  return -1;
}

void COptionTreeImagePopUp::Paint(CDC& dc, const CRect& client) {
  if (!m_pTree) return;
  dc.FillSolidRect(client, HostSysColor(COLOR_BTNFACE));
  dc.SaveDC();
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(HostSysColor(COLOR_WINDOWTEXT));
  dc.SelectObject(m_pTree->GetNormalFont());
  for (int n = 0; n < int(m_images.size()) && n < int(m_grid.cells.size()); ++n) {
    const CRect& c = m_grid.cells[size_t(n)];
    CRect around = c;
    around.InflateRect(3, 3);
    // The hover frame goes before the selection frame: a cell that is both gets the raised edge.
    if (c.PtInRect(m_ptHover)) {
      DrawEdge(dc, around, BDR_RAISEDINNER, BF_RECT);
    } else if (n == m_nSelection) {
      FillHalftone(dc, around, CPoint(0, 0), HostSysColor(COLOR_BTNHIGHLIGHT), HostSysColor(COLOR_BTNFACE));
      DrawEdge(dc, around, BDR_SUNKENOUTER, BF_RECT);
    }
    // Drawn after the frame, because the halftone of a selected cell also fills the area under the
    // picture.
    DrawDibPixels(dc, c.left, c.top, m_images[size_t(n)]);
  }
  if (m_images.empty()) {
    CRect r = client;
    dc.DrawText("No Images.", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc.RestoreDC(-1);
  DrawEdge(dc, client, EDGE_RAISED, BF_RECT);
}

void COptionTreeImagePopUp::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    CQtDC dc(&image);
    Paint(dc, CRect(0, 0, width(), height()));
  }
  QPainter(this).drawImage(0, 0, image);
}

bool COptionTreeImagePopUp::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int n = CellAt(CPoint(help->pos().x(), help->pos().y()), false);
    // The texts are checked apart from the images, as the popup gets two separate lists. The
    // cell's rectangle lets Qt take the tip down once the mouse leaves the cell.
    if (n >= 0 && size_t(n) < m_texts.size()) {
      const CRect& c = m_grid.cells[size_t(n)];
      QToolTip::showText(help->globalPos(), QString::fromStdString(m_texts[size_t(n)]), this,
                         QRect(c.left, c.top, c.Width(), c.Height()));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void COptionTreeImagePopUp::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const CPoint pt(p.x(), p.y());
  const int n = CellAt(pt, false);
  // Moving onto the selected cell leaves the hover point alone, so the cell does not trade its
  // sunken frame for the raised one.
  if (n == -1 || n != m_nSelection) {
    m_ptHover = pt;
    repaint();
  }
}

void COptionTreeImagePopUp::mousePressEvent(QMouseEvent* event) {
  // A press outside closes a popup (Qt's rule); the selection stays.
  if (!rect().contains(event->position().toPoint())) {
    Finish();
    return;
  }
  event->accept();
}

void COptionTreeImagePopUp::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!rect().contains(p)) {
    Finish();
    return;
  }
  const int n = CellAt(CPoint(p.x(), p.y()), true);
  // A release in a gap or on an empty cell chooses nothing and leaves the popup open.
  if (n == -1) return;
  m_nSelection = n;
  Finish();
}

void COptionTreeImagePopUp::keyPressEvent(QKeyEvent* event) {
  // With nothing selected the arrows have no cell to start from, so keys get Qt's own handling,
  // which closes a popup on Escape.
  if (m_nSelection == -1) {
    QWidget::keyPressEvent(event);
    return;
  }
  // The arrows change m_nSelection itself, the value reported on closing. With 7 images in 3
  // columns and cell 4 selected, Up goes to 1, and Down stays because 4 + 3 is not below 7. Left
  // and Right run on across the row ends.
  const int count = int(m_images.size()), c = m_grid.iColumns;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      Finish();
      return;
    case Qt::Key_Left:
      if (m_nSelection > 0) --m_nSelection;
      break;
    case Qt::Key_Up:
      if (m_nSelection >= c) m_nSelection -= c;
      break;
    case Qt::Key_Right:
      if (m_nSelection + 1 < count) ++m_nSelection;
      break;
    case Qt::Key_Down:
      if (m_nSelection + c < count) m_nSelection += c;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  repaint();
  event->accept();
}

// ---------------------------------------------------------------- the row

COptionTreeItemImage::COptionTreeItemImage() {
  m_dwOptions = 0;
  SetItemKind(7);
}

// The popup has to be closed while this class still exists; a base destructor would no longer
// reach this override of DestroyEditor.
COptionTreeItemImage::~COptionTreeItemImage() { DestroyEditor(); }

bool COptionTreeItemImage::CreateImageItem(uint32_t options, int cx, int cy, int columns) {
  if (!GetTree() || GetEditor()) return false;
  QWidget* window = MakeWindow();
  m_dwOptions = options;
  // Pictures added earlier are dropped, so adding comes after creation.
  m_images.clear();
  m_texts.clear();
  // A size of zero or less still leaves the row with its window, but the answer is false.
  m_bListCreated = cx > 0 && cy > 0;
  // The extra 20 is 10 above and 10 below the picture, matching the offset of 10 in
  // DrawImageValue; a 32-pixel picture makes a row 52 high.
  SetItemHeight(cy + 20);
  m_nColumns = columns;
  m_szImage = CSize(cx, cy);
  PlaceWindow();
  window->hide();
  return m_bListCreated;
}

void COptionTreeItemImage::AddPixels(const CDibPixels& pixels, const std::string& text) {
  // Both lists grow together and only here, so an index valid for the images is valid for the
  // texts as well.
  m_images.push_back(Fit(pixels, m_szImage));
  m_texts.push_back(text);
}

void COptionTreeItemImage::AddIcon(const CIcon& icon, const std::string& text) { AddPixels(FromIcon(icon), text); }

bool COptionTreeItemImage::AddIconResource(int id, const std::string& text) {
  const QImage image = LoadTreeIcon(id, m_szImage.cx, m_szImage.cy);
  // A failed load adds nothing, so pictures added afterwards get lower indexes than they otherwise
  // would. Callers that rely on fixed indexes need to check the answer.
  if (image.isNull()) return false;
  AddPixels(FromImage(image), text);
  return true;
}

bool COptionTreeItemImage::AddIconResource(const std::string& name, const std::string& text) {
  QImage image(QStringLiteral(":/icons/%1.png").arg(QString::fromStdString(name)));
  if (image.isNull() || m_szImage.cx <= 0 || m_szImage.cy <= 0) return false;
  // Scaled straight to the image size without keeping the proportions; the bitmap versions are cut
  // or padded by Fit instead.
  AddPixels(FromImage(image.scaled(m_szImage.cx, m_szImage.cy)), text);
  return true;
}

void COptionTreeItemImage::AddBitmap(const CBitmap* bitmap, COLORREF mask, const std::string& text) {
  CDibPixels pixels;
  // A null or empty bitmap still adds an entry, a fully transparent one, so the indexes of later
  // pictures stay as counted.
  if (bitmap && bitmap->m_pSection) pixels = FromDib(*bitmap->m_pSection, mask);
  AddPixels(pixels, text);
}

bool COptionTreeItemImage::AddBitmapResource(int id, COLORREF mask, const std::string& text) {
  const auto dib = LoadTreeBitmap(id);
  if (!dib) return false;
  AddPixels(FromDib(*dib, mask), text);
  return true;
}

bool COptionTreeItemImage::AddBitmapResource(const std::string& name, COLORREF mask, const std::string& text) {
  const auto dib = LoadBitmapFile(QStringLiteral(":/bitmaps/%1.bmp").arg(QString::fromStdString(name)));
  if (!dib) return false;
  AddPixels(FromDib(*dib, mask), text);
  return true;
}

void COptionTreeItemImage::DrawImageValue(CDC& dc, const CRect& rect) {
  COptionTree* tree = GetTree();
  const bool grey = IsReadOnly() || (tree && !tree->IsTreeEnabled());
  dc.SaveDC();
  if (tree) dc.SelectObject(tree->GetNormalFont());
  dc.SetTextColor(grey ? HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
  dc.SetBkMode(TRANSPARENT);
  dc.SetBkColor(GetBackgroundColor());
  CRect text;
  std::string shown;
  // An index outside the list is treated like -1 and shows the text for no selection.
  if (m_nSelection != -1 && m_nSelection >= 0 && m_nSelection < int(m_images.size())) {
    const int x = rect.left + 1, y = rect.top + 10;
    const CDibPixels& picture = m_images[size_t(m_nSelection)];
    if (grey) DrawDibPixels(dc, x, y, MakeGrayIcon(picture));
    else DrawDibPixels(dc, x, y, picture);
    // The text starts after the picture and the padding: with left 100, a 32-pixel picture and
    // padding 2 that is 101 + 32 + 2 = 135.
    text = CRect(x + m_szImage.cx + (tree ? tree->GetPadding() : 2), rect.top, rect.right, rect.bottom);
    // Without this option the text stays empty and only the picture shows.
    if (GetOption(IMAGE_SHOW_TEXT)) shown = m_texts[size_t(m_nSelection)];
  } else {
    text = rect;
    text.OffsetRect(1, 0);
    shown = "No selection made.";
  }
  dc.DrawText(shown, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc.RestoreDC(-1);
}

void COptionTreeItemImage::DrawValue(CDC* dc, const CRect& value) {
  // With the focus the row's window lies over the value and paints it through PaintWindow, so the
  // tree must not draw it too.
  if (m_bFocus || !GetTree() || !GetEditor()) return;
  PlaceWindow();
  // The active row's window stays even before its focus arrives (a window manager may
  // activate the top-level window later than the row asks for the focus).
  if (IsActivated() && GetEditor()->isVisible()) return;
  GetEditor()->hide();
  DrawImageValue(*dc, value);
}

void COptionTreeItemImage::PaintWindow(CDC& dc, const CRect& client) {
  dc.FillSolidRect(client, GetBackgroundColor());
  // Without the focus the window shows bare background; the picture then comes from DrawValue,
  // once the window is hidden.
  if (m_bFocus) DrawImageValue(dc, client);
}

void COptionTreeItemImage::OnActivate() { COptionTreeWindowItem::OnActivate(); }

void COptionTreeItemImage::OnMove() {
  PlaceWindow();
  if (!m_bFocus && GetEditor()) GetEditor()->hide();
}

void COptionTreeItemImage::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeItemImage::OnCommit() {
  COptionTreeItem::OnCommit();
  HideEditor();
}

void COptionTreeItemImage::OnDeselect() {
  COptionTreeItem::OnDeselect();
  HideEditor();
}

void COptionTreeItemImage::ClosePopUp() {
  if (COptionTreeImagePopUp* popup = m_pPopUp) {
    // The pointer is cleared and the popup detached before it closes. In another order the close
    // would report a selection to a row that may be on its way out.
    m_pPopUp = nullptr;
    popup->Detach();
    popup->close();
  }
}

void COptionTreeItemImage::DestroyEditor() {
  // The popup goes first because it still refers to the editor window and to this row.
  ClosePopUp();
  COptionTreeItem::DestroyEditor();
}

void COptionTreeItemImage::ClickAt(const CPoint& pt) {
  QWidget* w = GetEditor();
  // One popup at a time: a click while one is open does nothing.
  if (!w || !GetTree() || m_pPopUp) return;
  // The position is taken before the window is hidden; the popup's corner goes to the clicked
  // point.
  const QPoint screen = w->mapToGlobal(QPoint(pt.x, pt.y));
  // Hiding the focused window is the tree's own move: nothing commits before a choice.
  HideEditor();
  m_pPopUp = new COptionTreeImagePopUp(screen, m_szImage, m_nColumns, m_images, GetTree(), m_texts, m_nSelection,
                                       this);
  GetTree()->RefreshLayout();
}

void COptionTreeItemImage::FocusLost(QWidget* next, Qt::FocusReason reason) {
  if (m_pPopUp) return;  // the popup holds the choice; its result decides
  COptionTreeWindowItem::FocusLost(next, reason);
}

intptr_t COptionTreeItemImage::OnImageSelected(int index) {
  // The popup deletes itself after this call. Clearing the pointer also lets FocusLost work as
  // usual again and the next click open a new popup.
  m_pPopUp = nullptr;
  QWidget* w = GetEditor();
  if (index == m_nSelection) {
    // Unchanged: the row stays active as before the click, its window back with the
    // focus, so a later focus move commits as usual.
    if (w && m_bFocus && IsActivated()) {
      w->show();
      PlaceWindow();
      QPointer<QWidget> guard(w);
      // This runs inside the popup's close event, so the focus is asked for only after control is
      // back in the event loop. The guard covers a window deleted or hidden by then.
      QTimer::singleShot(0, w, [guard] {
        if (guard && guard->isVisible()) guard->setFocus(Qt::OtherFocusReason);
      });
    }
    return 1;
  }
  SetSelection(index);
  if (w) w->hide();
  // Cleared before the refresh, since DrawValue returns early while it is set and the new picture
  // would not be drawn.
  m_bFocus = false;
  if (GetTree()) {
    GetTree()->RefreshLayout();
    CommitChanges(true);
  }
  return 1;
}
