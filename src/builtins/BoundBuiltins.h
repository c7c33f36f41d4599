#pragma once
// Built-in families written as free functions of the machine: the language built-ins
// (runtime, value constructors, type tests, tokenizer, constants and locks, RandomInt),
// the object built-ins (constructors of native objects, FreeObject, SizeOf, the shared
// clear, Max, Min, Average), the collection built-ins, the date built-ins and the
// template built-ins, the kernel-object built-ins and the file built-ins.
//
// Each routine follows the one contract of every built-in (VMVirtualOpSys.h): it is
// called with the machine and the argument count, names itself, checks its count and
// types, stores its result into the function cell and pops its arguments.
//
// Binding: the registration binds a member function of VMVirtualOpSys to each name. The
// machine offers that member for a free routine F as the trampoline
//
//   template <int (*F)(VMVirtualOpSys&, int)> int CallBound(int n) { return F(*this, n); }
//
// FindBoundMember gives &VMVirtualOpSys::CallBound<F> for a name of these families once
// the machine declares that trampoline, and null before (the name then stays with the
// table's "Not Available." routine).
#include <cstddef>
#include <string>

#include "builtins/VMVirtualOpSys.h"

using VMBoundRoutine = int (*)(VMVirtualOpSys& machine, int n);

struct VMBoundBuiltin {
  const char* m_pszName;
  VMBoundRoutine m_pfnRoutine;
  // &VMVirtualOpSys::CallBound<m_pfnRoutine>, or null without the trampoline.
  VMBuiltinFunction m_pfnMember;
};

namespace builtins {

// Every name of these families, in registration order.
const VMBoundBuiltin* GetBoundBuiltins(size_t* count);
// The routine of a registered name (exact, case-sensitive), or null.
VMBoundRoutine FindBoundRoutine(const char* name);
// Its member form for the registration, or null.
VMBuiltinFunction FindBoundMember(const char* name);

}  // namespace builtins

