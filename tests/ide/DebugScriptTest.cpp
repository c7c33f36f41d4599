// Debug Script end to end: a breakpoint stops the run, the panes show the stop, Continue
// and Run On release it, a second debug run is refused, and shutdown ends a stopped run.
#include <QMenu>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>

#include "DetailRows.h"
#include "IdeTestSupport.h"
#include "db/DbTestSupport.h"
#include "editor/TextBufferTypes.h"
#include "ide/DebuggerBridge.h"
#include "ide/IdeCommands.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/OrvinScriptView.h"
#include "ide/ScriptRun.h"
#include "ide/VariablesDisplay.h"
#include "ide/VariablesPane.h"
#include "engine/VMHashTable.h"
#include "engine/VMQueue.h"
#include "engine/VMStack.h"
#include "engine/VMValueCell.h"
#include "engine/VMVector.h"
#include "builtins/VMScriptTokenizer.h"
#include "net/markup/VMHtmlParser.h"
#include "runtime/archive/VMUnzipper.h"
#include "runtime/archive/VMZipper.h"
#include "runtime/data/VMCalculator.h"
#include "runtime/data/VMFileBuilder.h"
#include "runtime/db/sqlite3/VMSqlite3xTable.h"

#include <sqlite3.h>
#include "engine/VMValueType.h"

namespace {

// Runs short scripts under the IDE's debugger and checks what the panes, the message log and the
// run count show, then checks the texts that values give on display without a run. The debug tests
// share one path: a breakpoint is set through the caret, StartDebug queues the script's path for
// the file chooser and sends the command, WaitStopped pumps events until the bridge reports a
// stop, and a Continue or Run On command lets WaitEnded succeed. The display tests build value
// cells by hand and compare the rows that the display functions report. Lines are counted from 0,
// as the remarks beside the script texts show.
constexpr const char kScript[] =
    "Inner(; x)\r\n"          // 0
    "{\r\n"                    // 1
    "  x = 4;\r\n"             // 2
    "  x = 5;\r\n"             // 3
    "  Echo(\"in inner\");\r\n"  // 4
    "  return x;\r\n"          // 5
    "}\r\n"                    // 6
    "Debug()\r\n"              // 7
    "{\r\n"                    // 8
    "  Inner();\r\n"           // 9
    "  Echo(\"after\");\r\n"   // 10
    "  Echo(\"end\");\r\n"     // 11
    "  return 0;\r\n"          // 12
    "}\r\n";

// Fixture with debug.orvin already open. m_sPath is the file the next StartDebug will run, so
// whatever replaces it changes which script is debugged.
class DebugScriptTest : public IdeTest {
 protected:
  // The base SetUp runs first because WriteFile, m_pApp and Frame() are used straight after it. If
  // the document does not open, the fatal assertion here makes GoogleTest skip the test body, so
  // tests may use m_pDocument without a check.
  void SetUp() override {
    IdeTest::SetUp();
    m_sPath = WriteFile("debug.orvin", kScript);
    auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(m_sPath)));
    ASSERT_NE(pDocument, nullptr);
    m_pDocument = pDocument;
    // Counts each run the frame reports as ended. The lambda holds this fixture's address, so it
    // is valid only as long as the test object lives.
    Frame()->m_fnRunEnded = [this] { ++m_nEnded; };
  }
  // Sets or clears the breakpoint by moving the active view's caret to nLine and sending the
  // toggle command, so the script concerned must be the active view. A second call on the same
  // line would toggle it back. The assertions leave only this helper; the calling test goes on.
  void ToggleBreakpoint(int nLine) {
    auto* pView = dynamic_cast<COrvinScriptView*>(Frame()->GetActiveView());
    ASSERT_NE(pView, nullptr);
    pView->SetTextCursor(CTextPosition{0, nLine});
    ASSERT_TRUE(Command(37227));
  }
  // The answer is queued before the command so that it is there when the chooser is asked. A true
  // result from Command does not mean that a run began: the refused second run in the first test
  // passes through here as well.
  void StartDebug() {
    m_chooser.m_answers.push_back(QString::fromStdString(m_sPath));
    ASSERT_TRUE(Command(CMD_DEBUG_SCRIPT));
  }
  bool WaitStopped() { return PumpUntil([this] { return Frame()->GetBridge()->IsStopped(); }, 20000); }
  // Debug-runs a script of its own with one breakpoint and "Single Step" off; the
  // "Local Variables" row once it stops there (null when it did not stop).
  QTreeWidgetItem* LocalsAtStop(const std::string& sName, const std::string& sScript, int nLine) {
    // Replacing m_sPath makes StartDebug below answer with this script, and opening it makes its
    // view the one ToggleBreakpoint works on. m_pDocument keeps pointing to the debug.orvin
    // document from SetUp.
    m_sPath = WriteFile(sName, sScript);
    if (!m_pApp->OpenDocumentFile(QString::fromStdString(m_sPath))) return nullptr;
    ToggleBreakpoint(nLine);
    // A click flips the box, which starts checked, so this works once per test. A second call
    // would switch single stepping on again and the run would stop before the breakpoint.
    QTest::mouseClick(Frame()->GetSingleStepBox(), Qt::LeftButton);
    StartDebug();
    if (!WaitStopped()) return nullptr;
    return Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kLocalRoot);
  }
  // Both conditions are needed. With no run started yet the registry alone would already read 0,
  // and m_nEnded is not reset, so after a first end it stays above 0 and only the registry tells
  // whether something is still running.
  bool WaitEnded() { return PumpUntil([this] { return m_nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000); }
  std::vector<std::string> Rows() { return Frame()->GetMessagesView()->GetLog().GetRows(); }

  std::string m_sPath;
  COrvinScriptDoc* m_pDocument = nullptr;
  int m_nEnded = 0;
};

