#pragma once
// Helpers shared by the value, machine and bytecode tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VMValueCell.h"
#include "engine/VMVirtualMachine.h"

// Everything the engine printed on standard error while it lived.
class CapturedOutput {
 public:
  CapturedOutput() { testing::internal::CaptureStderr(); }
  ~CapturedOutput() {
    if (!m_bTaken) testing::internal::GetCapturedStderr();
  }
  std::string Take() {
    m_bTaken = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool m_bTaken = false;
};

// A collection of value cells standing in for the engine's collections: copies by value
// assignment, counts its deaths, empties itself when closed.
class TestCollection : public VMNativeObject {
 public:
  TestCollection(int32_t type, int* deaths = nullptr) : VMNativeObject(type), m_piDeaths(deaths) {}
  ~TestCollection() override {
    if (m_piDeaths) ++*m_piDeaths;
  }
  void Add(const VMValueCell& value) {
    m_vElements.emplace_back();
    AssignValue(m_vElements.back(), value);
  }
  bool CopyElementsFrom(const VMNativeObject& source) override {
    const auto* other = dynamic_cast<const TestCollection*>(&source);
    if (!other) return false;
    std::vector<VMValueCell> copy = other->m_vElements;  // shares while it copies
    m_vElements.clear();
    for (const VMValueCell& e : copy) Add(e);
    return true;
  }
  int32_t GetElementCount() const override { return static_cast<int32_t>(m_vElements.size()); }

  std::vector<VMValueCell> m_vElements;

 protected:
  void OnClose() override { m_vElements.clear(); }

 private:
  int* m_piDeaths;
};

// A machine initialised for a test, current on the test's thread while it lives.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_oMachine.InitRuntime(256, 0), 1);
    m_poPrevious = VMVirtualMachine::SetCurrentMachine(&m_oMachine);
    m_oMachine.SetInterpreter(&m_oState);
  }
  void TearDown() override { VMVirtualMachine::SetCurrentMachine(m_poPrevious); }

  VMValueCell Text(const char* text) {
    VMValueCell cell;
    cell.MakeString(m_oMachine.NewStringFromText(text));
    return cell;
  }

  VMInterpreterState m_oState;
  VMVirtualMachine m_oMachine;
  VMVirtualMachine* m_poPrevious = nullptr;
};
