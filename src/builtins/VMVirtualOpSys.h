#pragma once
// The machine of the built-in function library: VMVirtualMachine plus the built-ins and
// the fields the engine and the runtime objects use.
//
// Calling convention of every built-in: a member taking the argument count n and
// returning 0. On entry s(n) is the function cell (the CODE value that was called) and
// argument k (1-based, source order) is s(n - k), so the last argument is s0. A built-in
// first copies its own name into the interpreter's current-name buffer, checks its count
// and argument types (CheckArgumentCount / CheckArgumentTypes, offset of argument k =
// n - k), stores its result into s(n) through a value setter and then pops its n
// arguments, so that the result is the top cell. Misuse throws before anything is stored
// or popped: the stack is left as it was.
//
// The 444 registered names, with the family each belongs to, are the table of
// BuiltinTable.cpp; names whose family is not built yet are bound to a routine that
// throws "Function: %s Not Available.".
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/VMCmdLineOptions.h"
#include "engine/VMVirtualMachine.h"
#include "engine/host/FormServices.h"
#include "runtime/print/VMPageCreateParams.h"

class CAppContext;
class VMThreadRunnableObject;


class VMVirtualOpSys : public VMVirtualMachine {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/VMCoreVirtualOpSys";

  VMVirtualOpSys();
  ~VMVirtualOpSys() override;

  // The machine's start-up: RegisterBuiltins.
  int InitRuntime(int stackCells, int codeBytes) override;
  // Makes this the calling thread's current machine, runs VMVirtualMachine::InitRuntime
  // and registers every built-in name; 0 (nothing registered) when the start-up fails.
  int RegisterBuiltins(int stackCells, int codeBytes);

  // The machine's command line: keeps argc and argv (VMVirtualMachine::SetCommandLine;
  // argv must outlive the machine's use of it) and lets the option model parse them.
  // A parse error throws the option model's VMCmdLineException pointer.
  void SetCommandLine(int argc, char** argv);
  VMCmdLineOptions& GetCmdLineOptions() { return m_oCmdLineOptions; }
  const VMCmdLineOptions& GetCmdLineOptions() const { return m_oCmdLineOptions; }

  // The window SendCommandToApp sends to; null: the message goes to no window.
  void* m_hHostWindow = nullptr;
  // Set by a host before a run; null when it set none.
  VMPageCreateParams* m_poPageParameters = nullptr;
  // The thread pool's script runnable that runs this engine, else null.
  VMThreadRunnableObject* m_poRunnable = nullptr;
  // The host's application context (named values, template output); not owned.
  CAppContext* m_poAppContext = nullptr;
  // The script's forms by name (byte order, case-sensitive); destroyed with the machine.
  std::map<std::string, std::unique_ptr<hx::ScriptForm>> m_mapForms;
  // The form the built-ins without a form name act on; null until an event or an
  // in-place run sets it.
  hx::ScriptForm* m_poCurrentForm = nullptr;

  // ---------------------------------------------------------------------------------
  // Built-ins. Strings (StringBuiltins.cpp).
  int IntToString(int n);
  int StringToInt(int n);
  int DoubleToString(int n);
  int StringToDouble(int n);
  int StringCompare(int n);
  int FillString(int n);
  int IndexOf(int n);
  int TrimString(int n);
  int StringLength(int n);
  int ToLower(int n);
  int ToUpper(int n);
  int SubString(int n);
  int StringGetAt(int n);
  int StringConcat(int n);
  int StringReplace(int n);
  int StringFormat(int n);
  int StringBoundedBy(int n);
  int BoundedStringReplace(int n);
  int TrimQuotes(int n);
  int StringCopy(int n);
  int PutQuote(int n);
  int PadLeft(int n);
  int PadRight(int n);
  int IsStringNumeric(int n);
  int StringSwapOutSubString(int n);
  int StringFindFirstDigitIndex(int n);

  // Console (ConsoleBuiltins.cpp).
  int Echo(int n);
  int Sleep(int n);

  // Collection constructors (CollectionConstructors.cpp).
  int Vector(int n);
  int Queue(int n);
  int Stack(int n);
  int Map(int n);

