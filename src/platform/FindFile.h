#pragma once
// Directory searches of the find built-ins: a search lists its directory once, when it
// is opened (no chdir, any length, names in byte order), and hands the entries out one by
// one: ".", "..", then the others, each with the attribute word of the file layer
// (FileAttributesOf). Handle values come from the waitable layer's counter, so
// CloseAnyHandle (Win32File.h) closes a search too. Any thread may call; one lock guards
// the table.
#include <cstdint>
#include <string>

#include "platform/Waitable.h"

namespace hx {

// kInvalidHandleValue (last error set) when the directory cannot be listed.
Handle FindOpenDirectory(const std::string& directory);
// The next entry whose attribute word has a bit of mask, or false when the search is
// exhausted or the handle is no search.
bool FindNextEntry(Handle search, uint32_t mask, std::string* name, uint32_t* attributes = nullptr);
bool IsFindHandle(Handle search);
bool FindCloseSearch(Handle search);

}  // namespace hx
