// The routines of the families written as free routines, by registered name, and
// their member form for the registration (see BoundBuiltins.h).
#include "builtins/BoundBuiltins.h"

#include <cstring>
#include <string>
#include <unordered_map>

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

const VMBoundBuiltin kBound[] = {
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

const std::unordered_map<std::string, const VMBoundBuiltin*>& Index() {
  static const std::unordered_map<std::string, const VMBoundBuiltin*> index = [] {
    std::unordered_map<std::string, const VMBoundBuiltin*> m;
    for (const VMBoundBuiltin& entry : kBound) m.emplace(entry.m_pszName, &entry);
    return m;
  }();
  return index;
}

const VMBoundBuiltin* Find(const char* name) {
  if (!name) return nullptr;
  auto it = Index().find(name);
  return it == Index().end() ? nullptr : it->second;
}

}  // namespace

namespace builtins {

const VMBoundBuiltin* GetBoundBuiltins(size_t* count) {
  if (count) *count = sizeof kBound / sizeof kBound[0];
  return kBound;
}

VMBoundRoutine FindBoundRoutine(const char* name) {
  const VMBoundBuiltin* entry = Find(name);
  return entry ? entry->m_pfnRoutine : nullptr;
}

VMBuiltinFunction FindBoundMember(const char* name) {
  const VMBoundBuiltin* entry = Find(name);
  return entry ? entry->m_pfnMember : nullptr;
}

}  // namespace builtins
