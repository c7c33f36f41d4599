/*
 * Implements a form's tree control over QTreeWidget with its own item state, mouse and key
 * handling and painting. Each item keeps images, data, check state, mark and bold flag in data
 * roles of column 0, while fonts and colours sit in a side map keyed by item address, so an item
 * must be dropped from that map and from the stored pointers before it is deleted. A press selects
 * or toggles, a move past the drag distance starts a drag, and the release copies the branch to
 * its new place and then removes the source. The delegate reads the same state and text rectangle
 * that hit testing uses, so what is drawn and what is clicked agree. Key presses end in check
 * toggles, a context action or type-ahead search.
 */
#include "formctl/XMLFormColorizedTree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/host/HostServices.h"
#include "formctl/FormClock.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"
#include "ui/QtDC.h"

namespace {
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_GRAYTEXT = 17;
constexpr uint32_t kDragDelay = 80;  // ms between the press and a drag that may start
constexpr int kLabelLimit = 6;       // characters a label edit takes
constexpr int kLabelPad = 2;         // text inset inside the label rectangle

// Item data roles, all used on column 0. The check state is stored already shifted into the state
// image bits, so state 2 is kept as 2 << 12.
enum Role : int {
  kStateRole = Qt::UserRole + 1,  // TVIS_STATEIMAGEMASK bits
  kMarkRole,                      // TVIS_SELECTED of the multiple selection
  kBoldRole,
  kDataRole,
  kImageRole,
  kSelImageRole,
};

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Digits do not join words: a whole-word search for "cat" accepts "cat5" but refuses "cats" and
// "cat_".
bool JoinsWord(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

// Whether needle occurs in text as the search asks; both already folded when needed.
bool Occurs(const QString& text, const QString& needle, bool wholeWord) {
  // A whole-word search goes on after a rejected hit. For "cat" in "concat cat" the hit at 3 is
  // refused because 'n' precedes it, the search resumes at 6, and the hit at 7 is accepted. The
  // needle must not be empty, or the resume position would stop moving; FindItem turns empty text
  // away before it gets here.
  int from = 0;
  for (;;) {
    const int at = text.indexOf(needle, from);
    if (at < 0) return false;
    if (!wholeWord) return true;
    const int end = at + int(needle.size());
    const bool before = at > 0 && JoinsWord(text.at(at - 1));
    const bool after = end < text.size() && JoinsWord(text.at(end));
    if (!before && !after) return true;
    from = end;
  }
}

// An item counts as part of its own branch, so callers need no separate equality test. A null item
// is in no branch.
bool IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* branch) {
  for (const QTreeWidgetItem* p = item; p; p = p->parent())
    if (p == branch) return true;
  return false;
}

// A label edit takes typed characters only while the text stays within the limit; a
// longer label that is not typed into stays whole.
class CLabelEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QString typed = event->text();
    // Backspace and similar keys carry non-printing text, and Ctrl or Alt chords are commands, so
    // neither is measured against the limit.
    const bool types = !typed.isEmpty() && typed.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Selected characters are subtracted because typing replaces them. With 6 characters and none
    // selected, one more gives 7 and is refused; with 2 of the 6 selected it gives 6 - 2 + 1 = 5
    // and is let through.
    if (types && text().size() - selectedText().size() + typed.size() > kLabelLimit) {
      // Accepting the refused key keeps it from travelling on to the parent widget.
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};
}  // namespace

// Paints the items: background, state picture, icon, and the text in the item's font and
// colours; the marks (multiple selection, drop highlight) in the highlight colours.
class CColorizedTreeDelegate : public QStyledItemDelegate {
 public:
  // The tree is also the QObject parent, so the delegate is destroyed with it and m_tree needs no
  // separate lifetime handling.
  explicit CColorizedTreeDelegate(CXMLFormColorizedTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

  // Works from left to right: the whole row in the tree's background, then the state picture, the
  // icon and the text box. The columns must advance as GetItemTextRect computes them, since hit
  // testing and the label editor rely on that rectangle.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (!item) return;
    painter->save();
    const COLORREF back = m_tree->m_crBack;
    painter->fillRect(option.rect, ToQColor(back));
    const QRect text = m_tree->GetItemTextRect(item);
    int x = option.rect.left();
    const int y = option.rect.top() + (option.rect.height() - CXMLFormColorizedTree::kImageSize) / 2;
    if (m_tree->m_bCheckBoxes) {
      // State 0 means the item has no check box, so nothing is drawn, but the column is still
      // reserved below and texts stay aligned.
      const int state = m_tree->GetCheck(item);
      if (state && m_tree->m_bHasImages) {
        painter->drawPixmap(x, y, m_tree->Picture(true, state));
      } else if (state) {
        // Without pictures: a box, filled when checked, with a dot for checked descendants.
        const QRect box(x + 2, y + 2, 12, 12);
        painter->setPen(QColor(0, 0, 0));
        painter->setBrush(state == 2 || state == 4 ? QColor(0, 0, 0) : QColor(255, 255, 255));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (state >= 3) painter->fillRect(QRect(x + 6, y + 6, 4, 4), QColor(128, 128, 128));
      }
      x += CXMLFormColorizedTree::kImageSize;
    }
    if (m_tree->m_bHasImages) {
      // The current item shows its selected image, even when the tree lacks the focus.
      const bool caret = m_tree->currentItem() == item;
      painter->drawPixmap(x, y, m_tree->Picture(false, item->data(0, caret ? kSelImageRole : kImageRole).toInt()));
    }
    COLORREF ink = hx::Host().GetSysColor(COLOR_WINDOWTEXT);
    COLORREF paper = back;
    QFont font = m_tree->font();
    auto style = m_tree->m_styles.find(item);
    if (style != m_tree->m_styles.end()) {
      const TreeItemColorInfo* info = style->second.m_pColor;
      // Colour 0 means "no colour set", so such an entry leaves both the system text colour and
      // the tree background in place.
      if (info && info->m_crColor != 0) {
        if (info->m_bBackground)
          paper = info->m_crColor;
        else
          ink = info->m_crColor;
      }
      // An empty face name marks a style entry without a font of its own; the tree's font then
      // stays.
      if (style->second.m_font.lfFaceName[0]) {
        // The weight is changed on a copy, so the stored font keeps its own weight for when the
        // bold flag is taken off.
        LOGFONT lf = style->second.m_font;
        if (m_tree->GetItemBold(item)) lf.lfWeight = 700;
        CQtDC dc(painter);
        font = dc.ToQFont(lf);
      }
    }
    if (m_tree->GetItemBold(item)) font.setBold(true);
    // The current item is highlighted only while the control has the focus and no drop target
    // exists; during a drag the target under the pointer takes the highlight over from it.
    const bool marked = m_tree->GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED) != 0 ||
                        (m_tree->currentItem() == item && m_tree->m_bHasFocus && !m_tree->m_pDropTarget);
    // Decided after the item's own colours, so a mark overrides them.
    if (marked) {
      ink = hx::Host().GetSysColor(COLOR_HIGHLIGHTTEXT);
      paper = hx::Host().GetSysColor(COLOR_HIGHLIGHT);
    }
    painter->fillRect(text, ToQColor(paper));
    painter->setFont(font);
    painter->setPen(ToQColor(ink));
    painter->drawText(text.adjusted(kLabelPad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item->text(0));
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new CLabelEdit(parent);
    edit->setFrame(false);
    return edit;
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    QRect r = item ? m_tree->GetItemTextRect(item) : option.rect;
    // Gives very short labels room to type: a label 20 pixels wide still gets an editor reaching
    // to left + 60, while a wider label keeps its own width.
    r.setRight(std::max(r.right(), r.left() + 60));
    editor->setGeometry(r);
  }

