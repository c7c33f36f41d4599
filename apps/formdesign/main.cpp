// formdesign IN.form [--save OUT.form] [--xml OUT.xml]
// Loads a form design (skipping lines it does not know), then stores it as a design file
// and/or writes its XML form document. Exit 0 on success, 1 on a refused or unreadable
// input or a failed write, 2 on bad arguments; every failure prints its text.
#include <cstdio>
#include <cstring>
#include <string>

#include "designer/model/ControlItems.h"
#include "designer/model/DesignFile.h"
#include "designer/model/DiagramEntityContainer.h"
#include "designer/model/FormExport.h"
#include "designer/model/TextFile.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: formdesign IN.form [--save OUT.form] [--xml OUT.xml]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string input = argv[1];
  std::string savePath, xmlPath;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
      savePath = argv[++i];
    } else if (std::strcmp(argv[i], "--xml") == 0 && i + 1 < argc) {
      xmlPath = argv[++i];
    } else {
      return Usage();
    }
  }
  CDiagramEntityContainer container(nullptr, kFormMode);
  std::string error;
  if (!hx::LoadDesignFile(container, input, &hx::CreateControlFromLine, &error)) {
    std::fprintf(stderr, "formdesign: %s\n", error.c_str());
    return 1;
  }
  if (!savePath.empty() && !hx::StoreDesignFile(container, savePath, &error)) {
    std::fprintf(stderr, "formdesign: %s: %s\n", savePath.c_str(), error.c_str());
    return 1;
  }
  if (!xmlPath.empty()) {
    // The document's own bytes, its elements joined (the golden export the reader's tests
    // read); the designer's Export adds a line end per element on top of these.
    CTextFile file("xml");
    if (!file.WriteStringToFile(xmlPath, hx::ExportXmlFormText(container))) {
      std::fprintf(stderr, "formdesign: %s: %s\n", xmlPath.c_str(), file.GetErrorMessage().c_str());
      return 1;
    }
  }
  return 0;
}
