#pragma once
// The type and value texts of one engine value as the Variables pane shows them. Plain
// C++ over the engine's cells, no Qt: the debugger bridge calls it on the engine thread
// while that thread is stopped, so the cells stand still.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VMValueCell;
class VMParserElement;

// The type codes a stop shows for globals and parameters (locals also show NIL).
bool IsDisplayableType(int32_t nType, bool bLocal);
// The row texts of a value; false for a type that adds no row (objects, classes, vectors
// of the engine, code, dictionaries and symbols, streams, remote functions).
bool FormatVariable(const VMValueCell& cell, std::string& sType, std::string& sValue);
// The displayable kinds whose child rows (elements, entries, properties) are not shown
// yet; a list that only shrinks.
const std::vector<int32_t>& TypesWithoutChildRows();
// The child rows of a container, in order: each element's cell and its label.
void ForEachChild(const VMValueCell& cell, const std::function<void(const VMValueCell&, const std::string&)>& fnChild);
// A hash table's entries in the table's order (bucket by bucket), with their index.
void ForEachHashEntry(const VMValueCell& cell,
                      const std::function<void(const VMValueCell& key, const VMValueCell& value, int index)>& fnEntry);
// The fixed rows beneath a native object's row (counts, properties), each at a depth
// below that row: 0 directly under it, 1 under the last row of depth 0, and so on.
struct SDetailRow {
  int nDepth;
  std::string sName;
  std::string sType;
  std::string sValue;
};
void ForEachDetailRow(const VMValueCell& cell, const std::function<void(const SDetailRow&)>& fnRow);
// The rows of a parsed markup tree below its row: tables, their rows and the texts of
// their cells, each at a depth as in ForEachDetailRow. Only elements with children are
// walked; other nodes add nothing.
void ForEachMarkupRow(const VMParserElement& root, const std::function<void(const SDetailRow&)>& fnRow);
