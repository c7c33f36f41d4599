// The engine's messages as the frame handles them: output rows through the window
// sink from an engine thread, compile-error marks, debugger rows, form runs, what
// scripts may send, and the hand-off during a modal dialog and after shutdown.
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <thread>

#include "IdeTestSupport.h"
#include "editor/TextBufferTypes.h"
#include "engine/EngineWindowMessage.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/ScriptRun.h"
#include "ide/VariablesPane.h"
#include "ui/FormFacade.h"

namespace {

using EngineMessageTest = IdeTest;

// Returns one entry for each row of the pane's text. A line end after the last row makes split()
// give one extra empty piece, so just that piece is dropped: "a\n\n" gives "a" and "", and an
// empty pane gives an empty list.
QStringList MessageRows(CMainFrame* pFrame) {
  QString sText = pFrame->GetMessagesView()->toPlainText();
  QStringList rows = sText.split('\n');
  if (!rows.isEmpty() && rows.back().isEmpty()) rows.removeLast();
  return rows;
}

// Sends from an engine-like thread while the GUI thread pumps, as a run does.
void SendFromThread(const std::function<void()>& fnSend) {
  // Atomic because the worker sets it while the GUI thread polls it. Results that fnSend writes to
  // plain variables may be read once join() has returned.
  std::atomic<bool> bDone{false};
  std::thread worker([&] {
    fnSend();
    bDone = true;
  });
  // Joining at once would deadlock a send that waits for the GUI thread, so events are pumped
  // until the send is through. The check is not fatal, because leaving here with an unjoined
  // thread would end the program.
  EXPECT_TRUE(PumpUntil([&] { return bDone.load(); }));
  worker.join();
}

TEST_F(EngineMessageTest, OutputFromAnEngineThreadBecomesRows) {
  SendFromThread([] {
    CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, "one\r\ntwo\r\n");
    CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, "\r\n");
    CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, "tail");
  });
  // Output from an engine thread reaches the pane within the flush interval.
  const QStringList expected{">: one", ">: two", "", ">: tail"};
  EXPECT_TRUE(PumpUntil([&] { return MessageRows(Frame()) == expected; }, 2000)) << MessageRows(Frame()).join("|").toStdString();
  // The pane shows what its log holds.
  EXPECT_EQ(Frame()->GetMessagesView()->GetLog().GetRows().size(), 4u);
}

TEST_F(EngineMessageTest, PastTheLimitThePaneStartsAgain) {
  // The line end after a line that took the pane past the limit empties it.
  const std::string sLine(999, 'x');
  // Each line counts 3 for the prefix, 999 for the text and 2 for the line end, 1,004 in total.
  // After 65 lines the log holds 65,260, still within 65,536. The 66th text brings it to 66,262,
  // so its line end empties the pane and stays behind as one empty row.
  for (int i = 0; i < 66; ++i) Frame()->OnEngineOutput((sLine + "\r\n").c_str());
  EXPECT_EQ(MessageRows(Frame()), (QStringList{""}));
  Frame()->OnEngineOutput("fresh\r\n");
  EXPECT_EQ(MessageRows(Frame()), (QStringList{"", ">: fresh"}));
}

TEST_F(EngineMessageTest, ScriptMessageBoxOnAThreadReachesTheGuiThread) {
  // The answer is queued before the thread starts, since the host takes it from the front of
  // m_answers when the box comes up.
  m_host.m_answers = {hx::IDYES};
  int nAnswer = 0;
  // The recording host runs the box through CGuiThread::Run, so this call needs the pumping that
  // SendFromThread does.
  SendFromThread([&] { nAnswer = hx::Host().MessageBox("Proceed?", "Script", hx::MB_YESNO); });
  EXPECT_EQ(nAnswer, hx::IDYES);
  ASSERT_EQ(m_host.Boxes().size(), 1u);
  EXPECT_TRUE(m_host.Boxes()[0].bOnGuiThread);
  EXPECT_EQ(m_host.Boxes()[0].sCaption, "Script");
}

