/*
 * Finds one control by its id, casts it to the class its kind implies, and packs its present state
 * into a new field shaped by the declared data type. Report lists and combo boxes have their own
 * readers; text fields and sliders share the conversion in FromText. Two outcomes must be kept
 * apart: null means that no value could be read (no such child, wrong class, unsupported kind or
 * type), while a field of the invalid kind means that the control was read but holds nothing
 * usable. Nothing is cached, so each call reads the control afresh.
 */
#include "formctl/XMLFormDDXWrapper.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "formctl/FormChild.h"
#include "formctl/FormStyles.h"
#include "formctl/XMLFormCalendarControl.h"
#include "formctl/XMLFormFileChooser.h"
#include "formctl/XMLFormIPAddressControl.h"
#include "formctl/XMLFormListBox.h"
#include "formctl/XMLFormColorizedTree.h"
#include "formctl/XMLFormMultiColumnSortList.h"
#include "formctl/XMLFormSuperComboBox.h"
#include "formctl/XMLFormSwipeEdit.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <cstdio>

namespace {

using Field = std::unique_ptr<CXMLFormFieldData>;

// A text converted by the data type; a failed conversion keeps the invalid kind.
Field FromText(const std::string& text, int32_t type) {
  // The text field doubles as the converter: its getters parse the text and may turn its own kind
  // to invalid. The kind is therefore tested after the getter has run, and a failed field is
  // returned itself, so the caller still sees the failure instead of a number.
  auto field = std::make_unique<CXMLFormFieldData>(text);
  switch (type) {
    case XMLFORM_DATA_BOOLEAN:
      // Booleans have no failed state here: whatever GetBool answers becomes the value.
      return std::make_unique<CXMLFormFieldData>(field->GetBool());
    case XMLFORM_DATA_INTEGER: {
      const int32_t value = field->GetInteger();
      if (field->GetKind() == XMLFORM_FIELD_INVALID) return field;
      return std::make_unique<CXMLFormFieldData>(value);
    }
    case XMLFORM_DATA_DECIMAL: {
      const double value = field->GetDouble();
      if (field->GetKind() == XMLFORM_FIELD_INVALID) return field;
      return std::make_unique<CXMLFormFieldData>(value);
    }
    // Types without a case, index and item data among them, stay plain text.
    default:
      return field;
  }
}

// Nothing to read: an empty value that validation sees as unusable.
Field EmptyInvalid() {
  // GetInteger is called only for its effect: "-" is no number, so the failed conversion marks the
  // field invalid. Without that call the result would be an ordinary text "-".
  auto invalid = std::make_unique<CXMLFormFieldData>(std::string("-"));
  invalid->GetInteger();
  return invalid;
}

}  // namespace

