// The object-making constructors of the runtime objects, FreeObject, SizeOf, the clear
// routine the five collection clears share, and Max, Min and Average over a vector.
//
// Every constructor here records its object in the machine's object list (one record
// each) and writes it straight into the result cell. FreeObject removes that record and
// closes the object; copies of the value that remain then hold a closed object, which
// every built-in on objects refuses through the one freed-object check of the machine.
#include <cstdint>
#include <new>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMByteArray.h"
#include "engine/VMCollectionSupport.h"
#include "engine/VMException.h"
#include "engine/VMHashTable.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMVector.h"
#include "runtime/archive/VMUnzipper.h"
#include "runtime/archive/VMZipper.h"
#include "runtime/data/VMCalculator.h"
#include "runtime/data/VMDelimitedFile.h"
#include "runtime/data/VMExcelExporter.h"
#include "runtime/data/VMFileBuilder.h"
#include "runtime/db/odbc/VMODBC.h"
#include "runtime/db/sqlite2/VMSqlite2Database.h"
#include "runtime/db/sqlite3/VMSqlite3xDatabase.h"
#include "runtime/print/VMPage.h"
#include "runtime/print/VMTableDefinition.h"

namespace builtins::objects {

namespace {

constexpr const char* kByteArrayUnit = "Utilities/InterpreterCore/APIClasses/VMByteArray";
// The read flags a script's delimited file starts with.
constexpr int32_t kDelimitedReadFlags = 6;
// The size of a byte array made without a size.
constexpr int kDefaultByteArraySize = 256;

// A constructor of count 0: the object made by make(), recorded, in the result.
template <typename Make>
int MakeRecorded(VMVirtualOpSys& m, int n, const char* name, int32_t type, Make make) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(0);
  m.AdoptRecordedObject(call.Result(), type, make());
  return call.Done();
}

// A constructor of count 0 whose object starts in its default state.
template <class T>
int MakeNew(VMVirtualOpSys& m, int n, const char* name, int32_t type) {
  return MakeRecorded(m, n, name, type, [] { return new T; });
}

// The collection types that SizeOf counts and the clear routine empties.
bool IsClearable(int32_t type) {
  switch (type) {
    case DT_QUEUE: case DT_STACK: case DT_HASHTABLE: case DT_BYTEARRAY: case DT_USERVECTOR:
      return true;
    default:
      return false;
  }
}

// The types whose objects FreeObject deletes; any other value is left alone.
bool IsFreeable(int32_t type) {
  switch (type) {
    case DT_QUEUE: case DT_STACK: case DT_HASHTABLE: case DT_CALCULATOR: case DT_TOKENIZER:
    case DT_BYTEARRAY: case DT_USERVECTOR: case DT_DB_CONNECTION: case DT_REPORT_PAGE:
    case DT_PAGE_TABLE: case DT_SQLITE2_DB: case DT_UNZIPPER: case DT_ZIPMAKER:
    case DT_SQLITE2_ROWSET: case DT_FILE_BUILDER: case DT_DELIMITED_FILE: case DT_EXCEL_EXPORTER:
    case DT_SQLITE3_DB: case DT_SQLITE3_ROWSET:
      return true;
    default:
      return false;
  }
}

enum class Aggregate { kMax, kMin, kAverage };

int AggregateOf(VMVirtualOpSys& m, int n, const char* name, Aggregate kind) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  VMVector& vector = call.Object<VMVector>(1, DT_USERVECTOR);
  // Max starts from 0 and Min from the largest integer, so an empty vector (or one with
  // no positive element, for Max) answers that start value.
  int32_t best = kind == Aggregate::kMin ? INT32_MAX : 0;
  uint32_t sum = 0;  // 32-bit and wrapping, as the average has always been taken
  uint32_t count = vector.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    VMValueCell element;
    vector.GetAtIndex(i, element);
    m.CheckTypePair(element.v_type, DT_INTEGER);
    int32_t value = element.v.iValue;
    switch (kind) {
      case Aggregate::kMax: if (value >= best) best = value; break;
      case Aggregate::kMin: if (value <= best) best = value; break;
      case Aggregate::kAverage: sum += static_cast<uint32_t>(value); break;
    }
  }
  if (kind == Aggregate::kAverage) {
    int32_t total = static_cast<int32_t>(sum);
    // A count beyond INT32_MAX cannot be held by a vector of 32-byte cells here.
    best = count == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(total) / static_cast<int64_t>(count));
  }
  return call.ReturnInteger(best);
}

}  // namespace

// ---- constructors ------------------------------------------------------------------------

int ByteArray(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ByteArray");
  int size = kDefaultByteArraySize;
  int growBy = -1;
  // No count check: three or more arguments are ignored, as is no argument at all.
  if (n == 1) {
    call.CheckType(1, DT_INTEGER);
    size = call.Arg(1).v.iValue;
  } else if (n == 2) {
    call.CheckType(1, DT_INTEGER);
    call.CheckType(2, DT_INTEGER);
    growBy = call.Arg(1).v.iValue;  // the grow-by comes first with two arguments
    size = call.Arg(2).v.iValue;
  }
  VMByteArray* array = nullptr;
  try {
    array = new VMByteArray;
    // A negative size makes an empty array (SetSize treats it as 0).
    array->SetSize(size, growBy);
  } catch (const std::bad_alloc&) {
    if (array) array->Release();
    vmcollection::ThrowNoMemory(kByteArrayUnit, 0);
  }
  m.AdoptRecordedObject(call.Result(), DT_BYTEARRAY, array);
  return call.Done();
}