 private:
  CXMLFormColorizedTree* m_tree;
};

CXMLFormColorizedTree::CXMLFormColorizedTree(QWidget* parent) : QTreeWidget(parent), CXMLFormControl(this) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  // Qt's own selection, edit triggers and drag and drop are all switched off. Marks live in
  // kMarkRole, editing starts through StartLabelEdit, and dragging runs through the mouse handlers
  // here; leaving Qt's versions on would give two competing mechanisms.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setAcceptDrops(false);
  setExpandsOnDoubleClick(false);
  setItemsExpandable(true);
  setUniformRowHeights(true);
  setFocusPolicy(Qt::StrongFocus);
  setItemDelegate(new CColorizedTreeDelegate(this));
  // Applies the member's initial colour to the palette, so the base colour matches what the
  // delegate paints from the start.
  SetBackColor(m_crBack);
  // Expanding an item opens its whole branch.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) ExpandBranch(item->child(i));
  });
  CFormKeyRouter::Install();
}

CXMLFormColorizedTree::~CXMLFormColorizedTree() {
  // A drag still running holds the mouse grab and a separate top-level window, and both have to be
  // released before the tree goes.
  if (m_bDragging) EndDrag();
  delete m_pDragImage.data();
}

bool CXMLFormColorizedTree::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle) {
  // Whatever the caller passes, the drag-disabling bit is cleared and the border, tab stop,
  // buttons, lines and label editing bits are set. Other bits pass through unchanged.
  style = (style & ~TVS_DISABLEDRAGDROP) | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
          TVS_LINESATROOT | TVS_EDITLABELS;
  return CreateFormChild(this, parent, rect, id, style, exStyle);
}

void CXMLFormColorizedTree::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kBelow); }

intptr_t CXMLFormColorizedTree::OnValidate(QWidget* previous, int* result) {
  // The value handed to validation is the full path of the current item from the root down, such
  // as "A/B/", or a bare "/" when there is no current item.
  std::string text;
  if (currentItem())
    GetItemPath(currentItem(), text, true);
  else
    text = "/";
  return ValidateNow(previous, result, text, nullptr);
}

void CXMLFormColorizedTree::ShowTip(const std::string& text) {
  if (!GetToolTip()) return;
  // A tip that is already up is taken down first, so the new text does not depend on what was
  // showing.
  GetToolTip()->HideTip();
  GetToolTip()->ShowTip(this, text);
}

void CXMLFormColorizedTree::SetBackColor(COLORREF color) {
  m_crBack = color;
  QPalette palette = this->palette();
  // All three palette groups are set, otherwise the base colour would change when the window loses
  // activation or the control is disabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Base, ToQColor(color));
  setPalette(palette);
  viewport()->update();
}

void CXMLFormColorizedTree::SetImageLists(const QImage& normal, const QImage& state) {
  // The ARGB format matters to Picture, which writes fully transparent pixels and needs an alpha
  // channel for that.
  m_normal = normal.convertToFormat(QImage::Format_ARGB32);
  m_state = state.convertToFormat(QImage::Format_ARGB32);
  // Only the normal strip decides whether images are shown. Without it the icon column disappears
  // and check states are drawn as plain boxes, even if a state strip was given.
  m_bHasImages = !m_normal.isNull();
  viewport()->update();
}

// A list is one horizontal strip of square pictures, so picture i starts at i * kImageSize. An
// index that is negative or not wholly inside the strip yields an empty pixmap: with a strip two
// pictures wide, index 2 needs three widths and is refused.
QPixmap CXMLFormColorizedTree::Picture(bool state, int index) const {
  const QImage& list = state ? m_state : m_normal;
  if (list.isNull() || index < 0 || (index + 1) * kImageSize > list.width()) return QPixmap();
  QImage picture = list.copy(index * kImageSize, 0, kImageSize, kImageSize);
  // The picture is a copy cut from the strip, so masking it leaves the strip itself unchanged. The
  // alpha bits are ignored in the comparison, and black pixels stay opaque.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) picture.setPixel(x, y, 0);  // white is the mask
  return QPixmap::fromImage(picture);
}

// ---- items ----

QTreeWidgetItem* CXMLFormColorizedTree::InsertItem(QTreeWidgetItem* parent, const std::string& text, int image,
                                                   int selectedImage, intptr_t data) {
  auto* item = new QTreeWidgetItem(QStringList{FromUtf8(text)});
  // The editable flag is what lets editItem open an editor; the selectable flag is left out
  // because marks are kept in kMarkRole.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
  item->setData(0, kImageRole, image);
  item->setData(0, kSelImageRole, selectedImage);
  item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
  // With check boxes on, a new item starts unchecked. With them off it gets state 0, which means
  // no box at all, so the option has to be set before the items are inserted.
  item->setData(0, kStateRole, m_bCheckBoxes ? int(TREE_UNCHECKED << 12) : 0);
  if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
  return item;
}

std::string CXMLFormColorizedTree::GetItemText(const QTreeWidgetItem* item) const {
  return item ? item->text(0).toStdString() : std::string();
}
intptr_t CXMLFormColorizedTree::GetItemData(const QTreeWidgetItem* item) const {
  return item ? intptr_t(item->data(0, kDataRole).toLongLong()) : 0;
}
void CXMLFormColorizedTree::SetItemData(QTreeWidgetItem* item, intptr_t data) {
  if (item) item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
}
int CXMLFormColorizedTree::GetItemImage(const QTreeWidgetItem* item) const {
  return item ? item->data(0, kImageRole).toInt() : 0;
}

// Gathers the flags from their different homes (data roles, the single drop target pointer, Qt's
// expansion state) into one word and returns only the bits the mask asks for. A null item reads as
// 0.
uint32_t CXMLFormColorizedTree::GetItemState(const QTreeWidgetItem* item, uint32_t mask) const {
  if (!item) return 0;
  uint32_t state = uint32_t(item->data(0, kStateRole).toInt()) & TVIS_STATEIMAGEMASK;
  if (item->data(0, kMarkRole).toBool()) state |= TVIS_SELECTED;
  if (item == m_pDropTarget) state |= TVIS_DROPHILITED;
  if (item->data(0, kBoldRole).toBool()) state |= TVIS_BOLD;
  if (item->isExpanded()) state |= TVIS_EXPANDED;
  return state & mask;
}