Field CXMLFormDDXWrapper::ReadControlValue(int32_t id, int32_t kind, const XmlFormDataTypeEntry* entry) {
  QWidget* window = findChildById(&m_form, id);
  if (!window) return nullptr;
  // A control without a data type entry is read as text.
  const int32_t type = entry ? entry->m_iType : XMLFORM_DATA_STRING;
  switch (kind) {
    case XMLFORM_KIND_RADIO_BUTTON:
    case XMLFORM_KIND_CHECK_BOX: {
      // A button that has no checkState property yields an empty variant, whose toInt is 0, so
      // isChecked alone decides there.
      auto* button = qobject_cast<QAbstractButton*>(window);
      if (!button) return nullptr;
      // Any state but clear reads as set, the indeterminate one included.
      const bool set = button->isChecked() || button->property("checkState").toInt() == 2;
      if (type == XMLFORM_DATA_STRING) return std::make_unique<CXMLFormFieldData>(std::string(set ? "1" : "0"));
      if (type == XMLFORM_DATA_INDEX) return std::make_unique<CXMLFormFieldData>(int32_t(set ? 1 : 0));
      return std::make_unique<CXMLFormFieldData>(set);
    }
    case XMLFORM_KIND_EDIT_TEXT:
    case XMLFORM_KIND_MONEY_EDIT:
    case XMLFORM_KIND_ALPHA_EDIT:
    case XMLFORM_KIND_NUMERIC_EDIT:
    case XMLFORM_KIND_ALPHA_NUMERIC:
    case XMLFORM_KIND_INTEGER_EDIT:
    case XMLFORM_KIND_FLOAT_EDIT: {
      auto* edit = qobject_cast<QLineEdit*>(window);
      if (!edit) return nullptr;
      // "|" separates the fields of a form's result: a value never carries one.
      std::string text = edit->text().toStdString();
      // Done before the conversion, so "a|b" is returned as "a~b". Replacing bytes is enough,
      // because in UTF-8 an ASCII byte never occurs inside a longer character.
      for (char& c : text)
        if (c == '|') c = '~';
      return FromText(text, type);
    }
    case XMLFORM_KIND_LIST_BOX: {
      auto* list = dynamic_cast<CXMLFormListBox*>(window);
      if (!list) return nullptr;
      const int32_t index = list->GetCurSel();
      if (type == XMLFORM_DATA_STRING) {
        // The index is tested before item() is dereferenced. No selection and a selected item with
        // an empty text end the same way, as an invalid field.
        const std::string text = index >= 0 ? list->item(index)->text().toStdString() : std::string();
        if (text.empty()) {
          return EmptyInvalid();
        }
        return std::make_unique<CXMLFormFieldData>(text);
      }
      // Only position 0 reads as false; a negative index counts as true, like any later item.
      if (type == XMLFORM_DATA_BOOLEAN) return std::make_unique<CXMLFormFieldData>(index != 0);
      if (type == XMLFORM_DATA_ITEM_DATA)
        return std::make_unique<CXMLFormFieldData>(int32_t(index >= 0 ? list->GetItemData(index) : -1));
      return std::make_unique<CXMLFormFieldData>(index);
    }
    case XMLFORM_KIND_CARD_SWIPE: {
      auto* swipe = dynamic_cast<CXMLFormSwipeEdit*>(window);
      if (!swipe) return nullptr;
      if (swipe->GetWindowText().empty()) return std::make_unique<CXMLFormFieldData>(std::string());
      // Named locals, not temporaries inside the expression below, so that the wiping loop can
      // reach them.
      std::string number, date, track1, track2;
      swipe->GetCardNumber(number);
      swipe->GetExpiryDate(date);
      swipe->GetTrack1(track1);
      swipe->GetTrack2(track2);
      auto field = std::make_unique<CXMLFormFieldData>("CARDNUMBER:" + number + ";DATE:" + date + ";TRACK1:" + track1 +
                                                       ";TRACK2:" + track2 + ";");
      // The copies hold card data: wipe them before they are freed.
      for (std::string* secret : {&number, &date, &track1, &track2}) std::fill(secret->begin(), secret->end(), '\0');
      return field;
    }
    case XMLFORM_KIND_REPORT_LIST:
      return ReadReportList(window, type);
    case XMLFORM_KIND_TREE: {
      auto* tree = dynamic_cast<CXMLFormColorizedTree*>(window);
      if (!tree) return nullptr;
      QTreeWidgetItem* item = tree->GetSelectedItem();
      if (type == XMLFORM_DATA_ITEM_DATA)
        return std::make_unique<CXMLFormFieldData>(int32_t(item ? tree->GetItemData(item) : -1));
      // Without a selection the path is "/", so a tree read as text still gives a value, where
      // item data gives -1.
      std::string path;
      if (item)
        tree->GetItemPath(item, path, true);
      else
        path = "/";
      return std::make_unique<CXMLFormFieldData>(path);
    }
    case XMLFORM_KIND_H_SCROLL:
    case XMLFORM_KIND_V_SCROLL: {
      auto* bar = qobject_cast<QScrollBar*>(window);
      if (!bar) return nullptr;
      // The position is held as an integer first, so its text and boolean forms come from the
      // field's own conversions; other types get the integer.
      auto field = std::make_unique<CXMLFormFieldData>(int32_t(bar->value()));
      if (type == XMLFORM_DATA_STRING) return std::make_unique<CXMLFormFieldData>(field->GetText());
      if (type == XMLFORM_DATA_BOOLEAN) return std::make_unique<CXMLFormFieldData>(field->GetBool());
      return field;
    }
    case XMLFORM_KIND_COMBOBOX:
      return ReadCombo(window, type);
    case XMLFORM_KIND_SLIDER: {
      auto* edit = qobject_cast<QLineEdit*>(window);
      if (!edit) return nullptr;
      // A decimal slider hands over its text unconverted, unlike the edits above, which turn a
      // decimal into a double.
      return FromText(edit->text().toStdString(), type == XMLFORM_DATA_DECIMAL ? XMLFORM_DATA_STRING : type);
    }
    case XMLFORM_KIND_DATE_TIME: {
      auto* edit = qobject_cast<QLineEdit*>(window);
      return edit ? std::make_unique<CXMLFormFieldData>(edit->text().toStdString()) : nullptr;
    }
    case XMLFORM_KIND_CALENDAR: {
      auto* calendar = dynamic_cast<CXMLFormCalendarControl*>(window);
      if (!calendar) return nullptr;
      const QDate date = calendar->date();
      // Gives month/day/year without leading zeros, so 5 March 2024 becomes "3/5/2024". Three
      // unsigned numbers of up to ten digits, two slashes and the terminator need 33 bytes at
      // most.
      char text[40];
      std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(date.month()), unsigned(date.day()), unsigned(date.year()));
      return std::make_unique<CXMLFormFieldData>(std::string(text));
    }
    case XMLFORM_KIND_IP_ADDRESS: {
      auto* address = dynamic_cast<CXMLFormIPAddressControl*>(window);
      return address ? std::make_unique<CXMLFormFieldData>(address->GetWindowText()) : nullptr;
    }
    case XMLFORM_KIND_FILE_CHOOSER:
    case XMLFORM_KIND_DIR_CHOOSER: {
      auto* chooser = dynamic_cast<CXMLFormFileDirBrowseCtrl*>(window);
      return chooser ? std::make_unique<CXMLFormFieldData>(chooser->GetPath()) : nullptr;
    }
    case XMLFORM_KIND_TAB_CONTROL: {
      // The form's tab control is a tab bar (or a tab widget around one).
      if (auto* bar = qobject_cast<QTabBar*>(window)) return std::make_unique<CXMLFormFieldData>(int32_t(bar->currentIndex()));
      // QTabWidget does not derive from QTabBar, hence the second cast. Either one answers -1 when
      // it has no tabs, and that is returned as a value, not as null.
      if (auto* tabs = qobject_cast<QTabWidget*>(window))
        return std::make_unique<CXMLFormFieldData>(int32_t(tabs->currentIndex()));
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// One row with the cells "a" and "b" becomes "#ROWS=1#COLS=2#", a, 0x1F, b, 0x1F, 0x1E, "#". The
// separators end cells and rows instead of standing between them, so empty cells keep their place,
// and a list of three columns without rows gives "#ROWS=0#COLS=3##".
std::string CXMLFormDDXWrapper::ReportTable(const CXMLFormMultiColumnSortList& list) {
  const int rows = list.GetItemCount();
  const int columns = list.GetColumnCount();
  char head[64];
  std::snprintf(head, sizeof head, "#ROWS=%d#COLS=%d#", rows, columns);
  std::string table = head;
  // Cells end with 0x1F and rows with 0x1E: ASCII separators, never part of a UTF-8
  // character, so any text survives; a separator inside a cell becomes a blank.
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::string cell = list.GetItemText(row, column);
      for (char& c : cell)
        if (c == '\x1E' || c == '\x1F') c = ' ';
      table += cell;
      table += '\x1F';
    }
    table += '\x1E';
  }
  table += '#';
  return table;
}

