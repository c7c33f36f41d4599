/*
 * Cuts a text into fields and converts them on demand. All getters reach a field through one
 * bounds-checked lookup, and the narrower number types are derived from the 32-bit read, so a
 * missing field turns into zero or empty text in one place.
 */
#include "designer/model/DesignLineTokenizer.h"

#include "designer/model/DesignMath.h"
#include "platform/Numbers.h"

// "a,,b," cut at "," gives "a", "", "b" and "". The text must not view this object's own fields,
// which are cleared first.
void CDesignLineTokenizer::Split(std::string_view text, char delimiter) {
  m_vFields.clear();
  while (true) {
    size_t at = text.find(delimiter);
    if (at == std::string_view::npos) break;
    m_vFields.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  m_vFields.emplace_back(text);
}

const std::string* CDesignLineTokenizer::Field(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return &m_vFields[static_cast<size_t>(index)];
}

void CDesignLineTokenizer::GetString(int index, std::string& value) const {
  const std::string* f = Field(index);
  value = f ? *f : std::string();
}

void CDesignLineTokenizer::GetInt(int index, int32_t& value) const {
  const std::string* f = Field(index);
  value = f ? hx::CAtoi(f->c_str()) : 0;
}

// Keeps the low 16 bits and does not saturate: 70000 reads as 4464, 40000 as -25536.
void CDesignLineTokenizer::GetShort(int index, int16_t& value) const {
  int32_t v = Int(index);
  value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

void CDesignLineTokenizer::GetDouble(int index, double& value) const {
  const std::string* f = Field(index);
  value = f ? hx::FiniteOrZero(hx::CStrtod(f->c_str())) : 0.0;
}

// A negative number wraps: -1 reads as 4294967295.
void CDesignLineTokenizer::GetDWord(int index, uint32_t& value) const {
  value = static_cast<uint32_t>(Int(index));
}

void CDesignLineTokenizer::GetBool(int index, uint8_t& value) const { value = Int(index) == 1 ? 1 : 0; }

namespace {
// The value forms read through the out-parameter getters, so both agree by construction.
template <typename T>
T Read(const CDesignLineTokenizer& tok, void (CDesignLineTokenizer::*getter)(int, T&) const, int index) {
  // May start uninitialised because each getter assigns it on every path; a new getter must do so
  // too.
  T value;
  (tok.*getter)(index, value);
  return value;
}
}  // namespace

std::string CDesignLineTokenizer::String(int index) const { return Read(*this, &CDesignLineTokenizer::GetString, index); }
int32_t CDesignLineTokenizer::Int(int index) const { return Read(*this, &CDesignLineTokenizer::GetInt, index); }
double CDesignLineTokenizer::Double(int index) const { return Read(*this, &CDesignLineTokenizer::GetDouble, index); }
uint32_t CDesignLineTokenizer::DWord(int index) const { return Read(*this, &CDesignLineTokenizer::GetDWord, index); }
