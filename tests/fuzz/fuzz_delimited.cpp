// Fuzzes the delimited-file reader: the first input byte picks the read flags and the
// delimiter, the rest is the file. A table that loads is queried, written out and read
// back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/data/VMDelimitedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  static const char* const kDelimiters[] = {",", ";", "\t", "||"};
  const int32_t flags = (control & 0x07) != 0 ? (control & 0x07) : READ_AS_STRING;
  const char* delimiter = kDelimiters[(control >> 3) & 3];

  auto* table = new VMDelimitedFile(flags);
  table->SetDelimiter(delimiter);
  table->SetReserveCount((control & 0x20) != 0 ? 65535 : 4);
  const char* text = reinterpret_cast<const char*>(data + 1);
  if (table->ReadText(text, size - 1)) {
    std::string written = table->WriteText();
    std::string field;
    table->GetString(0, 0, field);
    table->GetData(0, 0);
    table->GetColIndexByFileName("a", "");
    table->DeleteColumn(table->ColumnCount() - 1);

    VMDelimitedFile again(flags & ~RF_KEEP_DATA);
    again.SetDelimiter(delimiter);
    if (again.ReadText(written.data(), written.size())) (void)again.WriteText();
  }
  // Reading again keeps the data or appends to it, never corrupts it.
  table->ReadText(text, size - 1);
  VMDelimitedFile part(table->Select(0, 0, 3, 3));
  (void)part.WriteText();
  table->Release();
  return 0;
}
