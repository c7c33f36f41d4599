#pragma once
// Reads an ini file (sections, keys and values, "#" and ";" comments) into memory once and
// answers typed queries on it. A "[Cmdline]" section and a chosen current section override
// "[Global]" in GetSetting. Values can be added or changed in memory; nothing is written
// back to the file.
#include <map>
#include <string>

class VMIniFileLoader {
 public:
  using KeyMap = std::map<std::string, std::string>;
  using SectionMap = std::map<std::string, KeyMap>;

  static constexpr const char* kGlobalSection = "[Global]";
  static constexpr const char* kCmdlineSection = "[Cmdline]";

  VMIniFileLoader();
  virtual ~VMIniFileLoader();

  // Stores the name and, on the first successful call only, reads the file. False when
  // the file cannot be read (a later Load may try again).
  bool Load(const std::string& fileName);
  bool IsLoaded() const { return m_bLoaded; }
  const std::string& GetFileName() const { return m_sFileName; }

  bool HasKey(const std::string& section, const std::string& key) const;
  bool HasGlobalKey(const std::string& key) const { return HasKey(kGlobalSection, key); }
  std::string GetSectionValue(const std::string& section, const std::string& key) const;
  int GetSectionInt(const std::string& section, const std::string& key) const;
  bool GetSectionBool(const std::string& section, const std::string& key) const;

  // The value when present. Otherwise the default, which is also stored: under the key
  // when the section exists, in a new section only when create is set.
  std::string GetSectionValueOrDefault(const std::string& section, const std::string& key,
                                       const std::string& defaultValue, bool create);
  int GetSectionIntOrDefault(const std::string& section, const std::string& key, int defaultValue, bool create);
  bool GetSectionBoolOrDefault(const std::string& section, const std::string& key, bool defaultValue, bool create);

  // "[Cmdline]", then the current section, then "[Global]" (with its default handling).
  std::string GetSetting(const std::string& key, const std::string& defaultValue, bool create);
  int GetSettingInt(const std::string& key, int defaultValue, bool create);
  bool GetSettingBool(const std::string& key, bool defaultValue, bool create);

  // A name without its brackets gets them.
  void SetCurrentSection(const std::string& name);
  const std::string& GetCurrentSection() const { return m_sCurrentSection; }

  void SetSectionValue(const std::string& section, const std::string& key, const std::string& value);
  void SetGlobalValue(const std::string& key, const std::string& value) { SetSectionValue(kGlobalSection, key, value); }
  void SetSectionInt(const std::string& section, const std::string& key, int value);
  void SetGlobalInt(const std::string& key, int value) { SetSectionInt(kGlobalSection, key, value); }
  void SetSectionBool(const std::string& section, const std::string& key, bool value);
  void SetGlobalBool(const std::string& key, bool value) { SetSectionBool(kGlobalSection, key, value); }

  // Copies the section's pairs into target (keys already there keep their values); the
  // number of pairs offered, 0 for a missing section.
  int CopySection(const std::string& section, KeyMap& target) const;
  // Adds a section holding copies of the source's pairs.
  void AddSection(const std::string& name, const KeyMap& source);
  static int CopyPairs(const KeyMap& source, KeyMap& target);
  const SectionMap& GetSections() const { return m_oSections; }

  // White space removed in place.
  static void Trim(char* text);
  static void TrimLeft(char* text);
  static void TrimRight(char* text);

 private:
  void ReadLine(std::string line);

  std::string m_sCurrentSection;
  std::string m_sCmdlineSection = kCmdlineSection;
  SectionMap m_oSections;
  std::string m_sFileName;
  std::string m_sReadingSection = kGlobalSection;
  bool m_bLoaded = false;
};
