// Fuzzes the template reader: the input is a template file, expanded for a facade with
// named values (sections, string blocks and fields land among them and are read back).
// Script blocks are parsed and their lines collected, but not compiled: the compiler has
// a fuzz target of its own, and a script may loop for ever.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/AppEnvField.h"
#include "engine/VMFacade.h"
#include "engine/VMTemplate.h"
#include "platform/Paths.h"

namespace {

class FuzzProcessor : public VMTemplateProcessor {
 public:
  using VMTemplateProcessor::VMTemplateProcessor;

 protected:
  bool CompileAndRunBlock(const std::string& script, const std::string& entry) override {
    return !script.empty() && !entry.empty();
  }
};

std::string FilePath(const char* what) {
  return hx::TempFolder() + "fuzz_template_" + what + "_" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppEnvFieldMap values;  // outlives the facade that owns its values
  static VMFacade facade(false, nullptr);
  static bool attached = [] {
    facade.AttachValueMap(&values, true);
    return true;
  }();
  (void)attached;
  static const std::string input = FilePath("in");
  static const std::string output = FilePath("out");

  FILE* f = fopen(input.c_str(), "wbe");
  if (!f) return 0;
  if (size) fwrite(data, 1, size, f);
  fclose(f);

  facade.SetValue("x", new AppEnvField(42));
  facade.SetValue("t", new AppEnvField("text"));
  FuzzProcessor processor(facade);
  char path[VMTemplateProcessor::kMaxPath];
  snprintf(path, sizeof path, "%s", output.c_str());
  processor.ProcessTemplate(input.c_str(), path, sizeof path);

  // The reader on its own, line by line.
  f = fopen(input.c_str(), "rbe");
  if (f) {
    VMTemplateLineReader reader(f);
    std::string line;
    std::string directive;
    std::string name;
    while (reader.ReadLine(line) == VMTemplateLineReader::kLine) {
      if (vmtemplate::ExtractDirective(line, directive)) {
        vmtemplate::ExtractName(directive, '(', ')', name);
        vmtemplate::ExtractName(directive, '[', ']', name);
      }
    }
    fclose(f);
  }
  facade.ClearValues();
  unlink(output.c_str());
  unlink(input.c_str());
  return 0;
}