// The breakpoint stands on the Echo after both assignments, so x must read 5; a 4 or a missing
// value would mean that the stop came too early.
TEST_F(DebugScriptTest, BreakpointStopsAndShowsLocalsAndCallStack) {
  ToggleBreakpoint(4);
  QTest::mouseClick(Frame()->GetSingleStepBox(), Qt::LeftButton);
  ASSERT_FALSE(Frame()->GetSingleStepBox()->isChecked());
  StartDebug();
  ASSERT_TRUE(WaitStopped());
  CColorTextBuffer& buffer = m_pDocument->GetBuffer();
  EXPECT_EQ(buffer.LineOfSingleFlag(LINE_EXEC_POINT), 4);
  QTreeWidgetItem* pLocals = Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kLocalRoot);
  bool bFound = false;
  // Looks the variable up by name, so other rows or another order do no harm; bFound turns a
  // missing row into a failure instead of a loop that checks nothing.
  for (int i = 0; i < pLocals->childCount(); ++i)
    if (pLocals->child(i)->text(0) == "x") {
      bFound = true;
      EXPECT_EQ(pLocals->child(i)->text(1), "Integer");
      EXPECT_EQ(pLocals->child(i)->text(2), "5");
    }
  EXPECT_TRUE(bFound);
  QTreeWidget* pStack = Frame()->GetCallStackList();
  // Innermost call first: Inner, which holds the breakpoint, lies above Debug, which called it.
  // The count is asserted first because topLevelItem returns null for an index out of range.
  ASSERT_EQ(pStack->topLevelItemCount(), 2);
  EXPECT_EQ(pStack->topLevelItem(0)->text(0), "Inner");
  EXPECT_EQ(pStack->topLevelItem(1)->text(0), "Debug");
  // The line paints white on green.
  auto* pView = dynamic_cast<COrvinScriptView*>(m_pDocument->GetFirstView());
  const QImage image = pView->viewport()->grab().toImage();
  const int y = (4 - pView->GetTopLine()) * pView->GetLineHeight() + pView->GetLineHeight() / 2;
  EXPECT_EQ(image.pixelColor(image.width() - 5, y), QColor(0, 128, 0));
  // A picture is saved only when the environment variable is set; no check depends on it.
  if (const char* pszDir = getenv("HX_GRAB_DIR")) Frame()->grab().save(QString(pszDir) + "/debug-stop.png");
  // A second debug run is refused while this one lives.
  StartDebug();
  // The refusal shows as a message box recorded by the test host. Asserting that one exists comes
  // first, since back() on an empty container is undefined.
  ASSERT_FALSE(m_host.Boxes().empty());
  EXPECT_EQ(m_host.Boxes().back().sText, "A debug run is already in progress.");
  // Continue runs on to the end.
  Frame()->GetCommandAction(CMD_DEBUG_CONTINUE)->trigger();
  ASSERT_TRUE(WaitEnded());
  // The function rows come in the order of definition and ahead of the echoes. One copy of each
  // echo shows that the refused attempt ran nothing and that the stopped run carried on from where
  // it stood.
  EXPECT_EQ(Rows(), (std::vector<std::string>{">: Function 'Inner'", ">: Function 'Debug'", ">: \"in inner\"", ">: \"after\"",
                                               ">: \"end\""}));
}