// Only the bits named in the mask are touched. A mask of TVIS_SELECTED | TVIS_BOLD with a state of
// TVIS_BOLD clears the mark, sets bold and leaves the check state and expansion alone.
void CXMLFormColorizedTree::SetItemState(QTreeWidgetItem* item, uint32_t state, uint32_t mask) {
  if (!item) return;
  if (mask & TVIS_STATEIMAGEMASK) item->setData(0, kStateRole, int(state & TVIS_STATEIMAGEMASK));
  if (mask & TVIS_SELECTED) item->setData(0, kMarkRole, (state & TVIS_SELECTED) != 0);
  if (mask & TVIS_BOLD) item->setData(0, kBoldRole, (state & TVIS_BOLD) != 0);
  if (mask & TVIS_EXPANDED) item->setExpanded((state & TVIS_EXPANDED) != 0);
  // There is one drop highlight for the whole tree, so clearing the bit through one item also
  // removes a highlight that sits on another.
  if (mask & TVIS_DROPHILITED) SetDropHighlight((state & TVIS_DROPHILITED) ? item : nullptr);
}

void CXMLFormColorizedTree::SetItemFont(QTreeWidgetItem* item, const LOGFONT& font) {
  if (!item) return;
  m_styles[item].m_font = font;
  viewport()->update();
}

// Returns true only for a font set in the item's style entry. Otherwise it returns false but still
// fills the output with the tree's font, so the caller has a usable font either way.
bool CXMLFormColorizedTree::GetItemFont(QTreeWidgetItem* item, LOGFONT* font) const {
  auto it = m_styles.find(item);
  if (it != m_styles.end() && it->second.m_font.lfFaceName[0]) {
    if (font) *font = it->second.m_font;
    return true;
  }
  if (font) *font = LogFontOf(this->font());
  return false;
}

void CXMLFormColorizedTree::SetItemColor(QTreeWidgetItem* item, TreeItemColorInfo* info) {
  if (!item) return;
  auto it = m_styles.find(item);
  // A new entry is seeded with the tree's present font. From then on the item has a named font in
  // its style, so GetItemFont returns true and later changes of the tree's font do not reach it.
  if (it == m_styles.end()) it = m_styles.emplace(item, TreeItemStyle{LogFontOf(font()), nullptr}).first;
  // The pointer is stored, not the structure. The caller's object has to outlive the item's use of
  // it, since painting and the double click read through it later.
  it->second.m_pColor = info;
  viewport()->update();
}

// Returns 0 both for an item without a colour and for a stored colour of 0, the same value
// painting treats as unset.
COLORREF CXMLFormColorizedTree::GetItemColor(QTreeWidgetItem* item) const {
  auto it = m_styles.find(item);
  return it != m_styles.end() && it->second.m_pColor ? it->second.m_pColor->m_crColor : 0;
}

void CXMLFormColorizedTree::SetItemBold(QTreeWidgetItem* item, bool bold) {
  if (item) item->setData(0, kBoldRole, bold);
}
bool CXMLFormColorizedTree::GetItemBold(QTreeWidgetItem* item) const {
  return item && item->data(0, kBoldRole).toBool();
}

// Drops every reference this class holds to the item and its descendants. It has to run while the
// item still exists, because it walks the children; deleting an item directly would leave dangling
// keys and pointers behind.
void CXMLFormColorizedTree::Forget(QTreeWidgetItem* item) {
  // The item and all its descendants: their addresses are free for new items.
  for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
  m_styles.erase(item);
  m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), item), m_selection.end());
  if (m_pAnchor == item) m_pAnchor = nullptr;
  if (m_pDropTarget == item) m_pDropTarget = nullptr;
  if (m_pDragItem == item) m_pDragItem = nullptr;
  if (m_pContextItem == item) m_pContextItem = nullptr;
}

bool CXMLFormColorizedTree::RemoveItem(QTreeWidgetItem* item) {
  // An item that belongs to another tree, or is not in a tree yet, is refused and stays alive.
  if (!item || item->treeWidget() != this) return false;
  Forget(item);
  delete item;
  return true;
}

bool CXMLFormColorizedTree::DeleteChildItems(QTreeWidgetItem* item) {
  // Repainting is held back while items go one at a time. Each pass removes child 0, since the
  // remaining children move up after every removal. A null item empties the whole tree.
  setUpdatesEnabled(false);
  if (item) {
    while (item->childCount() > 0) RemoveItem(item->child(0));
  } else {
    while (topLevelItemCount() > 0) RemoveItem(topLevelItem(0));
  }
  setUpdatesEnabled(true);
  viewport()->update();
  return true;
}

// Copies one item without its children and places it right after the given sibling, or last when
// there is none. The selection mark is not among the copied roles, so the copy starts unmarked.
// The style entry is copied too, which means both items point to the same colour structure.
QTreeWidgetItem* CXMLFormColorizedTree::CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* parent,
                                                 QTreeWidgetItem* after) {
  auto* copy = new QTreeWidgetItem(QStringList{item->text(0)});
  copy->setFlags(item->flags());
  for (int role : {int(kImageRole), int(kSelImageRole), int(kDataRole), int(kStateRole)})
    copy->setData(0, role, item->data(0, role));
  // With a sibling at index 2 the copy goes to index 3. Without a sibling the value stays -1,
  // which the insertions below turn into the end of the list.
  const int at = after ? (parent ? parent->indexOfChild(after) : indexOfTopLevelItem(after)) + 1 : -1;
  if (parent) {
    parent->insertChild(at < 0 ? parent->childCount() : at, copy);
  } else {
    insertTopLevelItem(at < 0 ? topLevelItemCount() : at, copy);
  }
  auto style = m_styles.find(item);
  if (style != m_styles.end()) {
    const TreeItemStyle copied = style->second;  // the insertion may not move the map, but be sure
    m_styles[copy] = copied;
  }
  copy->setExpanded(item->isExpanded());
  // Called once the copy is in the tree with its data and style, so an override can use both items
  // fully. The source is still alive at this point.
  OnItemCopied(item, copy);
  return copy;
}

// Copies an item and then its children in order, each appended last. The new parent must lie
// outside the branch being copied: otherwise the copies would join the child lists being walked
// and the recursion would not end. GetDropTarget and Drop check this before calling.
QTreeWidgetItem* CXMLFormColorizedTree::CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* parent,
                                                   QTreeWidgetItem* after) {
  QTreeWidgetItem* copy = CopyItem(item, parent, after);
  for (int i = 0; i < item->childCount(); ++i) CopyBranch(item->child(i), copy, nullptr);
  // Set again now that the children exist; CopyItem set it on a copy that was still childless.
  copy->setExpanded(item->isExpanded());
  return copy;
}

