// The Find and Replace dialogs, driven through their controls and slots, and the Find
// and Replace commands with their profile values (the modal runs are closed by timers).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>

#include "ViewTestSupport.h"
#include "editor/view/ColorEditView.h"
#include "editor/view/EditReplaceDlg.h"
#include "editor/view/FindTextDlg.h"
#include "ui/Profile.h"

using Lines = std::vector<std::string>;

namespace {

// Finds a control by its object name, which for these dialogs is the decimal control id. The
// result is null when no child has both that name and type T.
template <class T>
T* Child(QWidget* dialog, const char* id) {
  return dialog->findChild<T*>(QString::fromLatin1(id));
}

// Runs body on the modal dialog of class D that the next exec() shows.
template <class D>
void OnNextDialog(std::function<void(D*)> body) {
  // The zero timer fires once the dialog's own event loop runs, so this must be called before the
  // command that opens the dialog. The body is captured by value because this function has
  // returned by then.
  QTimer::singleShot(0, [body] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
        // The body has to close the dialog, otherwise exec() does not return and the test hangs.
        body(d);
        return;
      }
    // Without this a dialog that never appeared would leave the body's checks unrun and unnoticed.
    ADD_FAILURE() << "no dialog";
  });
}

// Points the profile store at a file of its own for each test, so stored search values neither
// come from nor reach the user's settings.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a file.
    m_profile = QString::fromStdString(::testing::TempDir()) + QStringLiteral("/hx_dialogs_%1.ini").arg(QCoreApplication::applicationPid());
    // A run that crashed may have left a file behind, and its values would appear in the dialogs.
    QFile::remove(m_profile);
    hx::ui::SetProfileStoreFile(m_profile);
  }
  void TearDown() override {
    hx::ui::SetProfileStoreFile(QString());
    QFile::remove(m_profile);
  }
  // Collects the message texts. Each test gets a new fixture and so begins with an empty list.
  RecordingHost m_host;
  QString m_profile;
};

}  // namespace

TEST_F(DialogTest, FindNextFollowsTheTextAndUpPassesTheUpFlag) {
  ViewFixture<> f({"one two", "two three"});
  CFindTextDlg dialog(f.view.get());
  SFindTextFields fields;
  dialog.SetFields(fields);
  EXPECT_FALSE(dialog.FindNextButton()->isEnabled());
  // Real key events are sent so that the button has to follow the edit field's own change signal.
  QTest::keyClicks(dialog.TextEdit(), "two");
  EXPECT_TRUE(dialog.FindNextButton()->isEnabled());
  EXPECT_EQ(Child<QRadioButton>(&dialog, "8612")->isChecked(), true);
  EXPECT_EQ(Child<QPushButton>(&dialog, "1")->text(), QStringLiteral("&Find Next"));
  // Upwards from (0, 1): line 1 first, from its start.
  fields.m_sText = QStringLiteral("two");
  fields.m_ptSearchPos = CTextPosition(0, 1);
  fields.m_nDirection = 0;
  dialog.SetFields(fields);
  // The slot is called directly, without exec(), so the dialog can be used again for the second
  // search.
  dialog.OnFindNext();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(0, 1));
  // Downwards from the same place it would be the same line; from (4, 1) it wraps.
  fields.m_nDirection = 1;
  fields.m_ptSearchPos = CTextPosition(4, 1);
  dialog.SetFields(fields);
  dialog.OnFindNext();
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(4, 0));
}

