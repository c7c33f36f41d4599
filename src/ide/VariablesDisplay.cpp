/*
 * Turns engine values into the texts and rows of a variables display. IsDisplayableType filters by
 * type code, FormatVariable makes the value's own row, and three walkers produce what hangs below
 * it: elements, hash entries and detail rows. The walkers build no tree; they call back once per
 * row, synchronously and in display order, so the receiver can place each row from those before
 * it. They read the live native objects, so the script must not be running, and any cursor they
 * move has to be put back.
 */
#include "ide/VariablesDisplay.h"

#include <cstdio>

#include "engine/VMException.h"

#include "engine/VMHashTable.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMValueCell.h"
#include "engine/VMVector.h"
#include "builtins/VMScriptTextObjects.h"
#include "builtins/VMScriptTokenizer.h"
#include "net/markup/VMParserElement.h"
#include "runtime/archive/VMUnzipper.h"
#include "runtime/data/VMCalculator.h"
#include "runtime/data/VMFileBuilder.h"
#include "runtime/db/odbc/VMODBC.h"
#include "runtime/db/sqlite2/VMSqlite2RowSet.h"
#include "runtime/db/sqlite3/VMSqlite3xTable.h"
#include "engine/VMValueType.h"

namespace {

// The buffer bounds the result at 127 characters; anything longer is cut. Names and string values
// of free length are therefore passed to the rows directly, and only numbers and short labels are
// built here.
std::string Format(const char* pszFormat, auto... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pszFormat, args...);
  return buffer;
}

// Keeps the low 32 bits and pads to eight digits: 0x1A becomes "0x0000001a".
std::string Hex32(uintptr_t h) { return Format("0x%08x", static_cast<unsigned>(h)); }

}  // namespace

bool IsDisplayableType(int32_t nType, bool bLocal) {
  // NIL is decided before the ranges: a local that is still unset gets a row, a global or
  // parameter does not.
  if (nType == DT_NIL) return bLocal;
  return nType == 2 || nType == 4 || nType == 5 || (nType >= 10 && nType <= 16) || (nType >= 19 && nType <= 28) ||
         (nType >= 30 && nType <= 49);
}

const std::vector<int32_t>& TypesWithoutChildRows() {
  static const std::vector<int32_t> kTypes = {};
  return kTypes;
}