// ---- paths ----

std::vector<std::string> CXMLFormColorizedTree::SplitPath(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find(separator, from);
    if (end == std::string::npos) end = text.size();
    if (end > from) parts.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return parts;
}

// Parts are looked up below the first top-level item, whose own name is not part of the path.
// Existing names are reused and missing ones created, so adding "a/b" and then "a/c" yields one
// "a" with two children. Nothing happens in an empty tree, as no root is created here.
void CXMLFormColorizedTree::AddPath(const std::string& path) {
  const std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return;
  QTreeWidgetItem* current = topLevelItem(0);
  if (!current) return;
  for (const std::string& part : parts) {
    const QString name = FromUtf8(part);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < current->childCount() && !next; ++i)
      if (current->child(i)->text(0) == name) next = current->child(i);
    // New path items get image 0, selected image 1 and no data.
    current = next ? next : InsertItem(current, part, 0, 1, 0);
  }
}

// Matches the parts below start, whose own name is not in the path. A name missing among existing
// children gives null, but a path that runs on past a childless item returns that item: with "a" a
// leaf, "a/b" finds "a". If start itself has no children the result is null.
QTreeWidgetItem* CXMLFormColorizedTree::FindPath(QTreeWidgetItem* start, const std::string& path) const {
  const std::vector<std::string> parts = SplitPath(path);
  if (parts.empty() || !start) return nullptr;
  QTreeWidgetItem* current = start;
  for (const std::string& part : parts) {
    if (current->childCount() == 0) return current == start ? nullptr : current;
    const QString name = FromUtf8(part);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < current->childCount() && !next; ++i)
      if (current->child(i)->text(0) == name) next = current->child(i);
    if (!next) return nullptr;
    current = next;
  }
  return current;
}

// Appends to text without clearing it, with a slash after every name. For C under B under A this
// adds "A/B/C/" top down and "C/B/A/" otherwise.
void CXMLFormColorizedTree::GetItemPath(const QTreeWidgetItem* item, std::string& text, bool topDown) const {
  std::vector<std::string> names;
  for (const QTreeWidgetItem* p = item; p; p = p->parent()) names.push_back(p->text(0).toStdString());
  if (topDown) std::reverse(names.begin(), names.end());
  for (const std::string& name : names) text += name + "/";
}

// ---- walks and search ----

QTreeWidgetItem* CXMLFormColorizedTree::GetNextItemInOrder(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  if (item->childCount() > 0) return item->child(0);
  for (QTreeWidgetItem* p = item; p; p = p->parent()) {
    QTreeWidgetItem* parent = p->parent();
    const int index = parent ? parent->indexOfChild(p) : indexOfTopLevelItem(p);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    if (index + 1 < count) return parent ? parent->child(index + 1) : topLevelItem(index + 1);
  }
  return nullptr;
}

// The exact reverse of GetNextItemInOrder: the item just before is the deepest last descendant of
// the previous sibling, or the parent when there is no such sibling. The first top-level item
// gives null.
QTreeWidgetItem* CXMLFormColorizedTree::GetPrevItemInOrder(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  QTreeWidgetItem* parent = item->parent();
  const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
  if (index > 0) return GetLastItem(parent ? parent->child(index - 1) : topLevelItem(index - 1));
  return parent;
}

QTreeWidgetItem* CXMLFormColorizedTree::GetLastItem(QTreeWidgetItem* item) const {
  // Null stands for the whole tree, which is how FindItem wraps around when searching backwards.
  if (!item) item = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
  while (item && item->childCount() > 0) item = item->child(item->childCount() - 1);
  return item;
}

// Starts with the start item itself and wraps at either end until it is back there, so each item
// is tested at most once. To move on to the next match, a caller has to pass an item beyond the
// current hit. A null start means the current item, and without one nothing is found.
QTreeWidgetItem* CXMLFormColorizedTree::FindItem(const std::string& text, bool matchCase, bool forward,
                                                 bool wholeWord, QTreeWidgetItem* start) {
  if (text.empty()) return nullptr;
  if (!start) start = currentItem();
  if (!start) return nullptr;
  const QString needle = matchCase ? FromUtf8(text) : FromUtf8(text).toLower();
  QTreeWidgetItem* item = start;
  do {
    const QString hay = matchCase ? item->text(0) : item->text(0).toLower();
    // A text match is only a candidate; AcceptFoundItem can refuse it and the walk goes on.
    if (Occurs(hay, needle, wholeWord) && AcceptFoundItem(item)) return item;
    item = forward ? GetNextItemInOrder(item) : GetPrevItemInOrder(item);
    if (!item) item = forward ? topLevelItem(0) : GetLastItem(nullptr);
  } while (item && item != start);
  return nullptr;
}

// Looks at the item, then at the following siblings with their branches, and only then below the
// item itself. Earlier siblings and ancestors are not searched, so a search of the whole tree has
// to start at the first top-level item. With duplicate data a later sibling wins over a descendant
// of the item.
QTreeWidgetItem* CXMLFormColorizedTree::FindItemData(QTreeWidgetItem* item, intptr_t data) const {
  if (!item) return nullptr;
  if (GetItemData(item) == data) return item;
  QTreeWidgetItem* parent = item->parent();
  const int count = parent ? parent->childCount() : topLevelItemCount();
  for (int i = (parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item)) + 1; i < count; ++i) {
    // A following sibling with its descendants; the sibling walk itself stays at this level.
    QTreeWidgetItem* sibling = parent ? parent->child(i) : topLevelItem(i);
    if (GetItemData(sibling) == data) return sibling;
    if (sibling->childCount())
      if (QTreeWidgetItem* found = FindItemData(sibling->child(0), data)) return found;
  }
  return item->childCount() ? FindItemData(item->child(0), data) : nullptr;
}

// A top-level item is level 0, its child 1, its grandchild 2. A null item also gives 0.
int CXMLFormColorizedTree::GetItemLevel(const QTreeWidgetItem* item) {
  int level = 0;
  for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
  return level;
}

// Looks at top-level items only; marked items deeper down are not reported.
QTreeWidgetItem* CXMLFormColorizedTree::GetFirstSelectedItem() const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (GetItemState(topLevelItem(i), TVIS_SELECTED)) return topLevelItem(i);
  return nullptr;
}

// Stays among the siblings of the item, without entering branches or climbing to the parent. This
// suits the multiple selection, which is built among items of one parent.
QTreeWidgetItem* CXMLFormColorizedTree::GetNextSelectedItem(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  QTreeWidgetItem* parent = item->parent();
  const int count = parent ? parent->childCount() : topLevelItemCount();
  for (int i = (parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item)) + 1; i < count; ++i) {
    QTreeWidgetItem* s = parent ? parent->child(i) : topLevelItem(i);
    if (GetItemState(s, TVIS_SELECTED)) return s;
  }
  return nullptr;
}