TEST_F(DebugScriptTest, StopShowsTheRowsBeneathNativeObjects) {
  QTreeWidgetItem* pLocals = LocalsAtStop("objects.orvin",
                                           "Debug(; c, t)\r\n"                 // 0
                                           "{\r\n"                             // 1
                                           "  c = Calculator();\r\n"           // 2
                                           "  CalcAddVariable(c, \"rate\", 3);\r\n"  // 3
                                           "  t = Tokenizer(\"a,b\", \",\");\r\n"  // 4
                                           "  Echo(\"stop\");\r\n"           // 5
                                           "  return 0;\r\n"                   // 6
                                           "}\r\n",
                                           5);
  ASSERT_NE(pLocals, nullptr);
  // Gathers, for each local, its children as "name=value" from columns 0 and 2. Looking up a name
  // that was not gathered gives an empty list, so a missing variable fails the comparison and does
  // not crash.
  std::map<std::string, QStringList> children;
  for (int i = 0; i < pLocals->childCount(); ++i) {
    QTreeWidgetItem* pItem = pLocals->child(i);
    for (int k = 0; k < pItem->childCount(); ++k)
      children[pItem->text(0).toStdString()] << pItem->child(k)->text(0) + "=" + pItem->child(k)->text(2);
  }
  // No equation was set, so its value is empty. The script's integer 3 appears as a double with
  // ten decimals and a leading blank.
  EXPECT_EQ(children["c"], (QStringList{"Equation=", "rate= 3.0000000000"})) << children["c"].join("|").toStdString();
  // The script takes no token, so the remaining text still equals the whole input.
  EXPECT_EQ(children["t"], (QStringList{"OriginalInput=a,b", "Remaining=a,b", "Delimiters=,"}))
      << children["t"].join("|").toStdString();
  // The run is let go and awaited because the count of active runs is asked of the registry
  // without an object: a run left stopped would still be counted when the next test begins.
  Frame()->GetCommandAction(CMD_DEBUG_CONTINUE)->trigger();
  ASSERT_TRUE(WaitEnded());
}

TEST_F(DebugScriptTest, StopShowsTheColumnsOfAnOpenQuery) {
  HX_REQUIRE_ODBC_SANDBOX();
  const std::string sDatabase = m_folder.File("stop.db");
  // One row and two columns: enough to tell an empty result from a filled one, and a second column
  // to look at below.
  dbtest::Sqlite3(sDatabase, "create table parts(id integer, name varchar(20)); insert into parts values (1, 'bolt');");
  const std::string sSource = dbtest::OdbcSandbox::Get().AddDataSource(sDatabase);
  QTreeWidgetItem* pLocals = LocalsAtStop("query.orvin",
                                           "Debug(; db)\r\n"                                      // 0
                                           "{\r\n"                                                // 1
                                           "  db = Database();\r\n"                               // 2
                                           "  DBOpen(db, \"" + sSource + "\", \"\", \"\", \"\");\r\n"  // 3
                                           "  DBExecQuery(db, \"select id, name from parts\");\r\n"  // 4
                                           "  Echo(\"stop\");\r\n"                                // 5
                                           "  DBClose(db);\r\n"                                     // 6
                                           "  return 0;\r\n"                                        // 7
                                           "}\r\n",
                                           5);
  ASSERT_NE(pLocals, nullptr);
  QTreeWidgetItem* pDb = nullptr;
  for (int i = 0; i < pLocals->childCount(); ++i)
    if (pLocals->child(i)->text(0) == "db") pDb = pLocals->child(i);
  ASSERT_NE(pDb, nullptr);
  EXPECT_EQ(pDb->text(1), "Database");
  QStringList rows;
  for (int k = 0; k < pDb->childCount(); ++k) rows << pDb->child(k)->text(0) + "=" + pDb->child(k)->text(2);
  // The result has a row, hence Is Empty=false and EOF=false, but the script has not moved onto
  // it, hence BOF=true. Columns is only a heading, and its value is a single blank.
  EXPECT_EQ(rows, (QStringList{"Is Empty=false", "BOF=true", "EOF=false", "Columns= "})) << rows.join("|").toStdString();
  // Columns > Column [1] > Table.Column, nested as the rows' depths say.
  ASSERT_EQ(pDb->childCount(), 4);
  QTreeWidgetItem* pColumns = pDb->child(3);
  ASSERT_EQ(pColumns->childCount(), 2);
  // Index 1 is the second selected column, name. Its qualified name "parts.name" stands in the
  // type column of the tree, text(1), not in the value column.
  QTreeWidgetItem* pSecond = pColumns->child(1);
  EXPECT_EQ(pSecond->text(0), "Column [1]");
  ASSERT_EQ(pSecond->childCount(), 3);
  EXPECT_EQ(pSecond->child(0)->text(0), "Table.Column");
  EXPECT_EQ(pSecond->child(0)->text(1), "parts.name");
  EXPECT_EQ(pSecond->child(2)->text(0), "Nullable");
  if (const char* pszDir = getenv("HX_GRAB_DIR")) {
    // Opening the branches and enlarging the pane serve the picture only; the checks above read
    // the items whether or not they are expanded.
    pDb->setExpanded(true);
    pColumns->setExpanded(true);
    pSecond->setExpanded(true);
    Frame()->GetPane(CMD_VIEW_VARIABLES)->resize(600, 400);
    Frame()->GetVariablesPane()->grab().save(QString(pszDir) + "/debug-database.png");
  }
  Frame()->GetCommandAction(CMD_DEBUG_CONTINUE)->trigger();
  ASSERT_TRUE(WaitEnded());
}

