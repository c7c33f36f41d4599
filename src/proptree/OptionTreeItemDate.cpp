/*
 * Edits a date and time through a Qt picker laid over the value column and draws the picker's text
 * while idle. The display format arrives in the Windows picker's notation and is translated to
 * Qt's before the widget gets it. The widget holds the value, so reading, setting and drawing all
 * need CreateDateItem to have succeeded first. A user change is reported to the tree at once and
 * its count reset, while SetTime and SetRange block the widget's signals and stay silent.
 */
#include "proptree/OptionTreeItemDate.h"

#include <QCalendarWidget>
#include <QLocale>

#include <algorithm>

#include "proptree/FocusRelay.h"
#include "proptree/OptionTree.h"

namespace {

// Qt's field of a picker field letter repeated n times; empty for letters the picker has
// no field for.
std::string QtField(char c, int n) {
  // Long runs are cut to what Qt knows: five d's become "dddd". One or two y's give a two-digit
  // year and three or more the full one. Both "t" and "tt" become "AP".
  switch (c) {
    case 'd': return std::string(std::min(n, 4), 'd');
    case 'M': return std::string(std::min(n, 4), 'M');
    case 'y': return n <= 2 ? "yy" : "yyyy";
    case 'h': return n == 1 ? "h" : "hh";
    case 'H': return n == 1 ? "H" : "HH";
    case 'm': return n == 1 ? "m" : "mm";
    case 's': return n == 1 ? "s" : "ss";
    case 't': return "AP";
    case 'g': return "";  // the era: none in Qt, dropped
    default: return {};
  }
}

// These letters must match the cases in QtField; one added here without a case there would vanish
// from the format.
bool IsPickerField(char c) { return std::string_view("dMyhHmstg").find(c) != std::string_view::npos; }

// A literal for Qt: letters (Qt may read them as fields) and quotes go quoted.
void AppendLiteral(std::string& out, const std::string& text) {
  if (text.empty()) return;
  // The character is taken as unsigned because isalpha is undefined for negative values, which
  // bytes above 127 can have as plain char.
  const bool needsQuotes = std::any_of(text.begin(), text.end(), [](unsigned char ch) {
    return std::isalpha(ch) || ch == '\'';
  });
  // Digits, spaces and punctuation pass bare, so "/" stays "/", while "o'clock" becomes
  // "'o''clock'".
  if (!needsQuotes) {
    out += text;
    return;
  }
  out += '\'';
  for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  out += '\'';
}

// The weekday is not used. An impossible date such as 31 February gives an invalid result, which
// SetTime and SetRange refuse.
QDateTime ToQDateTime(const SYSTEMTIME& t) {
  return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds));
}

}  // namespace

std::string DefaultPickerFormat(uint32_t styles) {
  // The time style is 0x0009 and shares bit 0x0001 with the up-down style, so the whole mask is
  // compared. Up-down alone gives 1, not 9, and falls through to a date format.
  if ((styles & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "h:mm:ss tt";
  if (styles & DTS_LONGDATEFORMAT) return "dddd, MMMM d, yyyy";
  return "M/d/yyyy";
}

std::string PickerFormatToQt(const std::string& format) {
  std::string out;
  // Collects quoted and unquoted text until the next field, so neighbouring pieces come out as one
  // literal. Written separately, two quoted pieces would meet as '' and Qt would read a quote. For
  // example "h 'o''clock' tt" becomes "h' o''clock 'AP".
  std::string literal;
  const size_t n = format.size();
  for (size_t i = 0; i < n;) {
    const char c = format[i];
    if (c == '\'') {
      // Quoted text, '' inside standing for one quote.
      size_t j = i + 1;
      while (j < n) {
        if (format[j] == '\'') {
          if (j + 1 < n && format[j + 1] == '\'') {
            literal += '\'';
            j += 2;
            continue;
          }
          break;
        }
        literal += format[j++];
      }
      // A quote that is not closed takes the rest of the format as text.
      i = j < n ? j + 1 : n;
      continue;
    }
    if (IsPickerField(c)) {
      // A run of one letter is a single field, and its length selects the form.
      size_t j = i;
      while (j < n && format[j] == c) ++j;
      AppendLiteral(out, literal);
      literal.clear();
      out += QtField(c, int(j - i));
      i = j;
      continue;
    }
    literal += c;
    ++i;
  }
  // Text after the last field is still waiting here.
  AppendLiteral(out, literal);
  return out;
}

COptionTreeItemDate::COptionTreeItemDate() : COptionTreeOverlayItem(5) {}

// The picker goes first because its filter and signal call into this object.
COptionTreeItemDate::~COptionTreeItemDate() { DestroyEditor(); }

bool COptionTreeItemDate::CreateDateItem(const std::string& format, uint32_t styles) {
  if (!GetTree()) return false;
  m_dwOptions = styles;
  if (GetEditor()) return false;
  auto* edit = new QDateTimeEdit(GetTree()->GetListWindow()->viewport());
  // Month and day names and AM/PM as the system control writes them, not the user's.
  edit->setLocale(QLocale::c());
  // The time style contains the up-down bit, so time pickers get no calendar either.
  edit->setCalendarPopup((styles & DTS_UPDOWN) == 0);
  edit->setFont(GetTree()->GetNormalQFont());
  edit->setFocusPolicy(Qt::StrongFocus);
  const std::string shown = format.empty() ? DefaultPickerFormat(styles) : format;
  edit->setDisplayFormat(QString::fromStdString(PickerFormatToQt(shown)));
  if (styles & DTS_RIGHTALIGN) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit->installEventFilter(new CFocusRelay<COptionTreeItemDate>(this, edit));
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] { OnDateTimeChange(); });
  SetEditor(edit);
  PlaceWindow();
  edit->hide();
  m_bActivated = false;
  return true;
}