TEST_F(EngineMessageTest, CompileErrorsMarkTheLineAndMove) {
  const std::string sPath = WriteFile("err.orvin", "Debug()\r\n{\r\n  return 0;\r\n}\r\n");
  // Nothing has opened the file yet, so the error message itself has to open it and make it the
  // active document. The second argument is the line, counted from 0.
  SendFromThread([&] { CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_COMPILE_ERROR, 0, sPath.c_str()); });
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument());
  ASSERT_NE(pDocument, nullptr);
  // Masked, so that other flags on the line don't matter.
  EXPECT_EQ(pDocument->GetBuffer().GetLineFlagWord(0) & LINE_ERROR_MARK, uint32_t(LINE_ERROR_MARK));
  Frame()->OnCompileError(2, sPath.c_str());
  EXPECT_EQ(pDocument->GetBuffer().GetLineFlagWord(0) & LINE_ERROR_MARK, 0u);
  EXPECT_EQ(pDocument->GetBuffer().GetLineFlagWord(2) & LINE_ERROR_MARK, uint32_t(LINE_ERROR_MARK));
  // A line past the end marks nothing.
  Frame()->OnCompileError(99, sPath.c_str());
  EXPECT_EQ(pDocument->GetBuffer().FirstLineWithFlag(LINE_ERROR_MARK), 2);
  // A compiled text's scratch file that is gone: no document, no box.
  Frame()->OnCompileError(0, m_folder.File("gone.tmp").c_str());
  EXPECT_TRUE(m_host.Boxes().empty());
}

TEST_F(EngineMessageTest, OpenDocumentAnswersTheDocument) {
  const std::string sPath = WriteFile("open.orvin", "Debug() { return 0; }\n");
  intptr_t nResult = 0;
  // Deliver gives the handler's result back to the sending thread, here the document's pointer as
  // an integer.
  SendFromThread([&] { nResult = CHalvexWindowSink::Instance().Deliver(WM_ENGINE_OPEN_DOCUMENT, 0, sPath.c_str()); });
  EXPECT_EQ(nResult, reinterpret_cast<intptr_t>(Frame()->GetActiveDocument()));
  // Needed beside the comparison above, which would also hold if no document were active and both
  // sides were 0.
  EXPECT_NE(nResult, 0);
}

TEST_F(EngineMessageTest, DebugRowsGoUnderTheirParentsOfThisFill) {
  Frame()->ResetDebugPanes();
  CVariablesPane* pPane = Frame()->GetVariablesPane();
  Frame()->OnVariablesUpdate(ENGINE_ROWS_BEGIN, nullptr);
  // The first member names the parent: 0 is the root of the globals, -1 that of the locals, and
  // other values are row ids handed out during this fill.
  VariableRowInfo global{0, 0, "g", "Integer", "1"};
  Frame()->OnVariablesUpdate(ENGINE_ROWS_ADD, &global);
  VariableRowInfo local{-1, 0, "x", "Integer", "5"};
  Frame()->OnVariablesUpdate(ENGINE_ROWS_ADD, &local);
  // The frame wrote the new row's id into local.m_hNewRow, so a parent has to be added before its
  // children.
  VariableRowInfo child{local.m_hNewRow, 0, "inner", "String", "abc"};
  Frame()->OnVariablesUpdate(ENGINE_ROWS_ADD, &child);
  // No row of this fill has the id 12345, so the row is left out and its m_hNewRow stays 0.
  VariableRowInfo orphan{12345, 0, "lost", "", ""};
  Frame()->OnVariablesUpdate(ENGINE_ROWS_ADD, &orphan);
  Frame()->OnVariablesUpdate(ENGINE_ROWS_END, nullptr);
  EXPECT_EQ(orphan.m_hNewRow, 0);
  QTreeWidgetItem* pGlobals = pPane->GetRoot(CVariablesPane::kGlobalRoot);
  QTreeWidgetItem* pLocals = pPane->GetRoot(CVariablesPane::kLocalRoot);
  ASSERT_EQ(pGlobals->childCount(), 1);
  EXPECT_EQ(pGlobals->child(0)->text(0), "g");
  ASSERT_EQ(pLocals->childCount(), 1);
  EXPECT_EQ(pLocals->child(0)->text(1), "Integer");
  EXPECT_EQ(pLocals->child(0)->text(2), "5");
  ASSERT_EQ(pLocals->child(0)->childCount(), 1);
  EXPECT_EQ(pLocals->child(0)->child(0)->text(0), "inner");
  // A new fill forgets the ids of the last one.
  Frame()->ResetDebugPanes();
  // After the reset this parent id belongs to no row, so the add is refused and the tree keeps
  // just its two roots.
  VariableRowInfo stale{local.m_hNewRow + 100, 0, "stale", "", ""};
  Frame()->OnVariablesUpdate(ENGINE_ROWS_ADD, &stale);
  EXPECT_EQ(stale.m_hNewRow, 0);
  EXPECT_EQ(pPane->GetTree()->topLevelItemCount(), 2);
  EXPECT_EQ(pPane->GetRoot(CVariablesPane::kGlobalRoot)->childCount(), 0);
}

