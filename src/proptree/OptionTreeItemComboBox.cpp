/*
 * Keeps one text chosen from a list, drawn as plain text while idle and edited in a combo box laid
 * over the value. The combo can be made on demand: until then the stored text is drawn, and
 * activation creates the combo and hands it that text. From then on the combo supplies the value,
 * and drawing copies it back. User picks go through OnSelChange, which commits if the text differs
 * from the last selection, while the program's own selections bypass it. FocusLost sorts real
 * departures from focus moves inside the combo or caused by hiding it.
 */
#include "proptree/OptionTreeItemComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>

#include <algorithm>

#include "proptree/FocusRelay.h"
#include "proptree/OptionTree.h"

namespace {

// The explicit length in bytes carries embedded zero characters over as well.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

COptionTreeItemComboBox::COptionTreeItemComboBox() : COptionTreeOverlayItem(4) {}

// The combo's filter and signal call back into this object, so the combo is destroyed while the
// members are still alive.
COptionTreeItemComboBox::~COptionTreeItemComboBox() { DestroyEditor(); }

bool COptionTreeItemComboBox::CreateComboWindow(uint32_t extraStyles) {
  if (!GetTree() || GetEditor()) return false;
  // Remembered so that SetValueText can notice a changed style and OnActivate can make the combo
  // again with it.
  m_dwComboStyle = extraStyles;
  auto* combo = new QComboBox(GetTree()->GetListWindow()->viewport());
  combo->setEditable(false);
  combo->setFont(GetTree()->GetNormalQFont());
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->installEventFilter(new CFocusRelay<COptionTreeItemComboBox>(this, combo));
  // Only the user's pick reports a selection change; the program's sets stay quiet.
  QObject::connect(combo, &QComboBox::activated, combo, [this](int) { OnSelChange(); });
  SetEditor(combo);
  PlaceWindow();
  combo->hide();
  m_bActivated = false;
  return true;
}

bool COptionTreeItemComboBox::SetValueText(const std::string& text, uint32_t extraStyles) {
  m_strValueText = text;
  if (!GetEditor()) {
    m_dwComboStyle = extraStyles;
  } else if (extraStyles != m_dwComboStyle) {
    m_dwComboStyle = extraStyles;
    DestroyEditor();
  }
  return true;
}

int COptionTreeItemComboBox::AddString(const std::string& text) {
  QComboBox* combo = GetComboWidget();
  if (!combo) return -1;
  const int current = combo->currentIndex();
  combo->addItem(ToQ(text));
  // A first entry must not become current by itself: the window text stays ours.
  if (current < 0 && combo->currentIndex() >= 0) combo->setCurrentIndex(-1);
  // New entries go to the end, so the last index is the new one.
  return combo->count() - 1;
}

int COptionTreeItemComboBox::FindFrom(int start, const std::string& text, bool exact) const {
  QComboBox* combo = GetComboWidget();
  if (!combo) return -1;
  const int n = combo->count();
  const QString wanted = ToQ(text);
  // The search begins after start and wraps round, trying start itself last. With 5 entries and
  // start 2 the order is 3, 4, 0, 1, 2; start 4 gives first 5, which the modulo turns into 0. A
  // start out of range begins at the top, and an empty list skips the loop and its modulo.
  const int first = start < 0 || start >= n ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    const QString entry = combo->itemText(i);
    const bool hit = exact ? entry.compare(wanted, Qt::CaseInsensitive) == 0
                           : entry.startsWith(wanted, Qt::CaseInsensitive);
    if (hit) return i;
  }
  return -1;
}

int COptionTreeItemComboBox::SelectString(int start, const std::string& text) {
  // Holds the text asked for, not the entry found, and is set even if nothing matches.
  m_strLastSelection = text;
  QComboBox* combo = GetComboWidget();
  const int index = FindFrom(start, text, false);
  if (combo && index >= 0) combo->setCurrentIndex(index);
  return index;
}

int COptionTreeItemComboBox::FindStringExact(int start, const std::string& text) const {
  return FindFrom(start, text, true);
}

int COptionTreeItemComboBox::GetCount() const { return GetComboWidget() ? GetComboWidget()->count() : 0; }

