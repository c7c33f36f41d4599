/*
 * Parses an ini file into a map of sections, each a map of keys to text, and answers lookups from
 * it. Load reads the whole file and feeds it to ReadLine, which remembers the section it is in
 * between calls. Section names keep their brackets as map keys, so lookups must use them too.
 * Numbers and booleans are stored as text and converted on each read, so the typed methods all go
 * through the string ones.
 */
#include "runtime/ini/VMIniFileLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/FileIo.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && IsSpace(text[start])) ++start;
  while (end > start && IsSpace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// atoi without its undefined overflow: out-of-range values are clamped.
int ToInt(const std::string& text) {
  // Parsing stops at the first character that is not part of the number: "12px" gives 12 and "abc"
  // gives 0.
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// These are the stored forms of a boolean. Reading compares with exactly "true", so "True" or "1"
// count as false.
const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

VMIniFileLoader::VMIniFileLoader() = default;

VMIniFileLoader::~VMIniFileLoader() = default;

bool VMIniFileLoader::Load(const std::string& fileName) {
  m_sFileName = fileName;
  if (m_bLoaded) return true;
  int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string content;
  // Nothing is parsed until the read has succeeded, so a failed Load leaves the sections as they
  // were and can be repeated.
  bool ok = hx::ReadToEnd(fd, &content);
  close(fd);
  if (!ok) return false;
  // Every line is read whole, however long; the last one needs no line end.
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    ReadLine(content.substr(start, end - start));
    // Steps over the line end. For a last line without one this passes the content's size and ends
    // the loop.
    start = end + 1;
  }
  m_bLoaded = true;
  return true;
}

void VMIniFileLoader::ReadLine(std::string line) {
  // Also removes the "\r" left by Windows line ends.
  line = Trimmed(line);
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    // Only remembered here; the section enters the map with its first key, so a header without
    // keys leaves no section behind.
    m_sReadingSection = line;
    return;
  }
  // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c".
  size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return;
  std::string key = Trimmed(line.substr(0, equals));
  std::string value = Trimmed(line.substr(equals + 1));
  // A key without a value is treated as absent, so "key=" in the file lets a default apply.
  if (key.empty() || value.empty()) return;
  m_oSections[m_sReadingSection].emplace(key, value);  // the first occurrence wins
}

bool VMIniFileLoader::HasKey(const std::string& section, const std::string& key) const {
  auto s = m_oSections.find(section);
  return s != m_oSections.end() && s->second.count(key) != 0;
}

// A missing key and a stored empty value look the same here; HasKey tells them apart.
std::string VMIniFileLoader::GetSectionValue(const std::string& section, const std::string& key) const {
  auto s = m_oSections.find(section);
  if (s == m_oSections.end()) return std::string();
  auto k = s->second.find(key);
  return k != s->second.end() ? k->second : std::string();
}

int VMIniFileLoader::GetSectionInt(const std::string& section, const std::string& key) const {
  return ToInt(GetSectionValue(section, key));
}

bool VMIniFileLoader::GetSectionBool(const std::string& section, const std::string& key) const {
  return GetSectionValue(section, key) == "true";
}

std::string VMIniFileLoader::GetSectionValueOrDefault(const std::string& section, const std::string& key,
                                                      const std::string& defaultValue, bool create) {
  auto s = m_oSections.find(section);
  if (s != m_oSections.end()) {
    auto k = s->second.find(key);
    if (k != s->second.end()) return k->second;
    // Stored even when create is false, so the first default sticks: after asking with "5", asking
    // again with "9" returns "5".
    s->second.emplace(key, defaultValue);
    return defaultValue;
  }
  if (create) m_oSections[section].emplace(key, defaultValue);
  return defaultValue;
}

int VMIniFileLoader::GetSectionIntOrDefault(const std::string& section, const std::string& key, int defaultValue,
                                            bool create) {
  // The default makes the round trip through text. A stored value that is no number gives 0, not
  // the default.
  return ToInt(GetSectionValueOrDefault(section, key, std::to_string(defaultValue), create));
}

bool VMIniFileLoader::GetSectionBoolOrDefault(const std::string& section, const std::string& key, bool defaultValue,
                                              bool create) {
  return GetSectionValueOrDefault(section, key, BoolText(defaultValue), create) == "true";
}

std::string VMIniFileLoader::GetSetting(const std::string& key, const std::string& defaultValue, bool create) {
  // Tests for the key rather than for a non-empty value, so an empty value set in memory still
  // overrides. Only the last step, on "[Global]", can store the default.
  if (!m_sCmdlineSection.empty() && HasKey(m_sCmdlineSection, key)) return GetSectionValue(m_sCmdlineSection, key);
  if (!m_sCurrentSection.empty() && HasKey(m_sCurrentSection, key)) return GetSectionValue(m_sCurrentSection, key);
  return GetSectionValueOrDefault(kGlobalSection, key, defaultValue, create);
}

int VMIniFileLoader::GetSettingInt(const std::string& key, int defaultValue, bool create) {
  return ToInt(GetSetting(key, std::to_string(defaultValue), create));
}

bool VMIniFileLoader::GetSettingBool(const std::string& key, bool defaultValue, bool create) {
  return GetSetting(key, BoolText(defaultValue), create) == "true";
}

// "Main" becomes "[Main]", matching the map's keys. Only the first character is checked, and an
// empty name becomes "[]".
void VMIniFileLoader::SetCurrentSection(const std::string& name) {
  m_sCurrentSection = !name.empty() && name[0] == '[' ? name : "[" + name + "]";
}

void VMIniFileLoader::SetSectionValue(const std::string& section, const std::string& key, const std::string& value) {
  // Creates the section if needed and replaces an existing value, unlike reading the file, where
  // the first value stays.
  m_oSections[section][key] = value;
}

void VMIniFileLoader::SetSectionInt(const std::string& section, const std::string& key, int value) {
  SetSectionValue(section, key, std::to_string(value));
}

void VMIniFileLoader::SetSectionBool(const std::string& section, const std::string& key, bool value) {
  SetSectionValue(section, key, BoolText(value));
}

int VMIniFileLoader::CopySection(const std::string& section, KeyMap& target) const {
  auto s = m_oSections.find(section);
  return s != m_oSections.end() ? CopyPairs(s->second, target) : 0;
}

void VMIniFileLoader::AddSection(const std::string& name, const KeyMap& source) {
  // The section is created even when source is empty. If it already exists, its own values win
  // over the source's.
  CopyPairs(source, m_oSections[name]);
}

int VMIniFileLoader::CopyPairs(const KeyMap& source, KeyMap& target) {
  for (const auto& pair : source) target.insert(pair);
  // Counts the pairs offered, not those added: 3 pairs with one key already in target return 3 and
  // add 2.
  return static_cast<int>(source.size());
}

void VMIniFileLoader::TrimLeft(char* text) {
  if (text == nullptr) return;
  size_t start = 0;
  while (text[start] != '\0' && IsSpace(text[start])) ++start;
  // The + 1 moves the ending zero too; memmove is needed because the ranges overlap. For "  ab" it
  // moves 3 bytes.
  if (start > 0) std::memmove(text, text + start, std::strlen(text + start) + 1);
}

void VMIniFileLoader::TrimRight(char* text) {
  if (text == nullptr) return;
  size_t end = std::strlen(text);
  while (end > 0 && IsSpace(text[end - 1])) --end;
  text[end] = '\0';
}

// Trimming the right end first leaves fewer bytes for TrimLeft to move. Null is accepted, as both
// steps return on it.
void VMIniFileLoader::Trim(char* text) {
  TrimRight(text);
  TrimLeft(text);
}
