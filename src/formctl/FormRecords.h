#pragma once
// The records and codes the form runtime (src/forms, above this folder) hands to the form
// controls, and that both sides read: validation rules, data type entries and the kind and
// type codes. No Qt here: the runtime's model is built and tested without a GUI.
//
// Ownership: the runtime's page owns every rule and entry; a control only borrows them for
// as long as its form runs, and never frees them.
#include <cstdint>
#include <string>

// Control kinds (the CTRL_TYPE words; 31 is a sub-form frame).
enum XmlFormControlKind : int32_t {
  XMLFORM_KIND_OTHER = 0,
  XMLFORM_KIND_BUTTON = 1,
  XMLFORM_KIND_RADIO_BUTTON = 2,
  XMLFORM_KIND_CHECK_BOX = 3,
  XMLFORM_KIND_EDIT_TEXT = 4,
  XMLFORM_KIND_CARD_SWIPE = 5,
  XMLFORM_KIND_LABEL = 6,
  XMLFORM_KIND_LABEL_BOX = 7,
  XMLFORM_KIND_LIST_BOX = 8,
  XMLFORM_KIND_H_SCROLL = 9,
  XMLFORM_KIND_V_SCROLL = 10,
  XMLFORM_KIND_COMBOBOX = 11,
  XMLFORM_KIND_SPIN_BUTTON = 12,
  XMLFORM_KIND_SLIDER = 13,
  XMLFORM_KIND_REPORT_LIST = 14,
  XMLFORM_KIND_TREE = 15,
  XMLFORM_KIND_DATE_TIME = 16,
  XMLFORM_KIND_CALENDAR = 17,
  XMLFORM_KIND_IP_ADDRESS = 18,
  XMLFORM_KIND_COLOR_PICKER = 19,
  XMLFORM_KIND_IMAGE = 20,
  XMLFORM_KIND_HTML = 21,
  XMLFORM_KIND_TAB_CONTROL = 22,
  XMLFORM_KIND_MONEY_EDIT = 23,
  XMLFORM_KIND_ALPHA_EDIT = 24,
  XMLFORM_KIND_NUMERIC_EDIT = 25,
  XMLFORM_KIND_ALPHA_NUMERIC = 26,
  XMLFORM_KIND_INTEGER_EDIT = 27,
  XMLFORM_KIND_FLOAT_EDIT = 28,
  XMLFORM_KIND_FILE_CHOOSER = 29,
  XMLFORM_KIND_DIR_CHOOSER = 30,
  XMLFORM_KIND_SUB_FORM = 31,
};

// Validation kinds (the VALIDATE "using" words; 12 is any other word).
enum XmlFormValidationKind : int32_t {
  XMLFORM_VALIDATE_SIMPLE_STRING = 0,
  XMLFORM_VALIDATE_LENGTH_CHECKED_STRING = 1,
  XMLFORM_VALIDATE_SIMPLE_INTEGER = 2,
  XMLFORM_VALIDATE_RANGE_CHECKED_INTEGER = 3,
  XMLFORM_VALIDATE_SIMPLE_DECIMAL = 4,
  XMLFORM_VALIDATE_RANGE_CHECKED_DECIMAL = 5,
  XMLFORM_VALIDATE_PHONE_NUMBER = 6,
  XMLFORM_VALIDATE_EMAIL_ADDRESS = 7,
  XMLFORM_VALIDATE_CREDIT_CARD = 8,
  XMLFORM_VALIDATE_CREDIT_CARD_DATE = 9,
  XMLFORM_VALIDATE_USING_SCRIPT = 10,
  XMLFORM_VALIDATE_TRACK_DATA = 11,
  XMLFORM_VALIDATE_OTHER = 12,
};

// Data types (the DATA_TYPE "as" words; 6 is any other word).
enum XmlFormDataType : int32_t {
  XMLFORM_DATA_STRING = 0,
  XMLFORM_DATA_BOOLEAN = 1,
  XMLFORM_DATA_INDEX = 2,
  XMLFORM_DATA_INTEGER = 3,
  XMLFORM_DATA_DECIMAL = 4,
  XMLFORM_DATA_ITEM_DATA = 5,
  XMLFORM_DATA_OTHER = 6,
};

// One VALIDATE element. ValidateFieldValue writes m_bLastResult; the runtime's page-wide
// check presets it to true before each call.
struct XmlFormValidationRule {
  int32_t m_iCtrlId = 0;
  int32_t m_iKind = XMLFORM_VALIDATE_SIMPLE_STRING;
  std::string m_strArguments;  // e.g. "1,255"; empty when absent
  std::string m_strToolTip;    // shown before a failure's message
  bool m_bLastResult = true;
};

// One DATA_TYPE element: the type a control's value is read as.
struct XmlFormDataTypeEntry {
  int32_t m_iCtrlId = 0;
  int32_t m_iType = XMLFORM_DATA_STRING;
};
// The runtime's name for the same record.
using XmlFormDataBinding = XmlFormDataTypeEntry;