QTreeWidgetItem* CXMLFormColorizedTree::GetPrevSelectedItem(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  QTreeWidgetItem* parent = item->parent();
  for (int i = (parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item)) - 1; i >= 0; --i) {
    QTreeWidgetItem* s = parent ? parent->child(i) : topLevelItem(i);
    if (GetItemState(s, TVIS_SELECTED)) return s;
  }
  return nullptr;
}

void CXMLFormColorizedTree::ExpandBranch(QTreeWidgetItem* item) {
  if (!item || item->childCount() == 0) return;
  if (!item->isExpanded()) item->setExpanded(true);  // the expansion signal opens the children
  for (int i = 0; i < item->childCount(); ++i) ExpandBranch(item->child(i));
  if (currentItem()) scrollToItem(currentItem());
}

void CXMLFormColorizedTree::CollapseBranch(QTreeWidgetItem* item) {
  if (!item || item->childCount() == 0) return;
  item->setExpanded(false);
  for (int i = 0; i < item->childCount(); ++i) CollapseBranch(item->child(i));
  if (currentItem()) scrollToItem(currentItem());
}

void CXMLFormColorizedTree::CollapseAll() {
  setUpdatesEnabled(false);
  for (int i = 0; i < topLevelItemCount(); ++i) CollapseBranch(topLevelItem(i));
  setUpdatesEnabled(true);
  viewport()->update();
}

void CXMLFormColorizedTree::SelectItem(QTreeWidgetItem* item) {
  setCurrentItem(item);
  if (item) scrollToItem(item);
  viewport()->update();
}

// ---- check states ----

int CXMLFormColorizedTree::SetCheck(QTreeWidgetItem* item, int action) {
  if (!item) return 0;
  auto childSummary = [this](QTreeWidgetItem* p) {
    // Looking one level down is enough, because a child with anything checked below it is itself
    // in state 3 or 4.
    for (int i = 0; i < p->childCount(); ++i)
      if (GetCheck(p->child(i)) > 1) return true;
    return false;
  };
  auto write = [](QTreeWidgetItem* it, int state) { it->setData(0, kStateRole, state << 12); };
  int s = GetCheck(item);
  switch (action) {
    case 0:
      // Already in the wanted state, so the ancestors are right as well and need no walk.
      if (s == 2 || s == 4) return 1;
      if (s == 1) s = 2; else if (s == 3) s = 4;
      break;
    case 1:
      if (s == 1 || s == 3) return 1;
      if (s == 2) s = 1; else if (s == 4) s = 3;
      break;
    case 2:
      if (s == 1) s = 2; else if (s == 2) s = 1; else if (s == 3) s = 4; else if (s == 4) s = 3;
      break;
    case 3:
      // Only the part about descendants changes here (2 and 4, or 1 and 3, swap); whether the item
      // itself is checked is kept.
      if (childSummary(item)) {
        if (s == 2) s = 4; else if (s == 1) s = 3;
      } else {
        if (s == 4) s = 2; else if (s == 3) s = 1;
      }
      break;
    default: break;
  }
  write(item, s);
  // Nothing is left checked in this branch, so ancestors may lose their "below" state: 3 falls
  // back to 1 and 4 to 2. The item has to be written first, because childSummary reads it. The
  // climb stops at the first ancestor that still has a marked child, as everything above it stays
  // valid.
  if (s == 1) {
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
      if (childSummary(p)) break;
      const int ps = GetCheck(p);
      if (ps == 3) write(p, 1); else if (ps == 4) write(p, 2);
    }
  } else if (s >= 2 && s <= 4) {
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
      // Something in this branch is checked, so each ancestor must show it. Checking a leaf under
      // two unchecked ancestors turns both from 1 to 3.
      const int ps = GetCheck(p);
      if (ps == 1) write(p, 3); else if (ps == 2) write(p, 4);
    }
  }
  viewport()->update();
  return 1;
}

bool CXMLFormColorizedTree::IsChecked(QTreeWidgetItem* item) const {
  const int s = GetCheck(item);
  return s == 2 || s == 4;
}

// Returns the first checked item at or after the given one in tree order. State 3 means a checked
// item lies deeper, so the walk enters that branch; state 1 lets it step straight to the next
// sibling. The result is only right while SetCheck keeps the ancestors' states up to date.
QTreeWidgetItem* CXMLFormColorizedTree::CheckedFrom(QTreeWidgetItem* item) const {
  while (item) {
    const int s = GetCheck(item);
    if (s == 2 || s == 4) return item;
    if (s == 3) {
      item = GetNextItemInOrder(item);
    } else {
      // Nothing checked below an unmarked item: skip its branch.
      QTreeWidgetItem* parent = item->parent();
      const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
      QTreeWidgetItem* next = parent ? parent->child(index + 1) : topLevelItem(index + 1);
      item = next ? next : GetNextItemInOrder(item);
    }
  }
  return nullptr;
}

QTreeWidgetItem* CXMLFormColorizedTree::GetFirstCheckedItem() const { return CheckedFrom(topLevelItem(0)); }

QTreeWidgetItem* CXMLFormColorizedTree::GetNextCheckedItem(QTreeWidgetItem* item) const {
  return CheckedFrom(GetNextItemInOrder(item));
}

QTreeWidgetItem* CXMLFormColorizedTree::GetPrevCheckedItem(QTreeWidgetItem* item) const {
  for (item = GetPrevItemInOrder(item); item; item = GetPrevItemInOrder(item))
    if (IsChecked(item)) return item;
  return nullptr;
}

// ---- selection ----

bool CXMLFormColorizedTree::CanDragItem(QTreeWidgetItem* item) const {
  if (!m_bDragDrop || !item) return false;
  return !(m_bLeafOnly && item->childCount() > 0);
}

bool CXMLFormColorizedTree::CanEditLabel(QTreeWidgetItem* item) const {
  return m_bLabelEdit && item && item->childCount() == 0;
}

// Adds the item to the list of items that a drop moves together, at most once. It does not set the
// visible mark; callers write kMarkRole themselves.
void CXMLFormColorizedTree::Join(QTreeWidgetItem* item) {
  if (!m_bMultiSelect || !CanDragItem(item)) return;
  if (std::find(m_selection.begin(), m_selection.end(), item) == m_selection.end()) m_selection.push_back(item);
}

// Removes the visible marks but keeps the list. Callers that want the list empty clear it
// afterwards, in that order, since the marks are found through it.
void CXMLFormColorizedTree::ClearSelection() {
  for (QTreeWidgetItem* item : m_selection) item->setData(0, kMarkRole, false);
  viewport()->update();
}

bool CXMLFormColorizedTree::IsSameParent(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
  return a && b && a->parent() == b->parent();
}

