#pragma once
// The field splitter every reader of design lines and report definitions uses: a text cut
// at a one-character delimiter into numbered fields, each read as text or number. A field
// that is not there reads as the neutral value, so a short or damaged line never fails a
// read; it only gives zeros and empty texts.
//
// Numbers are read in the C locale (atoi with saturation, strtod with non-finite results
// read as 0), whatever locale the process runs in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDesignLineTokenizer {
 public:
  CDesignLineTokenizer() = default;
  CDesignLineTokenizer(std::string_view text, char delimiter) { Split(text, delimiter); }

  // Empties the fields and cuts the text again. Two delimiters in a row give an empty field,
  // a delimiter at the end an empty last field, an empty text one empty field.
  void Split(std::string_view text, char delimiter);

  int GetSize() const { return static_cast<int>(m_vFields.size()); }
  const std::vector<std::string>& GetFields() const { return m_vFields; }

  // Index outside the fields: "", 0, 0, 0.0, 0, FALSE.
  void GetString(int index, std::string& value) const;
  void GetInt(int index, int32_t& value) const;
  void GetShort(int index, int16_t& value) const;
  void GetDouble(int index, double& value) const;
  void GetDWord(int index, uint32_t& value) const;
  void GetBool(int index, uint8_t& value) const;  // TRUE exactly when the number is 1

  // The same reads as values.
  std::string String(int index) const;
  int32_t Int(int index) const;
  double Double(int index) const;
  uint32_t DWord(int index) const;

 private:
  const std::string* Field(int index) const;

  std::vector<std::string> m_vFields;
};