// The routines, by family. Each is the built-in of the same name.
namespace builtins::language {

// runtime
int GetAppEnvField(VMVirtualOpSys& m, int n);
int SetAppEnvField(VMVirtualOpSys& m, int n);
int SendCommandToApp(VMVirtualOpSys& m, int n);
int Throw(VMVirtualOpSys& m, int n);
int SetBit(VMVirtualOpSys& m, int n);
// value constructors
int String(VMVirtualOpSys& m, int n);
int Long(VMVirtualOpSys& m, int n);
int Handle(VMVirtualOpSys& m, int n);
int DateTime(VMVirtualOpSys& m, int n);
int DWORD(VMVirtualOpSys& m, int n);
int Double(VMVirtualOpSys& m, int n);
int Byte(VMVirtualOpSys& m, int n);
int Color(VMVirtualOpSys& m, int n);
int NullValue(VMVirtualOpSys& m, int n);
int Int64(VMVirtualOpSys& m, int n);
// tokenizer
int Tokenizer(VMVirtualOpSys& m, int n);
int HasMoreTokens(VMVirtualOpSys& m, int n);
int GetNextToken(VMVirtualOpSys& m, int n);
// constants and locks
int ConstCast(VMVirtualOpSys& m, int n);
int Synchronize(VMVirtualOpSys& m, int n);
int AcquireReadLock(VMVirtualOpSys& m, int n);
int ReleaseReadLock(VMVirtualOpSys& m, int n);
int AcquireWriteLock(VMVirtualOpSys& m, int n);
int ReleaseWriteLock(VMVirtualOpSys& m, int n);
// type tests: BYTE 1 when the argument matches
int IsNull(VMVirtualOpSys& m, int n);
int IsClass(VMVirtualOpSys& m, int n);
int IsVector(VMVirtualOpSys& m, int n);
int IsNumber(VMVirtualOpSys& m, int n);
int IsString(VMVirtualOpSys& m, int n);
int IsFile(VMVirtualOpSys& m, int n);
int IsKernelObject(VMVirtualOpSys& m, int n);
int IsHandle(VMVirtualOpSys& m, int n);
int IsDateTime(VMVirtualOpSys& m, int n);
int IsDWord(VMVirtualOpSys& m, int n);
int IsNTHandle(VMVirtualOpSys& m, int n);
int IsFindHandle(VMVirtualOpSys& m, int n);
int IsQueue(VMVirtualOpSys& m, int n);
int IsStack(VMVirtualOpSys& m, int n);
int IsHashTable(VMVirtualOpSys& m, int n);
int IsConstant(VMVirtualOpSys& m, int n);
int IsConstCast(VMVirtualOpSys& m, int n);
int IsDouble(VMVirtualOpSys& m, int n);
int IsByte(VMVirtualOpSys& m, int n);
int IsByteArray(VMVirtualOpSys& m, int n);
int IsReportPage(VMVirtualOpSys& m, int n);
int IsPageRegion(VMVirtualOpSys& m, int n);
int IsPageTable(VMVirtualOpSys& m, int n);
int IsColor(VMVirtualOpSys& m, int n);
int IsDatabase(VMVirtualOpSys& m, int n);
int IsRegExp(VMVirtualOpSys& m, int n);
int IsSqlLite2Database(VMVirtualOpSys& m, int n);
int IsHtmlParser(VMVirtualOpSys& m, int n);
int IsUnZipper(VMVirtualOpSys& m, int n);
int IsZipMaker(VMVirtualOpSys& m, int n);
int IsHttpClient(VMVirtualOpSys& m, int n);
int IsFtpClient(VMVirtualOpSys& m, int n);
int IsSqlLite2RowSet(VMVirtualOpSys& m, int n);
int IsFileBuilder(VMVirtualOpSys& m, int n);
int IsDelimitedFile(VMVirtualOpSys& m, int n);
int IsExcelExporter(VMVirtualOpSys& m, int n);
int IsThreadPool(VMVirtualOpSys& m, int n);
int IsThread(VMVirtualOpSys& m, int n);
int IsSqlLite3Database(VMVirtualOpSys& m, int n);
int IsSqlLite3RowSet(VMVirtualOpSys& m, int n);
int IsInt64(VMVirtualOpSys& m, int n);
// math
int RandomInt(VMVirtualOpSys& m, int n);
// Three routines of the library without a registered name: the type code of the
// argument (INTEGER), and the type tests for IO_STREAM and CALCULATOR.
int TypeCode(VMVirtualOpSys& m, int n);
int IsIoStream(VMVirtualOpSys& m, int n);
int IsCalculator(VMVirtualOpSys& m, int n);
// 1 when s(offset) has the expected type or a code outside 0 to 49; otherwise the
// bad-argument report is printed and 0 returned (nothing is thrown).
int TestArgumentType(VMVirtualOpSys& m, int offset, int32_t expected);

// The standard-library generator of a machine: RandomInt's numbers 0 to 32767. Seeded
// once from the clock when first used; tests may seed it.
void SeedRandom(VMVirtualOpSys& m, uint32_t seed);

// The system colour index of a "COLOR_..." name (exact), or -1.
int SystemColorIndex(const char* name);

// The write and read sides of monitors that the calling thread took through
// AcquireWriteLock / AcquireReadLock and has not released (for tests).
int HeldWriteLocks();
int HeldReadLocks();

}  // namespace builtins::language