TEST_F(DebugScriptTest, SingleStepMovesTheMarkAndRunOnPassesBreakpoints) {
  ToggleBreakpoint(11);
  StartDebug();
  ASSERT_TRUE(WaitStopped());
  CColorTextBuffer& buffer = m_pDocument->GetBuffer();
  const int nFirst = buffer.LineOfSingleFlag(LINE_EXEC_POINT);
  Command(CMD_DEBUG_CONTINUE);
  // IsStopped alone could still be true from the first stop just after Continue was sent. Waiting
  // for the mark to leave nFirst as well proves that a new stop was reached.
  ASSERT_TRUE(PumpUntil([&] { return Frame()->GetBridge()->IsStopped() && buffer.LineOfSingleFlag(LINE_EXEC_POINT) != nFirst; }));
  // Run On: no more stops, the breakpoint on line 11 included.
  Command(CMD_DEBUG_RUN_ON);
  ASSERT_TRUE(WaitEnded());
  // The last echo stands on the breakpoint's own line, so its row shows that the line was executed
  // and not stopped at.
  EXPECT_EQ(Rows().back(), ">: \"end\"");
}

TEST_F(DebugScriptTest, UncheckedWithoutBreakpointsRunsThrough) {
  // One click takes the box from checked to unchecked, and no breakpoint is set, so nothing is
  // left that could stop the run.
  QTest::mouseClick(Frame()->GetSingleStepBox(), Qt::LeftButton);
  StartDebug();
  ASSERT_TRUE(WaitEnded());
  EXPECT_FALSE(Frame()->GetBridge()->IsStopped());
  EXPECT_EQ(Rows().back(), ">: \"end\"");
}

TEST_F(DebugScriptTest, ContinueWhileRunningDoesNothing) {
  Frame()->GetBridge()->ContinueRun();
  EXPECT_FALSE(Frame()->GetBridge()->IsStopped());
  // No signal was left behind: a fresh run still stops at its first line.
  StartDebug();
  // Single stepping is still on, so this run has to stop. A release kept from the early
  // ContinueRun would let it slip past that stop.
  ASSERT_TRUE(WaitStopped());
  Command(CMD_DEBUG_RUN_ON);
  ASSERT_TRUE(WaitEnded());
}

TEST_F(DebugScriptTest, RunScriptDuringAStoppedDebugRunLeavesThePanes) {
  StartDebug();
  ASSERT_TRUE(WaitStopped());
  // The counts are taken at the stop and compared after the other script has run; equal counts
  // show that the plain run neither cleared nor added rows in these panes.
  const int nGlobals = Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kGlobalRoot)->childCount();
  const int nStack = Frame()->GetCallStackList()->topLevelItemCount();
  const std::string sOther = WriteFile("other.orvin", "Debug()\r\n{\r\n  Echo(\"other\");\r\n  return 0;\r\n}\r\n");
  m_chooser.m_answers.push_back(QString::fromStdString(sOther));
  ASSERT_TRUE(Command(CMD_RUN_SCRIPT));
  // The stopped debug run remains the one active run, so a count of 1 means that the plain run has
  // finished.
  ASSERT_TRUE(PumpUntil([this] { return CRunRegistry::ActiveRuns() == 1; }));
  EXPECT_TRUE(Frame()->GetBridge()->IsStopped());
  EXPECT_EQ(Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kGlobalRoot)->childCount(), nGlobals);
  EXPECT_EQ(Frame()->GetCallStackList()->topLevelItemCount(), nStack);
  // The log holds only the other script's rows; the Inner row that debug.orvin would give is not
  // among them.
  EXPECT_EQ(Rows(), (std::vector<std::string>{">: Function 'Debug'", ">: \"other\""}));
  Command(CMD_DEBUG_RUN_ON);
  // Waits on the registry alone, since m_nEnded may already count the end of the plain run and so
  // says nothing about the debug run.
  ASSERT_TRUE(PumpUntil([] { return CRunRegistry::ActiveRuns() == 0; }));
}

