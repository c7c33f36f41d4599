// The report item property dialogs driven as a user would, offscreen: the colour, font
// and file choosers and the message boxes are fakes; the modal column dialog is answered
// by a timer, so no exec() is left waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <functional>

#include "../../common/RefusingShellDialogs.h"
#include "../../common/RecordingHost.h"
#include "../model/ReportTestSupport.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportUnits.h"
#include "report/view/ReportControls.h"
#include "report/view/ReportEditor.h"
#include "report/view/ReportItemDialogs.h"
#include "ui/FileChooser.h"
#include "ui/ShellSeams.h"

namespace {

// Drives the property dialogs of report items through their real widgets, then checks what OK or
// Cancel left in the item, the container and the shared defaults. The usual path is to add an
// item, select it, open its dialog through the editor, find controls by numeric id, change them
// and click button 1 (OK) or 2 (Cancel). SetUp points process-wide hooks for colours, files, fonts
// and message boxes at fixture members, and TearDown releases them. The column dialog is modal, so
// its answer must be queued before the click that opens it.
class CFakeColors : public CRefusingShellDialogs {
 public:
  // The request is counted before the answer is decided, so a refused one counts too. On refusal
  // *chosen is left untouched, as when a user cancels.
  bool ChooseColor(QWidget*, COLORREF, uint32_t, COLORREF* chosen) override {
    ++m_iAsked;
    if (!m_bAnswer) return false;
    *chosen = m_crNext;
    return true;
  }
  COLORREF m_crNext = 0;
  bool m_bAnswer = true;
  int m_iAsked = 0;
};

// COLORREF keeps red in the low byte and blue in the third, the reverse of QRgb. RGB(255, 0, 0) is
// 0x0000FF and comes out as qRgb(255, 0, 0), so pixels can be compared with item colours.
QRgb Rgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Controls are found by object name, which is the decimal text of their id, and the widget type
// must match as well. EXPECT is used because ASSERT cannot return from a function that has a
// result; the id is printed so a miss can be traced.
template <typename W>
W* Child(QWidget* parent, int id) {
  W* w = parent->findChild<W*>(QString::number(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

class ReportItemDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed style keeps the look of the widgets from depending on the desktop the tests run on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    CReportEntitySettings::Instance().ResetForTests();
    // Pins the conversion between pixels and inches: at 96 per inch a width of 96 reads as 1.00,
    // and 1.5 typed becomes 144.
    hx::SetScreenPixelsPerInch(96);
    hx::SetReportPrinterMetrics(nullptr);
    hx::report::RegisterReportItemDialogs();
    hx::ui::SetShellDialogs(&m_colors);
    hx::ui::SetFileChooser(&m_files);
    // The fake records the font it was opened with, then answers 14 points bold. It captures this,
    // so the hook must be cleared before the fixture goes away.
    hx::report::SetReportFontChooser([this](QWidget*, hx::report::FontValues& font) {
      ++m_iFontAsked;
      m_openedAt = font;
      font.iHeightTenths = 140;
      font.bBold = true;
      return true;
    });
    m_host.Register();
    m_container.SetVirtualSize(CSize(816, 1056));
    m_container.SetUndoStackSize(10);
    m_editor.setFrameShape(QFrame::NoFrame);
    m_editor.Create(&m_container, CSize(600, 500));
    m_editor.resize(600, 500);
    m_editor.show();
    QApplication::processEvents();
  }
  // The hooks are process-wide and refer to members of this fixture, so they are released while
  // those members still exist. The container is emptied first, with the host still registered.
  void TearDown() override {
    m_container.Clear();
    m_host.Unregister();
    hx::report::SetReportFontChooser(nullptr);
    hx::ui::SetFileChooser(nullptr);
    hx::ui::SetShellDialogs(nullptr);
    hx::ClearReportDialogs();
    // One test installs a loader of its own; clearing it here covers that test even when an
    // assertion ends it early.
    hx::SetPictureLoader(nullptr);
    // OK in a dialog writes the shared defaults, which would otherwise leak into the items created
    // by the next test.
    CReportEntitySettings::Instance().ResetForTests();
  }
  template <typename Item>
  Item* Add(int l, int t, int r, int b) {
    // The container receives the raw pointer and tests do not delete the item; they use it until
    // TearDown clears the container.
    auto* item = new Item;
    item->SetRect(l, t, r, b);
    m_container.Add(item);
    return item;
  }
  void Mouse(QEvent::Type type, QPoint p) {
    QMouseEvent event(type, QPointF(p), m_editor.viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_editor.viewport(), &event);
  }
  // Repeats the order in which Qt delivers a real double click: press, release, double click,
  // release. Pending events are then run so that the dialog is up when the caller looks for it.
  void DoubleClick(QPoint p) {
    Mouse(QEvent::MouseButtonPress, p);
    Mouse(QEvent::MouseButtonRelease, p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Mouse(QEvent::MouseButtonRelease, p);
    QApplication::processEvents();
  }
  // Gives null when the item has no dialog or one of another type. The same pointer is used after
  // the dialog closes, to check that it is hidden or to show it again.
  CReportPropertyDlg* DialogOf(CDiagramEntity* item) {
    return dynamic_cast<CReportPropertyDlg*>(item->GetPropertyDialog());
  }
  // Answers the next modal column dialog: fills it and presses OK (or Cancel).
  void AnswerColumnDialog(const QString& title, const QString& width, bool ok = true) {
    // The zero timer fires inside the modal loop that the caller's next click starts; after that
    // click it would be too late, since the click does not return until the dialog closes. The
    // strings are captured by value because this function has returned by then.
    QTimer::singleShot(0, [title, width, ok] {
      auto* dialog = qobject_cast<CColumnDialog*>(QApplication::activeModalWidget());
      // Inside the lambda ASSERT leaves just the lambda, not the test that queued it.
      ASSERT_NE(dialog, nullptr);
      Child<QLineEdit>(dialog, 1041)->setText(title);
      Child<QLineEdit>(dialog, 1000)->setText(width);
      QTest::mouseClick(Child<QPushButton>(dialog, ok ? 1 : 2), Qt::LeftButton);
    });
  }

  CFakeColors m_colors;
  hx::ui::CFakeFileChooser m_files;
  CRecordingHost m_host;
  int m_iFontAsked = 0;
  hx::report::FontValues m_openedAt;
  // Declared ahead of the editor so that it outlives it during destruction.
  CDiagramEntityContainer m_container;
  CReportEditor m_editor;
};

TEST_F(ReportItemDialogs, BoxDialogWritesItemContainerAndDefaults) {
  auto* box = Add<CReportEntityBox>(40, 40, 140, 120);
  // With the border off the check box starts unticked, so the tick seen later must come from
  // picking a colour.
  box->SetBorder(0);
  // The centre of the box: (40 + 140) / 2 = 90 and (40 + 120) / 2 = 80.
  DoubleClick(QPoint(90, 80));
  CReportPropertyDlg* dialog = DialogOf(box);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Box properties"));

  Child<QSpinBox>(dialog, 1037)->setValue(3);
  auto* showBorder = Child<QCheckBox>(dialog, 1028);
  EXPECT_FALSE(showBorder->isChecked());
  m_colors.m_crNext = RGB(255, 0, 0);
  QTest::mouseClick(Child<QPushButton>(dialog, 1050), Qt::LeftButton);
  EXPECT_TRUE(showBorder->isChecked());  // the colour ticks its group
  EXPECT_EQ(Child<QSpinBox>(dialog, 1037)->value(), 3);  // what was typed stays
  m_colors.m_crNext = RGB(0, 0, 255);
  QTest::mouseClick(Child<QPushButton>(dialog, 1033), Qt::LeftButton);
  EXPECT_TRUE(Child<QCheckBox>(dialog, 1030)->isChecked());
  // Saves a screenshot when the variable names a folder; nothing is asserted on it.
  if (const char* folder = getenv("HX_GRAB_DIR")) dialog->grab().save(QString(folder) + "/report-box-dialog.png");
  // Cleared just before OK, so that the modified flag seen afterwards is the work of OK and not of
  // adding the item.
  m_container.SetModified(false);
  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(box->GetBorder(), 1);
  EXPECT_EQ(box->GetBorderThickness(), 3);
  EXPECT_EQ(box->GetBorderColor(), RGB(255, 0, 0));
  EXPECT_EQ(box->GetFill(), 1);
  EXPECT_EQ(box->GetFillColor(), RGB(0, 0, 255));
  EXPECT_TRUE(m_container.IsModified());
  EXPECT_GT(m_container.GetUndoCount(), 0);
  const QImage shot = m_editor.viewport()->grab().toImage();
  const CRect on = m_editor.VirtualToScreen(CRect(40, 40, 140, 120));
  // The box is 100 by 80, so this offset is its middle, well inside the border, and shows the
  // fill.
  EXPECT_EQ(shot.pixel(on.left + 50, on.top + 40), Rgb(RGB(0, 0, 255)));
  EXPECT_EQ(shot.pixel(on.left + 20, on.top + 1), Rgb(RGB(255, 0, 0)));  // the 3-pixel border, off the handles

  // A new box that was never in the container starts with the values just confirmed, which shows
  // that OK also stored them as defaults.
  CReportEntityBox next;
  EXPECT_EQ(next.GetBorderThickness(), 3);
  EXPECT_EQ(next.GetFill(), 1);
  EXPECT_EQ(next.GetFillColor(), RGB(0, 0, 255));
}

TEST_F(ReportItemDialogs, CancelWritesNothing) {
  auto* ellipse = Add<CReportEntityEllipse>(40, 40, 140, 120);
  ellipse->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  CReportPropertyDlg* dialog = DialogOf(ellipse);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ellipse properties"));
  Child<QSpinBox>(dialog, 1037)->setValue(9);
  Child<QLineEdit>(dialog, 1006)->setText(QStringLiteral("changed"));
  // Adding the item may have set the flag, so it is cleared to make Cancel answerable for any
  // change.
  m_container.SetModified(false);
  QTest::mouseClick(Child<QPushButton>(dialog, 2), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_NE(ellipse->GetBorderThickness(), 9);
  EXPECT_NE(ellipse->GetName(), "changed");
  EXPECT_FALSE(m_container.IsModified());
  // Shown again: the item's values, not what was typed.
  ASSERT_TRUE(m_editor.ShowItemProperties());
  // It is the same dialog object as before, so showing it must reload the fields from the item;
  // otherwise the text "changed" would still be there.
  EXPECT_EQ(Child<QLineEdit>(dialog, 1006)->text().toStdString(), ellipse->GetName());
}

TEST_F(ReportItemDialogs, GridColumnsAddedDraggedAndWrittenInListOrder) {
  auto* grid = Add<CReportEntityGrid>(40, 40, 400, 300);
  grid->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  CReportPropertyDlg* dialog = DialogOf(grid);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Data grid properties"));
  auto* list = Child<CExListBox>(dialog, 1087);
  const char* names[] = {"First", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    // Queued before each click on the add button. The widths run 50, 51, 52, so every row can be
    // told apart by its number as well as its title.
    AnswerColumnDialog(QString::fromLatin1(names[i]), QString::number(50 + i));
    QTest::mouseClick(Child<QPushButton>(dialog, 1089), Qt::LeftButton);
  }
  ASSERT_EQ(list->count(), 3);
  if (const char* folder = getenv("HX_GRAB_DIR")) dialog->grab().save(QString(folder) + "/report-grid-dialog.png");
  // A row is the title, a tab and the width in the current units, here whole pixels.
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("Third\t52"));
  EXPECT_EQ(list->currentRow(), 2);

  // Add then Cancel keeps three.
  AnswerColumnDialog(QStringLiteral("Gone"), QStringLiteral("5"), false);
  // The click returns once the queued Cancel has closed the column dialog, so the count can be
  // read at once.
  QTest::mouseClick(Child<QPushButton>(dialog, 1089), Qt::LeftButton);
  EXPECT_EQ(list->count(), 3);

  // The third entry dragged onto the first.
  QSignalSpy released(list, &CExListBox::buttonReleased);
  // Both centres are taken before the drag starts, since rows change places during it.
  const QPoint third = list->visualItemRect(list->item(2)).center();
  const QPoint first = list->visualItemRect(list->item(0)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, third);
  EXPECT_EQ(list->DraggedIndex(), 2);
  // Built by hand so that it states the left button as held, which is what makes the move part of
  // a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(first), list->viewport()->mapToGlobal(QPointF(first)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
  ASSERT_EQ(released.count(), 1);
  // The signal's first argument is the control id of the list, not a row.
  EXPECT_EQ(released.at(0).at(0).toInt(), 1087);
  // The dragged row is inserted ahead of the others rather than swapped with the first: the order
  // is now Third, First, Second.
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Third\t52"));
  EXPECT_EQ(list->currentRow(), 0);

  // Move down and up keep the entry selected; the container waits for OK.
  QTest::mouseClick(Child<QPushButton>(dialog, 1092), Qt::LeftButton);
  // Down takes the entry from row 0 to row 1, and up brings it back, which works because the
  // selection follows the entry.
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Third\t52"));
  QTest::mouseClick(Child<QPushButton>(dialog, 1091), Qt::LeftButton);
  EXPECT_EQ(list->currentRow(), 0);
  // The grid still has no columns: adding and reordering touch the dialog's list, and the item is
  // written on OK.
  EXPECT_EQ(grid->GetColumns().GetSize(), 0);

  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
  ASSERT_EQ(grid->GetColumns().GetSize(), 3);
  EXPECT_EQ(grid->GetColumns().GetAt(0)->GetTitle(), "Third");
  EXPECT_EQ(grid->GetColumns().GetAt(1)->GetTitle(), "First");
  const std::string line = grid->GetLine();
  // The text form of the grid must name its columns in list order too, so the positions of the
  // titles are compared.
  const size_t t = line.find("Third"), f = line.find("First"), s = line.find("Second");
  ASSERT_NE(t, std::string::npos);
  EXPECT_LT(t, f);
  EXPECT_LT(f, s);
}

TEST_F(ReportItemDialogs, GridRefusesTwoZeroWidthColumnsAndSendsItsUnits) {
  auto* grid = Add<CReportEntityGrid>(40, 40, 400, 300);
  // Two zero widths are what the dialog refuses; the third column, 96 pixels wide, serves to check
  // the change of units.
  for (int w : {0, 0, 96}) {
    auto* c = new CReportEditorColumn;
    c->SetTitle("c" + std::to_string(w));
    c->SetWidth(w);
    grid->GetColumns().Add(c);
  }
  grid->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  CReportPropertyDlg* dialog = DialogOf(grid);
  auto* list = Child<CExListBox>(dialog, 1087);
  ASSERT_EQ(list->count(), 3);
  Child<QComboBox>(dialog, 1079)->setCurrentIndex(1);
  // Changing the units rewrites the rows already listed: 96 pixels at 96 per inch become 1.00.
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("c96\t1.00"));
  Child<QLineEdit>(dialog, 1006)->setText(QStringLiteral("rows"));

  m_host.ClearLog();
  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
  // The refusal shows a single message, keeps the dialog open and leaves the name unwritten, so
  // the check runs before the item is touched.
  ASSERT_EQ(m_host.Log().size(), 1u);
  EXPECT_NE(m_host.Log()[0].find("You can only have one zero-width column."), std::string::npos);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(grid->GetName(), "rows");

  // Delete (the key) one of them: now it goes through, with the units to the view.
  list->setCurrentRow(0);
  // Removes the first zero-width column and leaves c0 and c96, which satisfies the rule of one
  // zero width.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(list->count(), 2);
  // Attached after the refused attempt, so the single signal counted below belongs to the OK that
  // succeeds.
  QSignalSpy units(&m_editor, &CReportEditor::measurementChanged);
  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(grid->GetName(), "rows");
  EXPECT_EQ(grid->GetColumns().GetSize(), 2);
  ASSERT_EQ(units.count(), 1);
  // The value sent is the index chosen in the units combo box.
  EXPECT_EQ(units.at(0).at(0).toInt(), 1);
}

TEST_F(ReportItemDialogs, MissingPictureIsReportedAndPreviewShowsRedCross) {
  auto* picture = Add<CReportEntityPicture>(40, 40, 140, 120);
  picture->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  auto* dialog = dynamic_cast<CReportPictureProperties*>(DialogOf(picture));
  ASSERT_NE(dialog, nullptr);
  // Queues the path that the fake file chooser will hand back to the browse button.
  m_files.m_answers.push_back(QStringLiteral("/no/such/file.bmp"));
  m_host.ClearLog();
  QTest::mouseClick(Child<QPushButton>(dialog, 1083), Qt::LeftButton);
  ASSERT_EQ(m_files.m_requests.size(), 1u);
  EXPECT_EQ(m_files.m_requests[0].sInitialPath, QStringLiteral("*.bmp"));
  EXPECT_EQ(m_files.m_requests[0].sDefaultSuffix, QStringLiteral("bmp"));
  EXPECT_TRUE(m_files.m_requests[0].sFilter.isEmpty());
  ASSERT_EQ(m_host.Log().size(), 1u);
  EXPECT_NE(m_host.Log()[0].find("The file /no/such/file.bmp could not be loaded, perhaps an unsupported format?"),
            std::string::npos);
  // A path that could not be loaded is not kept in the edit field.
  EXPECT_TRUE(Child<QLineEdit>(dialog, 1081)->text().isEmpty());
  CPicturePreview* preview = dialog->Preview();
  const QImage image = preview->grab().toImage();
  const int w = image.width(), h = image.height();
  EXPECT_EQ(image.pixel(0, h / 2), qRgb(255, 0, 0));           // frame
  // The diagonal runs through the centre, so the sample is moved below it, further for a steeper
  // slope. For a 100 by 80 preview that is 3 * 80 / 100 + 5 = 7 pixels.
  EXPECT_EQ(image.pixel(w / 2, h / 2 + 3 * h / w + 5), qRgb(255, 255, 255));  // inside, off the line
  const int x = w / 2, y = x * (h - 1) / (w - 1);
  bool diagonal = false;
  // The line may be rounded to a neighbouring row, so one pixel above or below the computed y is
  // accepted. At 100 by 80, x = 50 gives y = 50 * 79 / 99 = 39, and rows 38 to 40 are tried.
  for (int dy = -1; dy <= 1; ++dy) diagonal |= image.pixel(x, y + dy) == qRgb(255, 0, 0);
  EXPECT_TRUE(diagonal);
}

TEST_F(ReportItemDialogs, PictureBrowseLoadsAndOkFitsTheItem) {
  // Accepts a single path and supplies a 40 by 20 bitmap, so no picture file is needed on disk.
  hx::SetPictureLoader([](const std::string& path, LoadedBitmap& bitmap) {
    if (path != "/pics/logo.bmp") return false;
    return reporttest::FakeBitmap(40, 20, 0x40, bitmap);
  });
  auto* picture = Add<CReportEntityPicture>(40, 40, 240, 220);
  picture->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  auto* dialog = dynamic_cast<CReportPictureProperties*>(DialogOf(picture));
  m_files.m_answers.push_back(QStringLiteral("/pics/logo.bmp"));
  QTest::mouseClick(Child<QPushButton>(dialog, 1083), Qt::LeftButton);
  EXPECT_EQ(Child<QLineEdit>(dialog, 1081)->text(), QStringLiteral("/pics/logo.bmp"));
  EXPECT_TRUE(dialog->Preview()->HasPicture());
  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
  // The 200 by 180 item shrinks to the bitmap's size with its top left corner kept: 40 + 40 = 80
  // and 40 + 20 = 60.
  EXPECT_EQ(picture->GetRect(), CRect(40, 40, 80, 60));
}

TEST_F(ReportItemDialogs, LabelAndFieldDialogs) {
  auto* label = Add<CReportEntityLabel>(40, 40, 240, 100);
  label->SetFontSize(125);
  label->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  CReportPropertyDlg* dialog = DialogOf(label);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Label properties"));
  EXPECT_EQ(Child<QRadioButton>(dialog, 1075)->text(), QStringLiteral("&Centered"));
  Child<QPlainTextEdit>(dialog, 1065)->setPlainText(QStringLiteral("one\ntwo"));
  Child<QRadioButton>(dialog, 1078)->setChecked(true);
  QTest::mouseClick(Child<QPushButton>(dialog, 1069), Qt::LeftButton);
  EXPECT_EQ(m_openedAt.iHeightTenths, 125);  // the chooser opens at 12.5 points
  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
  // The editor's plain line feed is stored in the item as a carriage return and line feed.
  EXPECT_EQ(label->GetTitle(), "one\r\ntwo");
  EXPECT_EQ(label->GetJustification(), 2);
  // The size and weight come from the fake chooser's answer and reach the label through OK.
  EXPECT_EQ(label->GetFontSize(), 140);
  EXPECT_EQ(label->GetBold(), 1);

  // Deselected so that the field is the one selected item when its properties are asked for.
  label->Select(false);
  auto* field = Add<CReportEntityField>(40, 140, 240, 180);
  EXPECT_EQ(field->GetFontSize(), 140);  // the label's OK set the default
  field->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  CReportPropertyDlg* fieldDialog = DialogOf(field);
  EXPECT_EQ(fieldDialog->windowTitle(), QStringLiteral("Field properties"));
  // Id 1065 is a single-line edit here but a multi-line one in the label dialog, so the type given
  // to Child differs. What is typed becomes the field's name.
  Child<QLineEdit>(fieldDialog, 1065)->setText(QStringLiteral("customer"));
  QTest::mouseClick(Child<QPushButton>(fieldDialog, 1), Qt::LeftButton);
  EXPECT_EQ(field->GetName(), "customer");
}

TEST_F(ReportItemDialogs, LineDialogAndColumnDialogTexts) {
  auto* line = Add<CReportEntityLine>(40, 40, 240, 100);
  line->Select(true);
  ASSERT_TRUE(m_editor.ShowItemProperties());
  CReportPropertyDlg* dialog = DialogOf(line);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Line properties"));
  auto* style = Child<QComboBox>(dialog, 1058);
  ASSERT_EQ(style->count(), 3);
  EXPECT_EQ(style->itemText(1), QStringLiteral("Dashed"));
  // The index in the list is the style value stored in the line.
  style->setCurrentIndex(2);
  Child<QSpinBox>(dialog, 1054)->setValue(4);
  m_colors.m_crNext = RGB(0, 128, 0);
  QTest::mouseClick(Child<QPushButton>(dialog, 1024), Qt::LeftButton);
  QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
  EXPECT_EQ(line->GetStyle(), 2);
  EXPECT_EQ(line->GetThickness(), 4);
  EXPECT_EQ(line->GetColor(), RGB(0, 128, 0));

  CReportEditorColumn column;
  column.SetWidth(96);
  column.SetTitle("Qty");
  // Built directly and not run modally, so it needs no timer; accept() below stands for the OK
  // button and writes into the column.
  CColumnDialog columnDialog(nullptr, &column, hx::report::kUnitsInches);
  EXPECT_EQ(columnDialog.windowTitle(), QStringLiteral("Add/edit column"));
  EXPECT_EQ(Child<QLineEdit>(&columnDialog, 1000)->text(), QStringLiteral("1.00"));
  EXPECT_EQ(Child<QRadioButton>(&columnDialog, 1075)->text(), QStringLiteral("&Center"));
  // Real key presses are sent because setText bypasses a line edit's validator and would not show
  // that the sign is refused.
  QTest::keyClicks(Child<QLineEdit>(&columnDialog, 1000), QStringLiteral("-"));
  EXPECT_EQ(Child<QLineEdit>(&columnDialog, 1000)->text(), QStringLiteral("1.00"));  // no minus sign
  Child<QLineEdit>(&columnDialog, 1000)->setText(QStringLiteral("1.5"));
  columnDialog.accept();
  // 1.5 inches * 96 pixels per inch = 144.
  EXPECT_EQ(column.GetWidth(), 144);
}

TEST_F(ReportItemDialogs, ColorStaticPaintsItsColourInABlackFrame) {
  CColorStatic swatch;
  swatch.resize(30, 20);
  swatch.SetColor(RGB(0, 200, 0));
  const QImage image = swatch.grab().toImage();
  // The swatch is 30 by 20, so x = 29 is its last column and y = 19 its last row. These three
  // samples lie on the frame, and (15, 10) is in the middle.
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(29, 10), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(15, 19), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(15, 10), qRgb(0, 200, 0));
}

}  // namespace
