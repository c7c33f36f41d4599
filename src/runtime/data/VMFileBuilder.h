#pragma once
// The file builder behind the script's FileBuilder object: texts stored under 32-bit
// indexes, in any order, that the built-ins later write out as one file (indexes 0 to the
// count - 1, each text exactly as stored).
#include <cstdint>
#include <map>
#include <string>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"

class VMFileBuilder : public VMNativeObject {
 public:
  // The script value type of a file builder.
  static constexpr int32_t kTypeCode = DT_FILE_BUILDER;

  using LineMap = std::map<int32_t, std::string>;

  VMFileBuilder();
  ~VMFileBuilder() override;

  int32_t GetCount() const { return static_cast<int32_t>(m_oLines.size()); }
  // Stores the text under the index equal to the count; false (and nothing stored) when
  // that index already holds a text.
  bool AddTail(const std::string& text);
  bool SetAtIndex(int32_t index, const std::string& text, bool overwrite);
  bool DelAtIndex(int32_t index);
  bool GetAtIndex(int32_t index, std::string& text) const;
  bool RemoveAll();

  // For display.
  const LineMap& GetLines() const { return m_oLines; }

 protected:
  void OnClose() override { m_oLines.clear(); }

 private:
  LineMap m_oLines;
};