bool FormatVariable(const VMValueCell& cell, std::string& sType, std::string& sValue) {
  // The value starts as one blank, and a case overwrites it when it has something to show. On a
  // false return sValue holds this blank while sType keeps whatever the caller had in it, so
  // neither should be used.
  sValue = " ";
  switch (cell.v_type) {
    case DT_NIL: sType = "undefined"; sValue = "NIL"; return true;
    case DT_INTEGER: sType = "Integer"; sValue = std::to_string(cell.v.iValue); return true;
    case DT_STRING: {
      sType = "String";
      // A string cell may have no text pointer; it shows as an empty string, since building a
      // std::string from null is undefined.
      const char* pszText = cell.GetStringText();
      sValue = pszText ? pszText : "";
      return true;
    }
    case DT_FILE: sType = "File-Pointer"; sValue = Format("%lx", reinterpret_cast<unsigned long>(cell.v.pFile)); return true;
    case DT_KERNEL_HANDLE: sType = "Kernel-Handle"; sValue = Hex32(cell.v.hHandle); return true;
    case DT_GENERIC_HANDLE: sType = "Generic-Handle"; sValue = Hex32(cell.v.hHandle); return true;
    case DT_DATETIME: {
      const SYSTEMTIME& t = cell.v.stValue;
      sType = "DateTime";
      // The hour as stored; from 12:00 to 12:59 it is afternoon.
      sValue = Format("%02u/%02u/%04u %02u:%02u:%02u %s", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond,
                      t.wHour < 12 ? "AM" : "PM");
      return true;
    }
    case DT_DWORD: sType = "DWORD"; sValue = Format("%lu", static_cast<unsigned long>(cell.v.dwValue)); return true;
    case DT_NT_FILE_HANDLE: sType = "File Handle"; sValue = Hex32(cell.v.hHandle); return true;
    case DT_FILE_FIND_HANDLE: sType = "File Find Handle"; sValue = Hex32(cell.v.hHandle); return true;
    // The blank flag reserves a place for the sign, so 1.5 shows as " 1.5000000000" and lines up
    // with "-1.5000000000".
    case DT_DOUBLE: sType = "Double"; sValue = Format("% 10.10f", cell.v.dValue); return true;
    case DT_BYTE: sType = "Byte"; sValue = std::to_string(cell.v.bValue); return true;
    case DT_COLOR:
      sType = "Color";
      // Red is the lowest byte: 0x00FF8010 gives Red 16, Green 128, Blue 255. The top byte is
      // ignored.
      sValue = Format("Red:[%d] Green:[%d] Blue:[%d]", int(cell.v.dwValue & 0xFF), int((cell.v.dwValue >> 8) & 0xFF),
                      int((cell.v.dwValue >> 16) & 0xFF));
      return true;
    case DT_INT64: sType = "Int64"; sValue = "Int64"; return true;
    case DT_QUEUE:
    case DT_STACK:
    case DT_HASHTABLE:
    case DT_USERVECTOR: {
      static const char* const kNames[] = {"Queue", "Stack", "Hash-Table", "Vector"};
      // The index must follow the order of kNames. The last branch stands for the vector, so a new
      // container kind added to the cases above needs its own test here.
      const int nIndex = cell.v_type == DT_QUEUE ? 0 : cell.v_type == DT_STACK ? 1 : cell.v_type == DT_HASHTABLE ? 2 : 3;
      sType = kNames[nIndex];
      // A container cell without a native object reads as "size: 0" and is still a valid row.
      sValue = Format("size: %d", cell.v.pNative ? static_cast<int>(cell.v.pNative->GetElementCount()) : 0);
      return true;
    }
    default: break;
  }
  // The other displayable kinds show their kind's name; their child rows are not built yet.
  static const struct {
    // The key of the search below. A code that has a case in the switch never gets this far, so an
    // entry for it here would have no effect.
    int32_t nType;
    const char* pszType;
    const char* pszValue;
  } kNamed[] = {{23, "Calculator", " "},     {24, "Tokenizer", " "},      {25, "Byte Array", "Byte Array"},
                {28, "Database", "Database"}, {30, "Report Page", "Report Page"},
                {31, "Page Region", "Page Region"}, {32, "Page Table", "Page Table"}, {34, "Regular Expression", " "},
                {35, "HtmlParser", "HtmlParser"}, {36, "Sqlite2 Database", " "}, {37, "UnZipper", "UnZipper"},
                {38, "ZipMaker", " "},       {39, "HTTPClient", "HTTPClient"}, {40, "FTPClient", "FTPClient"},
                {41, "Sqlite2 RowSet", " "}, {42, "FileBuilder", "FileBuilder"}, {43, "DelimitedFile", "DelimitedFile"},
                {44, "ExcelExporter", "ExcelExporter"}, {45, "Thread Pool", "Thread Pool"}, {46, "Thread", "Thread"},
                {47, "Sqlite3 Database", "Sqlite3 Database"}, {48, "Sqlite3 Rowset", " "}};
  for (const auto& named : kNamed)
    if (named.nType == cell.v_type) {
      sType = named.pszType;
      sValue = named.pszValue;
      return true;
    }
  return false;
}

void ForEachChild(const VMValueCell& cell, const std::function<void(const VMValueCell&, const std::string&)>& fnChild) {
  // This test runs for every kind, but the pointer is followed only inside a case that matches the
  // cell's type, which is what makes each static_cast valid. Hash tables have no case here because
  // an entry needs its key as well; ForEachHashEntry handles them.
  if (!cell.v.pNative) return;
  // Read in place: a container is never emptied and refilled to be shown.
  switch (cell.v_type) {
    case DT_QUEUE: {
      const auto* pQueue = static_cast<const VMQueue*>(cell.v.pNative);
      // The label uses the loop index, so an element that comes back null leaves a gap and does
      // not renumber the rest: with slot 1 of 3 null, the rows are [0] and [2]. The stack and
      // vector loops behave the same way.
      for (int i = 0; i < pQueue->GetCount(); ++i)
        if (const VMValueCell* pElement = pQueue->GetAt(i)) fnChild(*pElement, Format("[%d] (away from end)", i));
      break;
    }
    case DT_STACK: {
      const auto* pStack = static_cast<const VMStack*>(cell.v.pNative);
      for (int i = 0; i < pStack->GetCount(); ++i)
        if (const VMValueCell* pElement = pStack->GetAt(i)) fnChild(*pElement, Format("[%d] (away from top)", i));
      break;
    }
    case DT_USERVECTOR: {
      const auto* pVector = static_cast<const VMVector*>(cell.v.pNative);
      for (uint32_t i = 0; i < static_cast<uint32_t>(pVector->GetCount()); ++i)
        if (const VMValueCell* pElement = pVector->ElementAt(i)) fnChild(*pElement, Format("Element [%d]", static_cast<int>(i)));
      break;
    }
    default: break;
  }
}

