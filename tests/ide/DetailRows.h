#pragma once
// The rows beneath a value's row as "depth name / type / value" texts.
#include <string>
#include <vector>

#include "engine/VMValueCell.h"
#include "ide/VariablesDisplay.h"

inline std::vector<std::string> DetailRows(const VMValueCell& cell) {
  std::vector<std::string> rows;
  ForEachDetailRow(cell, [&](const SDetailRow& row) {
    rows.push_back(std::to_string(row.nDepth) + " " + row.sName + " / " + row.sType + " / " + row.sValue);
  });
  return rows;
}
