#pragma once
// The field validator: whether one field value satisfies the validation rule its form
// declares, and why not. One free function over its inputs; the only state it writes is
// the rule's last-result flag (and the message text when one is given). No Qt.
//
// Lengths count characters (UTF-8 code points), not bytes. Dates compare with the local
// date of VMDateTime::GetCurrentTime, whose clock tests can pin.
#include <string>

#include "formctl/FieldData.h"
#include "formctl/FormRecords.h"

// True when the value satisfies the rule. With a message the failure's text replaces its
// content (a valid value leaves it alone); with none nothing is written. The outcome goes
// to rule.m_bLastResult, except on the early exits for an empty text (kinds 1, 6, 7, 8)
// and a malformed expiry date (kind 9), which a message text alone takes.
bool ValidateFieldValue(CXMLFormFieldData& value, XmlFormValidationRule& rule, std::string* message);

// The Luhn check; a text with a non-digit (or an empty one) fails.
bool IsMod10Valid(const std::string& number);
// 13 to 16 characters, or exactly 19.
bool IsCreditCardNumber(const std::string& number);
// "MMYY", "MM/YY" or "MM/YYYY" before the current month, a bad month or a short text.
bool IsCardExpired(const std::string& text);