void ForEachHashEntry(const VMValueCell& cell,
                      const std::function<void(const VMValueCell&, const VMValueCell&, int)>& fnEntry) {
  // The type is checked first, so the pointer is only looked at for a cell that really holds a
  // hash table.
  if (cell.v_type != DT_HASHTABLE || !cell.v.pNative) return;
  auto* pTable = static_cast<VMHashTable*>(cell.v.pNative);
  if (pTable->GetCount() == 0) return;
  // Numbers the entries in walk order. It is a position for display, not a bucket or a key, and
  // may change when the table does.
  int nIndex = 0;
  // The callback runs inside this try, so an engine error it raises by pointer also ends the walk
  // quietly; entries already passed on stay shown. When a map contains itself, the refused inner
  // walk is caught by the inner call and the outer one continues.
  try {
    // The walk locks the table for its length; the engine is stopped meanwhile.
    pTable->ForEach([&](const VMValueCell& key, VMValueCell& value) { fnEntry(key, value, nIndex++); });
  } catch (VMException* e) {
    // A table being walked (the script's iterator, or this display showing a map inside
    // itself) refuses the walk: it shows no entries. The engine raises its errors by
    // pointer.
    delete e;
  }
}

// Each branch casts the native pointer by the cell's type and sends parents before their children,
// because a row's depth is relative to the rows sent earlier. Kinds without a branch, and cells
// without a native object, send nothing.
void ForEachDetailRow(const VMValueCell& cell, const std::function<void(const SDetailRow&)>& fnRow) {
  if (!cell.v.pNative) return;
  if (cell.v_type == DT_CALCULATOR) {
    const auto* pCalc = static_cast<const VMCalculator*>(cell.v.pNative);
    fnRow({0, "Equation", "String", pCalc->GetEquation()});
    // Only plain variables have a value to read; evaluating a named expression here could
    // fail or recurse while the script is stopped.
    for (const auto& [sName, pValue] : pCalc->GetValueMap())
      if (auto* pVariable = dynamic_cast<VMCalcVariable*>(pValue.get()))
        fnRow({0, sName, "Double", Format("% 10.10f", pVariable->GetValue())});
  } else if (cell.v_type == DT_TOKENIZER) {
    const VMTokenizer& tokenizer = static_cast<const VMScriptTokenizer*>(cell.v.pNative)->GetTokenizer();
    // Turns a null text into an empty one before the std::string is built.
    auto Text = [](const VMString& s) { return std::string(s.GetText() ? s.GetText() : ""); };
    fnRow({0, "OriginalInput", "String", Text(tokenizer.GetSourceText())});
    fnRow({0, "Remaining", "String", Text(tokenizer.GetRemainingText())});
    fnRow({0, "Delimiters", "String", Text(tokenizer.GetDelimiter())});
  } else if (cell.v_type == DT_UNZIPPER) {
    auto* pUnzipper = static_cast<VMUnzipper*>(cell.v.pNative);
    const uint32_t nCount = pUnzipper->GetFileCount();
    fnRow({0, "File Count", "integer", std::to_string(nCount)});
    // An empty archive shows its count alone, with no "Contents" row and no cursor movement.
    if (nCount == 0) return;
    // Listing walks the archive's cursor; put it back on the member the script was at so
    // a stop does not change what the script reads next.
    VMUnzipFileInfo current;
    // Must be read before the loop below, which moves the cursor; afterwards the script's position
    // would be lost.
    const bool bHadCurrent = pUnzipper->GetCurrentFileInfo(current);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < nCount; ++i) {
      VMUnzipFileInfo info;
      // A member whose information cannot be read keeps its slot with an empty name, so names[i]
      // still belongs to member i.
      names.push_back(pUnzipper->GetFileInfo(static_cast<int32_t>(i), info) ? info.sName : std::string());
    }
    fnRow({0, "Contents", "Files", " "});
    for (uint32_t i = 0; i < nCount; ++i) fnRow({1, Format("File [%d]", static_cast<int>(i)), "String", names[i]});
    // Without a current member at the start there is no position to return to. Otherwise the saved
    // name is looked up in the list just gathered, and its index moves the cursor.
    if (bHadCurrent)
      for (uint32_t i = 0; i < nCount; ++i)
        if (names[i] == current.sName) {
          pUnzipper->GotoFile(static_cast<int32_t>(i));
          break;
        }
  } else if (cell.v_type == DT_FILE_BUILDER) {
    const auto* pBuilder = static_cast<const VMFileBuilder*>(cell.v.pNative);
    fnRow({0, "Line Count", "integer", std::to_string(pBuilder->GetCount())});
    // Labels count the rows from 0 and do not use the stored line key: lines under keys 10 and 20
    // show as Line [0] and Line [1].
    int nIndex = 0;
    for (const auto& [nLine, sText] : pBuilder->GetLines())
      fnRow({1, Format("Line [%d]", nIndex++), "String", sText});
  } else if (cell.v_type == DT_SQLITE2_ROWSET) {
    const auto* pRows = static_cast<const VMSqlite2RowSet*>(cell.v.pNative);
    fnRow({0, "BOF", "boolean", pRows->IsBOF() ? "true" : "false"});
    fnRow({0, "EOF", "boolean", pRows->IsEOF() ? "true" : "false"});
    fnRow({0, "Row Count", "integer", std::to_string(pRows->GetRowCount())});
    fnRow({0, "Column Count", "integer", std::to_string(pRows->GetColumnCount())});
    for (int32_t c = 0; c < pRows->GetColumnCount(); ++c) {
      // The name may be null, and SDetailRow holds std::string, so it is replaced by an empty
      // text.
      const char* pszName = pRows->GetColumnName(c);
      fnRow({1, Format("Column [%d]", static_cast<int>(c)), "Name", pszName ? pszName : ""});
    }
  } else if (cell.v_type == DT_DB_CONNECTION) {
    const auto* pRecordSet = static_cast<const VMODBC*>(cell.v.pNative);
    auto Bool = [](bool b) { return std::string(b ? "true" : "false"); };
    fnRow({0, "Is Empty", "boolean", Bool(pRecordSet->IsEmptySet())});
    fnRow({0, "BOF", "boolean", Bool(pRecordSet->IsBOF())});
    fnRow({0, "EOF", "boolean", Bool(pRecordSet->IsEOF())});
    const int32_t nColumns = pRecordSet->GetColumnCount();
    // With no columns only the three state rows appear; the "Columns" heading would have nothing
    // under it.
    if (nColumns <= 0) return;
    fnRow({0, "Columns", "MetaData", " "});
    for (int32_t c = 0; c < nColumns; ++c) {
      const VMODBCColumn* pColumn = pRecordSet->GetColumn(c);
      // A missing column is passed over but keeps its number, so later labels still match the
      // column's index in the result.
      if (!pColumn) continue;
      // Three levels are used here: "Columns" at depth 0, each column at 1, and its properties at
      // 2. The property rows must follow their own column at once to hang under it.
      fnRow({1, Format("Column [%d]", static_cast<int>(c)), "Information", " "});
      // The qualified name goes in the type text and the value stays blank: column Id of table
      // Orders gives "Orders.Id".
      fnRow({2, "Table.Column", std::string(pColumn->m_szTableName) + "." + pColumn->m_szColumnName, " "});
      fnRow({2, "Data Type", pColumn->m_szTypeName, std::to_string(pColumn->m_dwColumnSize)});
      // 1 is the driver's word for a column that takes NULL.
      fnRow({2, "Nullable", "boolean", Bool(pColumn->m_nNullable == 1)});
    }
  } else if (cell.v_type == DT_REGEX) {
    const VMRegExWrapper& engine = static_cast<const VMScriptRegExp*>(cell.v.pNative)->GetEngine();
    auto Text = [](const VMString& s) { return std::string(s.GetText() ? s.GetText() : ""); };
    const int nMatches = engine.GetMatchListSize();
    fnRow({0, "Input Rule", "String", Text(engine.GetPattern())});
    fnRow({0, "Match Count", "integer", std::to_string(nMatches)});
    for (int m = 0; m < nMatches; ++m) {
      const RegExMatch* pMatch = engine.GetMatch(m);
      if (!pMatch) continue;
      // Each match is at depth 0, beside "Match Count", and its two texts hang beneath it at depth
      // 1.
      fnRow({0, Format("Match [%d]", m), "Element", " "});
      fnRow({1, "Value", "String", Text(pMatch->matchedText)});
      fnRow({1, "Matched Against", "String", Text(engine.GetSubject())});
    }
  } else if (cell.v_type == DT_HTML_PARSER) {
    ForEachMarkupRow(static_cast<const VMScriptHtmlParser*>(cell.v.pNative)->GetEngine().GetRoot(), fnRow);
  } else if (cell.v_type == DT_SQLITE3_ROWSET) {
    const auto* pTable = static_cast<const VMSqlite3xTable*>(cell.v.pNative);
    // The reads and the callbacks share this try, so a failure part of the way through keeps the
    // rows already sent and drops the rest.
    try {
      fnRow({0, "Row Count", "integer", std::to_string(pTable->GetRowCount())});
      const int32_t nColumns = pTable->GetFieldCount();
      fnRow({0, "Column Count", "integer", std::to_string(nColumns)});
      for (int32_t c = 0; c < nColumns; ++c) {
        const char* pszName = pTable->GetFieldName(c);
        fnRow({1, Format("Column [%d]", static_cast<int>(c)), "Name", pszName ? pszName : ""});
      }
    } catch (const VMException&) {
      // A finalized table has no rows to show.
    }
  }
}

