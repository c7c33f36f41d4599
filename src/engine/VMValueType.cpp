/*
 * Turns a value's type code into text for messages, from a fixed table or, failing that, as the
 * number in parentheses.
 */
#include "engine/VMValueType.h"

#include "platform/Numbers.h"

namespace {

// Indexed by type code, so the order must match VMValueType; the null keeps place 29 and the names
// after it aligned.
const char* const kTypeNames[kValueTypeCount] = {
    "NIL",
    "CLASS",
    "OBJECT",
    "VECTOR",
    "INTEGER",
    "STRING",
    "BYTECODE",
    "CODE",
    "DICTIONARY",
    "VAR",
    "FILE",
    "KERNEL_HANDLE",
    "GENERIC_HANDLE",
    "DATETIME",
    "DWORD",
    "NT_FILE_HANDLE",
    "FILE_FIND_HANDLE",
    "IO_STREAM",
    "REMOTE_FUNCTION",
    "QUEUE",
    "STACK",
    "DOUBLE",
    "HASHTABLE",
    "CALCULATOR",
    "TOKENIZER",
    "BYTEARRRAY",
    "USERVECTOR",
    "BYTE",
    "DB CONNECTION",
    nullptr,
    "REPORT PAGE",
    "PAGE REGION",
    "PAGE TABLE",
    "COLOR",
    "REGEX",
    "HTML PARSER",
    "SQL LITE2 DB",
    "UNZIPPER",
    "ZIPMAKER",
    "HTTPCLIENT",
    "FTPCLIENT",
    "SQL LITE2 ROWSET",
    "FILE BUILDER",
    "DELIMITED FILE",
    "EXCEL EXPORTER",
    "THREAD POOL",
    "THREAD",
    "SQL LITE3 DB",
    "SQL LITE3 ROWSET",
    "INT64",
};

}  // namespace

const char* TypeName(int32_t code) {
  // The range test must precede the indexing. Code 28 gives its table name, 29 gives "(29)" and 50
  // gives "(50)".
  if (code >= 0 && code < kValueTypeCount && kTypeNames[code] != nullptr) return kTypeNames[code];
  thread_local char unnamed[16];
  hx::CSnprintf(unnamed, sizeof unnamed, "(%d)", code);
  return unnamed;
}
