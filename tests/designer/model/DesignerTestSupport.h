#pragma once
// Fixtures shared by the design-model tests: an item factory of plain and line items, a
// report-mode item, a locale switch, and resets of the process-wide counters.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "designer/model/DiagramEntity.h"
#include "designer/model/DiagramLine.h"

namespace designtest {

inline std::string DataPath(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/designer/data/" + name; }

inline CDiagramEntity* PlainOrLine(const std::string& line) {
  if (CDiagramEntity* item = CDiagramEntity::CreateFromString(line)) return item;
  return CDiagramLine::CreateLineFromString(line);
}

// A report object as the report designer makes them: the base item in report mode.
class CReportTestItem : public CDiagramEntity {
 public:
  CReportTestItem() : CDiagramEntity(kReportMode) { SetType("report_box"); }
  CDiagramEntity* Clone() const override {
    auto* clone = new CReportTestItem();
    clone->Copy(this);
    return clone;
  }
};

// A form item of a kind with a name pattern (buttons are kind 10).
class CButtonTestItem : public CDiagramEntity {
 public:
  CButtonTestItem() { SetType("button"); }
  int32_t GetControlKind() const override { return 10; }
  CDiagramEntity* Clone() const override {
    auto* clone = new CButtonTestItem();
    clone->Copy(this);
    return clone;
  }
};

inline CDiagramEntity* MakeItem(double l, double t, double r, double b, const std::string& name = std::string(),
                                int32_t group = 0) {
  auto* item = new CDiagramEntity();
  item->SetRect(l, t, r, b);
  item->SetName(name);
  item->SetGroup(group);
  return item;
}

// Switches the whole process to a locale for one scope (the failure is a missing install
// step, not a reason to skip).
class CLocaleScope {
 public:
  explicit CLocaleScope(const char* name) {
    m_sPrevious = setlocale(LC_ALL, nullptr);
    m_bOk = setlocale(LC_ALL, name) != nullptr;
    EXPECT_TRUE(m_bOk) << name << " is missing: run scripts/install-deps.sh";
  }
  ~CLocaleScope() { setlocale(LC_ALL, m_sPrevious.c_str()); }
  bool Ok() const { return m_bOk; }

 private:
  std::string m_sPrevious;
  bool m_bOk = false;
};

// Every test starts from fresh counters.
class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::ResetDefaultControlNames();
    hx::ResetGroupNumbers();
  }
};

}  // namespace designtest
