// The template built-ins: formatting a named string block with values, writing a named
// section with its fields filled from a Map, and expanding a whole template file.
#include <cstring>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/AppEnvField.h"
#include "engine/CAppContext.h"
#include "engine/VMFacade.h"
#include "engine/VMHashTable.h"
#include "engine/VMTemplate.h"

namespace builtins::templates {

namespace {

// Field syntax is "$$DocVar", an opening parenthesis, the name and then kFieldEnd, as in
// "$$DocVar(City)$$".
constexpr const char* kFieldMark = "$$DocVar";
constexpr const char* kFieldEnd = ")$$";

// The text of a named text value; false when there is none.
bool NamedText(VMVirtualOpSys& m, const char* name, std::string& text) {
  // Emptied first, so text is "" on both false returns, whatever the caller passed in.
  text.clear();
  AppEnvField* value = m.m_poAppContext ? m.m_poAppContext->GetValue(name) : nullptr;
  if (!value) return false;
  int size = 0;
  // GetString is asked twice: with a null buffer it gives only the size, which sizes the buffer
  // for the second call. A size of zero or less counts as no value.
  if (!value->GetString(nullptr, &size) || size <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  value->GetString(buffer.data(), &size);
  // Copies up to the first zero character, so zero filling at the buffer's end does not reach the
  // text.
  text.assign(buffer.data());
  return true;
}

// The text of one value (false for a type outside the formatting table).
bool ValueText(const VMValueCell& cell, std::string& out) {
  const VMValuePayload& v = cell.v;
  switch (cell.v_type) {
    case DT_NIL: out = "nil"; return true;
    case DT_INTEGER: out = hx::CFormat("%ld", static_cast<long>(v.iValue)); return true;
    // Goes through int32_t and so prints signed: 4294967295 comes out as "-1".
    case DT_DWORD: out = hx::CFormat("%ld", static_cast<long>(static_cast<int32_t>(v.dwValue))); return true;
    case DT_STRING: out = cell.GetStringText() ? cell.GetStringText() : ""; return true;
    // The hour stays on the 24-hour clock and only gets the suffix added: five past one in the
    // afternoon ends in "13:05:00 PM", midnight in "00:00:00 AM".
    case DT_DATETIME: {
      const SYSTEMTIME& st = v.stValue;
      // "PM" from 12:00 on.
      out = hx::CFormat("%02u/%02u/%04u %02u:%02u:%02u %s", static_cast<unsigned>(st.wMonth),
                        static_cast<unsigned>(st.wDay), static_cast<unsigned>(st.wYear),
                        static_cast<unsigned>(st.wHour), static_cast<unsigned>(st.wMinute),
                        static_cast<unsigned>(st.wSecond), st.wHour >= 12 ? "PM" : "AM");
      return true;
    }
    // Two decimals in a width of ten: 3.14159 gives six blanks and "3.14".
    case DT_DOUBLE: out = hx::CFormat("% 10.2f", v.dValue); return true;
    case DT_BYTE: out = v.bValue ? "true" : "false"; return true;
    default: out.clear(); return false;
  }
}

// Every "%" with no "%" beside it.
int CountPlaceholders(const std::string& text) {
  // In "a%b%%" only the first "%" counts, so the result is 1. Both neighbours are looked at, so a
  // run of three adds nothing.
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    bool before = i > 0 && text[i - 1] == '%';
    bool after = i + 1 < text.size() && text[i + 1] == '%';
    if (!before && !after) ++count;
  }
  return count;
}

// A run's own facade: the values a template replaces under an existing name go with it.
class TemplateRunFacade : public VMFacade {
 public:
  TemplateRunFacade() : VMFacade(false, nullptr) {}
  ~TemplateRunFacade() override {
    for (AppEnvField* value : m_vReplacedValues) delete value;
  }

 protected:
  // Only collects. The deletion waits for the destructor, so a replaced value stays valid as long
  // as the facade lives.
  void OnValueReplaced(AppEnvField* old) override { m_vReplacedValues.push_back(old); }

 private:
  std::vector<AppEnvField*> m_vReplacedValues;
};

// Makes a new value that belongs to the caller. Types without a case here, nil among them, give
// null, and the caller leaves such an entry out of the run.
AppEnvField* NamedValueOf(const VMValueCell& value) {
  switch (value.v_type) {
    case DT_INTEGER: return new AppEnvField(static_cast<int>(value.v.iValue));
    case DT_STRING: return new AppEnvField(value.GetStringText() ? value.GetStringText() : "");
    case DT_DATETIME: return new AppEnvField(value.v.stValue);
    case DT_DWORD: return new AppEnvField(value.v.dwValue);
    case DT_DOUBLE: return new AppEnvField(value.v.dValue);
    case DT_BYTE: return new AppEnvField(value.v.bValue != 0);
    default: return nullptr;
  }
}

}  // namespace

// Walks the block once and puts the arguments after the name in place of the lone "%" signs. The
// text "a%b%%" with the value 5 gives "a5b%". Letters after the sign have no meaning, so "%d"
// gives "5d". A missing block, or fewer values than placeholders, gives ""; surplus values are
// ignored.
int TemplateStringFormat(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "TemplateStringFormat");
  if (n < 1) return call.ReturnText("", 0);
  call.CheckType(1, DT_STRING);
  std::string text;
  if (!NamedText(m, call.Text(1), text)) return call.ReturnText("", 0);
  const int values = n - 1;
  if (values < CountPlaceholders(text)) return call.ReturnText("", 0);