// Marks everything between two siblings, in either direction, and returns 1, or 0 when the range
// is refused. Both ends must share a parent item: top-level items have none, so for them the old
// marks go but no range is made.
int CXMLFormColorizedTree::SelectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item) {
  if (!IsSameParent(anchor, item)) return 0;
  if (m_bLeafOnly && (anchor->childCount() || item->childCount())) return 0;
  if (m_bSameLevel && GetItemLevel(anchor) != GetItemLevel(item)) return 0;
  ClearSelection();
  QTreeWidgetItem* parent = item->parent();
  if (!parent) return 0;
  int from = parent->indexOfChild(anchor);
  int to = parent->indexOfChild(item);
  if (from < 0 || to < 0) return 0;
  // With the anchor at index 4 and the item at 1 the ends are swapped, and items 1 to 4 are
  // marked.
  if (from > to) std::swap(from, to);
  setCurrentItem(item);
  Join(item);
  for (int i = from; i <= to; ++i) {
    parent->child(i)->setData(0, kMarkRole, true);
    Join(parent->child(i));
  }
  viewport()->update();
  return 1;
}

void CXMLFormColorizedTree::SetDropHighlight(QTreeWidgetItem* item) {
  m_pDropTarget = item;
  viewport()->update();
}

// ---- layout ----

QRect CXMLFormColorizedTree::GetItemTextRect(QTreeWidgetItem* item) const {
  const QRect row = visualItemRect(item);
  // Items hidden inside a collapsed branch have no row rectangle, so their text rectangle is
  // empty.
  if (row.isEmpty()) return QRect();
  int x = row.left();
  // The same column steps as in the delegate's paint: one picture width for the check box and one
  // plus a gap of 2 for the icon. With both on, the text starts 2 * kImageSize + 2 from the row's
  // left edge.
  if (m_bCheckBoxes) x += kImageSize;
  if (m_bHasImages) x += kImageSize + 2;
  const int width = QFontMetrics(font()).horizontalAdvance(item->text(0)) + 2 * kLabelPad;
  return QRect(x, row.top(), width, row.height());
}

CXMLFormColorizedTree::Hit CXMLFormColorizedTree::HitTest(QPoint point) const {
  Hit hit;
  QTreeWidgetItem* item = itemAt(point);
  if (!item) return hit;
  hit.item = item;
  const QRect row = visualItemRect(item);
  const QRect text = GetItemTextRect(item);
  // The tests depend on their order: left of the row, then right of the text, then the text, so
  // what remains lies between the row's edge and the text and can only be the check box or the
  // icon.
  if (point.x() < row.left()) {
    // The last indentation step left of the item holds its expand button.
    const bool button = item->childCount() > 0 && point.x() >= row.left() - indentation();
    hit.part = button ? kButton : kIndent;
  } else if (point.x() >= text.left() + text.width()) {
    hit.part = kRightOfLabel;
  } else if (point.x() >= text.left()) {
    hit.part = kLabel;
  } else if (m_bCheckBoxes && point.x() < row.left() + kImageSize) {
    hit.part = kStateIcon;
  } else {
    hit.part = kIcon;
  }
  return hit;
}

void CXMLFormColorizedTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  painter->fillRect(rect, ToQColor(m_crBack));
  QTreeWidget::drawBranches(painter, rect, index);
}

void CXMLFormColorizedTree::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before the base class opens its own on the viewport, as
    // only one may be active on a widget at a time. The fill also covers the area below the last
    // row, which the delegate does not paint.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ToQColor(m_crBack));
  }
  QTreeWidget::paintEvent(event);
}

// ---- mouse ----

void CXMLFormColorizedTree::PressLeft(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Recorded before any early return, because BeginDrag measures its delay from here for every
  // kind of press.
  m_dwLastPress = CFormClock::GetTickCount();
  const Hit hit = HitTest(event->position().toPoint());
  QTreeWidgetItem* item = hit.item;
  if (m_bCheckBoxes && hit.part == kStateIcon) {
    // A click on the box only toggles it; the current item and the marks stay as they are.
    SetCheck(item, 2);
    return;
  }
  if (!item || hit.part == kButton || hit.part == kNowhere) return;
  const auto mods = event->modifiers();
  if (m_bMultiSelect && (mods & Qt::ControlModifier)) {
    if (!m_selection.empty()) {
      // Once a selection exists, Ctrl can extend it only with siblings of the item added last.
      if (!IsSameParent(item, m_selection.back())) return;
      if (m_bLeafOnly && item->childCount()) return;
    }
    if (CanDragItem(item)) Join(item);
    // Read before the toggle below: an unmarked item becomes marked and a marked one loses its
    // mark.
    const bool was = item->data(0, kMarkRole).toBool();
    setCurrentItem(item);
    item->setData(0, kMarkRole, !was);
    m_pAnchor = nullptr;
    viewport()->update();
    return;
  }
  if (m_bMultiSelect && (mods & Qt::ShiftModifier)) {
    // The anchor is the item that was current before this press, so it must be taken before
    // setCurrentItem. It then stays, and further Shift clicks pivot around the same item until a
    // plain or Ctrl click clears it.
    if (!m_pAnchor) m_pAnchor = currentItem();
    setCurrentItem(item);
    if (m_pAnchor) SelectRange(m_pAnchor, item);
    return;
  }
  // A plain click starts a new selection. The marks are cleared while the list still names the
  // items, then the list is emptied, and the clicked item becomes its first member.
  ClearSelection();
  m_selection.clear();
  m_pAnchor = nullptr;
  setCurrentItem(item);
  Join(item);
  viewport()->update();
}

void CXMLFormColorizedTree::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) {
    m_bPressed = true;
    m_bDragChecked = false;
    m_pressPos = event->position().toPoint();
    PressLeft(event);
  } else if (event->button() == Qt::RightButton) {
    const Hit hit = HitTest(event->position().toPoint());
    if (hit.part == kIcon || hit.part == kLabel || hit.part == kStateIcon) {
      // The item that was current before the right click is remembered, since OnItemContextMenu
      // may make another one current.
      m_pContextItem = currentItem();
      SetDropHighlight(hit.item);
      ShowContextMenu(event->position().toPoint());
    }
  }
}

