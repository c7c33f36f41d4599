#pragma once
// A drop-down list whose items carry check boxes. The closed field shows the texts of the
// ticked items joined by the list separator; a click or Space in the open list toggles an
// item without changing the combo's selection, and a right click on the first item ("New..."
// by convention) opens an in-place edit for a new item's text.
//
// The items belong to the owner: it hands its list over before Create, and items the user
// adds are appended to that list (the list owns them; the combo keeps plain pointers as
// item data). The list's mouse and keys go through this combo's event filters first, so no
// state is shared between combos. GUI thread.
#include <QComboBox>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formctl/FormStyles.h"
#include "gdi/DC.h"
#include "proptree/InPlaceControls.h"

struct CheckComboItem {
  std::string sText;
  int iCheck = 1;  // 0 no check box, 1 unticked, 2 ticked
  bool bAddedByUser = false;
};
using CheckComboItems = std::vector<std::unique_ptr<CheckComboItem>>;


class CCheckComboBox : public QComboBox, public CInPlaceControlHost {
  Q_OBJECT
 public:
  static constexpr int kEditId = 1071;
  static constexpr int kCheckColumn = 16;  // a release this near the left keeps the list open

  explicit CCheckComboBox(QWidget* parent = nullptr);
  ~CCheckComboBox() override;

  // The owner's list; give it before Create.
  void SetItems(CheckComboItems* items) { m_pItems = items; }
  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int id);
  uint32_t GetStyle() const { return m_dwStyle; }
  int GetCtrlID() const { return m_nId; }

  // The index, or -1 for an item without a check box.
  int SetCheck(int index, bool check);
  bool GetCheck(int index) const;
  void CheckAll(bool check);
  CheckComboItem* ItemAt(int index) const;
  CInPlaceEdit* GetEditWindow() const { return m_pEdit; }
  void SetAllowNewItems(bool allow) { m_bAllowNew = allow; }

  // The separator between ticked texts; empty (the default) gives ";". Trailing blanks are
  // dropped and one is added.
  void SetListSeparator(const std::string& separator);
  static std::string JoinTexts(const std::vector<const CheckComboItem*>& items, const std::string& separator);
  const std::string& BuildText();
  // Copies the joined text into a buffer of size bytes (terminator included) without cutting
  // a character; the full length.
  int GetWindowText(char* buffer, int size);
  int GetWindowTextLength();

  void BeginNewItem(int index, const CRect& rect);
  void EndNewItem(bool cancel);
  void NotifyChange();

  // The dropped list's height for an item height, item count and the combo's vertical place.
  static int DroppedHeight(int itemHeight, int count, int top, int bottom, int screenHeight);
  int MeasureItem() const;
  // Paints item index (-1: the closed field) in rect.
  void DrawItem(CDC& dc, int index, const CRect& rect, bool selected, bool focused, bool disabled);

  intptr_t OnInPlaceControlNotify(const InPlaceControlNotify& notify) override;
  // Dropping the list (CBN_DROPDOWN).
  void showPopup() override;

 signals:
  // CBN_SELCHANGE with the combo's id.
  void SelChange(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Toggle(int index);
  int AddString(const std::string& text);

  uint32_t m_dwStyle = 0;
  int m_nId = 0;
  std::string m_strText;
  bool m_bTextValid = false;
  CInPlaceEdit* m_pEdit = nullptr;
  bool m_bAllowNew = true;
  CheckComboItems* m_pItems = nullptr;
  std::string m_strSeparator;
  bool m_bPressInList = false;
};