// Stands in for a form without showing a window: it counts its runs and keeps the modal and
// resizable flags it was given. The 1 from RunForm is what OnRunForm is expected to pass on.
class CFakeForm : public IFormFacade {
 public:
  bool LoadForm(const std::string&) override { return true; }
  int RunForm(bool bResizable, bool bModal, bool bVisible) override {
    ++m_nRuns;
    m_bModal = bModal;
    m_bResizable = bResizable;
    return 1;
  }
  std::string GetResultString() const override { return "ok"; }
  int m_nRuns = 0;
  // This flag and the next start as the opposite of what the test expects, so the checks hold only
  // if RunForm was called with the right values.
  bool m_bModal = false;
  bool m_bResizable = true;
};

TEST_F(EngineMessageTest, FormsRunFor10000With36284AndFor36284) {
  const struct {
    int nMessage;
    intptr_t wParam;
    // Serves as both the expected result and the expected number of runs: a form that runs gives
    // 1, a refused message gives 0 and leaves the form alone.
    intptr_t nExpected;
  } kCases[] = {{WM_ENGINE_RUN_FORM, ENGINE_RUN_FORM_WPARAM, 1}, {36284, 0, 1}, {WM_ENGINE_RUN_FORM, 1, 0}, {WM_ENGINE_RUN_FORM, 0, 0}};
  for (const auto& c : kCases) {
    // A new form for each case, so the run count starts at 0.
    CFakeForm form;
    EXPECT_EQ(Frame()->OnRunForm(c.nMessage, c.wParam, &form), c.nExpected) << c.nMessage << "/" << c.wParam;
    EXPECT_EQ(form.m_nRuns, static_cast<int>(c.nExpected));
    // A form that was refused still has its starting flags, which would fail these checks.
    if (form.m_nRuns) {
      EXPECT_TRUE(form.m_bModal);
      EXPECT_FALSE(form.m_bResizable);
    }
  }
}

TEST_F(EngineMessageTest, ScriptsSendOnlyTextsOfThreeMessages) {
  // The recording host overrides only MessageBox, so these calls go through the environment's real
  // rules for script messages.
  CHalvexHostServices& host = m_host;
  EXPECT_TRUE(host.AcceptsHostCommand(WM_ENGINE_OUTPUT));
  EXPECT_TRUE(host.AcceptsHostCommand(WM_ENGINE_OPEN_DOCUMENT));
  EXPECT_TRUE(host.AcceptsHostCommand(WM_ENGINE_COMPILE_ERROR));
  EXPECT_FALSE(host.AcceptsHostCommand(WM_ENGINE_RUN_FORM));
  EXPECT_FALSE(host.AcceptsHostCommand(WM_ENGINE_DEBUG_ROWS));
  // 10000, and 5591 with a number instead of a text, send nothing.
  EXPECT_EQ(host.SendHostCommand(nullptr, WM_ENGINE_RUN_FORM, ENGINE_RUN_FORM_WPARAM, 0x1234, "x"), 0);
  // The number must not be taken for a text pointer: without a text the message is dropped,
  // although its number is an accepted one.
  EXPECT_EQ(host.SendHostCommand(nullptr, WM_ENGINE_OUTPUT, 0, 0x1234, nullptr), 0);
  EXPECT_TRUE(MessageRows(Frame()).isEmpty());
  // Sent on the GUI thread, so the row is there at once and no pumping is needed.
  host.SendHostCommand(nullptr, WM_ENGINE_OUTPUT, 0, 0, "sent\r\n");
  EXPECT_EQ(MessageRows(Frame()), (QStringList{">: sent"}));
}

