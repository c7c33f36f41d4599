#pragma once
// The type codes of a script value and their names.
//
// Codes 0..49; 29 has no type. Payloads of the "heap" codes point to a block of the
// machine's heap (VMHeapBlock), those of the "object" codes to a VMNativeObject made by a
// constructor built-in; both are reference-counted (see VMValueCell.h).
#include <cstdint>

enum VMValueType : int32_t {
  DT_NIL = 0,
  DT_CLASS = 1,
  DT_OBJECT = 2,
  DT_VECTOR = 3,
  DT_INTEGER = 4,
  DT_STRING = 5,
  DT_BYTECODE = 6,
  DT_CODE = 7,
  DT_DICTIONARY = 8,
  DT_VAR = 9,
  DT_FILE = 10,
  DT_KERNEL_HANDLE = 11,
  DT_GENERIC_HANDLE = 12,
  DT_DATETIME = 13,
  DT_DWORD = 14,
  DT_NT_FILE_HANDLE = 15,
  DT_FILE_FIND_HANDLE = 16,
  DT_IO_STREAM = 17,
  DT_REMOTE_FUNCTION = 18,
  DT_QUEUE = 19,
  DT_STACK = 20,
  DT_DOUBLE = 21,
  DT_HASHTABLE = 22,
  DT_CALCULATOR = 23,
  DT_TOKENIZER = 24,
  DT_BYTEARRAY = 25,
  DT_USERVECTOR = 26,
  DT_BYTE = 27,
  DT_DB_CONNECTION = 28,
  // 29 is not used.
  DT_REPORT_PAGE = 30,
  DT_PAGE_REGION = 31,
  DT_PAGE_TABLE = 32,
  DT_COLOR = 33,
  DT_REGEX = 34,
  DT_HTML_PARSER = 35,
  DT_SQLITE2_DB = 36,
  DT_UNZIPPER = 37,
  DT_ZIPMAKER = 38,
  DT_HTTPCLIENT = 39,
  DT_FTPCLIENT = 40,
  DT_SQLITE2_ROWSET = 41,
  DT_FILE_BUILDER = 42,
  DT_DELIMITED_FILE = 43,
  DT_EXCEL_EXPORTER = 44,
  DT_THREAD_POOL = 45,
  DT_THREAD = 46,
  DT_SQLITE3_DB = 47,
  DT_SQLITE3_ROWSET = 48,
  DT_INT64 = 49,
};

constexpr int32_t kValueTypeCount = 50;

// The name of a type code for messages. Code 29 and codes outside 0..49 give "(%d)" with
// the code, in a buffer of the calling thread that its next such call overwrites.
const char* TypeName(int32_t code);

namespace vmtype {

constexpr uint64_t Bit(int code) { return uint64_t{1} << code; }

// Codes whose payload points to a heap block.
constexpr uint64_t kHeapMask = Bit(DT_CLASS) | Bit(DT_OBJECT) | Bit(DT_VECTOR) | Bit(DT_STRING) |
                               Bit(DT_BYTECODE) | Bit(DT_DICTIONARY) | Bit(DT_VAR) | Bit(DT_IO_STREAM);
// Codes whose payload points to a native object.
constexpr uint64_t kObjectMask =
    Bit(DT_QUEUE) | Bit(DT_STACK) | Bit(DT_HASHTABLE) | Bit(DT_CALCULATOR) | Bit(DT_TOKENIZER) |
    Bit(DT_BYTEARRAY) | Bit(DT_USERVECTOR) | Bit(DT_DB_CONNECTION) | Bit(DT_REPORT_PAGE) |
    Bit(DT_PAGE_REGION) | Bit(DT_PAGE_TABLE) | Bit(DT_REGEX) | Bit(DT_HTML_PARSER) | Bit(DT_SQLITE2_DB) |
    Bit(DT_UNZIPPER) | Bit(DT_ZIPMAKER) | Bit(DT_HTTPCLIENT) | Bit(DT_FTPCLIENT) | Bit(DT_SQLITE2_ROWSET) |
    Bit(DT_FILE_BUILDER) | Bit(DT_DELIMITED_FILE) | Bit(DT_EXCEL_EXPORTER) | Bit(DT_THREAD_POOL) |
    Bit(DT_THREAD) | Bit(DT_SQLITE3_DB) | Bit(DT_SQLITE3_ROWSET);
// The collections that value assignment refills in place when both sides have the type.
constexpr uint64_t kCollectionMask =
    Bit(DT_QUEUE) | Bit(DT_STACK) | Bit(DT_HASHTABLE) | Bit(DT_USERVECTOR) | Bit(DT_BYTEARRAY);

constexpr bool InMask(uint64_t mask, int32_t code) {
  return static_cast<uint32_t>(code) < 64 && ((mask >> code) & 1) != 0;
}
constexpr bool IsHeapType(int32_t code) { return InMask(kHeapMask, code); }
constexpr bool IsObjectType(int32_t code) { return InMask(kObjectMask, code); }
constexpr bool IsCountedType(int32_t code) { return InMask(kHeapMask | kObjectMask, code); }
constexpr bool IsCollectionType(int32_t code) { return InMask(kCollectionMask, code); }
constexpr bool IsHandleType(int32_t code) {
  return code == DT_KERNEL_HANDLE || code == DT_GENERIC_HANDLE || code == DT_NT_FILE_HANDLE ||
         code == DT_FILE_FIND_HANDLE;
}
// A code that names a type (0..49 except 29).
constexpr bool IsKnownType(int32_t code) { return code >= 0 && code < kValueTypeCount && code != 29; }

}  // namespace vmtype
