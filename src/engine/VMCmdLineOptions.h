#pragma once
// The command-line option model of a virtual machine: option definitions, every
// unambiguous abbreviation of their names, and the values parsed from a command line.
//
// Options are written "-NAME", "/NAME" or bare "NAME", in any case, or abbreviated to any
// prefix that no other option's name or alias shares. Parse errors throw a
// VMCmdLineException pointer whose message ends with the usage text.
#include <map>
#include <memory>
#include <string>
#include <vector>

class VMCmdLine;

// Kinds of an option (combined as flags).
enum VMCmdLineKind : int {
  CMDLINE_SWITCH = 0x00,         // takes no argument
  CMDLINE_VALUE = 0x01,          // one argument; given again, the value is replaced
  CMDLINE_REPEATABLE = 0x02,     // may be given more than once
  CMDLINE_IGNORE_REPEAT = 0x04,  // with 0x02: a repeat is ignored and takes no argument
  CMDLINE_LIST = 0x10,           // every occurrence appends the next token
  CMDLINE_MAP = 0x20,            // every occurrence adds the next two tokens (value, key)
};

// One option definition.
class VMCmdLineArg {
 public:
  VMCmdLineArg(const char* name, int kind, const char* description, const char* alias);
  virtual ~VMCmdLineArg();
  VMCmdLineArg(const VMCmdLineArg&) = default;
  VMCmdLineArg& operator=(const VMCmdLineArg&) = default;

  const std::string& GetName() const { return m_sName; }
  int GetKind() const { return m_iKind; }
  const std::string& GetDescription() const { return m_sDescription; }
  const std::string& GetAlias() const { return m_sAlias; }

  bool ReturnsArray() const { return (m_iKind & CMDLINE_LIST) != 0; }
  bool ReturnsAssociative() const { return (m_iKind & CMDLINE_MAP) != 0; }
  bool TakesArgument() const { return (m_iKind & CMDLINE_VALUE) != 0; }
  bool MayRepeat() const { return (m_iKind & CMDLINE_REPEATABLE) != 0; }
  bool IgnoresRepeat() const { return (m_iKind & CMDLINE_IGNORE_REPEAT) != 0; }

 private:
  std::string m_sName;  // upper-cased
  int m_iKind;
  std::string m_sDescription;
  std::string m_sAlias;  // upper-cased; empty when there is none
};

// The values of one option given on the line.
class VMCmdLineEntry {
 public:
  enum ContainerType { eList = 1, eMap = 2 };

  explicit VMCmdLineEntry(ContainerType type) : m_eType(type) {}
  ContainerType GetContainerType() const { return m_eType; }
  std::map<std::string, std::string>& GetMap() { return m_map; }
  const std::map<std::string, std::string>& GetMap() const { return m_map; }
  std::vector<std::string>& GetList() { return m_list; }
  const std::vector<std::string>& GetList() const { return m_list; }

 private:
  std::map<std::string, std::string> m_map;
  std::vector<std::string> m_list;
  ContainerType m_eType;
};

class VMCmdLineOptions {
 public:
  VMCmdLineOptions();
  virtual ~VMCmdLineOptions();

  // Defines an option; the table keeps longer names after the first name that is not
  // longer (adding A, AB, ABC gives A, ABC, AB).
  void AddOption(const char* name, int kind, const char* description, const char* alias = nullptr);
  bool RemoveOption(const char* name);
  // The definition whose name is exactly name (any case), or null.
  const VMCmdLineArg* FindOption(const char* name) const;

  // Parses a command line; returns the tokens it did not recognise, each followed by " ",
  // and appends them (as written) to unrecognised when given. Throws VMCmdLineException*.
  std::string ParseCommandLine(VMCmdLine& line, std::vector<std::string>* unrecognised);

  // True when the option (its full name) was given.
  bool HasOption(const char* name) const;
  // The value of an option that is neither a list nor a map ("" for a switch or when not
  // given).
  std::string GetOptionValue(const char* name) const;
  // The list of a list option / the map of a map option; null when not given.
  const std::vector<std::string>* GetOptionArray(const char* name) const;
  const std::map<std::string, std::string>* GetOptionMap(const char* name) const;

  // message, "\n", then per option: name "\t" "(-ALIAS)" "\t" description "\n".
  std::string FormatUsage(const char* message) const;

  void ClearParsedValues();
  void BuildAbbreviations();

  const std::vector<VMCmdLineArg>& GetDefinitions() const { return m_definitions; }
  const std::map<std::string, VMCmdLineArg>& GetAbbreviations() const { return m_oAbbrMap; }

 private:
  // The definition a name or abbreviation (upper-cased) stands for, or null.
  const VMCmdLineArg* Resolve(const std::string& upper) const;
  [[noreturn]] void Raise(const char* format, const std::string& name) const;

  std::vector<VMCmdLineArg> m_definitions;
  std::map<std::string, VMCmdLineArg> m_oAbbrMap;
  std::map<std::string, std::unique_ptr<VMCmdLineEntry>> m_values;
};
