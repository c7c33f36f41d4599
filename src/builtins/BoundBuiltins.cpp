// The routines of the families written as free routines, by registered name, and
// their member form for the registration (see BoundBuiltins.h).
#include "builtins/BoundBuiltins.h"

#include <vector>

#include "builtins/NameOrder.h"

namespace {

// &M::CallBound<F> when the machine M declares that trampoline, else null. M is a
// parameter so that the test is made when the table is instantiated.
template <class M, VMBoundRoutine F>
constexpr VMBuiltinFunction MemberOf() {
  if constexpr (requires { &M::template CallBound<F>; }) {
    return &M::template CallBound<F>;
  } else {
    return nullptr;
  }
}

#define HX_BOUND(name, routine) \
  VMBoundBuiltin { name, &builtins::routine, MemberOf<VMVirtualOpSys, &builtins::routine>() }

constexpr VMBoundBuiltin kBound[] = {
    HX_BOUND("GetAppEnvField", language::GetAppEnvField),
    HX_BOUND("SetAppEnvField", language::SetAppEnvField),
    HX_BOUND("SendCommandToApp", language::SendCommandToApp),
    HX_BOUND("Throw", language::Throw),
    HX_BOUND("SetBit", language::SetBit),
    HX_BOUND("String", language::String),
    HX_BOUND("Long", language::Long),
    HX_BOUND("Handle", language::Handle),
    HX_BOUND("DateTime", language::DateTime),
    HX_BOUND("DWORD", language::DWORD),
    HX_BOUND("Double", language::Double),
    HX_BOUND("Byte", language::Byte),
    HX_BOUND("Color", language::Color),
    HX_BOUND("NullValue", language::NullValue),
    HX_BOUND("Int64", language::Int64),
    HX_BOUND("Tokenizer", language::Tokenizer),
    HX_BOUND("HasMoreTokens", language::HasMoreTokens),
    HX_BOUND("GetNextToken", language::GetNextToken),
    HX_BOUND("ByteArray", objects::ByteArray),
    HX_BOUND("Page", objects::Page),
    HX_BOUND("Table", objects::Table),
    HX_BOUND("Database", objects::Database),
    HX_BOUND("Calculator", objects::Calculator),
    HX_BOUND("SqlLite2Database", objects::SqlLite2Database),
    HX_BOUND("UnZipper", objects::UnZipper),
    HX_BOUND("ZipMaker", objects::ZipMaker),
    HX_BOUND("FileBuilder", objects::FileBuilder),
    HX_BOUND("DelimitedFile", objects::DelimitedFile),
    HX_BOUND("ExcelExporter", objects::ExcelExporter),
    HX_BOUND("SqlLite3Database", objects::SqlLite3Database),
    HX_BOUND("FreeObject", objects::FreeObject),
    HX_BOUND("SizeOf", objects::SizeOf),
    HX_BOUND("VectorSetAtIndex", collections::VectorSetAtIndex),
    HX_BOUND("VectorGetAtIndex", collections::VectorGetAtIndex),
    HX_BOUND("VectorAddItem", collections::VectorAddItem),
    HX_BOUND("VectorDelAtIndex", collections::VectorDelAtIndex),
    HX_BOUND("ByteArrayGetAtIndex", collections::ByteArrayGetAtIndex),
    HX_BOUND("ByteArraySetAtIndex", collections::ByteArraySetAtIndex),
    HX_BOUND("ByteArrayAppend", collections::ByteArrayAppend),
    HX_BOUND("ByteArrayInsertAtIndex", collections::ByteArrayInsertAtIndex),
    HX_BOUND("ByteArrayDelAtIndex", collections::ByteArrayDelAtIndex),
    HX_BOUND("StackPush", collections::StackPush),
    HX_BOUND("StackPop", collections::StackPop),
    HX_BOUND("StackPeek", collections::StackPeek),
    HX_BOUND("EnQueue", collections::EnQueue),
    HX_BOUND("DeQueue", collections::DeQueue),
    HX_BOUND("MapAddKey", collections::MapAddKey),
    HX_BOUND("MapRemoveKey", collections::MapRemoveKey),
    HX_BOUND("MapFindByKey", collections::MapFindByKey),
    HX_BOUND("MapHasKey", collections::MapHasKey),
    HX_BOUND("VectorClear", objects::Clear),
    HX_BOUND("ByteArrayClear", objects::Clear),
    HX_BOUND("StackClear", objects::Clear),
    HX_BOUND("QueueClear", objects::Clear),
    HX_BOUND("MapClear", objects::Clear),
    HX_BOUND("Max", objects::Max),
    HX_BOUND("Min", objects::Min),
    HX_BOUND("Average", objects::Average),
    HX_BOUND("ConstCast", language::ConstCast),
    HX_BOUND("Synchronize", language::Synchronize),
    HX_BOUND("AcquireReadLock", language::AcquireReadLock),
    HX_BOUND("ReleaseReadLock", language::ReleaseReadLock),
    HX_BOUND("AcquireWriteLock", language::AcquireWriteLock),
    HX_BOUND("ReleaseWriteLock", language::ReleaseWriteLock),
    HX_BOUND("IsNull", language::IsNull),
    HX_BOUND("IsClass", language::IsClass),
    HX_BOUND("IsVector", language::IsVector),
    HX_BOUND("IsNumber", language::IsNumber),
    HX_BOUND("IsString", language::IsString),
    HX_BOUND("IsFile", language::IsFile),
    HX_BOUND("IsKernelObject", language::IsKernelObject),
    HX_BOUND("IsHandle", language::IsHandle),
    HX_BOUND("IsDateTime", language::IsDateTime),
    HX_BOUND("IsDWord", language::IsDWord),
    HX_BOUND("IsNTHandle", language::IsNTHandle),
    HX_BOUND("IsFindHandle", language::IsFindHandle),
    HX_BOUND("IsQueue", language::IsQueue),
    HX_BOUND("IsStack", language::IsStack),
    HX_BOUND("IsHashTable", language::IsHashTable),
    HX_BOUND("IsConstant", language::IsConstant),
    HX_BOUND("IsConstCast", language::IsConstCast),
    HX_BOUND("IsDouble", language::IsDouble),
    HX_BOUND("IsByte", language::IsByte),
    HX_BOUND("IsByteArray", language::IsByteArray),
    HX_BOUND("IsReportPage", language::IsReportPage),
    HX_BOUND("IsPageRegion", language::IsPageRegion),
    HX_BOUND("IsPageTable", language::IsPageTable),
    HX_BOUND("IsColor", language::IsColor),
    HX_BOUND("IsDatabase", language::IsDatabase),
    HX_BOUND("IsRegExp", language::IsRegExp),
    HX_BOUND("IsSqlLite2Database", language::IsSqlLite2Database),
    HX_BOUND("IsHtmlParser", language::IsHtmlParser),
    HX_BOUND("IsUnZipper", language::IsUnZipper),
    HX_BOUND("IsZipMaker", language::IsZipMaker),
    HX_BOUND("IsHttpClient", language::IsHttpClient),
    HX_BOUND("IsFtpClient", language::IsFtpClient),
    HX_BOUND("IsSqlLite2RowSet", language::IsSqlLite2RowSet),
    HX_BOUND("IsFileBuilder", language::IsFileBuilder),
    HX_BOUND("IsDelimitedFile", language::IsDelimitedFile),
    HX_BOUND("IsExcelExporter", language::IsExcelExporter),
    HX_BOUND("IsThreadPool", language::IsThreadPool),
    HX_BOUND("IsThread", language::IsThread),
    HX_BOUND("IsSqlLite3Database", language::IsSqlLite3Database),
    HX_BOUND("IsSqlLite3RowSet", language::IsSqlLite3RowSet),
    HX_BOUND("IsInt64", language::IsInt64),
    HX_BOUND("RandomInt", language::RandomInt),
    HX_BOUND("GetDate", dates::GetDate),
    HX_BOUND("DateAdd", dates::DateAdd),
    HX_BOUND("DateSub", dates::DateSub),
    HX_BOUND("DatePart", dates::DatePart),
    HX_BOUND("DateSetHourPart", dates::DateSetHourPart),
    HX_BOUND("DateSetMinsPart", dates::DateSetMinsPart),
    HX_BOUND("DateSetSecsPart", dates::DateSetSecsPart),
    HX_BOUND("DateSetHMS", dates::DateSetHMS),
    HX_BOUND("DateToString", dates::DateToString),
    HX_BOUND("FileTimeToString", dates::DateToString),
    HX_BOUND("StringToDate", dates::StringToDate),
    HX_BOUND("DateCompare", dates::DateCompare),
    HX_BOUND("DateDiff", dates::DateDiff),
    HX_BOUND("TemplateStringFormat", templates::TemplateStringFormat),
    HX_BOUND("TemplateSectionOutputDirect", templates::TemplateSectionOutputDirect),
    HX_BOUND("RunTemplateFile", templates::RunTemplateFile),
    HX_BOUND("CreateSemaphore", kernel::CreateSemaphore),
    HX_BOUND("OpenSemaphore", kernel::OpenSemaphore),
    HX_BOUND("CloseSemaphore", kernel::CloseSemaphore),
    HX_BOUND("CreateMutex", kernel::CreateMutex),
    HX_BOUND("OpenMutex", kernel::OpenMutex),
    HX_BOUND("AcquireMutex", kernel::AcquireMutex),
    HX_BOUND("ReleaseMutex", kernel::ReleaseMutex),
    HX_BOUND("CreateEvent", kernel::CreateEvent),
    HX_BOUND("OpenEvent", kernel::OpenEvent),
    HX_BOUND("PulseEvent", kernel::PulseEvent),
    HX_BOUND("SetEvent", kernel::SetEvent),
    HX_BOUND("ResetEvent", kernel::ResetEvent),
    HX_BOUND("WaitForSingleObject", kernel::WaitForSingleObject),
    HX_BOUND("WaitForMultipleObjects", kernel::WaitForMultipleObjects),
    HX_BOUND("DestroySemaphore", kernel::CloseHandle),
    HX_BOUND("DestroyMutex", kernel::CloseHandle),
    HX_BOUND("DestroyEvent", kernel::CloseHandle),
    HX_BOUND("ReleaseHandle", kernel::CloseHandle),
    HX_BOUND("CloseFile", kernel::CloseHandle),
    HX_BOUND("FileExists", files::FileExists),
    HX_BOUND("OpenCreateFile", files::OpenCreateFile),
    HX_BOUND("MeasureFile", files::MeasureFile),
    HX_BOUND("CountLinesInFile", files::CountLinesInFile),
    HX_BOUND("WriteToFile", files::WriteToFile),
    HX_BOUND("ReadFromFile", files::ReadFromFile),
    HX_BOUND("ReadLineFromFile", files::ReadLineFromFile),
    HX_BOUND("LoadTextFile", files::LoadTextFile),
    HX_BOUND("WriteLineToFile", files::WriteLineToFile),
    HX_BOUND("SetFilePointer", files::SetFilePointer),
    HX_BOUND("GetFileAttribute", files::GetFileAttribute),
    HX_BOUND("SetFileAttribute", files::SetFileAttribute),
    HX_BOUND("DeleteFile", files::DeleteFile),
    HX_BOUND("MoveFile", files::MoveFile),
    HX_BOUND("CompareFiles", files::CompareFiles),
    HX_BOUND("GetFileSize", files::GetFileSize),
    HX_BOUND("GetFileTime", files::GetFileTime),
    HX_BOUND("SetFileTime", files::SetFileTime),
    HX_BOUND("WriteTextToFile", files::WriteTextToFile),
    HX_BOUND("GetFileAttributes", files::GetFileAttribute),
    HX_BOUND("RebootHost", system::RebootHost),
    HX_BOUND("Beep", system::Beep),
    HX_BOUND("ExitWindows", system::ExitWindows),
    HX_BOUND("ShellExecute", system::ShellExecute),
    HX_BOUND("DiskFreeBytes", disks::DiskFreeBytes),
    HX_BOUND("DiskTotalBytes", disks::DiskTotalBytes),
    HX_BOUND("DiskPercentFree", disks::DiskPercentFree),
    HX_BOUND("DiskPercentFull", disks::DiskPercentFull),
    HX_BOUND("DiskIsRemovable", disks::DiskIsRemovable),
    HX_BOUND("DiskIsFixedDrive", disks::DiskIsFixedDrive),
    HX_BOUND("DiskIsRemoteDrive", disks::DiskIsRemoteDrive),
    HX_BOUND("DiskIsCDROM", disks::DiskIsCDROM),
    HX_BOUND("DiskIsRAMDrive", disks::DiskIsRAMDrive),
    HX_BOUND("SysGetTempDir", systempaths::SysGetTempDir),
    HX_BOUND("SysGetSystemDir", systempaths::SysGetSystemDir),
    HX_BOUND("SysGetTempFileName", systempaths::SysGetTempFileName),
    HX_BOUND("SplitPathForFileName", systempaths::SplitPathForFileName),
    HX_BOUND("SplitPathForPathPart", systempaths::SplitPathForPathPart),
    HX_BOUND("SplitPathForExtPart", systempaths::SplitPathForExtPart),
    HX_BOUND("SplitPathForDriveName", systempaths::SplitPathForDriveName),
    HX_BOUND("GetAsShortPath", systempaths::GetAsShortPath),
    HX_BOUND("GetAsLongPath", systempaths::GetAsLongPath),
    HX_BOUND("ZipFileLoad", systempaths::ZipFileLoad),
    HX_BOUND("ZipFileClose", systempaths::ZipFileClose),
    HX_BOUND("UnZipExtractAll", systempaths::UnZipExtractAll),
    HX_BOUND("UnZipExtractFile", systempaths::UnZipExtractFile),
    HX_BOUND("UnZipDoesContain", systempaths::UnZipDoesContain),
    HX_BOUND("UnZipGetFileCount", systempaths::UnZipGetFileCount),
    HX_BOUND("UnZipGetFileToString", systempaths::UnZipGetFileToString),
    HX_BOUND("UnZipGetFileToByteArray", systempaths::UnZipGetFileToByteArray),
    HX_BOUND("UnZipGetFileList", systempaths::UnZipGetFileList),
    HX_BOUND("ZipMakerAddFile", systempaths::ZipMakerAddFile),
    HX_BOUND("ZipMakerAddFolder", systempaths::ZipMakerAddFolder),
    HX_BOUND("PutFileInZipAtPath", systempaths::PutFileInZipAtPath),
    HX_BOUND("EnumerateServers", systempaths::EnumerateServers),
    HX_BOUND("GetHostName", systempaths::GetHostName),
    HX_BOUND("MessageBox", systempaths::MessageBox),
    HX_BOUND("TimeoutMessageBox", systempaths::TimeoutMessageBox),
    HX_BOUND("GetProperty", commandline::GetProperty),
    HX_BOUND("RunExtension", commandline::RunExtension),
    HX_BOUND("ProcStartNoWait", processes::ProcStartNoWait),
    HX_BOUND("ProcStartErrorCheck", processes::ProcStartErrorCheck),
    HX_BOUND("StartLoggedProcess", processes::StartLoggedProcess),
    HX_BOUND("StartProcessGetHandle", processes::StartProcessGetHandle),
    HX_BOUND("IsProcessRunning", processes::IsProcessRunning),
    HX_BOUND("CreateDirectory", directories::CreateDirectory),
    HX_BOUND("SetDirectory", directories::SetDirectory),
    HX_BOUND("GetDirectory", directories::GetDirectory),
    HX_BOUND("PathExists", directories::PathExists),
    HX_BOUND("CompareDirs", directories::CompareDirs),
    HX_BOUND("CopyFile", directories::CopyFile),
    HX_BOUND("CopyTree", directories::CopyTree),
    HX_BOUND("MoveTree", directories::MoveTree),
    HX_BOUND("RemoveDirectory", directories::RemoveDirectory),
    HX_BOUND("RemoveTree", directories::RemoveTree),
    HX_BOUND("RenameDirectory", directories::RenameDirectory),
    HX_BOUND("ConnectNetDrive", directories::ConnectNetDrive),
    HX_BOUND("LogOffNetDrive", directories::LogOffNetDrive),
    HX_BOUND("GetEnvironmentVar", directories::GetEnvironmentVar),
    HX_BOUND("SetEnvironmentVar", directories::SetEnvironmentVar),
    HX_BOUND("AppendEnvironmentVar", directories::AppendEnvironmentVar),
    HX_BOUND("DelEnvironmentVar", directories::DelEnvironmentVar),
    HX_BOUND("RenameFile", directories::RenameDirectory),
    HX_BOUND("CreateForm", forms::CreateForm),
    HX_BOUND("RunForm", forms::RunForm),
    HX_BOUND("DestroyForm", forms::DestroyForm),
    HX_BOUND("FormGetCtrlValueAsString", forms::FormGetCtrlValueAsString),
    HX_BOUND("FormSetCtrlValueAsString", forms::FormSetCtrlValueAsString),
    HX_BOUND("FormGetCtrlValueAsInteger", forms::FormGetCtrlValueAsInteger),
    HX_BOUND("FormSetCtrlValueAsInteger", forms::FormSetCtrlValueAsInteger),
    HX_BOUND("FormGetCtrlValueAsDouble", forms::FormGetCtrlValueAsDouble),
    HX_BOUND("FormSetCtrlValueAsDouble", forms::FormSetCtrlValueAsDouble),
    HX_BOUND("FormCtrlValidateFail", forms::FormCtrlValidateFail),
    HX_BOUND("FormClearAllFields", forms::FormClearAllFields),
    HX_BOUND("FormClearFieldByName", forms::FormClearFieldByName),
    HX_BOUND("FormShowHideFormGroup", forms::FormShowHideFormGroup),
    HX_BOUND("FormEnableDisableFormGroup", forms::FormEnableDisableFormGroup),
    HX_BOUND("FormShowHideSubForm", forms::FormShowHideSubForm),
    HX_BOUND("FormShowHideControl", forms::FormShowHideControl),
    HX_BOUND("FormEnableDisableControl", forms::FormEnableDisableControl),
    HX_BOUND("FormIsFormGroupVisible", forms::FormIsFormGroupVisible),
    HX_BOUND("FormIsFormGroupEnabled", forms::FormIsFormGroupEnabled),
    HX_BOUND("FormIsSubFormVisible", forms::FormIsSubFormVisible),
    HX_BOUND("FormIsControlVisible", forms::FormIsControlVisible),
    HX_BOUND("FormIsControlEnabled", forms::FormIsControlEnabled),
    HX_BOUND("FormSetFocusToControl", forms::FormSetFocusToControl),
    HX_BOUND("FormIsFormButtonChecked", forms::FormIsFormButtonChecked),
    HX_BOUND("FormAddStringToComboBox", forms::FormAddStringToComboBox),
    HX_BOUND("FormRemoveStringFromComboBox", forms::FormRemoveStringFromComboBox),
    HX_BOUND("FormAddStringToListBox", forms::FormAddStringToListBox),
    HX_BOUND("FormRemoveStringFromListBox", forms::FormRemoveStringFromListBox),
    HX_BOUND("FormAddRecordToList", forms::FormAddRecordToList),
    HX_BOUND("FormRemoveRecordFromListByIndex", forms::FormRemoveRecordFromListByIndex),
    HX_BOUND("FormRemoveAllStringsFromComboBox", forms::FormRemoveAllStringsFromComboBox),
    HX_BOUND("FormRemoveAllStringsFromListBox", forms::FormRemoveAllStringsFromListBox),
    HX_BOUND("FormCheckButton", forms::FormCheckButton),
    HX_BOUND("FormSetListBoxStrings", forms::FormSetListBoxStrings),
    HX_BOUND("FormSetComboBoxStrings", forms::FormSetComboBoxStrings),
    HX_BOUND("FormSetFocus", forms::FormSetFocus),
    HX_BOUND("FormSetComboBoxCurSel", forms::FormSetComboBoxCurSel),
    HX_BOUND("FormSetListBoxCurSel", forms::FormSetListBoxCurSel),
    HX_BOUND("FormSetTabControlCurSel", forms::FormSetTabControlCurSel),
    HX_BOUND("IniFileReadInt", ini::IniFileReadInt),
    HX_BOUND("IniFileWriteInt", ini::IniFileWriteInt),
    HX_BOUND("IniFileReadDouble", ini::IniFileReadDouble),
    HX_BOUND("IniFileWriteDouble", ini::IniFileWriteDouble),
    HX_BOUND("IniFileReadBool", ini::IniFileReadBool),
    HX_BOUND("IniFileWriteBool", ini::IniFileWriteBool),
    HX_BOUND("IniFileReadString", ini::IniFileReadString),
    HX_BOUND("IniFileWriteString", ini::IniFileWriteString),
    HX_BOUND("IniFileDeleteEntry", ini::IniFileDeleteEntry),
    HX_BOUND("IniGetSection", ini::IniGetSection),
    HX_BOUND("RegWriteString", registry::RegWriteString),
    HX_BOUND("RegReadString", registry::RegReadString),
    HX_BOUND("RegWriteInt", registry::RegWriteInt),
    HX_BOUND("RegReadInt", registry::RegReadInt),
    HX_BOUND("RegVerifyPath", registry::RegVerifyPath),
    HX_BOUND("RegCreatePath", registry::RegCreatePath),
    HX_BOUND("FindOpen", find::FindOpen),
    HX_BOUND("FindClose", find::FindClose),
    HX_BOUND("FindFirstDir", find::FindFirstDir),
    HX_BOUND("FindNextDir", find::FindNextDir),
    HX_BOUND("FindFirstFile", find::FindFirstFile),
    HX_BOUND("FindNextFile", find::FindNextFile),
};

#undef HX_BOUND

// kBound is read by the compiler only (NameOrder.h): the program holds its names packed
// and its routines as code.
constexpr size_t kBoundCount = sizeof kBound / sizeof kBound[0];
constexpr auto kNames = builtins::IndexNames<builtins::NameChars(kBound)>(kBound);
static_assert(kNames.Distinct(), "each name bound once");

VMBoundBuiltin At(int index) {
  return builtins::SelectConstant<0, static_cast<int>(kBoundCount)>(index, [](auto i) {
    constexpr VMBoundRoutine routine = kBound[i].m_pfnRoutine;
    constexpr VMBuiltinFunction member = kBound[i].m_pfnMember;
    return VMBoundBuiltin{kNames.Name(i), routine, member};
  });
}

}  // namespace

namespace builtins {

const VMBoundBuiltin* GetBoundBuiltins(size_t* count) {
  // Made at the first call (listings and tests ask for it), not stored, so that no table
  // of addresses is written by the loader.
  static const std::vector<VMBoundBuiltin> all = [] {
    std::vector<VMBoundBuiltin> entries;
    entries.reserve(kBoundCount);
    for (size_t i = 0; i < kBoundCount; ++i) entries.push_back(At(static_cast<int>(i)));
    return entries;
  }();
  if (count) *count = all.size();
  return all.data();
}

VMBoundRoutine FindBoundRoutine(const char* name) {
  int index = kNames.Find(name);
  return index < 0 ? nullptr : At(index).m_pfnRoutine;
}

VMBuiltinFunction FindBoundMember(const char* name) {
  int index = kNames.Find(name);
  return index < 0 ? nullptr : At(index).m_pfnMember;
}

}  // namespace builtins
