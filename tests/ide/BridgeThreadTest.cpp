// The bridge under engine-like threads that report as the interpreter does: report
// mutex held from OnLine until the wait on the continue event returns. One report at a
// time; Continue releases exactly the stopped one; shutdown ends a stopped report and one
// still waiting for the mutex.
#include <atomic>
#include <thread>

#include "IdeTestSupport.h"
#include "builtins/BuiltinTable.h"
#include "editor/TextBufferTypes.h"
#include "ide/DebuggerBridge.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/VariablesPane.h"
#include "engine/VMFacade.h"
#include "engine/VMValueType.h"

namespace {

class BridgeThreadTest : public IdeTest {
 protected:
  void SetUp() override {
    IdeTest::SetUp();
    m_sPath = WriteFile("bridge.orvin", "a = 1;\r\nb = 2;\r\nc = 3;\r\nd = 4;\r\n");
    auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(m_sPath)));
    ASSERT_NE(pDocument, nullptr);
    pDocument->GetBuffer().ChangeLineFlag(2, LINE_BREAK_POINT, true, true);
    m_pBridge = Frame()->GetBridge();
    m_pBridge->ResetBridgeForRun(false, QString::fromStdString(m_sPath));
  }
  // One report as the interpreter makes it; true when the run goes on afterwards.
  bool Report(int nLine) {
    std::lock_guard<std::recursive_mutex> lock(m_pBridge->GetReportMutex());
    m_pBridge->OnLine(0, m_sPath.c_str(), nLine);
    m_pBridge->WaitForContinue();
    return m_pBridge->GetStopFlag() == 0;
  }

  std::string m_sPath;
  CDebuggerBridge* m_pBridge = nullptr;
};

TEST_F(BridgeThreadTest, OneReportAtATimeAndContinueReleasesTheStoppedOne) {
  std::atomic<int> nDoneA{0}, nDoneB{0};
  std::thread a([&] { nDoneA = Report(3) ? 1 : 2; });
  ASSERT_TRUE(PumpUntil([&] { return m_pBridge->IsStopped(); }));
  std::thread b([&] { nDoneB = Report(1) ? 1 : 2; });
  // b waits for the mutex; a plain line of b cannot release a.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(nDoneA.load(), 0);
  EXPECT_EQ(nDoneB.load(), 0);
  m_pBridge->ContinueRun();
  ASSERT_TRUE(PumpUntil([&] { return nDoneA && nDoneB; }));
  EXPECT_EQ(nDoneA.load(), 1);
  EXPECT_EQ(nDoneB.load(), 1);
  EXPECT_FALSE(m_pBridge->IsStopped());
  // A second Continue has nothing to release and leaves no signal behind.
  m_pBridge->ContinueRun();
  EXPECT_FALSE(m_pBridge->WaitForContinue(50));
  a.join();
  b.join();
}

TEST_F(BridgeThreadTest, ShutdownEndsAStoppedReportAndOneWaitingForTheMutex) {
  std::atomic<int> nDoneA{0}, nDoneB{0};
  std::thread a([&] { nDoneA = Report(3) ? 1 : 2; });
  ASSERT_TRUE(PumpUntil([&] { return m_pBridge->IsStopped(); }));
  std::thread b([&] { nDoneB = Report(1) ? 1 : 2; });
  Frame()->close();
  // No pumping from here: the released threads must not need the GUI thread.
  a.join();
  b.join();
  EXPECT_EQ(nDoneA.load(), 2);  // ended by the stop flag
  EXPECT_EQ(nDoneB.load(), 2);
}

TEST_F(BridgeThreadTest, AResetEmptiesTheTablesAndTheCallStack) {
  m_pBridge->AddLocals("F", {"x"});
  m_pBridge->AddParameters("F", {"p"});
  m_pBridge->AddFunctionName(0, 1, "F");
  m_pBridge->PushCall(0, 1);
  ASSERT_EQ(m_pBridge->GetCallStackNames(), (std::vector<std::string>{"F"}));
  m_pBridge->ResetBridgeForRun(true, QString::fromStdString(m_sPath));
  EXPECT_TRUE(m_pBridge->GetLocalsTable().empty());
  EXPECT_TRUE(m_pBridge->GetParametersTable().empty());
  EXPECT_TRUE(m_pBridge->GetFunctionNameTable().empty());
  EXPECT_TRUE(m_pBridge->GetCallStack().empty());
  EXPECT_EQ(m_pBridge->GetSingleStep(), 1);
  EXPECT_EQ(m_pBridge->GetNoMoreStops(), 0);
}

