#pragma once
// How DBGetFieldByIndex and DBGetFieldByName turn an ODBC column's current value into a
// script value: by the column's SQL type code, from the buffer the record set read it
// into. A NULL value, a type without a conversion and a missing column give NIL.
//
// Pure functions of the column (no connection is touched), so that each conversion can
// be checked on byte fixtures.
#include <cstdint>
#include <string>

#include "engine/VMValueCell.h"
#include "platform/WinTypes.h"
#include "runtime/db/odbc/VMODBCColumn.h"

class VMVirtualOpSys;

namespace builtins::odbc {

// The ODBC numeric structure: precision byte, scale byte, sign byte (1 positive, 0
// negative), then 16 value bytes, least significant first. The value bytes form an
// unsigned integer, divided by 10^scale for a positive scale, multiplied by 10^-scale for
// a negative one, and negated for sign 0.
constexpr int kNumericStructSize = 19;
double NumericToDouble(const unsigned char* structure);

// "{%8.8X-%4.4X-%4.4X-%8.8X}": the GUID's three fields, then the first four of its last
// eight bytes.
std::string GuidText(const VMODBCGuid& guid);

// A DATE or TIMESTAMP as a DATETIME: its fields, its real day of week and the
// milliseconds of its fraction (nanoseconds).
SYSTEMTIME TimestampToSystemTime(const VMODBCTimestamp& ts);

// Stores the column's value into result (cleared first) through the machine's setters; a
// binary value becomes a new byte array that the object list does not record.
void StoreColumnValue(VMVirtualOpSys& machine, VMValueCell& result, const VMODBCColumn* column);

}  // namespace builtins::odbc