void CXMLFormColorizedTree::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint pos = event->position().toPoint();
  if (m_bDragging) {
    if (m_pDragImage) m_pDragImage->move(event->globalPosition().toPoint() - QPoint(15, 15));
    QTreeWidgetItem* item = HitTest(pos).item;
    if (item != m_pDropTarget) SetDropHighlight(item);
    // The cursor shows whether a drop here would pass GetDropTarget. The item is highlighted in
    // either case.
    viewport()->setCursor(item && GetDropTarget(item) ? Qt::CrossCursor : Qt::ForbiddenCursor);
    return;
  }
  if (!m_bPressed || m_bDragChecked || !(event->buttons() & Qt::LeftButton)) return;
  if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
  m_bDragChecked = true;  // one begin-drag per press
  // The item is taken at the press position, not at the pointer, which may already be over a
  // neighbouring row once the drag distance is reached.
  QTreeWidgetItem* item = HitTest(m_pressPos).item;
  if (!item) return;
  // When the control does not start its own drag, the window is told that one was attempted and
  // gets the item pointer, so it can react itself.
  if (!BeginDrag(item, event->globalPosition().toPoint())) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this))
      sink->OnNotify(this, GetDlgCtrlID(), TVN_BEGINDRAG, reinterpret_cast<intptr_t>(item));
  }
}

void CXMLFormColorizedTree::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  m_bPressed = false;
  if (!m_bDragDrop || !m_bDragging) return;
  Drop();
}

bool CXMLFormColorizedTree::BeginDrag(QTreeWidgetItem* item, QPoint globalPos) {
  if (!m_bDragDrop) return false;
  // Refuses a drag that comes too soon after the press: pressed at tick 1000 and moved at 1050
  // gives 50, less than 80. The unsigned difference also holds when the tick counter wraps, for
  // example 0x20 - 0xFFFFFFF0 = 48. Since the move handler tries once per press, a refusal here
  // rules out a drag until the next press.
  if (uint32_t(CFormClock::GetTickCount() - m_dwLastPress) < kDragDelay) return false;
  m_pDragItem = item;
  SetDropHighlight(nullptr);
  setCurrentItem(item);
  if (!CanDragItem(item)) return false;
  if (m_bMultiSelect) Join(item);
  QWidget* image = CreateItemDragImage(item);
  if (!image) return false;
  m_pDragImage = image;
  m_bDragging = true;
  image->move(globalPos - QPoint(15, 15));
  image->show();
  // The grab keeps moves and the release coming here even when the pointer leaves the control;
  // EndDrag has to give it back.
  viewport()->grabMouse();
  viewport()->setCursor(Qt::ForbiddenCursor);
  return true;
}

QWidget* CXMLFormColorizedTree::CreateItemDragImage(QTreeWidgetItem* item) {
  if (!item) return nullptr;
  // The label is a window of its own without a parent, so it can follow the pointer outside the
  // form, and the caller has to delete it. It passes input through and does not take activation,
  // which would otherwise cost the tree its focus and end the drag.
  auto* image = new QLabel(item->text(0), nullptr,
                           Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus);
  image->setAttribute(Qt::WA_ShowWithoutActivating);
  image->setFont(font());
  QPalette palette = image->palette();
  palette.setColor(QPalette::WindowText, ToQColor(hx::Host().GetSysColor(COLOR_GRAYTEXT)));
  image->setPalette(palette);
  // An item that is not visible has an empty text rectangle, so the size is raised to at least 1
  // by 1.
  image->resize(GetItemTextRect(item).size().expandedTo(QSize(1, 1)));
  return image;
}

// Shared end of every drag, whether dropped, cancelled with Escape, or cut short by loss of focus
// or destruction. It clears the drop target but leaves m_pDragItem set, which Drop still needs
// after calling it.
void CXMLFormColorizedTree::EndDrag() {
  m_bDragging = false;
  viewport()->releaseMouse();
  delete m_pDragImage.data();
  SetDropHighlight(nullptr);
  viewport()->unsetCursor();
}

QTreeWidgetItem* CXMLFormColorizedTree::GetDropTarget(QTreeWidgetItem* item) const {
  if (!m_bDragDrop || !item || !m_pDragItem) return nullptr;
  // Dropping on the item itself or on its present parent would change nothing, so both are
  // refused.
  if (item == m_pDragItem || item == m_pDragItem->parent()) return nullptr;
  // A target inside the dragged branch would mean copying the branch into itself.
  if (IsInBranch(item, m_pDragItem)) return nullptr;
  return item;
}

void CXMLFormColorizedTree::Drop() {
  // Has to be saved first, because EndDrag clears the drop target.
  QTreeWidgetItem* over = m_pDropTarget;
  EndDrag();
  QTreeWidgetItem* target = GetDropTarget(over);
  QTreeWidgetItem* dragged = m_pDragItem;
  if (!target || !dragged) return;
  QTreeWidgetItem* parent = target;
  QTreeWidgetItem* after = nullptr;
  // With the same-level option a level 2 item dropped on another level 2 item goes right after it,
  // and dropped on a level 1 item becomes its last child; targets on other levels are refused.
  // Without the option the dragged item always becomes the last child of the target.
  if (m_bSameLevel) {
    const int draggedLevel = GetItemLevel(dragged), targetLevel = GetItemLevel(target);
    if (draggedLevel == targetLevel) {
      // The parent is null when both are top-level items; the copy is then inserted at the top
      // level.
      parent = target->parent();
      after = target;
    } else if (draggedLevel != targetLevel + 1) {
      return;
    }
  }
  if (parent) parent->setExpanded(true);
  QTreeWidgetItem* moved = CopyBranch(dragged, parent, after);
  if (m_bMultiSelect) {
    // Iterates over a copy, because RemoveItem takes items out of m_selection through Forget.
    const std::vector<QTreeWidgetItem*> others = m_selection;
    for (QTreeWidgetItem* item : others) {
      if (item == dragged) continue;
      // Gone with an earlier removal, or holding the new parent: copying it into itself
      // and removing it would delete the target with what was just copied there.
      if (std::find(m_selection.begin(), m_selection.end(), item) == m_selection.end()) continue;
      if (parent && IsInBranch(parent, item)) continue;
      CopyBranch(item, parent, after);
      RemoveItem(item);
    }
    ClearSelection();
    m_selection.clear();
  }
  // The source goes only after its branch has been copied completely. Forget clears the remaining
  // pointers to it, and the copy becomes the current item in its place.
  RemoveItem(dragged);
  m_pDragItem = nullptr;
  setCurrentItem(moved);
  viewport()->update();
}

void CXMLFormColorizedTree::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const Hit hit = HitTest(event->position().toPoint());
  QTreeWidgetItem* item = hit.item;
  if (!item || hit.part == kNowhere) return;
  if (m_bLabelEdit && item->childCount() == 0) StartLabelEdit(item);
  // A double click on a level 2 leaf that has colour info is reported to the window with the
  // info's value and the item's path. The path is a local string, so the pointer passed is valid
  // only during the call.
  if (item->childCount() == 0 && GetItemLevel(item) == 2) {
    auto style = m_styles.find(item);
    if (style != m_styles.end() && style->second.m_pColor) {
      std::string path;
      GetItemPath(item, path, true);
      if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this))
        sink->OnControlMessage(this, WM_XMLFORM_TREEDBLCLK, style->second.m_pColor->m_dwValue,
                               reinterpret_cast<intptr_t>(path.c_str()));
    }
  }
  // The tree's own double click opens or closes an item with children.
  if (item->childCount() > 0 && hit.part != kButton && hit.part != kStateIcon) item->setExpanded(!item->isExpanded());
}