TEST_F(BridgeThreadTest, ALineReportedTwiceInARowRunsOn) {
  // Line 2 has no flag of its own; its second report sees only the bridge's mark.
  std::atomic<int> nDone{0};
  std::thread a([&] {
    Report(2);
    Report(2);
    nDone = 1;
  });
  ASSERT_TRUE(PumpUntil([&] { return nDone.load() == 1; }));
  a.join();
  EXPECT_FALSE(m_pBridge->IsStopped());
}

TEST_F(BridgeThreadTest, AStopShowsAGlobalWithALongNameWhole) {
  // Scripts cannot spell a name this long; the machine's dictionary holds any length.
  VMFacade facade(false, nullptr);
  ASSERT_TRUE(facade.CompileText("Debug()\n{\n  return 0;\n}\n"));
  auto& machine = facade.GetCore().GetMachine();
  const std::string sName(300, 'g');
  VMVarBlock* pEntry = machine.FindOrAddSymbol(machine.GetGlobalDictionary(), sName.c_str(), 3);
  ASSERT_NE(pEntry, nullptr);
  pEntry->Value().v_type = DT_INTEGER;
  pEntry->Value().v.iValue = 5;
  m_pBridge->m_poCore = &facade.GetCore();
  std::thread a([&] { Report(3); });
  const bool bStopped = PumpUntil([&] { return m_pBridge->IsStopped(); });
  QTreeWidgetItem* pGlobals = Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kGlobalRoot);
  // The row's texts are read while the run is stopped: the panes clear once it goes on.
  QStringList row;
  for (int i = 0; pGlobals && i < pGlobals->childCount(); ++i)
    if (pGlobals->child(i)->text(0).startsWith(QLatin1Char('g')))
      row = QStringList{pGlobals->child(i)->text(0), pGlobals->child(i)->text(1), pGlobals->child(i)->text(2)};
  m_pBridge->ContinueRun();
  a.join();
  m_pBridge->m_poCore = nullptr;
  ASSERT_TRUE(bStopped);
  EXPECT_EQ(row, (QStringList{QString::fromStdString(sName), "Integer", "5"}));
}

TEST_F(BridgeThreadTest, AStopWalksTheGlobalsWithEveryBuiltInBound) {
  // Built-ins get their entries when first looked up; the pane's walk of the globals must
  // meet the dictionary whole, as if every one had been registered at start-up.
  VMFacade facade(false, nullptr);
  ASSERT_TRUE(facade.CompileText("Debug()\n{\n  return StringLength(\"ab\");\n}\n"));
  auto& machine = facade.GetCore().GetMachine();
  ASSERT_LT(machine.CountBoundDeferred(), builtins::kBuiltinCount);
  VMVarBlock* pEntry = machine.FindOrAddSymbol(machine.GetGlobalDictionary(), "shown", 3);
  pEntry->Value().v_type = DT_INTEGER;
  pEntry->Value().v.iValue = 7;
  m_pBridge->m_poCore = &facade.GetCore();
  std::thread a([&] { Report(3); });
  const bool bStopped = PumpUntil([&] { return m_pBridge->IsStopped(); });
  const int nBound = machine.CountBoundDeferred();
  QStringList names;
  QTreeWidgetItem* pGlobals = Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kGlobalRoot);
  for (int i = 0; pGlobals && i < pGlobals->childCount(); ++i) names << pGlobals->child(i)->text(0);
  m_pBridge->ContinueRun();
  a.join();
  m_pBridge->m_poCore = nullptr;
  ASSERT_TRUE(bStopped);
  EXPECT_EQ(nBound, builtins::kBuiltinCount);
  // Code values show no row: the pane lists the displayable globals only.
  EXPECT_TRUE(names.contains("shown")) << names.join(',').toStdString();
  EXPECT_FALSE(names.contains("StringLength"));
}

}  // namespace
