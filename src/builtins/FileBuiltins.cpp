// The file built-ins: Win32-style file handles (platform/Win32File.h) for opening,
// measuring, positioning, reading and writing, typed-record files, whole text files, and
// the tests, moves, comparisons, attributes and times of files by path.
//
// Every relative path is resolved against the engine's own current directory
// (VMVirtualMachine::ResolvePath), never the process's. A handle result is written
// straight into the function cell and recorded with the machine, whose teardown closes
// what the script leaves open; CloseFile is the shared close routine (KernelBuiltins.cpp).
//
// Line reads and counts go through a buffer, not one system call per byte; a line read
// puts the file position back right after the line end it consumed.
#include <ctime>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMVector.h"
#include "platform/LongPaths.h"
#include "platform/Win32File.h"

namespace builtins::files {

namespace {

constexpr uint32_t kNoSize = 0xFFFFFFFFu;
constexpr size_t kLineBuffer = 2048;
constexpr size_t kCompareBlock = 1024;
constexpr uint16_t kRecordHeaderSize = 8;
constexpr uint16_t kIntegerRecord = 4;
constexpr uint16_t kStringRecord = 5;

uint32_t AccessOf(int32_t code) {
  switch (code) {
    case 1: return hx::kGenericWrite;
    case 2: return hx::kGenericRead | hx::kGenericWrite;
    default: return hx::kGenericRead;
  }
}

uint32_t ShareOf(int32_t code) {
  switch (code) {
    case 1: return hx::kFileShareRead;
    case 2: return hx::kFileShareWrite;
    case 3: return hx::kFileShareRead | hx::kFileShareWrite;
    default: return 0;
  }
}

uint32_t DispositionOf(int32_t code) {
  switch (code) {
    case 1: return hx::kCreateAlways;
    case 2: return hx::kOpenExisting;
    case 3: return hx::kOpenAlways;
    case 4: return hx::kTruncateExisting;
    default: return hx::kCreateNew;
  }
}

std::string PathArg(VMBuiltinCall& call, int k) { return call.Machine().ResolvePath(call.Text(k)); }

hx::Handle FileArg(VMBuiltinCall& call, int k) {
  call.CheckType(k, DT_NT_FILE_HANDLE);
  return call.Arg(k).v.hHandle;
}

// The positioning of SetFilePointer and CountLinesInFile (handle, distance, method):
// method 1 moves from the current position, endCode from the end, any other from the
// start. The two built-ins number the move from the end differently.
bool PositionFile(VMBuiltinCall& call, int32_t endCode, hx::Handle* h) {
  call.CheckCount(3);
  *h = FileArg(call, 1);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  int32_t code = call.Arg(3).v.iValue;
  uint32_t method = code == 1 ? hx::kFileCurrent : code == endCode ? hx::kFileEnd : hx::kFileBegin;
  return *h != 0 && hx::SetFilePointer(*h, call.Arg(2).v.iValue, method);
}

// How the by-path built-ins open a file for their own use: existing, read and write
// access, no sharing, so that a read-only file or one open elsewhere is unreadable.
hx::Handle OpenForOwnUse(const std::string& path) {
  return hx::CreateFile(path, hx::kGenericRead | hx::kGenericWrite, 0, hx::kOpenExisting);
}

bool ReadExactly(hx::Handle h, void* buffer, size_t size) {
  size_t got = 0;
  return hx::ReadFile(h, buffer, size, &got) && got == size;
}

bool WriteExactly(hx::Handle h, const void* data, size_t size) {
  size_t put = 0;
  return hx::WriteFile(h, data, size, &put) && put == size;
}

void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

// One typed record: its header, then its data. False when either write falls short.
bool WriteRecord(hx::Handle h, uint16_t type, const void* data, uint32_t length) {
  uint8_t header[kRecordHeaderSize];
  PutLittleEndian(header, kRecordHeaderSize, 2);
  PutLittleEndian(header + 2, type, 2);
  PutLittleEndian(header + 4, length, 4);
  return WriteExactly(h, header, sizeof header) && WriteExactly(h, data, length);
}

// The record of one element; false (nothing written) for a type that has none.
bool RecordOf(const VMValueCell& element, uint16_t* type, std::string* data) {
  if (element.v_type == DT_INTEGER) {
    uint8_t bytes[4];
    PutLittleEndian(bytes, static_cast<uint32_t>(element.v.iValue), 4);
    *type = kIntegerRecord;
    data->assign(reinterpret_cast<const char*>(bytes), 4);
    return true;
  }
  if (element.v_type == DT_STRING) {
    const char* text = element.GetStringText();
    *type = kStringRecord;
    data->assign(text ? text : "");
    data->push_back('\0');
    return true;
  }
  return false;
}

int ReturnFileHandle(VMBuiltinCall& call, hx::Handle h) {
  if (h == hx::kInvalidHandleValue) h = 0;
  if (h) call.Machine().RecordHandle(h);
  call.Result().MakeHandle(DT_NT_FILE_HANDLE, h);
  return call.Done();
}

int ReturnDword(VMBuiltinCall& call, uint32_t value) {
  call.Machine().SetDword(call.Result(), value);
  return call.Done();
}

// Writes the text's characters through the handle; true only when every byte went.
bool WriteText(VMBuiltinCall& call, hx::Handle h, const char* text) {
  size_t length = strlen(text);
  return h != 0 && WriteExactly(h, text, length);
}

}  // namespace

int FileExists(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FileExists");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  hx::Handle h = hx::CreateFile(PathArg(call, 1), hx::kGenericRead, hx::kFileShareRead | hx::kFileShareWrite,
                                hx::kOpenExisting);
  bool exists = h != hx::kInvalidHandleValue;
  if (exists) hx::CloseFile(h);
  return call.ReturnInteger(exists ? 1 : 0);
}

int OpenCreateFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "OpenCreateFile");
  call.CheckCount(4);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  call.CheckType(4, DT_INTEGER);
  hx::Handle h = hx::CreateFile(PathArg(call, 1), AccessOf(call.Arg(2).v.iValue), ShareOf(call.Arg(3).v.iValue),
                                DispositionOf(call.Arg(4).v.iValue));
  return ReturnFileHandle(call, h);
}

int MeasureFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MeasureFile");
  call.CheckCount(1);
  hx::Handle h = FileArg(call, 1);
  uint64_t size = 0;
  return ReturnDword(call, h && hx::GetFileSize(h, &size) ? static_cast<uint32_t>(size) : kNoSize);
}

int CountLinesInFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CountLinesInFile");
  hx::Handle h = 0;
  if (!PositionFile(call, 3, &h)) return call.ReturnInteger(-1);
  // CR LF is one line end, a lone CR or LF one each; a last line without one is not
  // counted (as wc -l counts LF files).
  int32_t count = 0;
  bool afterCr = false;
  std::vector<char> buffer(65536);
  for (;;) {
    size_t got = 0;
    if (!hx::ReadFile(h, buffer.data(), buffer.size(), &got) || got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == '\r') {
        ++count;
        afterCr = true;
      } else {
        if (c == '\n' && !afterCr) ++count;
        afterCr = false;
      }
    }
  }
  return call.ReturnInteger(count);
}

int WriteTextToFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "WriteTextToFile");
  call.CheckCount(2);
  hx::Handle h = FileArg(call, 1);
  call.CheckType(2, DT_STRING);
  const char* text = call.Text(2);
  return call.ReturnBool(*text != '\0' && WriteText(call, h, text));
}

int WriteLineToFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "WriteLineToFile");
  call.CheckCount(2);
  hx::Handle h = FileArg(call, 1);
  call.CheckType(2, DT_STRING);
  bool ok = WriteText(call, h, call.Text(2));
  if (ok) hx::FlushFileBuffers(h);
  return call.ReturnInteger(ok ? 1 : 0);
}

int WriteToFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "WriteToFile");
  call.CheckCount(3);
  hx::Handle h = FileArg(call, 1);
  call.CheckType(2, DT_INTEGER);
  // The Vector a script makes (and ReadFromFile gives) is walked like the engine's own
  // vector, so a file read back can be written again.
  std::vector<VMValueCell> elements;
  const VMValueCell& values = call.Arg(3);
  if (values.v_type == DT_USERVECTOR) {
    VMVector& vector = call.Object<VMVector>(3, DT_USERVECTOR);
    for (uint32_t i = 0; i < vector.GetCount(); ++i) {
      VMValueCell element;
      vector.GetAtIndex(i, element);
      elements.push_back(element);
    }
  } else {
    call.CheckType(3, DT_VECTOR);
    const VMVectorBlock* block = values.v.pVector;
    for (int32_t i = 0; block && i < block->GetSize(); ++i) elements.push_back(block->Cells()[i]);
  }
  int32_t last = call.Arg(2).v.iValue;
  int32_t written = 0;
  if (h && last >= 0 && static_cast<size_t>(last) < elements.size()) {
    uint16_t type = 0;
    std::string data;
    for (int32_t i = 0; i <= last; ++i) {
      if (!RecordOf(elements[static_cast<size_t>(i)], &type, &data)) continue;
      if (!WriteRecord(h, type, data.data(), static_cast<uint32_t>(data.size()))) break;
      ++written;
    }
  }
  return call.ReturnInteger(written);
}

int ReadFromFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ReadFromFile");
  call.CheckCount(2);
  hx::Handle h = FileArg(call, 1);
  call.CheckType(2, DT_INTEGER);
  int32_t last = call.Arg(2).v.iValue;
  auto* vector = new VMVector;
  for (int32_t attempt = 0; h && attempt <= last && last >= 0; ++attempt) {
    uint8_t header[kRecordHeaderSize];
    if (!ReadExactly(h, header, sizeof header)) continue;
    uint32_t type = GetLittleEndian(header + 2, 2);
    uint32_t length = GetLittleEndian(header + 4, 4);
    if (type == kIntegerRecord) {
      uint8_t data[4];
      if (!ReadExactly(h, data, sizeof data)) continue;
      VMValueCell element;
      element.MakeInteger(static_cast<int32_t>(GetLittleEndian(data, 4)));
      vector->AddItem(element);
    } else if (type == kStringRecord) {
      // A length past the end of the file is a failed attempt: nothing is allocated for
      // it, and the position goes to the end, where a short read would have left it.
      int64_t here = 0, end = 0;
      uint64_t size = 0;
      if (!hx::SetFilePointer(h, 0, hx::kFileCurrent, &here) || !hx::GetFileSize(h, &size)) continue;
      end = static_cast<int64_t>(size);
      if (static_cast<int64_t>(length) > end - here) {
        hx::SetFilePointer(h, 0, hx::kFileEnd);
        continue;
      }
      std::string data(length, '\0');
      if (!ReadExactly(h, data.data(), length)) continue;
      VMValueCell element;
      element.MakeString(m.NewStringFromText(data.c_str()));
      vector->AddItem(element);
    }
  }
  call.Result().AdoptObject(DT_USERVECTOR, vector);
  return call.Done();
}

int LoadTextFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "LoadTextFile");
  call.CheckCount(1);
  const VMValueCell& source = call.Arg(1);
  hx::Handle h;
  if (source.v_type == DT_NT_FILE_HANDLE) {
    h = source.v.hHandle;
  } else {
    call.CheckType(1, DT_STRING);
    h = hx::CreateFile(PathArg(call, 1), hx::kGenericRead, 0, hx::kOpenExisting);
  }
  if (h == hx::kInvalidHandleValue || h == 0) {
    call.Result().MakeNil();
    return call.Done();
  }
  uint64_t size = 0;
  std::string text;
  bool ok = hx::GetFileSize(h, &size) && size < 0x7FFFFFFFu;
  if (ok) {
    text.assign(static_cast<size_t>(size), '\0');
    size_t got = 0;
    ok = hx::ReadFile(h, text.data(), text.size(), &got) && got == text.size();
  }
  // The handle is closed whatever the outcome, also one the script passed.
  if (hx::CloseFile(h)) m.ForgetHandle(h);
  if (!ok) {
    call.Result().MakeNil();
    return call.Done();
  }
  return call.ReturnText(text.c_str(), strlen(text.c_str()));
}

int ReadLineFromFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ReadLineFromFile");
  call.CheckCount(1);
  hx::Handle h = FileArg(call, 1);
  // At most 2,047 characters, then a CR and an LF: one read decides the whole line.
  char buffer[kLineBuffer + 1];
  size_t got = 0;
  if (!h || !hx::ReadFile(h, buffer, sizeof buffer, &got) || got == 0) return call.ReturnText("", 0);
  size_t length = 0;
  size_t consumed = 0;
  while (length < got && length < kLineBuffer - 1 && buffer[length] != '\n' && buffer[length] != '\r') ++length;
  consumed = length;
  if (length < got && (buffer[length] == '\n' || buffer[length] == '\r')) {
    consumed = length + 1;
    if (buffer[length] == '\r' && consumed < got && buffer[consumed] == '\n') ++consumed;
  }
  hx::SetFilePointer(h, static_cast<int64_t>(consumed) - static_cast<int64_t>(got), hx::kFileCurrent);
  return call.ReturnText(buffer, length);
}

int SetFilePointer(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetFilePointer");
  hx::Handle h = 0;
  return call.ReturnInteger(PositionFile(call, 2, &h) ? 1 : 0);
}

int GetFileAttribute(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetFileAttribute");
  if (n != 1) call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  if (n == 2) call.CheckType(2, DT_STRING);
  return ReturnDword(call, hx::GetFileAttributes(PathArg(call, 1)));
}

