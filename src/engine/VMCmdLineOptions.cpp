/*
 * Keeps the option definitions and turns the tokens of a VMCmdLine into stored values.
 * ParseCommandLine drops earlier results, rebuilds the abbreviation map and then walks the tokens,
 * so options must be added before it runs. Values are stored under the option's full upper-case
 * name, and the getters read them afterwards. Errors leave as a thrown VMCmdLineException pointer,
 * which the catcher has to delete.
 */
#include "engine/VMCmdLineOptions.h"

#include <cstdio>

#include "engine/VMCmdLine.h"
#include "engine/VMCmdLineException.h"

namespace {

// Changes ASCII letters only, so matching does not depend on the locale; null becomes the empty
// text.
std::string Upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Reports in debug builds only and does not stop the program, so callers go on to their own
// fallback.
void Assertion(const char* expression, int line) {
#ifndef NDEBUG
  fprintf(stderr, "Assertion failed: %s (%s, %d)\n", expression, "VMCmdLineOptions.cpp", line);
#else
  (void)expression;
  (void)line;
#endif
}

}  // namespace

VMCmdLineArg::VMCmdLineArg(const char* name, int kind, const char* description, const char* alias)
    : m_sName(Upper(name)), m_iKind(kind), m_sDescription(description ? description : ""), m_sAlias(Upper(alias)) {}

VMCmdLineArg::~VMCmdLineArg() = default;

VMCmdLineOptions::VMCmdLineOptions() = default;

VMCmdLineOptions::~VMCmdLineOptions() = default;

void VMCmdLineOptions::AddOption(const char* name, int kind, const char* description, const char* alias) {
  if (!name || !*name) return;
  VMCmdLineArg arg(name, kind, description, alias);
  for (auto it = m_definitions.begin(); it != m_definitions.end(); ++it) {
    if (it->GetName().size() <= arg.GetName().size()) {
      m_definitions.insert(it + 1, arg);
      return;
    }
  }
  m_definitions.push_back(arg);
}

bool VMCmdLineOptions::RemoveOption(const char* name) {
  const std::string upper = Upper(name);
  m_values.erase(upper);
  m_oAbbrMap.erase(upper);
  for (auto it = m_definitions.begin(); it != m_definitions.end(); ++it) {
    if (it->GetName() == upper) {
      m_definitions.erase(it);
      return true;
    }
  }
  return false;
}

const VMCmdLineArg* VMCmdLineOptions::FindOption(const char* name) const {
  const std::string upper = Upper(name);
  for (const VMCmdLineArg& arg : m_definitions)
    if (arg.GetName() == upper) return &arg;
  // A pointer returned from here refers into the definitions, so adding or removing an option
  // makes it stale.
  return nullptr;
}

const VMCmdLineArg* VMCmdLineOptions::Resolve(const std::string& upper) const {
  // Until BuildAbbreviations has run the map is empty, and only a full name is found.
  auto it = m_oAbbrMap.find(upper);
  if (it != m_oAbbrMap.end()) return &it->second;
  return FindOption(upper.c_str());
}

void VMCmdLineOptions::ClearParsedValues() {
  m_values.clear();
  m_oAbbrMap.clear();
}

// Every full name and alias stands for its option; so does every shorter prefix of one
// that no name or alias of another option begins with. Full names and aliases win over
// abbreviations of other options.
void VMCmdLineOptions::BuildAbbreviations() {
  if (!m_oAbbrMap.empty()) Assertion("m_oAbbrMap.size() == 0", __LINE__);
  struct Name {
    std::string text;
    size_t index;
  };
  std::vector<Name> names;
  for (size_t i = 0; i < m_definitions.size(); ++i) {
    names.push_back({m_definitions[i].GetName(), i});
    if (!m_definitions[i].GetAlias().empty()) names.push_back({m_definitions[i].GetAlias(), i});
  }
  // emplace keeps the first entry for a key, so putting in all complete names before any prefix is
  // what lets them win.
  for (const Name& n : names) m_oAbbrMap.emplace(n.text, m_definitions[n.index]);
  for (const Name& n : names) {
    // With OUTPUT and OUTDIR, OUTPUT gets OUTPU and OUTP; OUT is shared and ends the loop. Names
    // are not empty here, so size() - 1 cannot wrap, and a one-letter name has no prefixes.
    for (size_t len = n.text.size() - 1; len >= 1; --len) {
      const std::string prefix = n.text.substr(0, len);
      bool shared = false;
      for (const Name& other : names)
        if (other.index != n.index && StartsWith(other.text, prefix)) shared = true;
      if (shared) break;  // every shorter prefix is shared as well
      m_oAbbrMap.emplace(prefix, m_definitions[n.index]);
    }
  }
}

// Does not return. The format must contain "%s", which is replaced by the name: "%s requires
// argument" with OUT gives "OUT requires argument".
void VMCmdLineOptions::Raise(const char* format, const std::string& name) const {
  std::string message;
  size_t at = std::string(format).find("%s");
  message.assign(format, at);
  message += name;
  message += format + at + 2;
  throw new VMCmdLineException(message.c_str(), this);
}

