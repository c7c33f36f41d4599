#pragma once
// The parts of the font selection dialog: the simple combo box (an edit over an always
// shown list) the three lists are made of, the face list with its TrueType mark, the size
// list keeping font heights, the colour button that opens the colour row's popup, and the
// parser of typed sizes. GUI thread.
#include <QListWidget>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gdi/Dib.h"
#include "gdi/GdiObjects.h"
#include "proptree/ColorButton.h"

// A typed size as a currency value (ten-thousandths): blanks, a sign, digits, one '.', up
// to four decimals (a fifth rounds half away from zero), in the C locale whatever the
// user's. Nothing for anything else.
std::optional<int64_t> ParseCurrency(const std::string& text);

// An edit over a list that is always shown, with the operations and notifications of the
// system's simple combo box. Searches ignore letter case; selecting an entry puts its text
// into the edit.
class COptionTreeFontSelCombo : public QWidget {
  Q_OBJECT
 public:
  COptionTreeFontSelCombo(QWidget* parent, bool sorted);

  int GetCount() const { return m_pList->count(); }
  // Sorted lists put the entry where its text belongs; the index.
  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);  // -1 appends
  void ResetContent();
  // The first entry after start (-1: from the top) beginning with, or equal to, the text.
  int FindString(int start, const std::string& prefix) const;
  int FindStringExact(int start, const std::string& text) const;
  std::string GetLBText(int index) const;
  int GetCurSel() const;
  // -1 clears the selection (and leaves the edit's text).
  int SetCurSel(int index);
  QVariant GetItemData(int index) const;
  void SetItemData(int index, const QVariant& data);
  std::string GetWindowText() const;
  void SetWindowText(const std::string& text);
  // (-1, 0) removes the edit's selection.
  void SetEditSel(int start, int end);
  QLineEdit* GetEdit() const { return m_pEdit; }
  QListWidget* GetList() const { return m_pList; }

 signals:
  void selChange();
  void editUpdate();
  void editChange();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLineEdit* m_pEdit;
  QListWidget* m_pList;
  bool m_bSorted;
  bool m_bSetting = false;
};

// What a face entry owns: its type bits and its font record.
struct FontSelRecord {
  uint32_t uType = 0;
  LOGFONT lf{};
};
Q_DECLARE_METATYPE(std::shared_ptr<const FontSelRecord>)

class COptionTreeFontSelFontCombo : public COptionTreeFontSelCombo {
 public:
  static constexpr int kGlyphBitmap = 32384;
  explicit COptionTreeFontSelFontCombo(QWidget* parent);

  // -1 when an entry beginning with the face is listed already.
  int AddFont(const LOGFONT& lf, uint32_t type);
  // -1: the selection, else the entry beginning with the edit text, else entry 0; null
  // for an empty list.
  const FontSelRecord* GetFontRecord(int index) const;
  bool SelectFontName(const std::string& name);
  // The dialog's horizontal base unit (the glyph's and the name's indent follow it).
  void SetBaseUnit(int unit) { m_nBaseUnit = unit; }
  // Paints entry index in rect.
  void DrawItem(CDC& dc, int index, const CRect& rect, bool selected, bool focused);

 private:
  CDibPixels m_glyph;  // transparent where the top-left pixel's colour is
  int m_nBaseUnit = 6;
};

class COptionTreeFontSelSizeCombo : public COptionTreeFontSelCombo {
 public:
  explicit COptionTreeFontSelSizeCombo(QWidget* parent) : COptionTreeFontSelCombo(parent, false) {}
  // Height 0 is the standard height of the points; keeps size order, -1 for a height
  // already listed.
  int AddSize(int points, int height);
  // -1: the selection, else the entry beginning with the edit text, else the typed
  // number of points, else entry 0.
  int GetSizeHeight(int index) const;
  void GetLogFontHeight(LOGFONT& lf, int index) const;
  bool GetSizeValue(int64_t& value) const;
};

// The dialog's colour button: drawn as the colour picker button, but opening the colour
// row's popup, whose default box stands for the default colour.
class COptionTreeFontSelColorButton : public CColorButton {
 public:
  explicit COptionTreeFontSelColorButton(QWidget* parent, int id) : CColorButton(parent, id) {}
  COLORREF GetDefaultColor() const { return GetAutoColor(); }
  void SetDefaultColor(COLORREF c) { SetAutoColor(c); }
  bool GetTrackSelection() const { return GetLiveTrack(); }
  void SetTrackSelection(bool on) { SetLiveTrack(on); }

 protected:
  ColorPopupStyle PopupStyle() const override { return ColorPopupStyle::Item(); }
  COLORREF PopupAutomatic() const override { return GetAutoColor(); }
};
