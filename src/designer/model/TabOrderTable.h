#pragma once
// The tab-order table of a form: the names of the form's controls with their place in the
// tab order. The container records each new form control's name here (not yet included);
// the tab-order dialog includes and orders them; the header line stores the included ones.
//
// It holds at most 100 records. Names may be of any length. A record past count is left
// as it was when count shrinks (Clear only sets count to 0).
#include <cstdint>
#include <string>
#include <vector>

struct CTabOrderRecord {
  std::string sName;
  int32_t iPosition = 0;  // 0 first; -1 when excluded
  bool bIncluded = false;
};

struct CTabOrderTable {
  static constexpr int kMaxRecords = 100;

  uint32_t dwOptions = 2;  // the tab-order dialog expects bit 2
  int16_t nCount = 0;      // records in use
  std::vector<CTabOrderRecord> vRecords = std::vector<CTabOrderRecord>(kMaxRecords);

  // The names of the included records among the first nCount, each at its position
  // (0 to 99); the result has as many entries as there are included records, a place
  // that no record claims stays empty.
  std::vector<std::string> IncludedByPosition() const;
};