bool COptionTreeItemDate::SetTime(const SYSTEMTIME& time) {
  QDateTimeEdit* edit = GetDateWidget();
  const QDateTime value = ToQDateTime(time);
  if (!edit || !value.isValid()) return false;
  // Holds back dateTimeChanged until the function returns, so OnDateTimeChange does not run for
  // the program's own set.
  const QSignalBlocker quiet(edit);
  edit->setDateTime(value);
  return true;
}

bool COptionTreeItemDate::GetTime(SYSTEMTIME* time) const {
  QDateTimeEdit* edit = GetDateWidget();
  if (!edit || !time) return false;
  const QDateTime v = edit->dateTime();
  time->wYear = uint16_t(v.date().year());
  time->wMonth = uint16_t(v.date().month());
  // Qt counts Monday as 1 to Sunday as 7, so the remainder leaves 1 to 6 alone and turns 7 into 0.
  time->wDayOfWeek = uint16_t(v.date().dayOfWeek() % 7);  // Sunday is 0
  time->wDay = uint16_t(v.date().day());
  time->wHour = uint16_t(v.time().hour());
  time->wMinute = uint16_t(v.time().minute());
  time->wSecond = uint16_t(v.time().second());
  time->wMilliseconds = uint16_t(v.time().msec());
  return true;
}

bool COptionTreeItemDate::SetRange(const SYSTEMTIME& min, const SYSTEMTIME& max) {
  QDateTimeEdit* edit = GetDateWidget();
  const QDateTime lo = ToQDateTime(min), hi = ToQDateTime(max);
  if (!edit || !lo.isValid() || !hi.isValid()) return false;
  const QSignalBlocker quiet(edit);
  // A current value outside the new range is moved into it by Qt, also without a report.
  edit->setDateTimeRange(lo, hi);
  return true;
}

std::string COptionTreeItemDate::GetValueText() const {
  QDateTimeEdit* edit = GetDateWidget();
  return edit ? edit->text().toStdString() : std::string();
}

void COptionTreeItemDate::DrawValue(CDC* dc, const CRect& r) {
  if (m_bFocus || !GetTree() || !GetEditor()) return;
  PlaceWindow();
  DrawOverlayText(dc, r, GetValueText());
}

void COptionTreeItemDate::OnActivate() {
  COptionTreeItem::OnActivate();
  ShowOverlay();
}

void COptionTreeItemDate::OnDateTimeChange() {
  // The count goes back to 0 after the report, so the next change is reported separately.
  if (CountChange(1) > 0 && GetTree()) {
    GetTree()->Notify(OTN_ITEMCHANGED, this);
    m_nChangeCount = 0;
  }
}

void COptionTreeItemDate::FocusLost(QWidget* next, Qt::FocusReason reason) {
  // The calendar taking the focus does not end the edit.
  if (reason == Qt::PopupFocusReason) return;
  QDateTimeEdit* edit = GetDateWidget();
  // Without a calendar popup calendarWidget() is null, hence the test before it is used.
  if (edit && next && (edit->isAncestorOf(next) ||
                       (edit->calendarWidget() && (next == edit->calendarWidget() ||
                                                   edit->calendarWidget()->isAncestorOf(next)))))
    return;
  // The focus moved because the picker is being hidden, so the flag is cleared and nothing is
  // committed.
  if (IsHidingEditor()) {
    m_bFocus = false;
    return;
  }
  if (GetTree() && next && GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) {
    m_bFocus = false;
    // Changes were already reported as they happened, so the commit gets false, unlike the combo
    // row's.
    CommitChanges(false);
  }
}