namespace builtins::objects {

// constructors that record their object in the machine's object list
int ByteArray(VMVirtualOpSys& m, int n);
int Page(VMVirtualOpSys& m, int n);
int Table(VMVirtualOpSys& m, int n);
int Database(VMVirtualOpSys& m, int n);
int Calculator(VMVirtualOpSys& m, int n);
int SqlLite2Database(VMVirtualOpSys& m, int n);
int UnZipper(VMVirtualOpSys& m, int n);
int ZipMaker(VMVirtualOpSys& m, int n);
int FileBuilder(VMVirtualOpSys& m, int n);
int DelimitedFile(VMVirtualOpSys& m, int n);
int ExcelExporter(VMVirtualOpSys& m, int n);
int SqlLite3Database(VMVirtualOpSys& m, int n);
int FreeObject(VMVirtualOpSys& m, int n);
int SizeOf(VMVirtualOpSys& m, int n);
// VectorClear, ByteArrayClear, StackClear, QueueClear and MapClear: one routine.
int Clear(VMVirtualOpSys& m, int n);
int Max(VMVirtualOpSys& m, int n);
int Min(VMVirtualOpSys& m, int n);
int Average(VMVirtualOpSys& m, int n);

}  // namespace builtins::objects

namespace builtins::collections {

int MapAddKey(VMVirtualOpSys& m, int n);
int MapRemoveKey(VMVirtualOpSys& m, int n);
int MapFindByKey(VMVirtualOpSys& m, int n);
int MapHasKey(VMVirtualOpSys& m, int n);
int StackPush(VMVirtualOpSys& m, int n);
int StackPop(VMVirtualOpSys& m, int n);
int StackPeek(VMVirtualOpSys& m, int n);
int EnQueue(VMVirtualOpSys& m, int n);
int DeQueue(VMVirtualOpSys& m, int n);
int VectorSetAtIndex(VMVirtualOpSys& m, int n);
int VectorGetAtIndex(VMVirtualOpSys& m, int n);
int VectorAddItem(VMVirtualOpSys& m, int n);
int VectorDelAtIndex(VMVirtualOpSys& m, int n);
int ByteArraySetAtIndex(VMVirtualOpSys& m, int n);
int ByteArrayGetAtIndex(VMVirtualOpSys& m, int n);
int ByteArrayAppend(VMVirtualOpSys& m, int n);
int ByteArrayInsertAtIndex(VMVirtualOpSys& m, int n);
int ByteArrayDelAtIndex(VMVirtualOpSys& m, int n);

}  // namespace builtins::collections

namespace builtins::dates {

int GetDate(VMVirtualOpSys& m, int n);
int DateAdd(VMVirtualOpSys& m, int n);
int DateSub(VMVirtualOpSys& m, int n);
int DatePart(VMVirtualOpSys& m, int n);
int DateSetHourPart(VMVirtualOpSys& m, int n);
int DateSetMinsPart(VMVirtualOpSys& m, int n);
int DateSetSecsPart(VMVirtualOpSys& m, int n);
int DateSetHMS(VMVirtualOpSys& m, int n);
// Also registered as FileTimeToString.
int DateToString(VMVirtualOpSys& m, int n);
int StringToDate(VMVirtualOpSys& m, int n);
int DateCompare(VMVirtualOpSys& m, int n);
int DateDiff(VMVirtualOpSys& m, int n);

// The parse of StringToDate, starting from now (exposed for the tests).
SYSTEMTIME ParseScriptDate(const char* text, const SYSTEMTIME& now);

}  // namespace builtins::dates

namespace builtins::templates {

int TemplateStringFormat(VMVirtualOpSys& m, int n);
int TemplateSectionOutputDirect(VMVirtualOpSys& m, int n);
int RunTemplateFile(VMVirtualOpSys& m, int n);

}  // namespace builtins::templates