  // ODBC (OdbcBuiltins.cpp).
  int DBOpen(int n);
  int DBClose(int n);
  int DBIsOpen(int n);
  int DBCanTransact(int n);
  int DBSetLogonTimeOut(int n);
  int DBSetQueryTimeOut(int n);
  int DBBeginTran(int n);
  int DBCommitTran(int n);
  int DBRollbackTran(int n);
  int DBExecQuery(int n);
  int DBIsEmptySet(int n);
  int DBIsEOF(int n);
  int DBIsBOF(int n);
  int DBMoveNext(int n);
  int DBMovePrev(int n);
  int DBMoveToStart(int n);
  int DBMoveToEnd(int n);
  int DBMoveAheadBy(int n);
  int DBMoveBackBy(int n);
  int DBMoveFromStartBy(int n);
  int DBMoveFromEndBy(int n);
  int DBGetFieldByIndex(int n);
  int DBGetFieldByName(int n);
  int DBGetColumnCount(int n);
  int DBFetchRow(int n);
  int DBGetDatabaseName(int n);
  int DBGetServerName(int n);
  int SysCreateOdbcDsn(int n);

  // SQLite 2 and SQLite 3 (SqliteBuiltins.cpp).
  int SqlLite2Open(int n);
  int SqlLite2Close(int n);
  int SqlLite2IsGood(int n);
  int SqlLite2ExecStatement(int n);
  int SqlLite2ExecQuery(int n);
  int SqlLite2RowSetIsEmptySet(int n);
  int SqlLite2RowSetIsEOF(int n);
  int SqlLite2RowSetIsBOF(int n);
  int SqlLite2RowSetMoveNext(int n);
  int SqlLite2RowSetMovePrev(int n);
  int SqlLite2RowSetGetFieldByIndex(int n);
  int SqlLite2RowSetGetFieldByName(int n);
  int SqlLite2RowSetGetColumnCount(int n);
  int SqlLite2RowSetGetRowCount(int n);
  int SqlLite2GetLastError(int n);
  int SqlLite3Open(int n);
  int SqlLite3Close(int n);
  int SqlLite3ExecStatement(int n);
  int SqlLite3ExecQuery(int n);
  int SqlLite3RowSetIsEmptySet(int n);
  int SqlLite3RowSetIsEOF(int n);
  int SqlLite3RowSetIsBOF(int n);
  int SqlLite3RowSetMoveNext(int n);
  int SqlLite3RowSetMovePrev(int n);
  int SqlLite3RowSetGetFieldByIndex(int n);
  int SqlLite3RowSetGetFieldByName(int n);
  int SqlLite3RowSetGetColumnCount(int n);
  int SqlLite3RowSetGetRowCount(int n);
  int SqlLite3TableCopy(int n);
  int SqlLite3QueryCopy(int n);

  // Calculator (CalculatorBuiltins.cpp).
  int CalcAddVariable(int n);
  int CalcAddExpression(int n);
  int CalcSetEquation(int n);
  int CalcSolve(int n);

  // File builder (FileBuilderBuiltins.cpp).
  int FileBuilderGetCount(int n);
  int FileBuilderAddTail(int n);
  int FileBuilderSetAtIndex(int n);
  int FileBuilderDelAtIndex(int n);
  int FileBuilderGetAtIndex(int n);
  int FileBuilderRemoveAll(int n);
  int FileBuilderSendToFile(int n);

  // Delimited files (DelimitedFileBuiltins.cpp).
  int DelimFileSetValueAt(int n);
  int DelimFileClearData(int n);
  int DelimFileCreateColumn(int n);
  int DelimFileDeleteColumn(int n);
  int DelimFileGetValueAt(int n);
  int DelimFileGetLastError(int n);
  int DelimFileGetRowCount(int n);
  int DelimFileGetColCount(int n);
  int DelimFileGetColIndexByName(int n);
  int DelimFileGetColNameByIndex(int n);
  int DelimFileLoad(int n);
  int DelimFileSetDelimiter(int n);
  int DelimFileSetFlags(int n);
  int DelimFileWriteToFile(int n);
  int DelimFileSetReserveBuffer(int n);

  // Excel export (ExcelBuiltins.cpp).
  int ExcelExporterSetValueAt(int n);
  int ExcelExporterGetValueAt(int n);
  int ExcelExporterWriteToFile(int n);
  int ExcelExporterSetCellStyle(int n);
  int ExcelExporterSetCellAlign(int n);

