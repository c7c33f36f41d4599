#pragma once
// A fresh folder for one test (mkdtemp), removed with everything in it afterwards.
#include "../common/TempFolder.h"

namespace hxos {

class TempFolder : public hxtest::TempFolder {
 public:
  explicit TempFolder(const char* prefix = "hx-os-") : hxtest::TempFolder(prefix) {}
};

using hxtest::ReadAll;
using hxtest::WriteAll;

}  // namespace hxos
