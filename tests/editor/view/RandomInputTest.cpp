// Random key presses, typing, clicks and drops on an edit view over text with tabs,
// UTF-8, broken bytes and NULs: nothing crashes, and after every step the cursor and the
// selection are valid positions that never fall inside a character.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

#include <random>

#include "ViewTestSupport.h"
#include "editor/view/ColorEditView.h"
#include "editor/view/TextColumns.h"

namespace {

::testing::AssertionResult Valid(CColorEditView& view, CTextPosition pos, const char* what) {
  // The line is checked first, because LineView and the checks on x need a line that exists. An x
  // equal to the line's length is valid: it is the position after the last character.
  const CColorTextBuffer& buffer = *view.GetBuffer();
  if (pos.y < 0 || pos.y >= buffer.CountLines())
    return ::testing::AssertionFailure() << what << " line " << pos.y << " of " << buffer.CountLines();
  const std::string_view line = buffer.LineView(pos.y);
  if (pos.x < 0 || pos.x > int(line.size()))
    return ::testing::AssertionFailure() << what << " at " << pos.x << " of " << line.size();
  // CharStartAt moves an index back to the first byte of its character. In "aä€" the euro sign
  // starts at 3, so 4 gives 3 and is reported, while 3 gives itself.
  if (hx::editor::CharStartAt(line, pos.x) != pos.x)
    return ::testing::AssertionFailure() << what << " inside a character at " << pos.x;
  return ::testing::AssertionSuccess();
}

}  // namespace

namespace {

// Runs one reproducible sequence and checks the view after each action. The function returns void
// because the ASSERT macros leave it with a plain return.
void RandomSteps(int steps, bool undoAll) {
  const std::vector<std::string> first = {"\tindented \xC3\xA4 word", std::string("nul\0byte \xFF\xC3 end", 17), "",
                                 "    spaces \xE2\x82\xAC", "last line"};
  ViewFixture<CColorEditView> f(first);
  // The seed depends only on the step count (3000 gives 20264227), so a failure comes back at the
  // same step on the next run.
  std::mt19937 random(20261227u + unsigned(steps));
  const std::vector<SEditorAccel>& keys = EditorAccelerators();
  const char* const typed[] = {"a", " ", "\xC3\xB6", "\xE2\x82\xAC", "\r"};
  RecordingHost host;
  // Both dialogs are replaced, so no step can stop in a modal dialog and wait for a user.
  CColorTextView::SetFindDialogRunner([](CColorTextView&, SFindTextFields& fields) { fields.m_sText = "in"; });
  CColorEditView::SetReplaceDialogRunner([](CColorEditView&, SReplaceFields&) {});
  QApplication::clipboard()->setText(QString::fromUtf8("clip\n\xC3\xA4"));
  for (int step = 0; step < steps; ++step) {
    // Of the ten values, 0 to 4 press a key, 5 to 7 type, 8 clicks and 9 drops text.
    const int kind = int(random() % 10);
    if (kind < 5) {
      // Keys come from the editor's own table, so an accelerator added there takes part without a
      // change here.
      const SEditorAccel& key = keys[random() % keys.size()];
      if (key.nCommand == ID_EDIT_FIND || key.nCommand == ID_EDIT_REPLACE || key.nCommand == ID_EDIT_REPEAT ||
          key.nCommand == ID_EDIT_FIND_PREVIOUS)
        continue;  // covered by the dialog tests
      QTest::keyClick(f.view.get(), Qt::Key(key.nKey), Qt::KeyboardModifiers(key.nModifiers));
    } else if (kind < 8) {
      f.view->TypeCharacter(typed[random() % std::size(typed)]);
    } else if (kind < 9) {
      // The point may lie in the margin or beyond the text; such clicks have to give valid
      // positions too.
      const QPoint p(int(random() % 400), int(random() % 300));
      QTest::mouseClick(f.port(), Qt::LeftButton, (random() % 2) ? Qt::ShiftModifier : Qt::NoModifier, p);
    } else {
      QMimeData data;
      data.setText(QStringLiteral("drop\r\nme"));
      f.view->DropTextAt(&data, QPoint(int(random() % 400), int(random() % 300)));
    }
    CTextPosition s, e;
    f.view->GetSelection(s, e);
    ASSERT_TRUE(Valid(*f.view, f.view->GetTextCursor(), "cursor")) << "step " << step;
    ASSERT_TRUE(Valid(*f.view, s, "selection start")) << "step " << step;
    ASSERT_TRUE(Valid(*f.view, e, "selection end")) << "step " << step;
    ASSERT_TRUE(Valid(*f.view, f.view->GetSelectionAnchor(), "anchor")) << "step " << step;
    // Painting is slow, so it runs only now and then, but often enough to draw states that the
    // random steps produced.
    if (step % 500 == 0) (void)f.Grab();
  }
  CColorTextView::SetFindDialogRunner(nullptr);
  CColorEditView::SetReplaceDialogRunner(nullptr);
  if (!undoAll) return;
  // Undoing everything restores the first text (while the history reaches back to it).
  ASSERT_GE(f.buffer->GetSavedPosition(), 0);
  // Makes sure the steps changed something; otherwise the comparison after the undo would pass
  // without proving anything.
  EXPECT_NE(BufferLines(*f.buffer), first);
  while (f.buffer->HasUndoStep()) f.view->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(BufferLines(*f.buffer), first);
  // Undoing back to the start must also reach the saved position, not just the same text.
  EXPECT_FALSE(f.buffer->IsModified());
}

}  // namespace

TEST(RandomInputTest, EveryStepLeavesValidPositions) { RandomSteps(3000, false); }

// A short run, so that the undo history can still reach back to the first text.
TEST(RandomInputTest, UndoingEveryStepRestoresTheText) { RandomSteps(150, true); }
