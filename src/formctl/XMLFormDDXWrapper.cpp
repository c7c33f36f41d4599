#include "formctl/XMLFormDDXWrapper.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "formctl/FormChild.h"
#include "formctl/XMLFormListBox.h"

namespace {

using Field = std::unique_ptr<CXMLFormFieldData>;

// A text converted by the data type; a failed conversion keeps the invalid kind.
Field FromText(const std::string& text, int32_t type) {
  auto field = std::make_unique<CXMLFormFieldData>(text);
  switch (type) {
    case XMLFORM_DATA_BOOLEAN:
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
    default:
      return field;
  }
}

}  // namespace

Field CXMLFormDDXWrapper::ReadControlValue(int32_t id, int32_t kind, const XmlFormDataTypeEntry* entry) {
  QWidget* window = findChildById(&m_form, id);
  if (!window) return nullptr;
  const int32_t type = entry ? entry->m_iType : XMLFORM_DATA_STRING;
  switch (kind) {
    case XMLFORM_KIND_RADIO_BUTTON:
    case XMLFORM_KIND_CHECK_BOX: {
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
      for (char& c : text)
        if (c == '|') c = '~';
      return FromText(text, type);
    }
    case XMLFORM_KIND_LIST_BOX: {
      auto* list = dynamic_cast<CXMLFormListBox*>(window);
      if (!list) return nullptr;
      const int32_t index = list->GetCurSel();
      if (type == XMLFORM_DATA_STRING) {
        const std::string text = index >= 0 ? list->item(index)->text().toStdString() : std::string();
        if (text.empty()) {
          // Nothing to read: an empty value that validation sees as unusable.
          auto invalid = std::make_unique<CXMLFormFieldData>(std::string("-"));
          invalid->GetInteger();
          return invalid;
        }
        return std::make_unique<CXMLFormFieldData>(text);
      }
      if (type == XMLFORM_DATA_BOOLEAN) return std::make_unique<CXMLFormFieldData>(index != 0);
      if (type == XMLFORM_DATA_ITEM_DATA)
        return std::make_unique<CXMLFormFieldData>(int32_t(index >= 0 ? list->GetItemData(index) : -1));
      return std::make_unique<CXMLFormFieldData>(index);
    }
    default:
      return nullptr;
  }
}