Field CXMLFormDDXWrapper::ReadReportList(QWidget* window, int32_t type) {
  auto* list = dynamic_cast<CXMLFormMultiColumnSortList*>(window);
  if (!list) return nullptr;
  const std::vector<int> selected = list->GetSelectedItems();
  // With nothing selected row 0 stands in, so an index read cannot tell "none" from "first row".
  // In an empty list that row does not exist, which is why the item data case checks it against
  // the count.
  const int first = selected.empty() ? 0 : selected.front();
  switch (type) {
    case XMLFORM_DATA_STRING:
      return std::make_unique<CXMLFormFieldData>(ReportTable(*list));
    case XMLFORM_DATA_INDEX:
      return std::make_unique<CXMLFormFieldData>(int32_t(first));
    case XMLFORM_DATA_ITEM_DATA:
      // The row's own value, never the record's address; no rows: -1.
      return std::make_unique<CXMLFormFieldData>(
          int32_t(first < list->GetItemCount() ? list->GetItemRow(first)->m_iRowValue : -1));
    default:
      return nullptr;
  }
}

Field CXMLFormDDXWrapper::ReadCombo(QWidget* window, int32_t type) {
  auto* combo = dynamic_cast<CXMLFormSuperComboBox*>(window);
  if (!combo) return nullptr;
  const uint32_t style = combo->GetStyle();
  const int32_t index = combo->GetCurSel();
  std::string text;
  // The text is fetched only for a real index and stays empty otherwise. A negative answer from
  // GetLBText counts as no text.
  const bool hasText = index >= 0 && combo->Items().GetLBText(index, text) >= 0 && !text.empty();
  // CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3, so this bit covers both the simple and
  // the drop-down list style. It has to be tested first, since a drop-down list would pass the
  // CBS_DROPDOWN test below as well.
  if (style & CBS_SIMPLE) {
    // Simple and drop-down list: the selection, as the list box reads it.
    if (type == XMLFORM_DATA_STRING) {
      return hasText ? std::make_unique<CXMLFormFieldData>(text) : EmptyInvalid();
    }
    if (type == XMLFORM_DATA_BOOLEAN) return std::make_unique<CXMLFormFieldData>(index != 0);
    if (type == XMLFORM_DATA_ITEM_DATA)
      return std::make_unique<CXMLFormFieldData>(int32_t(index >= 0 ? combo->GetItemData(index) : -1));
    return std::make_unique<CXMLFormFieldData>(index);
  }
  if (!(style & CBS_DROPDOWN)) return nullptr;
  // Here the user can type freely. A selected item's text wins over the window text, and an empty
  // text is returned as it is, not as an invalid field.
  switch (type) {
    case XMLFORM_DATA_STRING:
      // The typed text is read whole.
      return std::make_unique<CXMLFormFieldData>(index >= 0 ? text : combo->GetWindowText());
    case XMLFORM_DATA_INDEX:
      return std::make_unique<CXMLFormFieldData>(index);
    case XMLFORM_DATA_ITEM_DATA:
      return std::make_unique<CXMLFormFieldData>(int32_t(index >= 0 ? combo->GetItemData(index) : -1));
    default:
      // An editable combo has no boolean or numeric reading; the caller gets an invalid field, not
      // null.
      return EmptyInvalid();
  }
}