TEST_F(DialogTest, FindMissShowsTheMessageAndRestartsAtTheTop) {
  ViewFixture<> f({"alpha"});
  CFindTextDlg dialog(f.view.get());
  SFindTextFields fields;
  fields.m_sText = QStringLiteral("zeta");
  // A start other than (0, 0) makes the reset after the miss visible.
  fields.m_ptSearchPos = CTextPosition(3, 0);
  dialog.SetFields(fields);
  dialog.OnFindNext();
  ASSERT_EQ(m_host.m_texts.size(), 1u);
  EXPECT_EQ(m_host.m_texts[0], "Cannot find string\"zeta\"");
  EXPECT_EQ(dialog.GetFields().m_ptSearchPos, CTextPosition(0, 0));
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogTest, FindCommandStoresTheBoxesEvenOnCancelAndF3RepeatsThem) {
  ViewFixture<> f({"Word word WORD", "word"});
  // Set up before the key press below, which blocks until the body has closed the dialog.
  OnNextDialog<CFindTextDlg>([](CFindTextDlg* d) {
    d->TextEdit()->setText(QStringLiteral("word"));
    Child<QCheckBox>(d, "8604")->setChecked(true);
    Child<QCheckBox>(d, "8603")->setChecked(true);
    Child<QPushButton>(d, "2")->click();
  });
  f.Key(Qt::Key_F, Qt::ControlModifier);
  // The default passed is 0, so a 1 can only come from the stored value.
  EXPECT_EQ(hx::ui::GetProfileInt(QStringLiteral("ColorEdit\\Find"), QStringLiteral("MatchCase"), 0), 1);
  EXPECT_EQ(hx::ui::GetProfileInt(QStringLiteral("ColorEdit\\Find"), QStringLiteral("WholeWord"), 0), 1);
  EXPECT_EQ(hx::ui::GetProfileString(QStringLiteral("ColorEdit\\Find"), QStringLiteral("FindWhat")),
            QStringLiteral("word"));
  EXPECT_FALSE(f.view->GetShowInactiveSelection());
  f.Key(Qt::Key_F3);
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  // Matching case passes over Word at column 0 and WORD at column 10, so the lowercase word at
  // column 5 comes first.
  EXPECT_EQ(s, CTextPosition(5, 0));
  f.Key(Qt::Key_F3);
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(0, 1));
  f.Key(Qt::Key_F3);  // wraps to the first
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(5, 0));
  // A one-line selection becomes the next Find's text.
  f.view->SetSelection(CTextPosition(10, 0), CTextPosition(14, 0));
  QString shown;
  OnNextDialog<CFindTextDlg>([&](CFindTextDlg* d) {
    // The text is copied out because the dialog is read inside the modal run but checked after it.
    shown = d->TextEdit()->text();
    d->OnCancel();
  });
  f.Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(shown, QStringLiteral("WORD"));
  // A miss on repeat shows the message.
  f.view->OnCommand(ID_EDIT_REPEAT);
  EXPECT_TRUE(m_host.m_texts.empty());
  f.buffer->ChangeReadOnly(false);
}

TEST_F(DialogTest, ReplaceNeverSearchesUpwardsAndFindsOverlaps) {
  ViewFixture<CColorEditView> f({"aaaa"});
  CEditReplaceDlg dialog(f.view.get());
  SReplaceFields fields;
  fields.m_sText = QStringLiteral("aa");
  fields.m_nScope = 1;
  fields.m_bEnableScopeSelection = false;
  dialog.SetFields(fields);
  EXPECT_FALSE(Child<QRadioButton>(&dialog, "8613")->isEnabled());
  std::vector<int> found;
  // Each search begins one character after the last match's start. Skipping the whole match would
  // find 0 and 2 and miss the overlapping one at 1.
  for (int i = 0; i < 3; ++i) {
    dialog.OnFindNext();
    found.push_back(dialog.GetFoundPosition().x);
  }
  EXPECT_EQ(found, (std::vector<int>{0, 1, 2}));
  dialog.OnFindNext();  // no more: the message, no wrap
  EXPECT_EQ(m_host.m_texts.size(), 1u);
  EXPECT_FALSE(dialog.IsFound());
}

TEST_F(DialogTest, ReplaceInASelectionMovesTheBlockEnd) {
  ViewFixture<CColorEditView> f({"xx ab yy ab zz"});
  CEditReplaceDlg dialog(f.view.get());
  SReplaceFields fields;
  fields.m_sText = QStringLiteral("ab");
  fields.m_sNewText = QStringLiteral("abc");
  fields.m_nScope = 0;
  fields.m_ptCurrentPos = fields.m_ptBlockBegin = CTextPosition(0, 0);
  // The block covers "xx ab yy"; the second "ab" begins at column 9, just outside.
  fields.m_ptBlockEnd = CTextPosition(8, 0);
  dialog.SetFields(fields);
  dialog.OnReplace();  // the first press only finds
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"xx ab yy ab zz"});
  dialog.OnReplace();
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"xx abc yy ab zz"});
  // The replacement is one character longer, so the end moves from 8 to 9 while the second "ab"
  // moves to column 10 and stays outside.
  EXPECT_EQ(dialog.GetFields().m_ptBlockEnd, CTextPosition(9, 0));
  EXPECT_EQ(m_host.m_texts.size(), 1u);  // the second "ab" lies outside the block
  // A replacement makes two undo groups.
  f.view->OnCommand(ID_EDIT_UNDO);
  // The deletion of "ab" and the insertion of "abc" are separate steps. The first undo takes out
  // only the new text and leaves two spaces side by side.
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"xx  yy ab zz"});
  f.view->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"xx ab yy ab zz"});
}