// Starts the real program in a process of its own, because the exit status of the whole
// application is what counts here and a hang must not take the other tests with it.
TEST(HalvexProcessDebug, ClosingWhileStoppedEndsTheRunAndExits) {
  hxtest::TempFolder folder("hxproc");
  const std::string sScript = folder.File("stop.orvin");
  // The unnamed stream is destroyed at the end of the statement, so the script is written and
  // closed before the program starts.
  std::ofstream(sScript, std::ios::binary) << kScript;
  // The configuration folder is the temporary one, which keeps the user's settings out of the
  // test, and the offscreen platform needs no display. If the program hangs, timeout ends it after
  // 60 seconds with status 124, which fails the check for 0. Its output goes to a file that is
  // printed on failure.
  const std::string sCommand = std::string("XDG_CONFIG_HOME=") + folder.Path() + " QT_QPA_PLATFORM=offscreen HALVEX_SELFTEST=" +
                               sScript + " HALVEX_SELFTEST_BREAK=5 timeout 60 " HX_BIN_DIR "/halvex >" + folder.File("out") +
                               " 2>&1";
  const int nRaw = std::system(sCommand.c_str());
  // std::system returns a wait status, not an exit code, so WEXITSTATUS has a meaning only once
  // WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(nRaw));
  EXPECT_EQ(WEXITSTATUS(nRaw), 0) << hxtest::ReadAll(folder.File("out"));
}

}  // namespace

namespace {

// One value and the texts expected for it. With bRow false the value gives no row, and pszType and
// pszValue are not looked at.
struct DisplayCase {
  const char* pszName;
  VMValueCell cell;
  bool bRow;
  const char* pszType;
  const char* pszValue;
};

// Sets the type and lets fill write the payload. The caller must fill the member that belongs to
// nType, as nothing here compares the two.
VMValueCell Cell(int32_t nType, auto fill) {
  VMValueCell cell;
  cell.v_type = nType;
  fill(cell.v);
  return cell;
}

// SYSTEMTIME's fields run year, month, day of week, day, so the 0 is Sunday and 27 the day of the
// month. The seconds are fixed at 7, which shows the zero padding.
VMValueCell Time(uint16_t nHour, uint16_t nMinute) {
  return Cell(DT_DATETIME, [&](VMValuePayload& v) {
    v.stValue = SYSTEMTIME{2026, 12, 0, 27, nHour, nMinute, 7, 0};
  });
}

TEST(VariablesDisplay, TypeAndValueTexts) {
  // Hours keep their 24-hour figure beside the AM or PM mark: 13:05 gives "13:05:07 PM" and
  // midnight "00:00:07 AM". A colour keeps red in its lowest byte, so 0xFF8000 splits into red
  // 0x00 = 0, green 0x80 = 128 and blue 0xFF = 255. The DWORD lies above 2147483647 on purpose:
  // read as a signed number it would come out as -294967296.
  const DisplayCase kCases[] = {
      {"nil", VMValueCell(), true, "undefined", "NIL"},
      {"integer", Cell(DT_INTEGER, [](VMValuePayload& v) { v.iValue = -42; }), true, "Integer", "-42"},
      {"half past noon", Time(12, 30), true, "DateTime", "12/27/2026 12:30:07 PM"},
      {"afternoon", Time(13, 5), true, "DateTime", "12/27/2026 13:05:07 PM"},
      {"midnight", Time(0, 0), true, "DateTime", "12/27/2026 00:00:07 AM"},
      {"colour", Cell(DT_COLOR, [](VMValuePayload& v) { v.dwValue = 0xFF8000; }), true, "Color", "Red:[0] Green:[128] Blue:[255]"},
      {"dword", Cell(DT_DWORD, [](VMValuePayload& v) { v.dwValue = 4000000000u; }), true, "DWORD", "4000000000"},
      {"double", Cell(DT_DOUBLE, [](VMValuePayload& v) { v.dValue = 1.5; }), true, "Double", " 1.5000000000"},
      {"byte", Cell(DT_BYTE, [](VMValuePayload& v) { v.bValue = 200; }), true, "Byte", "200"},
      {"object adds no row", Cell(DT_OBJECT, [](VMValuePayload& v) { v.pBlock = nullptr; }), false, "", ""},
  };
  for (const DisplayCase& c : kCases) {
    std::string sType, sValue;
    EXPECT_EQ(FormatVariable(c.cell, sType, sValue), c.bRow) << c.pszName;
    if (!c.bRow) continue;
    EXPECT_EQ(sType, c.pszType) << c.pszName;
    EXPECT_EQ(sValue, c.pszValue) << c.pszName;
  }
  // Whether NIL counts as displayable depends on the second argument, so both settings are
  // checked.
  EXPECT_TRUE(IsDisplayableType(DT_NIL, true));
  EXPECT_FALSE(IsDisplayableType(DT_NIL, false));
  EXPECT_FALSE(IsDisplayableType(DT_VECTOR, false));
}

TEST(VariablesDisplay, KindsStillWithoutChildRows) {
  // Every displayable kind with child rows has them now.
  EXPECT_TRUE(TypesWithoutChildRows().empty());
}

}  // namespace