TEST_F(EngineMessageTest, SendsAreHandledWhileAModalDialogIsOpen) {
  QDialog dialog(Frame());
  std::atomic<bool> bDone{false};
  std::thread worker;
  // Fires once the dialog's own event loop turns, so the thread starts sending while the dialog is
  // open.
  QTimer::singleShot(0, [&] {
    worker = std::thread([&] {
      CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, "during modal\r\n");
      bDone = true;
    });
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Waiting for bDone alone would be too early: the send may return while its text is still
    // queued.
    if (bDone && !MessageRows(Frame()).isEmpty()) dialog.accept();
  });
  poll.start(10);
  // Ends the dialog after 10 seconds if the row doesn't come, so that a failure can't hang the
  // test.
  QTimer::singleShot(10000, &dialog, &QDialog::reject);
  dialog.exec();
  worker.join();
  EXPECT_TRUE(bDone);
  EXPECT_EQ(MessageRows(Frame()), (QStringList{">: during modal"}));
}

// Output an engine thread queued while the GUI thread was busy shows before the next
// message of that thread is handled (here: the document it opens).
TEST_F(EngineMessageTest, QueuedOutputShowsBeforeTheNextMessage) {
  const std::string sPath = WriteFile("next.orvin", "Debug() { return 0; }\n");
  // No pumping: the text waits in the queue, the engine thread does not.
  std::thread([] { CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, "before\r\n"); }).join();
  // The send has returned with its text still queued, which shows that output below the bound
  // doesn't wait for the GUI thread.
  EXPECT_EQ(CHalvexWindowSink::Instance().QueuedTexts(), 1u);
  EXPECT_TRUE(MessageRows(Frame()).isEmpty());
  QStringList rowsWhenOpened;
  // The connection ends with this test: the teardown's closing frames activate windows too,
  // and the lambda refers to this function's locals.
  QObject listener;
  // Takes the pane's rows at the moment the opened document's window is activated and keeps the
  // first list that isn't empty. Reading them after the send would not show which came first.
  QObject::connect(Frame()->GetMdiArea(), &QMdiArea::subWindowActivated, &listener,
                   [&] { if (rowsWhenOpened.isEmpty()) rowsWhenOpened = MessageRows(Frame()); });
  intptr_t nResult = 0;
  SendFromThread([&] { nResult = CHalvexWindowSink::Instance().Deliver(WM_ENGINE_OPEN_DOCUMENT, 0, sPath.c_str()); });
  EXPECT_NE(nResult, 0);
  EXPECT_EQ(rowsWhenOpened, (QStringList{">: before"}));
}

// A new run empties the pane, and with it what an earlier run had queued.
TEST_F(EngineMessageTest, ANewRunDropsQueuedOutput) {
  std::thread([] { CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, "stale\r\n"); }).join();
  int nEnded = 0;
  // The callback refers to the local nEnded, so it is cleared again before the test returns.
  Frame()->m_fnRunEnded = [&nEnded] { ++nEnded; };
  const std::string sPath = WriteFile("fresh.orvin", "Debug()\r\n{\r\n  Echo(\"fresh\");\r\n  return 0;\r\n}\r\n");
  ASSERT_TRUE(Frame()->StartScriptFile(QString::fromStdString(sPath), false));
  // Waits for the end report and for the run to leave the registry, since the one doesn't imply
  // the other.
  ASSERT_TRUE(PumpUntil([&] { return nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000));
  Frame()->m_fnRunEnded = nullptr;
  // The queued "stale" row is missing: only the new run's own two rows remain.
  EXPECT_EQ(MessageRows(Frame()), (QStringList{">: Function 'Debug'", ">: \"fresh\""}));
}