  // Page printing (PrintingBuiltins.cpp).
  int PageSetLandscapeMode(int n);
  int PageSetPortraitMode(int n);
  int PageSetFont(int n);
  int PageSetFontSize(int n);
  int PageSetRightMargin(int n);
  int PageSetBottomMargin(int n);
  int PagePrintTextColumn(int n);
  int PageSetColor(int n);
  int PageSetBackColor(int n);
  int PagePrintBitMap(int n);
  int PageGetNextLogicalColumn(int n);
  int PageDrawBox(int n);
  int PageDrawCheckBox(int n);
  int PagePrintRotatedText(int n);
  int PageCreateRegion(int n);
  int PageCreateSubRegion(int n);
  int PagePrintText(int n);
  int RegionDrawBorder(int n);
  int RegionDrawTitle(int n);
  int RegionDrawCheckBox(int n);
  int PageSetLineSpacing(int n);
  int PagePrintToRegion(int n);
  int PageDrawLine(int n);
  int PageDrawLineInRegion(int n);
  int TableSetPointSize(int n);
  int TableSetLineSize(int n);
  int TableSetUsesInches(int n);
  int TableSetAutoSize(int n);
  int TableSetHasBorder(int n);
  int TableSetFillFlag(int n);
  int TableSetColumnCount(int n);
  int TableSetRowCount(int n);
  int TableSetOrigin(int n);
  int TableSetRightMargin(int n);
  int TableAddColumn(int n);
  int PageAddTable(int n);
  int TableGetBottom(int n);
  int TablePrintIntoCell(int n);

  // A built-in written as a free routine of the machine (BoundBuiltins.h): its member
  // form, which is what the registration binds.
  template <int (*F)(VMVirtualOpSys&, int)>
  int CallBound(int n) {
    return F(*this, n);
  }

  // The routine of registered name number I (BuiltinTable.cpp) while its family is not
  // built: names itself and throws "Function: %s Not Available.".
  template <int I>
  int BuiltinNotAvailable(int n);

  // The text forms of StringFormat, by the value's type (exposed for the tests).
  static void AppendFormattedValue(std::string& out, const VMValueCell& cell);
  // The text of DoubleToString (x, digits).
  static std::string DoubleText(double x, int digits);
  // Throws the VMException "Function: %s Not Available." naming name.
  [[noreturn]] void ThrowNotAvailable(const char* name);

  // The one argument check of every built-in on a native object: the type check of the
  // cell at s(offset) (CheckArgumentTypes), then its closed state. An object that
  // FreeObject closed (through this cell or any other copy of it) throws the VMException
  // "Function: %s Used A Freed Object." instead of being touched.
  VMNativeObject* CheckObjectArgument(int offset, int32_t type);
  [[noreturn]] void ThrowFreedObject();
  // What every object-making constructor does with the object it made (which holds its
  // creator's one reference): records {type, object} in the object list and hands the
  // reference to the result cell, written directly (no constant or lock rule).
  void AdoptRecordedObject(VMValueCell& result, int32_t type, VMNativeObject* object);

 protected:
  // Step 1 of a built-in: its name into the interpreter's current-name buffer.
  void NameBuiltin(const char* name);
  // s(offset); a cell the stack does not hold is misuse ("Invalid Parameter Count.").
  VMValueCell& Cell(int offset);
  // Argument k (1-based) of a call with n arguments, and the function cell.
  VMValueCell& Arg(int n, int k) { return Cell(n - k); }
  VMValueCell& ResultCell(int n) { return Cell(n); }
  // Pops the n arguments (each cleared), leaving the result cell on top.
  void PopArguments(int n);
  // A new string with separate storage of capacity characters (at least the text's
  // length), zero-filled, holding the text.
  VMStringBlock* NewText(const char* text, size_t length, size_t capacity);
  VMStringBlock* NewText(const std::string& text) { return NewText(text.data(), text.size(), text.size()); }
  // Stores a string result and pops the arguments.
  void ReturnString(int n, VMStringBlock* block);
  void ReturnInteger(int n, int32_t value);

 private:
  // The string built-ins' shared steps (StringBuiltins.cpp): a result written into the
  // argument's own block when inPlace, else a new string of newCapacity; the case changes;
  // the paddings.
  void ReturnInPlaceOrNew(int n, VMStringBlock* block, bool inPlace, const std::string& text,
                          size_t newCapacity);
  int ChangeCase(int n, const char* name, char (*change)(char));
  int PadString(int n, const char* name, bool left);
  // The two orientation built-ins: the page checked, then the orientation set through
  // the page-creation parameters' device context; without parameters the exception of
  // the Page constructor, raised at line.
  int SetOrientation(int n, const char* name, int orientation, int line);

  VMCmdLineOptions m_oCmdLineOptions;
};