int COptionTreeItemComboBox::GetCurSel() const { return GetComboWidget() ? GetComboWidget()->currentIndex() : -1; }

int COptionTreeItemComboBox::SetCurSel(int index) {
  QComboBox* combo = GetComboWidget();
  if (!combo) return -1;
  // An index out of range clears the selection, after which GetWindowText returns the row's own
  // text.
  if (index < 0 || index >= combo->count()) {
    combo->setCurrentIndex(-1);
    return -1;
  }
  combo->setCurrentIndex(index);
  return index;
}

std::string COptionTreeItemComboBox::GetWindowText() const {
  QComboBox* combo = GetComboWidget();
  if (combo && combo->currentIndex() >= 0) return combo->currentText().toStdString();
  return m_strWindowText;
}

void COptionTreeItemComboBox::SetWindowText(const std::string& text) {
  m_strWindowText = text;
  if (QComboBox* combo = GetComboWidget()) {
    // Qt shows the placeholder while no entry is current, so the selection is cleared along with
    // it.
    combo->setPlaceholderText(ToQ(text));
    combo->setCurrentIndex(-1);
  }
}

void COptionTreeItemComboBox::DrawValue(CDC* dc, const CRect& r) {
  if (m_bFocus || !GetTree()) return;
  if (GetEditor()) {
    PlaceWindow();
    // While a combo exists it is the source of the value, and the stored copy follows it here.
    m_strValueText = GetWindowText();
    DrawOverlayText(dc, r, m_strValueText);
    return;
  }
  // No combo yet: the stored text in the device context's own colours.
  CRect rect = r;
  dc->SaveDC();
  dc->SelectObject(GetTree()->GetNormalFont());
  dc->DrawText(m_strValueText, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->RestoreDC(-1);
}

void COptionTreeItemComboBox::OnActivate() {
  COptionTreeItem::OnActivate();
  if (!GetEditor()) {
    // The stored text goes into a newly made combo alone; doing this to an existing one would
    // clear its selection.
    if (CreateComboWindow(m_dwComboStyle)) SetWindowText(m_strValueText);
  }
  if (QComboBox* combo = GetComboWidget()) {
    // The widget keeps the row's height; the list's room becomes its count of rows.
    const int rowHeight = std::max(1, combo->view() ? combo->view()->sizeHintForRow(0) : 0);
    // An empty list has no row hint, leaving rowHeight at 1, so the font height plus 2 is used
    // instead. A drop-down height of 100 with lines of 17 gives 5 rows, and the division's result
    // is raised to at least 1 for small heights.
    const int line = rowHeight > 1 ? rowHeight : std::max(1, combo->fontMetrics().height() + 2);
    combo->setMaxVisibleItems(std::max(1, m_nDropDownHeight / line));
    ShowOverlay();
  }
}

void COptionTreeItemComboBox::OnSelChange() {
  const std::string text = GetWindowText();
  // Qt also signals when the current entry is picked again; the comparison keeps that from
  // committing.
  if (text != m_strLastSelection) {
    m_strLastSelection = text;
    CountChange(1);
    CommitChanges(GetChangeCount() > 0);
    return;
  }
  m_strLastSelection = text;
}

void COptionTreeItemComboBox::FocusLost(QWidget* next, Qt::FocusReason reason) {
  // The open list takes the focus without ending the edit.
  if (reason == Qt::PopupFocusReason) return;
  QComboBox* combo = GetComboWidget();
  // The list view is tested separately because the focus may go to it or to one of its children.
  if (combo && next && (next == combo->view() || combo->isAncestorOf(next) ||
                        (combo->view() && combo->view()->isAncestorOf(next))))
    return;
  // With no tree to commit to, the combo is just hidden.
  if (!GetTree()) {
    m_bActivated = false;
    ShowEditor(false);
    return;
  }
  // Hiding the combo hands the focus to the list: the tree's own move, no commit.
  if (IsHidingEditor()) {
    m_bFocus = false;
    return;
  }
  // A null next widget or one outside the tree leaves the combo open and the edit unfinished.
  if (next && GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) {
    m_bFocus = false;
    m_bActivated = false;
    ShowEditor(false);
    CommitChanges(true);
  }
}