void CXMLFormColorizedTree::StartLabelEdit(QTreeWidgetItem* item) {
  if (!m_bLabelEdit || !CanEditLabel(item)) return;
  setFocus(Qt::OtherFocusReason);
  editItem(item, 0);
}

// ---- context action ----

void CXMLFormColorizedTree::OnItemContextMenu(QPoint point) {
  // (-1, -1) stands for "no position" and is replaced by a point near the top left corner of the
  // viewport.
  if (point == QPoint(-1, -1)) point = QPoint(5, 5);
  QTreeWidgetItem* item = HitTest(point).item;
  // Only level 2 items, the grandchildren of a top-level item, become current through the context
  // action.
  if (item && GetItemLevel(item) == 2) setCurrentItem(item);
}

void CXMLFormColorizedTree::ShowContextMenu(QPoint point) {
  const Hit hit = HitTest(point);
  if (hit.part == kIcon || hit.part == kLabel || hit.part == kStateIcon) {
    OnItemContextMenu(point);
    if (m_pDropTarget == hit.item) SetDropHighlight(nullptr);
  }
  if (m_pContextItem) {
    SetDropHighlight(m_pContextItem);
    m_pContextItem = nullptr;
  }
}

// ---- keys, tips, focus ----

bool CXMLFormColorizedTree::PreTranslateKey(QWidget* focus, QKeyEvent* event) {
  // Returning true means the key is used up, so Escape ends the drag without also reaching the
  // form.
  if (m_bDragging && event->key() == Qt::Key_Escape) {
    EndDrag();
    return true;
  }
  // Applies only while a label editor is open and has the focus. Other keys return false and take
  // their normal way to the editor.
  if (state() == QAbstractItemView::EditingState && focus != this) {
    const int key = event->key();
    const bool editingKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                            key == Qt::Key_Delete || (event->modifiers() & Qt::ControlModifier);
    if (editingKey) {
      // To the editor at once, so the form does not take them (Enter would press its
      // default). Straight to the delegate's filter (which commits or cancels) and the
      // editor: through the application the press would come back here.
      QObject* delegate = itemDelegate();
      // Both calls go through QObject, where eventFilter and event are public; the widget and
      // delegate classes declare them protected. The editor sees the key only if the delegate did
      // not use it.
      if (!(delegate && delegate->eventFilter(focus, event))) static_cast<QObject*>(focus)->event(event);
      return true;
    }
  }
  return false;
}

void CXMLFormColorizedTree::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (CFormKeys::IsTab(event)) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnChar(this, 9, event->modifiers());
    return;
  }
  if (m_bDragging && event->key() == Qt::Key_Escape) {
    EndDrag();
    return;
  }
  // Space toggles the current item only when check boxes are shown; otherwise it counts as a typed
  // character for the search below.
  if (event->key() == Qt::Key_Space && m_bCheckBoxes) {
    SetCheck(currentItem(), 2);
    return;
  }
  if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
    QTreeWidgetItem* caret = currentItem();
    m_pContextItem = caret;
    const QRect text = caret ? GetItemTextRect(caret) : QRect();
    // The context action for the keyboard is placed at the right end of the current item's label,
    // or at (-1, -1) when there is no current item.
    ShowContextMenu(caret ? QPoint(text.left() + text.width(), text.top()) : QPoint(-1, -1));
    return;
  }
  const uint32_t code = CFormKeys::CharCode(event);
  if (code < 32 || code == 127) return;  // no key reaches the tree's own navigation
  // Type-ahead: Qt's own search first, then ours over our copy of the typed text.
  keyboardSearch(event->text());
  const uint32_t now = CFormClock::GetTickCount();
  // Keys typed within the input interval build one search text: "a" and then "b" quickly looks for
  // "ab", while after a longer pause it looks for "b" alone. The unsigned difference also survives
  // a wrap of the tick counter.
  if (uint32_t(now - m_dwLastTyped) > uint32_t(QApplication::keyboardInputInterval())) m_typed.clear();
  m_dwLastTyped = now;
  // Limits how far the text can grow while keys keep coming without a pause.
  if (m_typed.size() < 260) m_typed += event->text();
  // Finds the text anywhere in a label, ignoring case. The search begins at the current item, so
  // the tree stays where it is as long as that item still matches the longer text.
  if (QTreeWidgetItem* found = FindItem(m_typed.toStdString(), false, true, false, currentItem())) SelectItem(found);
}

bool CXMLFormColorizedTree::event(QEvent* event) {
  // Tab is taken before the base class, which would use it to move the focus itself; keyPressEvent
  // passes it to the window instead.
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  const bool done = QTreeWidget::event(event);
  // This is the paint event of the outer frame; the viewport's own arrives through viewportEvent.
  // The borders are drawn after the base class so that its frame does not cover them.
  if (event->type() == QEvent::Paint) {
    QPainter painter(this);
    CQtDC dc(&painter);
    CFormFocusFrame::PaintBorders(dc, CRect(0, 0, width(), height()), GetExStyle());
  }
  return done;
}

bool CXMLFormColorizedTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // With item tips off, a default Hit matches neither test, the text stays empty and any tip
    // still showing is hidden.
    const Hit hit = m_bItemTips ? HitTest(help->pos()) : Hit();
    char text[81] = "";
    if (hit.part == kIcon && m_bHasImages)
      std::snprintf(text, sizeof text, "Image : %d", GetItemImage(hit.item));
    else if (hit.part == kStateIcon)
      std::snprintf(text, sizeof text, "State : %u", GetItemState(hit.item, TVIS_STATEIMAGEMASK));
    if (text[0])
      QToolTip::showText(help->globalPos(), QString::fromLatin1(text), viewport());
    else
      QToolTip::hideText();
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

void CXMLFormColorizedTree::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  // A popup closing is not a real change of focus. The grown frame shows that the control already
  // counts as focused, so each gain is reported once; this also covers the focus coming back from
  // the label editor.
  if (event->reason() == Qt::PopupFocusReason || m_frame.IsGrown()) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Gain(*this, CFormFocusFrame::kPlain);
  m_bHasFocus = true;
  NotifyFocus(true);
}

void CXMLFormColorizedTree::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  // Comes before the early returns, so a drag ends even when the focus goes to a popup.
  if (m_bDragging) EndDrag();
  if (event->reason() == Qt::PopupFocusReason || !m_frame.IsGrown()) return;
  // The label editor takes the focus from the tree without leaving the control.
  if (state() == QAbstractItemView::EditingState && isAncestorOf(QApplication::focusWidget())) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Lose(*this, CFormFocusFrame::kPlain);
  m_bHasFocus = false;
  NotifyFocus(false);
}
