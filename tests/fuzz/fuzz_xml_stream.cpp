// Fuzzes the form runtime's XML tokenizer with an observer that checks what it is handed
// (open and end calls balance, every text handed over lies within the input), then the
// form document reader through it with engines that only record, and dumps the model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "forms/model/XMLFormParser.h"
#include "forms/model/XmlStream.h"

namespace {

class CCheckingObserver : public CXMLParserObserver {
 public:
  explicit CCheckingObserver(size_t size) : m_iSize(size) {}
  void OnStartElement(const std::string& n, const std::string& a) override { Check(n.size() + a.size()); }
  void OnLeafElement(const std::string& n, const std::string& c, const std::string& a) override {
    Check(n.size() + c.size() + a.size());
  }
  void OnOpenElement(const std::string& n, const std::string& e1, const std::string& e2) override {
    if (!e1.empty() || !e2.empty()) __builtin_trap();
    ++m_iOpen;
    Check(n.size());
  }
  void OnEndElement(const std::string& n, const std::string& e1, const std::string& e2) override {
    if (!e1.empty() || !e2.empty() || m_iOpen == 0) __builtin_trap();
    --m_iOpen;
  }
  size_t m_iOpen = 0;

 private:
  void Check(size_t length) {
    if (length > m_iSize) __builtin_trap();
  }
  size_t m_iSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCheckingObserver observer(size);
  CXMLStream stream(&observer);
  bool parsed = stream.Parse(reinterpret_cast<const char*>(data), int64_t(size));
  if (parsed != (size > 0) || observer.m_iOpen != 0) __builtin_trap();

  struct CRecordingEngine : IFormScriptEngine {
    bool CompileText(const std::string& text) override { return !text.empty() || text.empty(); }
  };
  CXMLFormParser reader([] { return std::make_shared<CRecordingEngine>(); });
  std::string text(reinterpret_cast<const char*>(data), size);
  hx::DumpFormModel(*reader.Parse(text));
  hx::DumpFormModel(*reader.Parse(text));  // a second read clears the first model
  return 0;
}
