#pragma once
// The date row: draws the text of a date-time picker and, while active, lays the picker
// over the value column. The value is the picker's own date and time; every change the
// user makes tells the tree at once, and the owner takes the value on commit.
#include <QDateTimeEdit>

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"
#include "proptree/OptionTreeOverlayItem.h"

// Picker styles.
enum : uint32_t {
  DTS_UPDOWN = 0x0001,
  DTS_SHOWNONE = 0x0002,
  DTS_SHORTDATEFORMAT = 0x0000,
  DTS_LONGDATEFORMAT = 0x0004,
  DTS_TIMEFORMAT = 0x0009,
  DTS_APPCANPARSE = 0x0010,
  DTS_RIGHTALIGN = 0x0020,
};

// A picker display format ("dddd, MMMM d, yyyy", "h:mm:ss tt", 'quoted' text) in Qt's
// terms. The picker's "h"/"hh" are 12-hour and "t"/"tt" AM/PM; letters that Qt reads as
// fields but the picker does not are quoted.
std::string PickerFormatToQt(const std::string& format);
// The picker format an empty format stands for under the styles.
std::string DefaultPickerFormat(uint32_t styles);

class COptionTreeItemDate : public COptionTreeOverlayItem {
 public:
  COptionTreeItemDate();
  ~COptionTreeItemDate() override;

  bool CreateDateItem(const std::string& format, uint32_t styles);
  QDateTimeEdit* GetDateWidget() const { return static_cast<QDateTimeEdit*>(GetEditor()); }
  // The program's own set notifies nobody.
  bool SetTime(const SYSTEMTIME& time);
  bool GetTime(SYSTEMTIME* time) const;
  bool SetRange(const SYSTEMTIME& min, const SYSTEMTIME& max);
  std::string GetValueText() const override;

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;

  // From the picker's signals and filter.
  void OnDateTimeChange();
  void FocusLost(QWidget* next, Qt::FocusReason reason);

};