namespace builtins::kernel {

int CreateSemaphore(VMVirtualOpSys& m, int n);
int OpenSemaphore(VMVirtualOpSys& m, int n);
int CloseSemaphore(VMVirtualOpSys& m, int n);
int CreateMutex(VMVirtualOpSys& m, int n);
int OpenMutex(VMVirtualOpSys& m, int n);
int AcquireMutex(VMVirtualOpSys& m, int n);
int ReleaseMutex(VMVirtualOpSys& m, int n);
int CreateEvent(VMVirtualOpSys& m, int n);
int OpenEvent(VMVirtualOpSys& m, int n);
int PulseEvent(VMVirtualOpSys& m, int n);
int SetEvent(VMVirtualOpSys& m, int n);
int ResetEvent(VMVirtualOpSys& m, int n);
int WaitForSingleObject(VMVirtualOpSys& m, int n);
int WaitForMultipleObjects(VMVirtualOpSys& m, int n);
// DestroySemaphore, DestroyMutex, DestroyEvent, ReleaseHandle and CloseFile: one
// routine, named "CloseHandle" in its messages.
int CloseHandle(VMVirtualOpSys& m, int n);

}  // namespace builtins::kernel

namespace builtins::files {

int FileExists(VMVirtualOpSys& m, int n);
int OpenCreateFile(VMVirtualOpSys& m, int n);
int MeasureFile(VMVirtualOpSys& m, int n);
int CountLinesInFile(VMVirtualOpSys& m, int n);
int WriteToFile(VMVirtualOpSys& m, int n);
int ReadFromFile(VMVirtualOpSys& m, int n);
int ReadLineFromFile(VMVirtualOpSys& m, int n);
int LoadTextFile(VMVirtualOpSys& m, int n);
int WriteLineToFile(VMVirtualOpSys& m, int n);
int SetFilePointer(VMVirtualOpSys& m, int n);
// Also registered as GetFileAttributes.
int GetFileAttribute(VMVirtualOpSys& m, int n);
int SetFileAttribute(VMVirtualOpSys& m, int n);
int DeleteFile(VMVirtualOpSys& m, int n);
int MoveFile(VMVirtualOpSys& m, int n);
int CompareFiles(VMVirtualOpSys& m, int n);
int GetFileSize(VMVirtualOpSys& m, int n);
int GetFileTime(VMVirtualOpSys& m, int n);
int SetFileTime(VMVirtualOpSys& m, int n);
int WriteTextToFile(VMVirtualOpSys& m, int n);

}  // namespace builtins::files

namespace builtins::registry {

int RegWriteString(VMVirtualOpSys& m, int n);
int RegReadString(VMVirtualOpSys& m, int n);
int RegWriteInt(VMVirtualOpSys& m, int n);
int RegReadInt(VMVirtualOpSys& m, int n);
int RegVerifyPath(VMVirtualOpSys& m, int n);
int RegCreatePath(VMVirtualOpSys& m, int n);

}  // namespace builtins::registry

namespace builtins::find {

int FindOpen(VMVirtualOpSys& m, int n);
int FindClose(VMVirtualOpSys& m, int n);
int FindFirstDir(VMVirtualOpSys& m, int n);
int FindNextDir(VMVirtualOpSys& m, int n);
int FindFirstFile(VMVirtualOpSys& m, int n);
int FindNextFile(VMVirtualOpSys& m, int n);

}  // namespace builtins::find

