#pragma once
// A fresh folder for one test (mkdtemp) with a registry store of its own in it.
#include <gtest/gtest.h>

#include "../../common/TempFolder.h"
#include "platform/RegistryStore.h"

namespace hxos {

// The canonical form, so paths compare with what the objects resolve.
class TempFolder : public hxtest::TempFolder {
 public:
  TempFolder() : hxtest::TempFolder("hx-os-", true) {}
};

using hxtest::ReadAll;
using hxtest::WriteAll;

// Each test gets its own temporary folder and registry store file.
class OsTest : public ::testing::Test {
 protected:
  void SetUp() override { hx::RegistryStore::SetStorePath(m_oDir.File("registry.db")); }
  void TearDown() override { hx::RegistryStore::SetStorePath(""); }
  TempFolder m_oDir;
};

}  // namespace hxos
