#pragma once
// Shell dialogs that the user cancels, every one: fakes that answer one dialog derive from
// this and override it alone.
#include <string>
#include <vector>

#include "ui/ShellSeams.h"

class CRefusingShellDialogs : public hx::ui::IShellDialogs {
 public:
  bool ChooseColor(QWidget*, COLORREF, uint32_t, COLORREF*) override { return false; }
  bool OpenFiles(QWidget*, const std::string&, const std::string&, const std::string&, uint32_t,
                 std::vector<std::string>*) override {
    return false;
  }
  bool SaveFile(QWidget*, const std::string&, const std::string&, const std::string&, const std::string&, uint32_t,
                std::string*) override {
    return false;
  }
  bool ChooseFolder(QWidget*, const std::string&, const std::string&, uint32_t, std::string*) override {
    return false;
  }
};