namespace builtins::forms {

int CreateForm(VMVirtualOpSys& m, int n);
int RunForm(VMVirtualOpSys& m, int n);
int DestroyForm(VMVirtualOpSys& m, int n);
int FormGetCtrlValueAsString(VMVirtualOpSys& m, int n);
int FormSetCtrlValueAsString(VMVirtualOpSys& m, int n);
int FormGetCtrlValueAsInteger(VMVirtualOpSys& m, int n);
int FormSetCtrlValueAsInteger(VMVirtualOpSys& m, int n);
int FormGetCtrlValueAsDouble(VMVirtualOpSys& m, int n);
int FormSetCtrlValueAsDouble(VMVirtualOpSys& m, int n);
int FormCtrlValidateFail(VMVirtualOpSys& m, int n);
int FormClearAllFields(VMVirtualOpSys& m, int n);
int FormClearFieldByName(VMVirtualOpSys& m, int n);
int FormShowHideFormGroup(VMVirtualOpSys& m, int n);
int FormEnableDisableFormGroup(VMVirtualOpSys& m, int n);
int FormShowHideSubForm(VMVirtualOpSys& m, int n);
int FormShowHideControl(VMVirtualOpSys& m, int n);
int FormEnableDisableControl(VMVirtualOpSys& m, int n);
int FormIsFormGroupVisible(VMVirtualOpSys& m, int n);
int FormIsFormGroupEnabled(VMVirtualOpSys& m, int n);
int FormIsSubFormVisible(VMVirtualOpSys& m, int n);
int FormIsControlVisible(VMVirtualOpSys& m, int n);
int FormIsControlEnabled(VMVirtualOpSys& m, int n);
int FormSetFocusToControl(VMVirtualOpSys& m, int n);
int FormIsFormButtonChecked(VMVirtualOpSys& m, int n);
int FormAddStringToComboBox(VMVirtualOpSys& m, int n);
int FormRemoveStringFromComboBox(VMVirtualOpSys& m, int n);
int FormAddStringToListBox(VMVirtualOpSys& m, int n);
int FormRemoveStringFromListBox(VMVirtualOpSys& m, int n);
int FormAddRecordToList(VMVirtualOpSys& m, int n);
int FormRemoveRecordFromListByIndex(VMVirtualOpSys& m, int n);
int FormRemoveAllStringsFromComboBox(VMVirtualOpSys& m, int n);
int FormRemoveAllStringsFromListBox(VMVirtualOpSys& m, int n);
int FormCheckButton(VMVirtualOpSys& m, int n);
int FormSetListBoxStrings(VMVirtualOpSys& m, int n);
int FormSetComboBoxStrings(VMVirtualOpSys& m, int n);
int FormSetFocus(VMVirtualOpSys& m, int n);
int FormSetComboBoxCurSel(VMVirtualOpSys& m, int n);
int FormSetListBoxCurSel(VMVirtualOpSys& m, int n);
int FormSetTabControlCurSel(VMVirtualOpSys& m, int n);
// The text FormSetCtrlValueAsDouble sets: ten significant digits, trailing zeros dropped
// down to one, cut to the given count of decimals ("" for a value that is not finite).
std::string DoubleValueText(double value, int decimals);

}  // namespace builtins::forms

namespace builtins::ini {

int IniFileReadInt(VMVirtualOpSys& m, int n);
int IniFileWriteInt(VMVirtualOpSys& m, int n);
int IniFileReadDouble(VMVirtualOpSys& m, int n);
int IniFileWriteDouble(VMVirtualOpSys& m, int n);
int IniFileReadBool(VMVirtualOpSys& m, int n);
int IniFileWriteBool(VMVirtualOpSys& m, int n);
int IniFileReadString(VMVirtualOpSys& m, int n);
int IniFileWriteString(VMVirtualOpSys& m, int n);
int IniFileDeleteEntry(VMVirtualOpSys& m, int n);
int IniGetSection(VMVirtualOpSys& m, int n);
// The text IniFileWriteDouble writes.
std::string DoubleText(double value);

}  // namespace builtins::ini

namespace builtins::directories {

int CreateDirectory(VMVirtualOpSys& m, int n);
int SetDirectory(VMVirtualOpSys& m, int n);
int GetDirectory(VMVirtualOpSys& m, int n);
int PathExists(VMVirtualOpSys& m, int n);
int CompareDirs(VMVirtualOpSys& m, int n);
int CopyFile(VMVirtualOpSys& m, int n);
int CopyTree(VMVirtualOpSys& m, int n);
int MoveTree(VMVirtualOpSys& m, int n);
int RemoveDirectory(VMVirtualOpSys& m, int n);
int RemoveTree(VMVirtualOpSys& m, int n);
// Also registered as RenameFile.
int RenameDirectory(VMVirtualOpSys& m, int n);
int ConnectNetDrive(VMVirtualOpSys& m, int n);
int LogOffNetDrive(VMVirtualOpSys& m, int n);
// Named "GetEnvironmentFile" in its messages.
int GetEnvironmentVar(VMVirtualOpSys& m, int n);
int SetEnvironmentVar(VMVirtualOpSys& m, int n);
int AppendEnvironmentVar(VMVirtualOpSys& m, int n);
int DelEnvironmentVar(VMVirtualOpSys& m, int n);

}  // namespace builtins::directories