namespace {

VMValueCell IntegerCell(int n) {
  VMValueCell cell;
  cell.v_type = DT_INTEGER;
  cell.v.iValue = n;
  return cell;
}

TEST(VariablesDisplay, ContainersShowTheirElementsInPlaceAndStayUnchanged) {
  auto* pQueue = new VMQueue;
  auto* pStack = new VMStack;
  auto* pVector = new VMVector;
  for (int n : {1, 2, 3}) {
    pQueue->EnQueue(IntegerCell(n));
    pStack->Push(IntegerCell(n));
    pVector->AddItem(IntegerCell(n));
  }
  // The same three numbers go into each container, but the first row differs: the queue starts
  // with the 1 that entered first, the stack with the 3 pushed last, and the vector with index 0.
  const struct {
    int32_t nType;
    VMNativeObject* pObject;
    const char* pszFirstLabel;
    int nFirstValue;
  } kCases[] = {{DT_QUEUE, pQueue, "[0] (away from end)", 1}, {DT_STACK, pStack, "[0] (away from top)", 3},
                {DT_USERVECTOR, pVector, "Element [0]", 1}};
  for (const auto& c : kCases) {
    VMValueCell cell;
    // The object is handed to a cell that lives for one pass of the loop, so the element count at
    // the end of the body is read while the cell still holds it.
    cell.AdoptObject(c.nType, c.pObject);
    std::string sType, sValue;
    ASSERT_TRUE(FormatVariable(cell, sType, sValue));
    EXPECT_EQ(sValue, "size: 3");
    std::vector<std::string> labels;
    std::vector<int> values;
    for (int nPass = 0; nPass < 2; ++nPass) {  // shown twice: nothing was taken off
      // Clearing before each pass means that the checks below see the second pass alone; a display
      // that used up elements would leave it short.
      labels.clear();
      values.clear();
      ForEachChild(cell, [&](const VMValueCell& element, const std::string& sLabel) {
        labels.push_back(sLabel);
        values.push_back(element.v.iValue);
      });
    }
    ASSERT_EQ(labels.size(), 3u) << sType;
    EXPECT_EQ(labels[0], c.pszFirstLabel);
    EXPECT_EQ(values[0], c.nFirstValue);
    EXPECT_EQ(c.pObject->GetElementCount(), 3);
  }
}

}  // namespace

namespace {

TEST(VariablesDisplay, HashTableEntriesWithKeyAndValue) {
  auto* pTable = new VMHashTable;
  VMValueCell cell;
  cell.AdoptObject(DT_HASHTABLE, pTable);
  // Each value is ten times its key, so a key shown with another entry's value is noticed below.
  for (int n : {1, 2, 3}) pTable->Add(IntegerCell(n), IntegerCell(n * 10));
  std::string sType, sValue;
  ASSERT_TRUE(FormatVariable(cell, sType, sValue));
  EXPECT_EQ(sType, "Hash-Table");
  EXPECT_EQ(sValue, "size: 3");
  std::vector<int> indexes, keys, values;
  ForEachHashEntry(cell, [&](const VMValueCell& key, const VMValueCell& value, int nIndex) {
    indexes.push_back(nIndex);
    keys.push_back(key.v.iValue);
    values.push_back(value.v.iValue);
  });
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
  // The walk may give the keys in some other order than they were added. Only the pairing is
  // checked, while the indexes must run from 0 without a gap.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(values[i], keys[i] * 10);
  EXPECT_EQ(pTable->GetCount(), 3);
  // The walk must leave no lock on the table; a map that stays locked would show no entries the
  // next time.
  EXPECT_EQ(pTable->GetLockCount(), 0u);
}

}  // namespace

namespace {

TEST(VariablesDisplay, FileBuilderLinesUnderTheirCount) {
  auto* pBuilder = new VMFileBuilder;
  VMValueCell cell;
  cell.AdoptObject(DT_FILE_BUILDER, pBuilder);
  pBuilder->AddTail("alpha");
  pBuilder->AddTail("beta");
  std::vector<std::string> rows;
  ForEachDetailRow(cell, [&](const SDetailRow& row) {
    rows.push_back(std::to_string(row.nDepth) + " " + row.sName + " / " + row.sType + " / " + row.sValue);
  });
  // Each row starts with its depth: the count at 0 and the lines beneath it at 1, numbered from 0
  // in the order they were added.
  EXPECT_EQ(rows, (std::vector<std::string>{"0 Line Count / integer / 2", "1 Line [0] / String / alpha", "1 Line [1] / String / beta"}));
}

}  // namespace