int SetFileAttribute(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetFileAttribute");
  call.CheckCount(3);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_INTEGER);
  // The attributes are read; what the text and value would set is not settled, so
  // nothing is set.
  hx::GetFileAttributes(PathArg(call, 1));
  return ReturnDword(call, hx::kInvalidFileAttributes);
}

int DeleteFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DeleteFile");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  return call.ReturnInteger(hx::PathUnlink(PathArg(call, 1)) == 0 ? 1 : 0);
}

int MoveFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "MoveFile");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  return call.ReturnInteger(hx::MoveEntryNoReplace(PathArg(call, 1), PathArg(call, 2)) ? 1 : 0);
}

int CompareFiles(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CompareFiles");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  hx::Handle a = OpenForOwnUse(PathArg(call, 1));
  hx::Handle b = a == hx::kInvalidHandleValue ? hx::kInvalidHandleValue : OpenForOwnUse(PathArg(call, 2));
  int32_t result = 0;
  if (a == hx::kInvalidHandleValue || b == hx::kInvalidHandleValue) {
    result = -2;
  } else {
    uint64_t sizeA = 0, sizeB = 0;
    if (!hx::GetFileSize(a, &sizeA) || !hx::GetFileSize(b, &sizeB)) {
      result = -3;
    } else if (sizeA != sizeB) {
      result = sizeA < sizeB ? -1 : 1;
    } else {
      uint8_t blockA[kCompareBlock], blockB[kCompareBlock];
      for (uint64_t done = 0; done < sizeA && result == 0;) {
        size_t gotA = 0, gotB = 0;
        if (!hx::ReadFile(a, blockA, sizeof blockA, &gotA) || !hx::ReadFile(b, blockB, sizeof blockB, &gotB)) {
          result = -4;
        } else if (gotA != gotB) {
          result = -5;
        } else if (gotA == 0) {
          break;  // the file shrank under us: what was there matched
        } else {
          int c = memcmp(blockA, blockB, gotA);
          if (c != 0) {
            for (size_t i = 0; i < gotA; ++i) {
              if (blockA[i] != blockB[i]) {
                result = blockA[i] < blockB[i] ? -1 : 1;
                break;
              }
            }
          }
          done += gotA;
        }
      }
    }
  }
  if (a != hx::kInvalidHandleValue) hx::CloseFile(a);
  if (b != hx::kInvalidHandleValue) hx::CloseFile(b);
  return call.ReturnInteger(result);
}

int GetFileSize(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetFileSize");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  hx::Handle h = OpenForOwnUse(PathArg(call, 1));
  if (h == hx::kInvalidHandleValue) return ReturnDword(call, 0xFFFFFFFFu);
  uint64_t size = 0;
  bool ok = hx::GetFileSize(h, &size);
  hx::CloseFile(h);
  return ReturnDword(call, ok ? static_cast<uint32_t>(size) : 0xFFFFFFFEu);
}

int GetFileTime(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetFileTime");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  std::string selector = call.Text(2);
  SYSTEMTIME st{};
  hx::Handle h = OpenForOwnUse(PathArg(call, 1));
  if (h != hx::kInvalidHandleValue) {
    FILETIME c{}, a{}, w{};
    if (hx::GetFileTime(h, &c, &a, &w)) {
      if (selector == "c") st = hx::FileTimeToSystemTime(c);
      else if (selector == "a") st = hx::FileTimeToSystemTime(a);
      else if (selector == "w") st = hx::FileTimeToSystemTime(w);
    }
    hx::CloseFile(h);
  }
  return call.ReturnDateTime(st);
}

int SetFileTime(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetFileTime");
  call.CheckCount(3);
  hx::Handle h = FileArg(call, 1);
  call.CheckType(2, DT_DATETIME);
  call.CheckType(3, DT_STRING);
  std::string selector = call.Text(3);
  FILETIME c{}, a{}, w{};
  if (!h || !hx::GetFileTime(h, &c, &a, &w)) return call.ReturnInteger(0);
  // Linux cannot set a creation time: "c" changes nothing and fails.
  if (selector == "c") return call.ReturnInteger(0);
  FILETIME given{};
  if (!hx::SystemTimeToFileTime(call.Arg(2).v.stValue, &given)) return call.ReturnInteger(0);
  const FILETIME* access = selector == "a" ? &given : nullptr;
  const FILETIME* write = selector == "w" ? &given : nullptr;
  return call.ReturnInteger(hx::SetFileTime(h, nullptr, access, write) ? 1 : 0);
}

}  // namespace builtins::files