std::string VMCmdLineOptions::ParseCommandLine(VMCmdLine& line, std::vector<std::string>* unrecognised) {
  ClearParsedValues();
  BuildAbbreviations();
  std::string result;
  // This is the last index, not a count, hence the <= below.
  const int last = line.GetTokenCount();
  for (int i = 0; i <= last; ++i) {
    const std::string token = line.GetToken(i);
    std::string key = token;
    // Only one leading sign comes off, so "--OUT" is looked up as "-OUT". A token without a sign
    // can name an option too.
    if (!key.empty() && (key[0] == '-' || key[0] == '/')) key.erase(0, 1);
    key = Upper(key.c_str());
    auto found = m_oAbbrMap.find(key);
    if (found == m_oAbbrMap.end()) {
      if (unrecognised) unrecognised->push_back(token);
      // Unknown tokens are returned in their original spelling, each followed by a blank.
      result += token;
      result += " ";
      continue;
    }
    const VMCmdLineArg& d = found->second;
    auto entry = m_values.find(d.GetName());
    if (entry != m_values.end()) {
      if (!d.MayRepeat()) Raise("%s can only be specified once\r\n", key);
      if (d.IgnoresRepeat()) continue;
    } else {
      auto type = d.ReturnsAssociative() ? VMCmdLineEntry::eMap : VMCmdLineEntry::eList;
      // The entry is made even for an option without arguments; its presence is what HasOption
      // tests.
      entry = m_values.emplace(d.GetName(), std::make_unique<VMCmdLineEntry>(type)).first;
    }
    VMCmdLineEntry& values = *entry->second;
    if (d.ReturnsArray()) {
      if (i + 1 > last) Raise("%s requires argument\r\n", d.GetName());
      // The next token is taken as it stands, even if it looks like an option, and the index moves
      // past it. With last = 1, an option at 0 may take token 1, while one at 1 raises the error.
      values.GetList().push_back(line.GetToken(++i));
    } else if (d.ReturnsAssociative()) {
      if (i + 2 > last) Raise("%s requires 2 arguments\r\n", d.GetName());
      // The value comes before its key: after the option, the tokens "1" and "X" store X with the
      // value 1.
      std::string value = line.GetToken(i + 1);
      std::string mapKey = line.GetToken(i + 2);
      values.GetMap().emplace(mapKey, value);  // an existing key keeps its first value
      i += 2;
    } else if (d.TakesArgument()) {
      if (i + 1 > last) Raise("%s requires argument\r\n", d.GetName());
      // Cleared first, so a repeat that gets this far replaces the earlier value.
      values.GetList().clear();
      values.GetList().push_back(line.GetToken(++i));
    }
  }
  return result;
}

bool VMCmdLineOptions::HasOption(const char* name) const { return m_values.count(Upper(name)) != 0; }

std::string VMCmdLineOptions::GetOptionValue(const char* name) const {
  const std::string upper = Upper(name);
  const VMCmdLineArg* arg = Resolve(upper);
  if (!arg) return std::string();
  if (arg->ReturnsArray() || arg->ReturnsAssociative()) {
    Assertion("!oArgument.ReturnsArray() && !oArgument.ReturnsAssociative()", __LINE__);
    return std::string();
  }
  auto it = m_values.find(upper);
  // An option not given and one given without a value both read as empty text.
  if (it == m_values.end() || it->second->GetList().empty()) return std::string();
  return it->second->GetList().front();
}

const std::vector<std::string>* VMCmdLineOptions::GetOptionArray(const char* name) const {
  const VMCmdLineArg* arg = Resolve(Upper(name));
  if (!arg) return nullptr;
  if (!arg->ReturnsArray()) {
    Assertion("oArgument.ReturnsArray()", __LINE__);
    return nullptr;
  }
  // Resolve also accepts an alias or abbreviation, so the lookup uses the full name under which
  // values are stored. The returned list belongs to this object and goes away with the next parse.
  auto it = m_values.find(arg->GetName());
  return it == m_values.end() ? nullptr : &it->second->GetList();
}

const std::map<std::string, std::string>* VMCmdLineOptions::GetOptionMap(const char* name) const {
  const VMCmdLineArg* arg = Resolve(Upper(name));
  if (!arg) return nullptr;
  if (!arg->ReturnsAssociative()) {
    Assertion("oArgument.ReturnsAssociative()", __LINE__);
    return nullptr;
  }
  // Null here means the option was not given; callers get the same result for an unknown name or
  // an option of another kind.
  auto it = m_values.find(arg->GetName());
  return it == m_values.end() ? nullptr : &it->second->GetMap();
}

std::string VMCmdLineOptions::FormatUsage(const char* message) const {
  std::string out = message ? message : "";
  out += "\n";
  for (const VMCmdLineArg& arg : m_definitions) {
    out += arg.GetName();
    out += "\t";
    if (!arg.GetAlias().empty()) out += "(-" + arg.GetAlias() + ")";
    // The second tab is written without an alias too, which keeps descriptions in the third
    // column, as in OUT, (-O), text.
    out += "\t";
    out += arg.GetDescription();
    out += "\n";
  }
  return out;
}