namespace {

TEST(VariablesDisplay, Sqlite3RowSetCountsAndColumnNames) {
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &pDb), SQLITE_OK);
  char** ppResults = nullptr;
  int nRows = 0, nColumns = 0;
  // sqlite3_get_table puts the column names ahead of the data and leaves them out of nRows. Here
  // nRows is 2 and nColumns 2, so the array has (2 + 1) * 2 = 6 texts and the first two are the
  // names.
  ASSERT_EQ(sqlite3_get_table(pDb, "select 1 as first, 'x' as second union all select 2, 'y'", &ppResults, &nRows, &nColumns, nullptr),
            SQLITE_OK);
  VMValueCell cell;
  // The result array goes to the row set object, and so the test does not free it itself.
  cell.AdoptObject(DT_SQLITE3_ROWSET, new VMSqlite3xTable(ppResults, nRows, nColumns));
  std::vector<std::string> rows;
  ForEachDetailRow(cell, [&](const SDetailRow& row) {
    rows.push_back(std::to_string(row.nDepth) + " " + row.sName + " / " + row.sType + " / " + row.sValue);
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"0 Row Count / integer / 2", "0 Column Count / integer / 2",
                                             "1 Column [0] / Name / first", "1 Column [1] / Name / second"}));
  // Lets go of the row set before the connection it came from is closed.
  cell = VMValueCell();
  sqlite3_close(pDb);
}

}  // namespace

namespace {

TEST(VariablesDisplay, CalculatorShowsItsEquationAndVariables) {
  auto* pCalc = new VMCalculator;
  VMValueCell cell;
  cell.AdoptObject(DT_CALCULATOR, pCalc);
  pCalc->AddVariable("rate", "2.5");
  pCalc->AddVariable("base", "4");
  // A named expression beside the variables, to show that it gets no row: the list below has base
  // and rate but not twice.
  pCalc->AddExpression("twice", "base*2");
  // The expected row is built from GetEquation(), so the test holds whatever form the calculator
  // keeps the equation in.
  pCalc->SetEquation("rate*base");
  // Variables in the calculator's table order; named expressions have no stored value.
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{"0 Equation / String / " + pCalc->GetEquation(),
                                                         "0 base / Double /  4.0000000000",
                                                         "0 rate / Double /  2.5000000000"}));
}

TEST(VariablesDisplay, TokenizerShowsInputRemainderAndDelimiter) {
  auto* pTokenizer = new VMScriptTokenizer("a,b,c", ",", "");
  VMValueCell cell;
  cell.AdoptObject(DT_TOKENIZER, pTokenizer);
  // One token is taken first, so that the remainder differs from the original input and the two
  // rows cannot be mixed up unnoticed.
  const VMString sFirst = pTokenizer->GetNextToken();
  EXPECT_STREQ(sFirst.GetText(), "a");
  const std::vector<std::string> rows = DetailRows(cell);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "0 OriginalInput / String / a,b,c");
  EXPECT_EQ(rows[1], std::string("0 Remaining / String / ") + pTokenizer->GetTokenizer().GetRemainingText().GetText());
  EXPECT_EQ(rows[2], "0 Delimiters / String / ,");
  // Showing it took no token away.
  EXPECT_STREQ(pTokenizer->GetNextToken().GetText(), "b");
}

