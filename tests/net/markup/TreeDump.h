#pragma once
// Test helpers: a text dump of a markup tree and a recorder of parser errors.
#include <string>
#include <utility>
#include <vector>

#include "net/markup/VMParser.h"

namespace markup_test {

// One line per node, two spaces of indent per level:
//   <name a="text" n=5 e>   an element with its attributes (e: no value)
//   "text"                  character data      !--text   a comment
//   CDATA text              a CDATA section     !text     a declaration
//   ?text                   a processing instruction
inline void DumpNode(const VMParserObject* node, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  switch (node->GetType()) {
    case VMParserObject::kElement: {
      auto* element = static_cast<const VMParserElement*>(node);
      out += "<";
      out += element->GetText();
      for (int i = 0; i < element->GetAttributeCount(); ++i) {
        const VMAttribute* a = element->GetAttribute(i);
        out += " ";
        out += a->GetText();
        if (a->GetValueKind() == VMAttribute::kTextValue) out += "=\"" + std::string(a->GetValueText()) + "\"";
        else if (a->GetValueKind() == VMAttribute::kIntValue) out += "=" + std::string(a->GetValueText());
      }
      out += ">\n";
      for (int i = 0; i < element->GetChildCount(); ++i) DumpNode(element->GetChild(i), depth + 1, out);
      return;
    }
    case VMParserObject::kText: out += "\"" + std::string(node->GetText()) + "\""; break;
    case VMParserObject::kRawText: out += "raw \"" + std::string(node->GetText()) + "\""; break;
    case VMParserObject::kComment: out += "!--" + std::string(node->GetText()); break;
    case VMParserObject::kCData: out += "CDATA " + std::string(node->GetText()); break;
    case VMParserObject::kMarkup: out += "!" + std::string(node->GetText()); break;
    case VMParserObject::kProcessingInstruction: out += "?" + std::string(node->GetText()); break;
    default: out += "bare"; break;
  }
  out += "\n";
}

// The children of the root.
inline std::string Dump(const VMParser& parser) {
  std::string out;
  const VMParserElement& root = parser.GetRoot();
  for (int i = 0; i < root.GetChildCount(); ++i) DumpNode(root.GetChild(i), 0, out);
  return out;
}

struct Reported {
  int number;
  std::string message;
  int line;
  int column;
};

class ErrorLog {
 public:
  explicit ErrorLog(VMParser& parser) { parser.SetErrorHandler(&ErrorLog::Handler, this); }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const Reported& r : m_vReported) numbers.push_back(r.number);
    return numbers;
  }
  const std::vector<Reported>& All() const { return m_vReported; }
  void Clear() { m_vReported.clear(); }

 private:
  static void Handler(int number, const char* message, int line, int column, void* data) {
    static_cast<ErrorLog*>(data)->m_vReported.push_back({number, message, line, column});
  }
  std::vector<Reported> m_vReported;
};

}  // namespace markup_test