namespace {

// One level of the markup walk. nDepth is the depth of the rows this level adds; a child
// element hangs below the row this level made last, or beside them when it made none.
// The mode (1 table, 2 row, 3 cell) carries from one child to the next.
void ShowMarkupTree(int nMode, int nDepth, const VMParserElement& element, const std::function<void(const SDetailRow&)>& fnRow,
                    int nLevel) {
  // A tree nested past any sensible page stops here rather than exhausting the stack.
  if (nLevel > 256) return;
  // Starts at this level's own depth, so elements that make no row, such as a tbody, add no
  // indentation. For table, tr, td and a text, the table row is at 0, the tr row at 1 and the text
  // at 2, because the td makes no row.
  int nChildDepth = nDepth;
  for (int i = 0; i < element.GetChildCount(); ++i) {
    const VMParserObject* pChild = element.GetChild(i);
    if (pChild == nullptr) continue;
    if (pChild->GetType() == VMParserObject::kElement) {
      const char* pszName = pChild->GetText() ? pChild->GetText() : "";
      if (pChild->IsNamed("table", 0)) {
        fnRow({nDepth, pszName, "{TABLE}", "{ROWS}"});
        nChildDepth = nDepth + 1;
        // nMode is this call's own copy: the change reaches later siblings and everything below
        // them, but not the caller's level.
        nMode = 1;
      } else if (pChild->IsNamed("tr", 0)) {
        fnRow({nDepth, pszName, "{ROW}", "{COLUMNS}"});
        nChildDepth = nDepth + 1;
        nMode = 2;
      } else if (pChild->IsNamed("td", 0)) {
        // A cell gets no row of its own; mode 3 only lets the text nodes beneath it through.
        nMode = 3;
      }
      // The cast relies on the kElement test above. The level grows with each nesting step even
      // when the row depth does not, so the limit also holds for long chains of elements that add
      // no rows.
      ShowMarkupTree(nMode, nChildDepth, *static_cast<const VMParserElement*>(pChild), fnRow, nLevel + 1);
    } else if (pChild->GetType() == VMParserObject::kText && nMode == 3) {
      // Text is dropped in any other mode, which keeps headings and paragraphs outside table cells
      // out of the display.
      fnRow({nDepth, " ", "{TABLE CELL}", pChild->GetText() ? pChild->GetText() : ""});
    }
  }
}

}  // namespace

void ForEachMarkupRow(const VMParserElement& root, const std::function<void(const SDetailRow&)>& fnRow) {
  // Mode 0 means not inside a table yet. The walk looks only at children, so the root itself never
  // gets a row.
  ShowMarkupTree(0, 0, root, fnRow, 0);
}