  std::string result;
  std::string piece;
  int next = 2;  // the next value's argument number
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '%') {
      result += c;
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      result += '%';
      // Steps over the second "%", which would otherwise be taken as a placeholder of its own.
      ++i;
    } else if (next <= n) {
      // A value without a text form adds nothing but still uses up its placeholder, so the values
      // after it keep their places.
      if (ValueText(call.Arg(next), piece)) result += piece;
      ++next;
    }
  }
  return call.ReturnText(result);
}

// Writes the plain stretches unchanged and looks up each field's name in the Map. In "Hi
// $$DocVar(Name)$$!" the mark is at 3, the parenthesis at 11 and the end at 16, so the name is
// "Name" and the scan goes on at 19, the "!".
int TemplateSectionOutputDirect(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "TemplateSectionOutputDirect");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_HASHTABLE);
  CAppContext* context = m.m_poAppContext;
  std::string text;
  if (!context || !NamedText(m, call.Text(1), text)) return call.Done();
  auto* map = static_cast<VMHashTable*>(call.Arg(2).v.pNative);

  size_t cursor = 0;
  std::string piece;
  for (;;) {
    size_t mark = text.find(kFieldMark, cursor);
    if (mark == std::string::npos) break;
    if (mark > cursor) context->Write(text.substr(cursor, mark - cursor).c_str());
    size_t open = text.find('(', mark + strlen(kFieldMark));
    size_t close = open == std::string::npos ? std::string::npos : text.find(kFieldEnd, open + 1);
    if (close == std::string::npos) {
      // A field without its name's end: the rest of the text is written as it is.
      cursor = mark;
      break;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    // Moved past the field before the skip below, so each round makes progress and a field without
    // a value vanishes from the output.
    cursor = close + strlen(kFieldEnd);
    if (name.empty() || !map || map->GetCount() == 0) continue;
    VMValueCell key;
    key.MakeString(m.NewStringFromText(name.c_str()));
    const VMValueCell* value = map->Find(key);
    if (value && ValueText(*value, piece) && !piece.empty()) context->Write(piece.c_str());
  }
  if (cursor < text.size()) context->Write(text.substr(cursor).c_str());
  return call.Done();
}

// Expands the file in a nested engine with its own facade, which sees the Map's entries as named
// values. Text in the second argument names the output file; when it is empty, the name comes back
// from the processor.
int RunTemplateFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RunTemplateFile");
  call.CheckCount(3);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_HASHTABLE);
  // Relative names are the engine's, not the process's: its current directory.
  std::string templatePath = m.ResolvePath(call.Text(1));
  VMValueCell& outputCell = call.Arg(2);
  auto* map = static_cast<VMHashTable*>(call.Arg(3).v.pNative);

  {
    AppEnvFieldMap values;  // outlives the facade it is attached to
    TemplateRunFacade facade;
    facade.AttachValueMap(&values, false);
    // The nested engine starts where this one stands, whichever thread made it.
    facade.GetCore().GetMachine().SetCurrentDirectory(m.GetCurrentDirectory());
    facade.GetCore().GetInterpreter().SetDebuggerHook(nullptr);
    facade.m_poDebuggerHook = nullptr;

    // The loop reads an entry before it first calls Next, so it needs a Map that is not empty.
    if (map && map->GetCount() > 0) {
      VMHashTableIterator it(map);
      do {
        const VMValueCell* key = it.GetKey();
        const VMValueCell* value = it.GetValue();
        if (!key || !value || key->v_type != DT_STRING || !key->GetStringText()) continue;
        if (AppEnvField* field = NamedValueOf(*value)) {
          // A refused field still belongs to this routine and is freed here; the accepted ones are
          // freed with the map below.
          if (!facade.SetValue(key->GetStringText(), field)) delete field;
        }
      } while (it.Next());
    }

    std::vector<char> output(VMTemplateProcessor::kMaxPath, '\0');
    std::string given = outputCell.GetStringText() ? outputCell.GetStringText() : "";
    std::string outputPath = given.empty() ? given : m.ResolvePath(given);
    VMTemplateProcessor processor(facade);
    processor.ProcessTemplate(templatePath.c_str(), given.empty() ? output.data() : outputPath.data(),
                              given.empty() ? output.size() : outputPath.size() + 1);
    if (given.empty()) {
      // The temporary file's name goes back into the script's text when it has room.
      const std::string& made = processor.GetOutputPath();
      VMStringBlock* block = outputCell.v.pString;
      // The closing zero needs room too: with a capacity of 10 a name of nine characters is
      // copied, one of ten is not.
      if (!made.empty() && block && block->m_pszText && block->m_iCapacity > 0 &&
          made.size() < static_cast<size_t>(block->m_iCapacity)) {
        // The characters are written straight into the block, so a length remembered from the old
        // text would no longer match.
        block->ForgetLength();
        memcpy(block->m_pszText, made.c_str(), made.size());
        block->m_pszText[made.size()] = '\0';
      }
    }

    // Declared after the facade, so the lock is released before the facade that holds it is
    // destroyed.
    std::lock_guard<std::recursive_mutex> lock(facade.GetLock());
    // The map holds bare pointers, so its values are deleted by hand before the entries go.
    for (auto& entry : values) delete entry.second;
    values.clear();
  }
  return call.ReturnInteger(1);
}

}  // namespace builtins::templates