int Page(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Page");
  call.CheckCount(0);
  if (!m.m_poPageParameters)
    throw new VMException(VMVirtualOpSys::kSourceUnit, 4034, "HandlerNewPage Did Not Find Page Creation Parameters.",
                          VMException::KIND_INFO);
  m.AdoptRecordedObject(call.Result(), DT_REPORT_PAGE, new VMPage(*m.m_poPageParameters));
  return call.Done();
}

int Table(VMVirtualOpSys& m, int n) {
  return MakeRecorded(m, n, "Table", DT_PAGE_TABLE, [] {
    auto* table = new VMTableDefinition;
    table->ApplyScriptDefaults();
    return table;
  });
}

int Database(VMVirtualOpSys& m, int n) { return MakeNew<VMODBC>(m, n, "Database", DT_DB_CONNECTION); }

int Calculator(VMVirtualOpSys& m, int n) { return MakeNew<VMCalculator>(m, n, "Calculator", DT_CALCULATOR); }

int SqlLite2Database(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SqlLite2Database");
  if (n > 1) call.CheckCount(1);
  VMSqlite2Database* database = nullptr;
  if (n == 1) {
    call.CheckType(1, DT_STRING);
    // A relative name is opened against the engine's current directory; a failed open
    // leaves an unopened database whose last error tells why.
    database = new VMSqlite2Database(m.ResolvePath(call.Text(1)).c_str());
  } else {
    database = new VMSqlite2Database;
  }
  m.AdoptRecordedObject(call.Result(), DT_SQLITE2_DB, database);
  return call.Done();
}

int UnZipper(VMVirtualOpSys& m, int n) { return MakeNew<VMUnzipper>(m, n, "UnZipper", DT_UNZIPPER); }

int ZipMaker(VMVirtualOpSys& m, int n) { return MakeNew<VMZipper>(m, n, "ZipMaker", DT_ZIPMAKER); }

int FileBuilder(VMVirtualOpSys& m, int n) { return MakeNew<VMFileBuilder>(m, n, "FileBuilder", DT_FILE_BUILDER); }

int DelimitedFile(VMVirtualOpSys& m, int n) {
  return MakeRecorded(m, n, "DelimitedFile", DT_DELIMITED_FILE,
                      [] { return new VMDelimitedFile(kDelimitedReadFlags); });
}

int ExcelExporter(VMVirtualOpSys& m, int n) { return MakeNew<VMExcelExporter>(m, n, "ExcelExporter", DT_EXCEL_EXPORTER); }

int SqlLite3Database(VMVirtualOpSys& m, int n) { return MakeNew<VMSqlite3xDatabase>(m, n, "SqlLite3Database", DT_SQLITE3_DB); }

// ---- FreeObject and SizeOf -----------------------------------------------------------------

int FreeObject(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FreeObject");
  call.CheckCount(1);
  VMValueCell& argument = call.Arg(1);
  int32_t type = argument.v_type;
  if (!IsFreeable(type)) return call.Done();
  VMNativeObject* object = argument.v.pNative;
  if (object && !object->IsClosed()) {
    // A map that an iterator holds is not destroyed: error 10, and nothing is removed.
    if (type == DT_HASHTABLE) {
      if (auto* table = dynamic_cast<VMHashTable*>(object)) table->CheckDestroy();
    }
    m.GetObjectList().FreeObject(type, object);
  }
  // The argument lets go of its reference; the memory goes with the last holder.
  argument.Clear();
  return call.Done();
}

int SizeOf(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SizeOf");
  call.CheckCount(1);
  const VMValueCell& argument = call.Arg(1);
  int32_t type = argument.v_type;
  if (type == DT_STRING) return call.ReturnInteger(argument.GetStringCapacity());
  if (!IsClearable(type)) return call.ReturnInteger(1);
  // GetElementCount: the element count of the four linked collections, the bytes in use
  // of a byte array.
  return call.ReturnInteger(m.CheckObjectArgument(n - 1, type)->GetElementCount());
}

// ---- the shared clear ------------------------------------------------------------------------

int Clear(VMVirtualOpSys& m, int n) {
  // One routine under five names; it always names itself VectorClear, so that its count
  // error never names whichever built-in ran before it.
  VMBuiltinCall call(m, n, "VectorClear");
  call.CheckCount(1);
  int32_t type = call.Arg(1).v_type;
  if (!IsClearable(type)) return call.ReturnBool(false);
  switch (type) {
    case DT_QUEUE: call.Object<VMQueue>(1, type).RemoveAll(); break;
    case DT_STACK: call.Object<VMStack>(1, type).RemoveAll(); break;
    case DT_HASHTABLE: call.Object<VMHashTable>(1, type).RemoveAll(); break;  // error 10 while iterated
    case DT_BYTEARRAY: call.Object<VMByteArray>(1, type).RemoveAll(); break;
    default: call.Object<VMVector>(1, type).RemoveAll(); break;
  }
  return call.ReturnBool(true);
}

// ---- aggregates --------------------------------------------------------------------------------

int Max(VMVirtualOpSys& m, int n) { return AggregateOf(m, n, "Max", Aggregate::kMax); }
int Min(VMVirtualOpSys& m, int n) { return AggregateOf(m, n, "Min", Aggregate::kMin); }
int Average(VMVirtualOpSys& m, int n) { return AggregateOf(m, n, "Average", Aggregate::kAverage); }

}  // namespace builtins::objects
