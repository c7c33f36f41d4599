// The registered names and their binding at machine start-up.
#include "builtins/BuiltinTable.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "builtins/NameOrder.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMException.h"
#if __has_include("builtins/BoundTable.h")
#include "builtins/BoundTable.h"
// Defined just when the header above exists in the build tree, so that BoundRoutineOf knows
// whether it may name builtins::bound. Without the header the rest still compiles, and the rows
// below whose routine is null resolve to BuiltinNotAvailable.
#define HX_HAVE_BOUND_BUILTINS 1
#endif
#include "platform/Numbers.h"

namespace {

// The position of a row is the index of its built-in: kNames, kFamilies, TableRoutine and
// BuiltinNotAvailable all count by it, so a row put in the middle shifts the later indexes in all
// of them together. A null routine is a matter of the single row, not of its family: among the
// type constructors Vector has its own member, while String has null and is resolved by name in
// BoundRoutineOf. With GetAppEnvField at 0, SetBit is index 4 and Vector is index 5.
constexpr BuiltinEntry kBuiltinTable[] = {
    // runtime
    {"GetAppEnvField", BuiltinFamily::kRuntime, nullptr},
    {"SetAppEnvField", BuiltinFamily::kRuntime, nullptr},
    {"SendCommandToApp", BuiltinFamily::kRuntime, nullptr},
    {"Throw", BuiltinFamily::kRuntime, nullptr},
    {"SetBit", BuiltinFamily::kRuntime, nullptr},
    // type constructors
    {"Vector", BuiltinFamily::kTypeConstructors, &VMVirtualOpSys::Vector},
    {"String", BuiltinFamily::kTypeConstructors, nullptr},
    {"Queue", BuiltinFamily::kTypeConstructors, &VMVirtualOpSys::Queue},
    {"Stack", BuiltinFamily::kTypeConstructors, &VMVirtualOpSys::Stack},
    {"Map", BuiltinFamily::kTypeConstructors, &VMVirtualOpSys::Map},
    {"ByteArray", BuiltinFamily::kTypeConstructors, nullptr},
    {"Long", BuiltinFamily::kTypeConstructors, nullptr},
    {"Handle", BuiltinFamily::kTypeConstructors, nullptr},
    {"DateTime", BuiltinFamily::kTypeConstructors, nullptr},
    {"DWORD", BuiltinFamily::kTypeConstructors, nullptr},
    {"Double", BuiltinFamily::kTypeConstructors, nullptr},
    {"Byte", BuiltinFamily::kTypeConstructors, nullptr},
    {"Page", BuiltinFamily::kTypeConstructors, nullptr},
    {"Table", BuiltinFamily::kTypeConstructors, nullptr},
    {"Color", BuiltinFamily::kTypeConstructors, nullptr},
    {"Database", BuiltinFamily::kTypeConstructors, nullptr},
    {"Calculator", BuiltinFamily::kTypeConstructors, nullptr},
    {"NullValue", BuiltinFamily::kTypeConstructors, nullptr},
    {"SqlLite2Database", BuiltinFamily::kTypeConstructors, nullptr},
    {"UnZipper", BuiltinFamily::kTypeConstructors, nullptr},
    {"ZipMaker", BuiltinFamily::kTypeConstructors, nullptr},
    {"FileBuilder", BuiltinFamily::kTypeConstructors, nullptr},
    {"DelimitedFile", BuiltinFamily::kTypeConstructors, nullptr},
    {"ExcelExporter", BuiltinFamily::kTypeConstructors, nullptr},
    {"Int64", BuiltinFamily::kTypeConstructors, nullptr},
    {"SqlLite3Database", BuiltinFamily::kTypeConstructors, nullptr},
    // tokenizer
    {"Tokenizer", BuiltinFamily::kTokenizer, nullptr},
    {"HasMoreTokens", BuiltinFamily::kTokenizer, nullptr},
    {"GetNextToken", BuiltinFamily::kTokenizer, nullptr},
    // objects
    {"FreeObject", BuiltinFamily::kObjects, nullptr},
    {"SizeOf", BuiltinFamily::kObjects, nullptr},
    // collections
    {"VectorSetAtIndex", BuiltinFamily::kCollections, nullptr},
    {"VectorGetAtIndex", BuiltinFamily::kCollections, nullptr},
    {"VectorAddItem", BuiltinFamily::kCollections, nullptr},
    {"VectorDelAtIndex", BuiltinFamily::kCollections, nullptr},
    {"VectorClear", BuiltinFamily::kCollections, nullptr},
    {"ByteArrayGetAtIndex", BuiltinFamily::kCollections, nullptr},
    {"ByteArraySetAtIndex", BuiltinFamily::kCollections, nullptr},
    {"ByteArrayAppend", BuiltinFamily::kCollections, nullptr},
    {"ByteArrayInsertAtIndex", BuiltinFamily::kCollections, nullptr},
    {"ByteArrayDelAtIndex", BuiltinFamily::kCollections, nullptr},
    {"ByteArrayClear", BuiltinFamily::kCollections, nullptr},
    {"StackPush", BuiltinFamily::kCollections, nullptr},
    {"StackPop", BuiltinFamily::kCollections, nullptr},
    {"StackPeek", BuiltinFamily::kCollections, nullptr},
    {"StackClear", BuiltinFamily::kCollections, nullptr},
    {"EnQueue", BuiltinFamily::kCollections, nullptr},
    {"DeQueue", BuiltinFamily::kCollections, nullptr},
    {"QueueClear", BuiltinFamily::kCollections, nullptr},
    {"MapAddKey", BuiltinFamily::kCollections, nullptr},
    {"MapRemoveKey", BuiltinFamily::kCollections, nullptr},
    {"MapFindByKey", BuiltinFamily::kCollections, nullptr},
    {"MapHasKey", BuiltinFamily::kCollections, nullptr},
    {"MapClear", BuiltinFamily::kCollections, nullptr},
    // constants and locks
    {"ConstCast", BuiltinFamily::kConstantsAndLocks, nullptr},
    {"Synchronize", BuiltinFamily::kConstantsAndLocks, nullptr},
    {"AcquireReadLock", BuiltinFamily::kConstantsAndLocks, nullptr},
    {"ReleaseReadLock", BuiltinFamily::kConstantsAndLocks, nullptr},
    {"AcquireWriteLock", BuiltinFamily::kConstantsAndLocks, nullptr},
    {"ReleaseWriteLock", BuiltinFamily::kConstantsAndLocks, nullptr},
    // type tests
    {"IsNull", BuiltinFamily::kTypeTests, nullptr},
    {"IsClass", BuiltinFamily::kTypeTests, nullptr},
    {"IsVector", BuiltinFamily::kTypeTests, nullptr},
    {"IsNumber", BuiltinFamily::kTypeTests, nullptr},
    {"IsString", BuiltinFamily::kTypeTests, nullptr},
    {"IsFile", BuiltinFamily::kTypeTests, nullptr},
    {"IsKernelObject", BuiltinFamily::kTypeTests, nullptr},
    {"IsHandle", BuiltinFamily::kTypeTests, nullptr},
    {"IsDateTime", BuiltinFamily::kTypeTests, nullptr},
    {"IsDWord", BuiltinFamily::kTypeTests, nullptr},
    {"IsNTHandle", BuiltinFamily::kTypeTests, nullptr},
    {"IsFindHandle", BuiltinFamily::kTypeTests, nullptr},
    {"IsQueue", BuiltinFamily::kTypeTests, nullptr},
    {"IsStack", BuiltinFamily::kTypeTests, nullptr},
    {"IsHashTable", BuiltinFamily::kTypeTests, nullptr},
    {"IsConstant", BuiltinFamily::kTypeTests, nullptr},
    {"IsConstCast", BuiltinFamily::kTypeTests, nullptr},
    {"IsDouble", BuiltinFamily::kTypeTests, nullptr},
    {"IsByte", BuiltinFamily::kTypeTests, nullptr},
    {"IsByteArray", BuiltinFamily::kTypeTests, nullptr},
    {"IsReportPage", BuiltinFamily::kTypeTests, nullptr},
    {"IsPageRegion", BuiltinFamily::kTypeTests, nullptr},
    {"IsPageTable", BuiltinFamily::kTypeTests, nullptr},
    {"IsColor", BuiltinFamily::kTypeTests, nullptr},
    {"IsDatabase", BuiltinFamily::kTypeTests, nullptr},
    {"IsRegExp", BuiltinFamily::kTypeTests, nullptr},
    {"IsSqlLite2Database", BuiltinFamily::kTypeTests, nullptr},
    {"IsHtmlParser", BuiltinFamily::kTypeTests, nullptr},
    {"IsUnZipper", BuiltinFamily::kTypeTests, nullptr},
    {"IsZipMaker", BuiltinFamily::kTypeTests, nullptr},
    {"IsHttpClient", BuiltinFamily::kTypeTests, nullptr},
    {"IsFtpClient", BuiltinFamily::kTypeTests, nullptr},
    {"IsSqlLite2RowSet", BuiltinFamily::kTypeTests, nullptr},
    {"IsFileBuilder", BuiltinFamily::kTypeTests, nullptr},
    {"IsDelimitedFile", BuiltinFamily::kTypeTests, nullptr},
    {"IsExcelExporter", BuiltinFamily::kTypeTests, nullptr},
    {"IsThreadPool", BuiltinFamily::kTypeTests, nullptr},
    {"IsThread", BuiltinFamily::kTypeTests, nullptr},
    {"IsSqlLite3Database", BuiltinFamily::kTypeTests, nullptr},
    {"IsSqlLite3RowSet", BuiltinFamily::kTypeTests, nullptr},
    {"IsInt64", BuiltinFamily::kTypeTests, nullptr},
    // math
    {"Max", BuiltinFamily::kMath, nullptr},
    {"Min", BuiltinFamily::kMath, nullptr},
    {"Average", BuiltinFamily::kMath, nullptr},
    {"RandomInt", BuiltinFamily::kMath, nullptr},
    // command line
    {"GetProperty", BuiltinFamily::kCommandLine, nullptr},
    // console
    {"Echo", BuiltinFamily::kConsole, &VMVirtualOpSys::Echo},
    {"Sleep", BuiltinFamily::kConsole, &VMVirtualOpSys::Sleep},
    // extensions
    {"RunExtension", BuiltinFamily::kExtensions, nullptr},
    // dates
    {"GetDate", BuiltinFamily::kDates, nullptr},
    {"DateAdd", BuiltinFamily::kDates, nullptr},
    {"DateSub", BuiltinFamily::kDates, nullptr},
    {"DatePart", BuiltinFamily::kDates, nullptr},
    {"DateSetHourPart", BuiltinFamily::kDates, nullptr},
    {"DateSetMinsPart", BuiltinFamily::kDates, nullptr},
    {"DateSetSecsPart", BuiltinFamily::kDates, nullptr},
    {"DateSetHMS", BuiltinFamily::kDates, nullptr},
    {"DateToString", BuiltinFamily::kDates, nullptr},
    {"StringToDate", BuiltinFamily::kDates, nullptr},
    {"DateCompare", BuiltinFamily::kDates, nullptr},
    {"DateDiff", BuiltinFamily::kDates, nullptr},
    // kernel objects
    {"CreateSemaphore", BuiltinFamily::kKernelObjects, nullptr},
    {"OpenSemaphore", BuiltinFamily::kKernelObjects, nullptr},
    {"CloseSemaphore", BuiltinFamily::kKernelObjects, nullptr},
    {"DestroySemaphore", BuiltinFamily::kKernelObjects, nullptr},
    {"CreateMutex", BuiltinFamily::kKernelObjects, nullptr},
    {"OpenMutex", BuiltinFamily::kKernelObjects, nullptr},
    {"AcquireMutex", BuiltinFamily::kKernelObjects, nullptr},
    {"ReleaseMutex", BuiltinFamily::kKernelObjects, nullptr},
    {"DestroyMutex", BuiltinFamily::kKernelObjects, nullptr},
    {"CreateEvent", BuiltinFamily::kKernelObjects, nullptr},
    {"OpenEvent", BuiltinFamily::kKernelObjects, nullptr},
    {"PulseEvent", BuiltinFamily::kKernelObjects, nullptr},
    {"SetEvent", BuiltinFamily::kKernelObjects, nullptr},
    {"ResetEvent", BuiltinFamily::kKernelObjects, nullptr},
    {"DestroyEvent", BuiltinFamily::kKernelObjects, nullptr},
    {"WaitForSingleObject", BuiltinFamily::kKernelObjects, nullptr},
    {"WaitForMultipleObjects", BuiltinFamily::kKernelObjects, nullptr},
    // strings
    {"IntToString", BuiltinFamily::kStrings, &VMVirtualOpSys::IntToString},
    {"StringToInt", BuiltinFamily::kStrings, &VMVirtualOpSys::StringToInt},
    {"DoubleToString", BuiltinFamily::kStrings, &VMVirtualOpSys::DoubleToString},
    {"StringToDouble", BuiltinFamily::kStrings, &VMVirtualOpSys::StringToDouble},
    {"StringCompare", BuiltinFamily::kStrings, &VMVirtualOpSys::StringCompare},
    {"FillString", BuiltinFamily::kStrings, &VMVirtualOpSys::FillString},
    {"IndexOf", BuiltinFamily::kStrings, &VMVirtualOpSys::IndexOf},
    {"TrimString", BuiltinFamily::kStrings, &VMVirtualOpSys::TrimString},
    {"StringLength", BuiltinFamily::kStrings, &VMVirtualOpSys::StringLength},
    {"ToLower", BuiltinFamily::kStrings, &VMVirtualOpSys::ToLower},
    {"ToUpper", BuiltinFamily::kStrings, &VMVirtualOpSys::ToUpper},
    {"SubString", BuiltinFamily::kStrings, &VMVirtualOpSys::SubString},
    {"StringGetAt", BuiltinFamily::kStrings, &VMVirtualOpSys::StringGetAt},
    {"StringConcat", BuiltinFamily::kStrings, &VMVirtualOpSys::StringConcat},
    {"StringReplace", BuiltinFamily::kStrings, &VMVirtualOpSys::StringReplace},
    {"StringFormat", BuiltinFamily::kStrings, &VMVirtualOpSys::StringFormat},
    {"StringBoundedBy", BuiltinFamily::kStrings, &VMVirtualOpSys::StringBoundedBy},
    {"BoundedStringReplace", BuiltinFamily::kStrings, &VMVirtualOpSys::BoundedStringReplace},
    {"TrimQuotes", BuiltinFamily::kStrings, &VMVirtualOpSys::TrimQuotes},
    {"StringCopy", BuiltinFamily::kStrings, &VMVirtualOpSys::StringCopy},
    {"PutQuote", BuiltinFamily::kStrings, &VMVirtualOpSys::PutQuote},
    {"PadLeft", BuiltinFamily::kStrings, &VMVirtualOpSys::PadLeft},
    {"PadRight", BuiltinFamily::kStrings, &VMVirtualOpSys::PadRight},
    {"IsStringNumeric", BuiltinFamily::kStrings, &VMVirtualOpSys::IsStringNumeric},
    {"StringSwapOutSubString", BuiltinFamily::kStrings, &VMVirtualOpSys::StringSwapOutSubString},
    {"StringFindFirstDigitIndex", BuiltinFamily::kStrings, &VMVirtualOpSys::StringFindFirstDigitIndex},
    // processes
    {"ProcStartNoWait", BuiltinFamily::kProcesses, nullptr},
    {"ProcStartErrorCheck", BuiltinFamily::kProcesses, nullptr},
    {"StartLoggedProcess", BuiltinFamily::kProcesses, nullptr},
    {"StartProcessGetHandle", BuiltinFamily::kProcesses, nullptr},
    {"ReleaseHandle", BuiltinFamily::kProcesses, nullptr},
    {"IsProcessRunning", BuiltinFamily::kProcesses, nullptr},
    // network
    {"ConnectNetDrive", BuiltinFamily::kNetwork, nullptr},
    {"LogOffNetDrive", BuiltinFamily::kNetwork, nullptr},
    {"EnumerateServers", BuiltinFamily::kNetwork, nullptr},
    {"GetHostName", BuiltinFamily::kNetwork, nullptr},
    // directories
    {"SetDirectory", BuiltinFamily::kDirectories, nullptr},
    {"GetDirectory", BuiltinFamily::kDirectories, nullptr},
    {"PathExists", BuiltinFamily::kDirectories, nullptr},
    {"CompareDirs", BuiltinFamily::kDirectories, nullptr},
    {"CreateDirectory", BuiltinFamily::kDirectories, nullptr},
    {"MoveTree", BuiltinFamily::kDirectories, nullptr},
    {"RemoveDirectory", BuiltinFamily::kDirectories, nullptr},
    {"RemoveTree", BuiltinFamily::kDirectories, nullptr},
    {"RenameDirectory", BuiltinFamily::kDirectories, nullptr},
    {"CopyTree", BuiltinFamily::kDirectories, nullptr},
    {"CopyFile", BuiltinFamily::kDirectories, nullptr},
    // find
    {"FindOpen", BuiltinFamily::kFind, nullptr},
    {"FindClose", BuiltinFamily::kFind, nullptr},
    {"FindFirstDir", BuiltinFamily::kFind, nullptr},
    {"FindNextDir", BuiltinFamily::kFind, nullptr},
    {"FindFirstFile", BuiltinFamily::kFind, nullptr},
    {"FindNextFile", BuiltinFamily::kFind, nullptr},
    // printing
    {"PageSetLandscapeMode", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetLandscapeMode},
    {"PageSetPortraitMode", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetPortraitMode},
    {"PageSetFont", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetFont},
    {"PageSetFontSize", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetFontSize},
    {"PageSetRightMargin", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetRightMargin},
    {"PageSetBottomMargin", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetBottomMargin},
    {"PagePrintTextColumn", BuiltinFamily::kPrinting, &VMVirtualOpSys::PagePrintTextColumn},
    {"PageSetColor", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetColor},
    {"PageSetBackColor", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetBackColor},
    {"PagePrintBitMap", BuiltinFamily::kPrinting, &VMVirtualOpSys::PagePrintBitMap},
    {"PageGetNextLogicalColumn", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageGetNextLogicalColumn},
    {"PageDrawBox", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageDrawBox},
    {"PageDrawCheckBox", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageDrawCheckBox},
    {"PagePrintRotatedText", BuiltinFamily::kPrinting, &VMVirtualOpSys::PagePrintRotatedText},
    {"PageCreateRegion", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageCreateRegion},
    {"PageCreateSubRegion", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageCreateSubRegion},
    {"PagePrintText", BuiltinFamily::kPrinting, &VMVirtualOpSys::PagePrintText},
    {"RegionDrawBorder", BuiltinFamily::kPrinting, &VMVirtualOpSys::RegionDrawBorder},
    {"RegionDrawTitle", BuiltinFamily::kPrinting, &VMVirtualOpSys::RegionDrawTitle},
    {"RegionDrawCheckBox", BuiltinFamily::kPrinting, &VMVirtualOpSys::RegionDrawCheckBox},
    {"PageSetLineSpacing", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageSetLineSpacing},
    {"PagePrintToRegion", BuiltinFamily::kPrinting, &VMVirtualOpSys::PagePrintToRegion},
    {"PageDrawLine", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageDrawLine},
    {"PageDrawLineInRegion", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageDrawLineInRegion},
    {"TableSetPointSize", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetPointSize},
    {"TableSetLineSize", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetLineSize},
    {"TableSetUsesInches", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetUsesInches},
    {"TableSetAutoSize", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetAutoSize},
    {"TableSetHasBorder", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetHasBorder},
    {"TableSetFillFlag", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetFillFlag},
    {"TableSetColumnCount", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetColumnCount},
    {"TableSetRowCount", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetRowCount},
    {"TableSetOrigin", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetOrigin},
    {"TableSetRightMargin", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableSetRightMargin},
    {"TableAddColumn", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableAddColumn},
    {"PageAddTable", BuiltinFamily::kPrinting, &VMVirtualOpSys::PageAddTable},
    {"TableGetBottom", BuiltinFamily::kPrinting, &VMVirtualOpSys::TableGetBottom},
    {"TablePrintIntoCell", BuiltinFamily::kPrinting, &VMVirtualOpSys::TablePrintIntoCell},
    // environment
    {"GetEnvironmentVar", BuiltinFamily::kEnvironment, nullptr},
    {"SetEnvironmentVar", BuiltinFamily::kEnvironment, nullptr},
    {"DelEnvironmentVar", BuiltinFamily::kEnvironment, nullptr},
    {"AppendEnvironmentVar", BuiltinFamily::kEnvironment, nullptr},
    // system paths
    {"SysGetTempDir", BuiltinFamily::kSystemPaths, nullptr},
    {"SysGetSystemDir", BuiltinFamily::kSystemPaths, nullptr},
    {"SysGetTempFileName", BuiltinFamily::kSystemPaths, nullptr},
    {"SplitPathForFileName", BuiltinFamily::kSystemPaths, nullptr},
    {"SplitPathForPathPart", BuiltinFamily::kSystemPaths, nullptr},
    {"SplitPathForExtPart", BuiltinFamily::kSystemPaths, nullptr},
    {"SplitPathForDriveName", BuiltinFamily::kSystemPaths, nullptr},
    {"GetAsShortPath", BuiltinFamily::kSystemPaths, nullptr},
    {"GetAsLongPath", BuiltinFamily::kSystemPaths, nullptr},
    // message boxes
    {"MessageBox", BuiltinFamily::kMessageBoxes, nullptr},
    {"TimeoutMessageBox", BuiltinFamily::kMessageBoxes, nullptr},
    // ODBC
    {"DBOpen", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBOpen},
    {"DBClose", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBClose},
    {"DBIsOpen", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBIsOpen},
    {"DBCanTransact", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBCanTransact},
    {"DBSetLogonTimeOut", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBSetLogonTimeOut},
    {"DBSetQueryTimeOut", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBSetQueryTimeOut},
    {"DBBeginTran", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBBeginTran},
    {"DBCommitTran", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBCommitTran},
    {"DBRollbackTran", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBRollbackTran},
    {"DBExecQuery", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBExecQuery},
    {"DBIsEmptySet", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBIsEmptySet},
    {"DBIsEOF", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBIsEOF},
    {"DBIsBOF", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBIsBOF},
    {"DBMoveNext", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveNext},
    {"DBMovePrev", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMovePrev},
    {"DBMoveToStart", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveToStart},
    {"DBMoveToEnd", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveToEnd},
    {"DBMoveAheadBy", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveAheadBy},
    {"DBMoveBackBy", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveBackBy},
    {"DBMoveFromStartBy", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveFromStartBy},
    {"DBMoveFromEndBy", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBMoveFromEndBy},
    {"DBGetFieldByIndex", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBGetFieldByIndex},
    {"DBGetFieldByName", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBGetFieldByName},
    {"DBGetColumnCount", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBGetColumnCount},
    {"DBFetchRow", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBFetchRow},
    {"DBGetDatabaseName", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBGetDatabaseName},
    {"DBGetServerName", BuiltinFamily::kOdbc, &VMVirtualOpSys::DBGetServerName},
    {"SysCreateOdbcDsn", BuiltinFamily::kOdbc, &VMVirtualOpSys::SysCreateOdbcDsn},
    // ini files
    {"IniFileReadInt", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileWriteInt", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileReadDouble", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileWriteDouble", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileReadBool", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileWriteBool", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileReadString", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileWriteString", BuiltinFamily::kIniFiles, nullptr},
    {"IniFileDeleteEntry", BuiltinFamily::kIniFiles, nullptr},
    {"IniGetSection", BuiltinFamily::kIniFiles, nullptr},
    // calculator
    {"CalcAddVariable", BuiltinFamily::kCalculator, &VMVirtualOpSys::CalcAddVariable},
    {"CalcAddExpression", BuiltinFamily::kCalculator, &VMVirtualOpSys::CalcAddExpression},
    {"CalcSetEquation", BuiltinFamily::kCalculator, &VMVirtualOpSys::CalcSetEquation},
    {"CalcSolve", BuiltinFamily::kCalculator, &VMVirtualOpSys::CalcSolve},
    // templates
    {"TemplateStringFormat", BuiltinFamily::kTemplates, nullptr},
    {"TemplateSectionOutputDirect", BuiltinFamily::kTemplates, nullptr},
    {"RunTemplateFile", BuiltinFamily::kTemplates, nullptr},
    // files
    {"FileExists", BuiltinFamily::kFiles, nullptr},
    {"OpenCreateFile", BuiltinFamily::kFiles, nullptr},
    {"CloseFile", BuiltinFamily::kFiles, nullptr},
    {"MeasureFile", BuiltinFamily::kFiles, nullptr},
    {"CountLinesInFile", BuiltinFamily::kFiles, nullptr},
    {"WriteToFile", BuiltinFamily::kFiles, nullptr},
    {"ReadFromFile", BuiltinFamily::kFiles, nullptr},
    {"ReadLineFromFile", BuiltinFamily::kFiles, nullptr},
    {"LoadTextFile", BuiltinFamily::kFiles, nullptr},
    {"WriteLineToFile", BuiltinFamily::kFiles, nullptr},
    {"SetFilePointer", BuiltinFamily::kFiles, nullptr},
    {"GetFileAttribute", BuiltinFamily::kFiles, nullptr},
    {"GetFileAttributes", BuiltinFamily::kFiles, nullptr},
    {"SetFileAttribute", BuiltinFamily::kFiles, nullptr},
    {"DeleteFile", BuiltinFamily::kFiles, nullptr},
    {"MoveFile", BuiltinFamily::kFiles, nullptr},
    {"RenameFile", BuiltinFamily::kFiles, nullptr},
    {"CompareFiles", BuiltinFamily::kFiles, nullptr},
    {"GetFileSize", BuiltinFamily::kFiles, nullptr},
    {"GetFileTime", BuiltinFamily::kFiles, nullptr},
    {"FileTimeToString", BuiltinFamily::kFiles, nullptr},
    {"SetFileTime", BuiltinFamily::kFiles, nullptr},
    {"WriteTextToFile", BuiltinFamily::kFiles, nullptr},
    // registry
    {"RegWriteString", BuiltinFamily::kRegistry, nullptr},
    {"RegReadString", BuiltinFamily::kRegistry, nullptr},
    {"RegWriteInt", BuiltinFamily::kRegistry, nullptr},
    {"RegReadInt", BuiltinFamily::kRegistry, nullptr},
    {"RegVerifyPath", BuiltinFamily::kRegistry, nullptr},
    {"RegCreatePath", BuiltinFamily::kRegistry, nullptr},
    // zip
    {"ZipFileLoad", BuiltinFamily::kZip, nullptr},
    {"ZipFileClose", BuiltinFamily::kZip, nullptr},
    {"UnZipExtractAll", BuiltinFamily::kZip, nullptr},
    {"UnZipExtractFile", BuiltinFamily::kZip, nullptr},
    {"UnZipDoesContain", BuiltinFamily::kZip, nullptr},
    {"UnZipGetFileCount", BuiltinFamily::kZip, nullptr},
    {"UnZipGetFileToString", BuiltinFamily::kZip, nullptr},
    {"UnZipGetFileToByteArray", BuiltinFamily::kZip, nullptr},
    {"UnZipGetFileList", BuiltinFamily::kZip, nullptr},
    {"ZipMakerAddFile", BuiltinFamily::kZip, nullptr},
    {"ZipMakerAddFolder", BuiltinFamily::kZip, nullptr},
    {"PutFileInZipAtPath", BuiltinFamily::kZip, nullptr},
    // SQLite
    {"SqlLite2Open", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2Open},
    {"SqlLite2Close", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2Close},
    {"SqlLite2IsGood", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2IsGood},
    {"SqlLite2ExecStatement", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2ExecStatement},
    {"SqlLite2ExecQuery", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2ExecQuery},
    {"SqlLite2RowSetIsEmptySet", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetIsEmptySet},
    {"SqlLite2RowSetIsEOF", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetIsEOF},
    {"SqlLite2RowSetIsBOF", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetIsBOF},
    {"SqlLite2RowSetMoveNext", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetMoveNext},
    {"SqlLite2RowSetMovePrev", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetMovePrev},
    {"SqlLite2RowSetGetFieldByIndex", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetGetFieldByIndex},
    {"SqlLite2RowSetGetFieldByName", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetGetFieldByName},
    {"SqlLite2RowSetGetColumnCount", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetGetColumnCount},
    {"SqlLite2RowSetGetRowCount", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2RowSetGetRowCount},
    {"SqlLite2GetLastError", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite2GetLastError},
    {"SqlLite3Open", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3Open},
    {"SqlLite3Close", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3Close},
    {"SqlLite3ExecStatement", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3ExecStatement},
    {"SqlLite3ExecQuery", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3ExecQuery},
    {"SqlLite3RowSetIsEmptySet", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetIsEmptySet},
    {"SqlLite3RowSetIsEOF", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetIsEOF},
    {"SqlLite3RowSetIsBOF", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetIsBOF},
    {"SqlLite3RowSetMoveNext", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetMoveNext},
    {"SqlLite3RowSetMovePrev", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetMovePrev},
    {"SqlLite3RowSetGetFieldByIndex", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetGetFieldByIndex},
    {"SqlLite3RowSetGetFieldByName", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetGetFieldByName},
    {"SqlLite3RowSetGetColumnCount", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetGetColumnCount},
    {"SqlLite3RowSetGetRowCount", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3RowSetGetRowCount},
    {"SqlLite3TableCopy", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3TableCopy},
    {"SqlLite3QueryCopy", BuiltinFamily::kSqlite, &VMVirtualOpSys::SqlLite3QueryCopy},
    // file builder
    {"FileBuilderGetCount", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderGetCount},
    {"FileBuilderAddTail", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderAddTail},
    {"FileBuilderSetAtIndex", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderSetAtIndex},
    {"FileBuilderDelAtIndex", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderDelAtIndex},
    {"FileBuilderGetAtIndex", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderGetAtIndex},
    {"FileBuilderRemoveAll", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderRemoveAll},
    {"FileBuilderSendToFile", BuiltinFamily::kFileBuilder, &VMVirtualOpSys::FileBuilderSendToFile},
    // delimited files
    {"DelimFileSetValueAt", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileSetValueAt},
    {"DelimFileClearData", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileClearData},
    {"DelimFileCreateColumn", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileCreateColumn},
    {"DelimFileDeleteColumn", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileDeleteColumn},
    {"DelimFileGetValueAt", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileGetValueAt},
    {"DelimFileGetLastError", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileGetLastError},
    {"DelimFileGetRowCount", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileGetRowCount},
    {"DelimFileGetColCount", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileGetColCount},
    {"DelimFileGetColIndexByName", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileGetColIndexByName},
    {"DelimFileGetColNameByIndex", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileGetColNameByIndex},
    {"DelimFileLoad", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileLoad},
    {"DelimFileSetDelimiter", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileSetDelimiter},
    {"DelimFileSetFlags", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileSetFlags},
    {"DelimFileWriteToFile", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileWriteToFile},
    {"DelimFileSetReserveBuffer", BuiltinFamily::kDelimitedFiles, &VMVirtualOpSys::DelimFileSetReserveBuffer},
    // Excel export
    {"ExcelExporterSetValueAt", BuiltinFamily::kExcelExport, &VMVirtualOpSys::ExcelExporterSetValueAt},
    {"ExcelExporterGetValueAt", BuiltinFamily::kExcelExport, &VMVirtualOpSys::ExcelExporterGetValueAt},
    {"ExcelExporterWriteToFile", BuiltinFamily::kExcelExport, &VMVirtualOpSys::ExcelExporterWriteToFile},
    {"ExcelExporterSetCellStyle", BuiltinFamily::kExcelExport, &VMVirtualOpSys::ExcelExporterSetCellStyle},
    {"ExcelExporterSetCellAlign", BuiltinFamily::kExcelExport, &VMVirtualOpSys::ExcelExporterSetCellAlign},
    // disks
    {"DiskFreeBytes", BuiltinFamily::kDisks, nullptr},
    {"DiskTotalBytes", BuiltinFamily::kDisks, nullptr},
    {"DiskPercentFree", BuiltinFamily::kDisks, nullptr},
    {"DiskPercentFull", BuiltinFamily::kDisks, nullptr},
    {"DiskIsRemovable", BuiltinFamily::kDisks, nullptr},
    {"DiskIsFixedDrive", BuiltinFamily::kDisks, nullptr},
    {"DiskIsRemoteDrive", BuiltinFamily::kDisks, nullptr},
    {"DiskIsCDROM", BuiltinFamily::kDisks, nullptr},
    {"DiskIsRAMDrive", BuiltinFamily::kDisks, nullptr},
    // system
    {"RebootHost", BuiltinFamily::kSystem, nullptr},
    {"Beep", BuiltinFamily::kSystem, nullptr},
    {"ExitWindows", BuiltinFamily::kSystem, nullptr},
    {"ShellExecute", BuiltinFamily::kSystem, nullptr},
    // forms
    {"CreateForm", BuiltinFamily::kForms, nullptr},
    {"RunForm", BuiltinFamily::kForms, nullptr},
    {"DestroyForm", BuiltinFamily::kForms, nullptr},
    {"FormGetCtrlValueAsString", BuiltinFamily::kForms, nullptr},
    {"FormSetCtrlValueAsString", BuiltinFamily::kForms, nullptr},
    {"FormGetCtrlValueAsInteger", BuiltinFamily::kForms, nullptr},
    {"FormSetCtrlValueAsInteger", BuiltinFamily::kForms, nullptr},
    {"FormGetCtrlValueAsDouble", BuiltinFamily::kForms, nullptr},
    {"FormSetCtrlValueAsDouble", BuiltinFamily::kForms, nullptr},
    {"FormCtrlValidateFail", BuiltinFamily::kForms, nullptr},
    {"FormClearAllFields", BuiltinFamily::kForms, nullptr},
    {"FormClearFieldByName", BuiltinFamily::kForms, nullptr},
    {"FormShowHideFormGroup", BuiltinFamily::kForms, nullptr},
    {"FormEnableDisableFormGroup", BuiltinFamily::kForms, nullptr},
    {"FormShowHideSubForm", BuiltinFamily::kForms, nullptr},
    {"FormShowHideControl", BuiltinFamily::kForms, nullptr},
    {"FormEnableDisableControl", BuiltinFamily::kForms, nullptr},
    {"FormIsFormGroupVisible", BuiltinFamily::kForms, nullptr},
    {"FormIsFormGroupEnabled", BuiltinFamily::kForms, nullptr},
    {"FormIsSubFormVisible", BuiltinFamily::kForms, nullptr},
    {"FormIsControlVisible", BuiltinFamily::kForms, nullptr},
    {"FormIsControlEnabled", BuiltinFamily::kForms, nullptr},
    {"FormSetFocusToControl", BuiltinFamily::kForms, nullptr},
    {"FormIsFormButtonChecked", BuiltinFamily::kForms, nullptr},
    {"FormAddStringToComboBox", BuiltinFamily::kForms, nullptr},
    {"FormRemoveStringFromComboBox", BuiltinFamily::kForms, nullptr},
    {"FormAddStringToListBox", BuiltinFamily::kForms, nullptr},
    {"FormRemoveStringFromListBox", BuiltinFamily::kForms, nullptr},
    {"FormAddRecordToList", BuiltinFamily::kForms, nullptr},
    {"FormRemoveRecordFromListByIndex", BuiltinFamily::kForms, nullptr},
    {"FormRemoveAllStringsFromComboBox", BuiltinFamily::kForms, nullptr},
    {"FormRemoveAllStringsFromListBox", BuiltinFamily::kForms, nullptr},
    {"FormCheckButton", BuiltinFamily::kForms, nullptr},
    {"FormSetListBoxStrings", BuiltinFamily::kForms, nullptr},
    {"FormSetComboBoxStrings", BuiltinFamily::kForms, nullptr},
    {"FormSetFocus", BuiltinFamily::kForms, nullptr},
    {"FormSetComboBoxCurSel", BuiltinFamily::kForms, nullptr},
    {"FormSetListBoxCurSel", BuiltinFamily::kForms, nullptr},
    {"FormSetTabControlCurSel", BuiltinFamily::kForms, nullptr},
};
// kFamilies and the SelectConstant calls run to kBuiltinCount and not to the size of the array, so
// both have to agree. With a count too small the last rows would be out of reach, with one too
// large the reads would go past the end. Adding or removing a row therefore means changing
// kBuiltinCount too.
static_assert(sizeof kBuiltinTable / sizeof kBuiltinTable[0] == builtins::kBuiltinCount, "444 registered names");

// The table above is read by the compiler only (NameOrder.h): what the program holds
// is its names packed, its families as bytes and its routines as code.
constexpr auto kNames = builtins::IndexNames<builtins::NameChars(kBuiltinTable)>(kBuiltinTable);
// FindEntry answers a name with one index, so a name registered twice would leave one of its two
// rows unreachable by name. Names that differ by one letter are still distinct: GetFileAttribute
// and GetFileAttributes are two entries.
static_assert(kNames.Distinct(), "each name registered once");

// MakeFamilies narrows the family number to uint8_t and GetEntry widens it again, which gives back
// the same family only while the numbers stay within 255. A family numbered 256 would be stored as
// 0 and come back as the first family.
static_assert(builtins::kFamilyCount <= UINT8_MAX, "a family fits a byte");
// The unnamed parameter is there for its type alone: from it the compiler deduces the indexes
// I..., and their number becomes the length of the array.
template <size_t... I>
constexpr std::array<uint8_t, sizeof...(I)> MakeFamilies(std::index_sequence<I...>) {
  // The pack expands to one byte for each index, in the order of the rows, so that byte 5 holds
  // the family of Vector, row 5. The outer braces are for std::array and the inner ones for the
  // plain array inside it.
  return {{static_cast<uint8_t>(kBuiltinTable[I].m_eFamily)...}};
}
// The sequence runs from 0 to kBuiltinCount - 1. As the result is constexpr, the compiler does the
// reading of kBuiltinTable, and GetEntry finds the family at run time without needing the table
// itself.
constexpr auto kFamilies = MakeFamilies(std::make_index_sequence<builtins::kBuiltinCount>{});

// The valid indexes are 0 to kBuiltinCount - 1. The sign has to be tested while the index is still
// an int, since the size_t casts elsewhere would turn -1 into a huge position. GetEntry,
// GetRegisteredRoutine and IsBound ask this first, because the helpers they call do no check of
// their own.
bool InRange(int index) { return index >= 0 && index < builtins::kBuiltinCount; }

// The table's own member of entry index (null for the free-routine families).
VMBuiltinFunction TableRoutine(int index) {
  // An index known only at run time cannot be used to read the table in a constant expression.
  // SelectConstant closes the gap: it runs the lambda with an i whose type carries the index as a
  // constant. The index must be in range already, which GetEntry sees to.
  return builtins::SelectConstant<0, builtins::kBuiltinCount>(index, [](auto i) {
    // The value of i comes from its type, so the row is read while compiling, and what remains at
    // run time is the member pointer alone. For index 5 this is the address of
    // VMVirtualOpSys::Vector, for index 4 (SetBit) it is null.
    constexpr VMBuiltinFunction f = kBuiltinTable[i].m_pfnRoutine;
    return f;
  });
}

// The routine bound to entry I: the table's own member, or the member form of a family
// written as free routines (BoundTable.h); null while the family is not built. Which
// entry of BoundTable.h is chosen while compiling; whether a member is null is tested
// in code (the optimiser folds it), since a build that keeps null-pointer checks (the
// sanitizers') cannot compare a function's address in a constant expression.
template <int I>
VMBuiltinFunction BoundRoutineOf() {
  // Read as a constant for the same reason as in TableRoutine: the row itself is not needed at run
  // time.
  constexpr VMBuiltinFunction own = kBuiltinTable[I].m_pfnRoutine;
  // A member named in the table goes before an entry of the same name in BoundTable.h. Echo, for
  // example, gives VMVirtualOpSys::Echo here, whatever the bound table holds. The code below is
  // still compiled for such a row, as this is an ordinary test and not an if constexpr.
  if (own != nullptr) return own;
#ifdef HX_HAVE_BOUND_BUILTINS
  // The two tables are joined by name, since a position in one says nothing about a position in
  // the other. For I = 4 the text searched for is "SetBit". The spelling in BoundTable.h must thus
  // match the registered name, or the built-in stays unbound without a compile error.
  constexpr int bound = builtins::bound::kNames.Find(kNames.Name(I));
  // It has to be if constexpr: for a name that is not found, the branch would read kTable at a
  // negative position in a constant expression, which does not compile. Since bound depends on I,
  // the branch is dropped for those names and not instantiated.
  if constexpr (bound >= 0) {
    // Here bound is a position in the bound table and no longer an index of kBuiltinTable, so it
    // must not be mixed with I.
    constexpr VMBuiltinFunction member = builtins::bound::kTable[bound].m_pfnMember;
    // The member may itself be null when the name is listed but has no routine. It is passed on as
    // it is, and the callers treat it like a name that was not found.
    return member;
  }
#endif
  // Reached when the row has no member of its own and no bound entry was found, or when the build
  // has no bound table. Null is the answer that RegisteredRoutine turns into a placeholder and
  // that IsBoundAt reports as false.
  return nullptr;
}

// The routine registered under entry index: its bound routine, or one of its own for a
// name not bound (so that the routine knows the name it was called as).
VMBuiltinFunction RegisteredRoutine(int index) {
  // The index must be in range, as in TableRoutine. The written return type gives the lambda one
  // and the same result type for each i, whichever side of the choice below is taken.
  return builtins::SelectConstant<0, builtins::kBuiltinCount>(index, [](auto i) -> VMBuiltinFunction {
    // The index is taken from the type of i, because BoundRoutineOf needs it as a template
    // argument and a function parameter's own value would not do.
    VMBuiltinFunction bound = BoundRoutineOf<decltype(i)::value>();
    // The result is never null, so a script can look up a name that has no routine and learns of
    // it only when it makes the call. The choice is an ordinary run-time test, so
    // BuiltinNotAvailable is instantiated for the bound indexes as well.
    return bound != nullptr ? bound : &VMVirtualOpSys::BuiltinNotAvailable<decltype(i)::value>;
  });
}

// Asks BoundRoutineOf and not RegisteredRoutine, whose placeholder would make each name look
// bound. The index must be in range.
bool IsBoundAt(int index) {
  // If no table gives a member for SetBit, this answers false for index 4, while
  // RegisteredRoutine(4) still gives a callable routine. For Vector, index 5, the table's own
  // member makes it true in each build.
  return builtins::SelectConstant<0, builtins::kBuiltinCount>(
      index, [](auto i) { return BoundRoutineOf<decltype(i)::value>() != nullptr; });
}

// Adapts kNames.Name, which takes a size_t, to the int index of the callbacks in kDeferred. There
// is no range check here, so the caller must pass an index of an existing entry, such as the one
// FindEntry gave for a registered name.
const char* EntryName(int index) { return kNames.Name(static_cast<size_t>(index)); }

// The machine makes the entry of a name when a script first looks it up.
constexpr VMDeferredFunctions kDeferred = {builtins::kBuiltinCount, &builtins::FindEntry, &EntryName,
                                           &builtins::GetRegisteredRoutine};

}  // namespace

// One instance exists for each index, because a member pointer called with nothing but the
// argument count has no other way to know which name the script used. The count is not read and
// the arguments are not popped, unlike in a built-in that ends with VMBuiltinCall::Done. The body
// stands in this file because it needs kNames, which is local to it.
template <int I>
int VMVirtualOpSys::BuiltinNotAvailable(int /*n*/) {
  // No return statement follows, as ThrowNotAvailable leaves by its exception. If that method ever
  // came to return, this function would run off its end without a value.
  ThrowNotAvailable(kNames.Name(I));
}

// The shared part of the placeholders: it takes the name as an ordinary argument, so the message
// and the throw exist once and not once for each index. It never returns to its caller.
void VMVirtualOpSys::ThrowNotAvailable(const char* name) {
  // The name is given to the machine before the exception is made, in the same order as in
  // VMBuiltinCall, whose constructor sets the name ahead of the checks that may throw. Nothing
  // placed after the throw would run.
  NameBuiltin(name);
  // For SetBit without a routine the text is "Function: SetBit Not Available.", with the name
  // spelled as it is registered. It has the same "Function: name" opening as the parameter-count
  // message in VMBuiltinCall.
  std::string description = hx::CFormat("Function: %s Not Available.", name);
  // The exception is thrown as a pointer, as in VMBuiltinCall, so a handler has to catch
  // VMException*: a catch by value or by reference does not match. The object comes from new and
  // is not destroyed by the unwinding, so it belongs to whoever catches it.
  throw new VMException(kSourceUnit, 0, description.c_str(), VMException::KIND_INFO);
}

// Brings the machine up and makes the built-ins known to it, without walking through the table:
// the work for a name is put off until a script asks for it. Returns 1 on success and 0 when the
// runtime could not be set up. Both sizes go to InitRuntime unchanged, with no check here.
int VMVirtualOpSys::RegisterBuiltins(int stackCells, int codeBytes) {
  // Comes first, so that this machine is already the current one while InitRuntime runs. It
  // remains so when InitRuntime fails, as the early return below does not undo it.
  SetCurrentMachine(this);
  // The qualified name calls the version of VMVirtualMachine directly, even if a derived class has
  // its own. On failure the method stops before the names are handed over, so a machine without a
  // runtime has no built-ins registered by this call.
  if (!VMVirtualMachine::InitRuntime(stackCells, codeBytes)) return 0;
  // Only the address is passed. That is enough because kDeferred is a constant at namespace scope
  // and lives as long as the program, so it cannot go away before the machine. Its callbacks work
  // as a chain: FindEntry turns a name into an index, and the other two take an index and give the
  // name and the routine.
  DeferFunctions(&kDeferred);
  // An int and not a bool, matching the 0 of the failure path: callers test for nonzero.
  return 1;
}

namespace builtins {

// Puts an entry together again from the separate stores, since the table is not kept for reading
// at run time. The entry is returned by value, so changing it has no effect on what is registered.
// Its routine is the one written in the table and not the one a script would run: for a name bound
// through BoundTable.h it is null, and GetRegisteredRoutine is the one to ask.
BuiltinEntry GetEntry(int index) {
  // An index outside the table gives an empty entry and no exception. The check also guards the
  // two size_t casts and TableRoutine below, which rely on a valid index.
  if (!InRange(index)) return {};
  // Index 5 gives "Vector", kTypeConstructors and the member VMVirtualOpSys::Vector; index 4 gives
  // "SetBit", kRuntime and null. The cast from byte to BuiltinFamily restores the exact family, as
  // the static_assert on kFamilyCount makes sure that nothing was cut off.
  return {kNames.Name(static_cast<size_t>(index)), static_cast<BuiltinFamily>(kFamilies[static_cast<size_t>(index)]), TableRoutine(index)};
}

// Null here means one thing only, an index outside the table. A registered name without a routine
// still gives a pointer that can be called and that throws "Not Available", so use IsBound to find
// out whether there is a real routine. It is also the callback through which kDeferred supplies
// routines to the machine.
VMBuiltinFunction GetRegisteredRoutine(int index) { return InRange(index) ? RegisteredRoutine(index) : nullptr; }

// The order of the two tests matters: the short circuit keeps an index outside the table away from
// IsBoundAt, which would hand it to SelectConstant unchecked. Such an index counts as not bound.
bool IsBound(int index) { return InRange(index) && IsBoundAt(index); }

// Gives the position of the name in kBuiltinTable, which is the index that GetEntry,
// GetRegisteredRoutine and IsBound expect. The static_assert on Distinct guarantees that a
// registered name has just one such position. This is the first step of a deferred look-up.
int FindEntry(const char* name) { return kNames.Find(name); }

namespace {

// A row holding a name and nothing else, so that the family names can go through the same
// NameChars and IndexNames helpers as the built-ins.
struct FamilyRow {
  // The helpers work on rows and not on bare strings, so the text needs a named field. Rename it
  // only together with the code in NameOrder.h that reads it.
  const char* m_pszName;
};
// The rows are matched to BuiltinFamily by position alone, so they must stand in the order of its
// enumerators. A row too many is a compile error, but two rows swapped still compile and give both
// families the wrong name. A new family needs its enumerator, its count and its row here at the
// same place.
constexpr FamilyRow kFamilyRows[kFamilyCount] = {
    {"runtime"},
    {"type constructors"},
    {"tokenizer"},
    {"objects"},
    {"collections"},
    {"constants and locks"},
    {"type tests"},
    {"math"},
    {"command line"},
    {"console"},
    {"extensions"},
    {"dates"},
    {"kernel objects"},
    {"strings"},
    {"processes"},
    {"network"},
    {"directories"},
    {"find"},
    {"printing"},
    {"environment"},
    {"system paths"},
    {"message boxes"},
    {"ODBC"},
    {"ini files"},
    {"calculator"},
    {"templates"},
    {"files"},
    {"registry"},
    {"zip"},
    {"SQLite"},
    {"file builder"},
    {"delimited files"},
    {"Excel export"},
    {"disks"},
    {"system"},
    {"forms"},
};
// NameChars works out the room for the text while compiling, and IndexNames packs the names into
// it, as for kNames. There is no check for distinct names here, because FamilyName goes from
// number to name and never searches by text.
constexpr auto kFamilyNames = IndexNames<NameChars(kFamilyRows)>(kFamilyRows);

}  // namespace

// The display name of a family, for example "type constructors" for the family of Vector. The text
// has static storage, so the caller may keep the pointer and must not free it.
const char* FamilyName(BuiltinFamily family) {
  // An enum variable can hold a number that has no enumerator, for instance after a cast. As an
  // int it can be tested against both ends of the range before it is used as a position.
  int i = static_cast<int>(family);
  // A number outside 0 to kFamilyCount - 1 gives an empty text and not null, so the result can be
  // printed or compared without a test. Position 0 gives "runtime" and position 13 gives
  // "strings", while -1 gives "". The cast to size_t comes after the sign test and so cannot wrap.
  return i >= 0 && i < kFamilyCount ? kFamilyNames.Name(static_cast<size_t>(i)) : "";
}

}  // namespace builtins