namespace builtins::processes {

int ProcStartNoWait(VMVirtualOpSys& m, int n);
int ProcStartErrorCheck(VMVirtualOpSys& m, int n);
int StartLoggedProcess(VMVirtualOpSys& m, int n);
int StartProcessGetHandle(VMVirtualOpSys& m, int n);
int IsProcessRunning(VMVirtualOpSys& m, int n);

}  // namespace builtins::processes

namespace builtins::commandline {

int GetProperty(VMVirtualOpSys& m, int n);
int RunExtension(VMVirtualOpSys& m, int n);

}  // namespace builtins::commandline

namespace builtins::systempaths {

int SysGetTempDir(VMVirtualOpSys& m, int n);
int SysGetSystemDir(VMVirtualOpSys& m, int n);
int SysGetTempFileName(VMVirtualOpSys& m, int n);
int SplitPathForFileName(VMVirtualOpSys& m, int n);
int SplitPathForPathPart(VMVirtualOpSys& m, int n);
int SplitPathForExtPart(VMVirtualOpSys& m, int n);
int SplitPathForDriveName(VMVirtualOpSys& m, int n);
int GetAsShortPath(VMVirtualOpSys& m, int n);
int GetAsLongPath(VMVirtualOpSys& m, int n);
int ZipFileLoad(VMVirtualOpSys& m, int n);
int ZipFileClose(VMVirtualOpSys& m, int n);
int UnZipExtractAll(VMVirtualOpSys& m, int n);
int UnZipExtractFile(VMVirtualOpSys& m, int n);
int UnZipDoesContain(VMVirtualOpSys& m, int n);
int UnZipGetFileCount(VMVirtualOpSys& m, int n);
int UnZipGetFileToString(VMVirtualOpSys& m, int n);
int UnZipGetFileToByteArray(VMVirtualOpSys& m, int n);
int UnZipGetFileList(VMVirtualOpSys& m, int n);
int ZipMakerAddFile(VMVirtualOpSys& m, int n);
int ZipMakerAddFolder(VMVirtualOpSys& m, int n);
int PutFileInZipAtPath(VMVirtualOpSys& m, int n);
int EnumerateServers(VMVirtualOpSys& m, int n);
int GetHostName(VMVirtualOpSys& m, int n);
int MessageBox(VMVirtualOpSys& m, int n);
int TimeoutMessageBox(VMVirtualOpSys& m, int n);
// GetHostName's text of a computer name: its first 14 characters.
std::string HostNameOf(const std::string& name);

}  // namespace builtins::systempaths

namespace builtins::disks {

int DiskFreeBytes(VMVirtualOpSys& m, int n);
int DiskTotalBytes(VMVirtualOpSys& m, int n);
int DiskPercentFree(VMVirtualOpSys& m, int n);
int DiskPercentFull(VMVirtualOpSys& m, int n);
int DiskIsRemovable(VMVirtualOpSys& m, int n);
int DiskIsFixedDrive(VMVirtualOpSys& m, int n);
int DiskIsRemoteDrive(VMVirtualOpSys& m, int n);
int DiskIsCDROM(VMVirtualOpSys& m, int n);
int DiskIsRAMDrive(VMVirtualOpSys& m, int n);

}  // namespace builtins::disks

namespace builtins::system {

int RebootHost(VMVirtualOpSys& m, int n);
int Beep(VMVirtualOpSys& m, int n);
int ExitWindows(VMVirtualOpSys& m, int n);
int ShellExecute(VMVirtualOpSys& m, int n);

}  // namespace builtins::system