// An engine far ahead of the pane waits at the queue's bound instead of filling the
// memory, and goes on once the pane takes the texts; the pane ends as line by line.
TEST_F(EngineMessageTest, AnEngineFarAheadWaitsAtTheBound) {
  // A hundred more than the queue takes, so the worker can't finish until texts are removed.
  const size_t nTexts = CHalvexWindowSink::kMaxQueuedTexts + 100;
  std::atomic<bool> bDone{false};
  std::thread worker([&] {
    for (size_t i = 0; i < nTexts; ++i)
      CHalvexWindowSink::Instance().OnEngineMessage(WM_ENGINE_OUTPUT, 0, (std::to_string(i) + "\r\n").c_str());
    bDone = true;
  });
  // Without the GUI thread taking texts, the engine stops at the bound.
  QElapsedTimer timer;
  timer.start();
  // Sleeps instead of pumping, because handling events here would drain the queue and the bound
  // might not be reached.
  while (CHalvexWindowSink::Instance().QueuedTexts() < CHalvexWindowSink::kMaxQueuedTexts && timer.elapsed() < 10000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Gives a sender that ignored the bound time to run past it before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(CHalvexWindowSink::Instance().QueuedTexts(), CHalvexWindowSink::kMaxQueuedTexts);
  EXPECT_FALSE(bDone);
  EXPECT_TRUE(PumpUntil([&] { return bDone.load(); }, 20000));
  worker.join();
  // The worker is done once its last text is queued, not once it is shown, so the remainder is
  // flushed before comparing.
  CHalvexWindowSink::Instance().FlushOutput();
  // Built with one append for each text. However the sink groups the queued texts, the pane's log
  // must end the same, including any emptying at the limit.
  CMessageLog reference;
  for (size_t i = 0; i < nTexts; ++i) reference.AppendEngineOutput(std::to_string(i) + "\r\n");
  EXPECT_EQ(Frame()->GetMessagesView()->GetLog().GetText(), reference.GetText());
}

TEST_F(EngineMessageTest, SendsGiveZeroAtOnceAfterShutdownBegan) {
  const std::string sPath = WriteFile("late.orvin", "Debug() { return 0; }\n");
  Frame()->close();
  // Starts at -1 so that the 0 checked below must come from Deliver.
  intptr_t nResult = -1;
  std::thread worker([&] { nResult = CHalvexWindowSink::Instance().Deliver(WM_ENGINE_OPEN_DOCUMENT, 0, sPath.c_str()); });
  worker.join();  // no pumping: the refusal must not need the GUI thread
  EXPECT_EQ(nResult, 0);
  EXPECT_FALSE(Frame()->StartScriptFile(QString::fromStdString(sPath), false));
}

using VariablesPaneTest = IdeTest;

TEST_F(VariablesPaneTest, HeaderClicksSortUpThenDown) {
  CVariablesPane* pPane = Frame()->GetVariablesPane();
  pPane->ResetRoots();
  // Chosen to tell the orders apart: by plain character codes "B" would come before "a" and "x10"
  // before "x2", while the pane ignores case and compares digits as numbers.
  for (const char* pszName : {"x10", "x2", "B", "a"}) pPane->InsertRow(CVariablesPane::kGlobalRoot, pszName, "", "");
  CTreeListCtrl* pTree = pPane->GetTree();
  pTree->show();
  const int nX = pTree->header()->sectionViewportPosition(0) + 5;
  // The header's viewport receives the mouse, not the header itself.
  QTest::mouseClick(pTree->header()->viewport(), Qt::LeftButton, {}, QPoint(nX, 5));
  EXPECT_TRUE(pTree->IsSortAscending());
  EXPECT_EQ(pTree->header()->sortIndicatorSection(), 0);
  QTreeWidgetItem* pGlobals = pPane->GetRoot(CVariablesPane::kGlobalRoot);
  QStringList names;
  for (int i = 0; i < pGlobals->childCount(); ++i) names << pGlobals->child(i)->text(0);
  EXPECT_EQ(names, (QStringList{"a", "B", "x2", "x10"}));
  QTest::mouseClick(pTree->header()->viewport(), Qt::LeftButton, {}, QPoint(nX, 5));
  EXPECT_FALSE(pTree->IsSortAscending());
  EXPECT_EQ(pTree->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  names.clear();
  for (int i = 0; i < pGlobals->childCount(); ++i) names << pGlobals->child(i)->text(0);
  // The second click on the same column gives the exact reverse.
  EXPECT_EQ(names, (QStringList{"x10", "x2", "B", "a"}));
}

TEST_F(VariablesPaneTest, CutCellShowsItsFullTextInTheTip) {
  CVariablesPane* pPane = Frame()->GetVariablesPane();
  pPane->ResetRoots();
  const QString sLong = QString(80, QChar('v'));
  pPane->InsertRow(CVariablesPane::kGlobalRoot, "s", "String", sLong);
  pPane->InsertRow(CVariablesPane::kGlobalRoot, "n", "Integer", "5");
  CTreeListCtrl* pTree = pPane->GetTree();
  // A row under a collapsed root has no visible rectangle, and the points below are computed from
  // those rectangles.
  pTree->expandAll();
  pTree->resize(600, 200);
  pTree->show();
  QTreeWidgetItem* pGlobals = pPane->GetRoot(CVariablesPane::kGlobalRoot);
  const QRect rcLong = pTree->visualItemRect(pGlobals->child(0));
  // Takes x from the value column's header and y from the row, which gives a point inside the long
  // value's cell.
  const QPoint ptValue(pTree->header()->sectionViewportPosition(2) + 10, rcLong.center().y());
  EXPECT_EQ(pTree->CellTipAt(ptValue), sLong);
  const QRect rcShort = pTree->visualItemRect(pGlobals->child(1));
  // "5" fits in its column, so there is nothing to show in a tip.
  EXPECT_EQ(pTree->CellTipAt(QPoint(ptValue.x(), rcShort.center().y())), QString());
  // The tip event shows it.
  QHelpEvent help(QEvent::ToolTip, ptValue, pTree->viewport()->mapToGlobal(ptValue));
  QApplication::sendEvent(pTree->viewport(), &help);
  EXPECT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), sLong);
  QToolTip::hideText();
}

TEST_F(VariablesPaneTest, HorizontalBarBelowTheColumnsWidth) {
  CTreeListCtrl* pTree = Frame()->GetVariablesPane()->GetTree();
  QWidget holder;
  // Taken out of the pane, so that the pane's layout can't override the widths set below.
  // setParent() hides a widget, hence the show() after it.
  pTree->setParent(&holder);
  pTree->show();
  holder.show();
  pTree->resize(300, 200);
  QApplication::processEvents();
  // The columns need more than 300 pixels but fit in 500, so the bar shows at the first width and
  // goes at the second.
  EXPECT_TRUE(pTree->horizontalScrollBar()->isVisible());
  EXPECT_EQ(pTree->horizontalScrollBar()->singleStep(), 6);
  pTree->resize(500, 200);
  QApplication::processEvents();
  EXPECT_FALSE(pTree->horizontalScrollBar()->isVisible());
  EXPECT_EQ(pTree->horizontalScrollBar()->value(), 0);
  // Handed back before holder goes out of scope, since a QWidget deletes its children and the pane
  // still uses the tree.
  pTree->setParent(Frame()->GetVariablesPane());
}

}  // namespace