TEST(VariablesDisplay, UnzipperListsMembersAndKeepsItsPlace) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("hx_vars_zip_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const char* pszName : {"one.txt", "two.txt", "three.txt"}) std::ofstream(folder / pszName) << pszName;
  const std::string sArchive = (folder / "set.zip").string();
  {
    // The inner block ends the zipper's life after Close, so the archive is complete before the
    // unzipper opens it.
    VMZipper zipper(sArchive.c_str(), folder.string().c_str());
    for (const char* pszName : {"one.txt", "two.txt", "three.txt"}) ASSERT_TRUE(zipper.AddFile((folder / pszName).string().c_str(), true));
    ASSERT_TRUE(zipper.Close());
  }
  auto* pUnzipper = new VMUnzipper(sArchive.c_str());
  VMValueCell cell;
  cell.AdoptObject(DT_UNZIPPER, pUnzipper);
  // Index 1 is the second member, two.txt. Listing has to visit all three, so the place must be
  // put back afterwards for the check below to find two.txt again.
  ASSERT_TRUE(pUnzipper->GotoFile(1));
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{"0 File Count / integer / 3", "0 Contents / Files /  ",
                                                         "1 File [0] / String / one.txt", "1 File [1] / String / two.txt",
                                                         "1 File [2] / String / three.txt"}));
  VMUnzipFileInfo info;
  ASSERT_TRUE(pUnzipper->GetCurrentFileInfo(info));
  EXPECT_EQ(info.sName, "two.txt");

  // An empty archive shows its count only.
  const std::string sEmpty = (folder / "empty.zip").string();
  {
    VMZipper zipper(sEmpty.c_str(), folder.string().c_str());
    ASSERT_TRUE(zipper.Close());
  }
  VMValueCell emptyCell;
  emptyCell.AdoptObject(DT_UNZIPPER, new VMUnzipper(sEmpty.c_str()));
  EXPECT_EQ(DetailRows(emptyCell), (std::vector<std::string>{"0 File Count / integer / 0"}));
  // Both cells drop their unzippers before the folder with the archives is removed.
  cell = VMValueCell();
  emptyCell = VMValueCell();
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST(VariablesDisplay, MarkupWalkShowsTablesRowsAndCellTexts) {
  VMHtmlParser parser;
  // The paragraph before the table must not show up. The second row has one cell against two in
  // the first, so the rows cannot rely on an even grid.
  ASSERT_EQ(parser.ParseBuffer("<html><body><p>skipped</p><table><tr><td>a</td><td>b</td></tr>"
                               "<tr><td>c</td></tr></table></body></html>"),
            1);
  std::vector<std::string> rows;
  ForEachMarkupRow(parser.GetRoot(), [&](const SDetailRow& row) {
    // The name is left out here; depth, type and value are enough to show the nesting of table 0,
    // row 1 and cell 2.
    rows.push_back(std::to_string(row.nDepth) + " " + row.sType + " / " + row.sValue);
  });
  // Cell texts as the parser keeps them (it ends a text run with one space).
  EXPECT_EQ(rows, (std::vector<std::string>{"0 {TABLE} / {ROWS}", "1 {ROW} / {COLUMNS}", "2 {TABLE CELL} / a ",
                                             "2 {TABLE CELL} / b ", "1 {ROW} / {COLUMNS}", "2 {TABLE CELL} / c "}));
  // Text outside a table cell and an empty tree add nothing.
  VMHtmlParser plain;
  ASSERT_EQ(plain.ParseBuffer("<p>only text</p>"), 1);
  int nRows = 0;
  ForEachMarkupRow(plain.GetRoot(), [&](const SDetailRow&) { ++nRows; });
  EXPECT_EQ(nRows, 0);
}

}  // namespace

namespace {

// A map that refuses the walk (an iterator holds it; a map shown inside itself is walked
// already) shows no entries instead of throwing out of the display.
TEST(VariablesDisplay, ALockedMapShowsNoEntries) {
  auto* pTable = new VMHashTable;
  VMValueCell cell;
  cell.AdoptObject(DT_HASHTABLE, pTable);
  VMValueCell inner;
  // The copied cell refers to the same table, so adding it below makes the map an element of
  // itself.
  inner.CopyValue(cell);
  pTable->Add(IntegerCell(0), inner);  // the map holds itself
  pTable->Add(IntegerCell(1), IntegerCell(10));
  std::vector<int> outer, nested;
  // The outer walk sees both entries. For key 0 the value is the map being walked, so the inner
  // walk is refused; for key 1 the value is the integer 10, which has no entries. Without the
  // refusal, the inner walk would collect keys as well.
  ForEachHashEntry(cell, [&](const VMValueCell& key, const VMValueCell& value, int) {
    outer.push_back(key.v.iValue);
    ForEachHashEntry(value, [&](const VMValueCell& k, const VMValueCell&, int) { nested.push_back(k.v.iValue); });
  });
  EXPECT_EQ(outer, (std::vector<int>{0, 1}));
  EXPECT_TRUE(nested.empty());
  {
    // The iterator holds the map for as long as this block lasts, so the walk inside it finds the
    // map locked and reports nothing.
    VMHashTableIterator it(pTable);
    int seen = 0;
    ForEachHashEntry(cell, [&](const VMValueCell&, const VMValueCell&, int) { ++seen; });
    EXPECT_EQ(seen, 0);
  }
  // A map that holds itself would keep itself alive, so the circle is broken by hand. This comes
  // after the block because the iterator must have let go first.
  pTable->RemoveAll();  // the map lets go of itself
  EXPECT_EQ(pTable->GetLockCount(), 0u);
}

}  // namespace