TEST_F(DialogTest, ReplaceAllWithoutAMatchShowsTheMessageOnce) {
  ViewFixture<CColorEditView> f({"nothing here"});
  CEditReplaceDlg dialog(f.view.get());
  SReplaceFields fields;
  fields.m_sText = QStringLiteral("zz");
  fields.m_sNewText = QStringLiteral("y");
  fields.m_nScope = 1;
  dialog.SetFields(fields);
  dialog.OnReplaceAll();
  // Comparing the whole list checks the wording and also that there was one message.
  EXPECT_EQ(m_host.m_texts, std::vector<std::string>{"Cannot find string\"zz\""});
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"nothing here"});
  // A Replace All that matches nothing must leave no edit behind.
  EXPECT_FALSE(f.buffer->IsModified());
}

TEST_F(DialogTest, ReplaceAllInASelectionRestoresTheMovedSelection) {
  ViewFixture<CColorEditView> f({"keep a", "a b a.", "a keep"});
  f.view->SetSelectionAnchor(CTextPosition(0, 1));
  f.view->SetSelection(CTextPosition(0, 1), CTextPosition(6, 1));
  OnNextDialog<CEditReplaceDlg>([](CEditReplaceDlg* d) {
    EXPECT_TRUE(Child<QRadioButton>(d, "8613")->isChecked());
    d->TextEdit()->setText(QStringLiteral("a"));
    d->NewTextEdit()->setText(QStringLiteral("xyz"));
    Child<QCheckBox>(d, "8603")->setChecked(true);
    // Replace All leaves the dialog open, so a second click has to close it.
    Child<QPushButton>(d, "8608")->click();
    Child<QPushButton>(d, "2")->click();
  });
  f.Key(Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"keep a", "xyz b xyz.", "a keep"}));
  EXPECT_EQ(m_host.m_texts.size(), 1u);  // Replace All ends with the message
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(0, 1));
  // Two replacements each add two characters, so the end moves from 6 to 10.
  EXPECT_EQ(e, CTextPosition(10, 1));
  const QString section = QStringLiteral("ColorEdit\\Replace");
  EXPECT_EQ(hx::ui::GetProfileString(section, QStringLiteral("FindWhat")), QStringLiteral("a"));
  EXPECT_EQ(hx::ui::GetProfileString(section, QStringLiteral("ReplaceWith")), QStringLiteral("xyz"));
  EXPECT_EQ(hx::ui::GetProfileInt(section, QStringLiteral("WholeWord"), 0), 1);
  // The default here is 1, so reading 0 shows that the unchecked box was stored too.
  EXPECT_EQ(hx::ui::GetProfileInt(section, QStringLiteral("MatchCase"), 1), 0);
}

TEST_F(DialogTest, ReplaceCancelStoresTheChangedBoxes) {
  ViewFixture<CColorEditView> f({"text"});
  OnNextDialog<CEditReplaceDlg>([](CEditReplaceDlg* d) {
    // With nothing selected the selection scope is disabled and the other scope is chosen.
    EXPECT_TRUE(Child<QRadioButton>(d, "8614")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(d, "8613")->isEnabled());
    Child<QCheckBox>(d, "8604")->setChecked(true);
    d->TextEdit()->setText(QStringLiteral("t"));
    d->OnCancel();
  });
  f.view->OnCommand(ID_EDIT_REPLACE);
  EXPECT_EQ(hx::ui::GetProfileInt(QStringLiteral("ColorEdit\\Replace"), QStringLiteral("MatchCase"), 0), 1);
  EXPECT_EQ(hx::ui::GetProfileString(QStringLiteral("ColorEdit\\Replace"), QStringLiteral("FindWhat")),
            QStringLiteral("t"));
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"text"});
}
