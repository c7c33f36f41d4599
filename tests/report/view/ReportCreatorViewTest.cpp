// The report designer's document and view offscreen: set-up from a temporary profile and a
// faked printer, the rulers and corner box following the canvas, the settings dialog, files
// against the golden definition, printing into a PDF and the preview.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include "../../common/RecordingHost.h"
#include "../../common/TempFolder.h"
#include "../../common/ToolOutput.h"
#include "report/model/ReportUnits.h"
#include "report/view/EditorSettingsDialog.h"
#include "report/view/ReportCommands.h"
#include "report/view/ReportCreatorDoc.h"
#include "report/view/ReportCreatorView.h"
#include "report/view/ReportScreenView.h"
#include "report/view/Rulers.h"
#include "ui/CommandIds.h"
#include "ui/FileChooser.h"
#include "ui/Profile.h"
#include "ui/ViewPrinting.h"

namespace {

std::string Data(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/report/data/" + name; }

// A letter-size printer at 600 dots per inch: 5100 by 6600 is 8.5 by 11 inches. The 75 unprintable
// dots on each side are an eighth of an inch, which leaves 4950 by 6450.
class CFakePrinter : public hx::IReportPrinterMetrics {
 public:
  bool GetDefaultPrinter(hx::ReportPrinterMetrics& m) const override {
    // Counted before the presence check, so a test can tell "not asked" from "asked and found
    // none".
    ++m_iAsked;
    if (!m_bPresent) return false;
    m.iPixelsPerInchX = m.iPixelsPerInchY = 600;
    m.iPaperWidth = 5100;
    m.iPaperHeight = 6600;
    m.iPrintableWidth = 4950;
    m.iPrintableHeight = 6450;
    m.iOffsetX = m.iOffsetY = 75;
    return true;
  }
  bool m_bPresent = true;
  mutable int m_iAsked = 0;
};

// The view depends on global state: the profile, the item settings, the printer metrics, the file
// chooser, the message host and the screen resolution. SetUp replaces most of these with fakes or
// fresh values, and TearDown puts neutral values back so that tests do not affect each other.
class ReportCreatorViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed style keeps sizes and painting independent of the desktop the tests run on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Settings go to a file in the test's own folder, so each test starts with an empty profile
    // and the user's settings stay untouched.
    hx::ui::SetProfileStoreFile(QString::fromStdString(m_dir.File("profile.ini")));
    CReportEntitySettings::Instance().ResetForTests();
    hx::SetReportPrinterMetrics(&m_printer);
    hx::ui::SetFileChooser(&m_files);
    m_host.Register();
  }
  void TearDown() override {
    // Closing the view writes its settings, so it has to happen while the temporary profile is
    // still in place. The document goes after the view attached to it.
    m_view.reset();
    m_doc.reset();
    m_host.Unregister();
    hx::ui::SetFileChooser(nullptr);
    // The runner set by the printing test captures that test's locals by reference, so it must not
    // stay installed.
    hx::ui::SetPrintDialogRunner(nullptr);
    hx::SetReportPrinterMetrics(nullptr);
    hx::ui::SetProfileStoreFile(QString());
    CReportEntitySettings::Instance().ResetForTests();
    hx::SetScreenPixelsPerInch(96);
  }
  void WriteProfile(const char* key, int value) { hx::ui::WriteProfileInt("Application", key, value); }
  // The odd default marks a key that was never written; no test stores it as a value.
  int ReadProfile(const char* key) { return hx::ui::GetProfileInt("Application", key, -12345); }
  // A new document and view, set up.
  void Open(const QString& path = QString()) {
    // On a second call the old view has to go first, since the next line destroys the document it
    // is attached to. The ASSERT macros return without a value, which is why this helper is void.
    m_view.reset();
    m_doc = std::make_unique<CReportCreatorDoc>();
    if (path.isEmpty()) ASSERT_TRUE(m_doc->OnNewDocument());
    else ASSERT_TRUE(m_doc->OnOpenDocument(path));
    if (!path.isEmpty()) m_doc->SetPathName(path);
    m_view = std::make_unique<CReportCreatorView>();
    // The view needs its document and its real size before OnInitialUpdate, which reads the
    // settings and lays out the child windows.
    m_doc->AddView(m_view.get());
    m_view->resize(900, 700);
    m_view->show();
    m_view->OnInitialUpdate();
    QApplication::processEvents();
  }
  // Only the view goes. That is enough to write the profile, and Open replaces the document later.
  void Close() { m_view.reset(); }
  CReportEditor* Editor() { return m_view->GetEditor(); }
  void Mouse(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    // Qt reports no changed button for a move, while the held buttons are passed separately. For a
    // release the held set no longer contains the released button, so callers pass NoButton there.
    QMouseEvent event(type, QPointF(p), target->mapToGlobal(QPointF(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    // sendEvent delivers at once, so results can be checked right after the call.
    QApplication::sendEvent(target, &event);
  }

  hxtest::TempFolder m_dir{"reportview"};
  CFakePrinter m_printer;
  hx::ui::CFakeFileChooser m_files;
  CRecordingHost m_host;
  std::unique_ptr<CReportCreatorDoc> m_doc;
  std::unique_ptr<CReportCreatorView> m_view;
};

// The first set-up finds no size in the profile and takes the printer's paper. Closing stores that
// size, and the second set-up uses it without asking the printer.
TEST_F(ReportCreatorViewTest, PaperFromThePrinterThenFromTheProfile) {
  Open();
  EXPECT_EQ(m_view->GetScreenPixelsPerInch(), m_view->logicalDpiX());
  const int ppi = m_view->GetScreenPixelsPerInch();
  // The pixel numbers below hold only at 96 per inch, so the test stops here at any other
  // resolution.
  ASSERT_EQ(ppi, 96);
  // 5100 dots at 600 per inch are 8.5 inches, or 816 pixels at 96. 6600 dots are 11 inches, or
  // 1056 pixels.
  EXPECT_EQ(Editor()->GetVirtualSize(), CSize(816, 1056));
  int32_t l, t, r, b;
  Editor()->GetMargins(l, t, r, b);
  // 75 dots at 600 per inch come to 12 pixels at 96. CRect serves only to compare four numbers at
  // once.
  EXPECT_EQ(CRect(l, t, r, b), CRect(12, 12, 12, 12));
  EXPECT_DOUBLE_EQ(Editor()->GetZoom(), 1.0);
  // The default grid is a sixth of an inch: 96 / 6 = 16.
  EXPECT_EQ(Editor()->GetGridSize(), CSize(16, 16));
  EXPECT_EQ(Editor()->GetBackgroundColor(), 16777215u);
  EXPECT_EQ(Editor()->GetGridColor(), 14606046u);
  // Taking over paper size and margins during set-up must not count as an edit, or closing an
  // untouched report would ask to save it.
  EXPECT_FALSE(m_doc->GetData()->IsModified());
  // Child windows where the table puts them.
  EXPECT_EQ(Editor()->geometry().topLeft(), QPoint(24, 24));
  EXPECT_EQ(m_view->GetHorzRuler()->geometry().topLeft(), QPoint(24, 0));
  EXPECT_EQ(m_view->GetVertRuler()->geometry(), QRect(0, 24, 24, m_view->viewport()->height()));
  EXPECT_EQ(m_view->GetCornerBox()->geometry(), QRect(0, 0, 24, 24));
  EXPECT_EQ(m_view->GetToolBar()->objectName(), QStringLiteral("toolbar129"));

  Close();  // writes the settings
  EXPECT_EQ(ReadProfile("Width"), 816);
  // The profile holds whole percent, so a zoom of 1.0 is stored as 100.
  EXPECT_EQ(ReadProfile("ZoomLevel"), 100);
  EXPECT_EQ(ReadProfile("GridSize"), 16);
  m_printer.m_bPresent = false;
  // The first Open has already asked the printer, so the counter starts again for the second one.
  m_printer.m_iAsked = 0;
  Open();
  EXPECT_EQ(m_printer.m_iAsked, 0);  // the profile holds a size now
  EXPECT_EQ(Editor()->GetVirtualSize(), CSize(816, 1056));
}

TEST_F(ReportCreatorViewTest, NoPrinterGivesEightByElevenInches) {
  m_printer.m_bPresent = false;
  Open();
  // 8 and 11 inches at 96 pixels each.
  EXPECT_EQ(Editor()->GetVirtualSize(), CSize(768, 1056));
  int32_t l, t, r, b;
  Editor()->GetMargins(l, t, r, b);
  EXPECT_EQ(l + t + r + b, 0);
}

TEST_F(ReportCreatorViewTest, ProfileValuesAndTheirRanges) {
  // The profile is read while the view is set up, so all values have to be written before Open.
  WriteProfile("ZoomLevel", 50);
  WriteProfile("Units", 2);
  WriteProfile("Restraint", 7);  // out of range: default
  WriteProfile("GridSize", 0);   // out of range: ppi / 6
  WriteProfile("Grid", 1);
  Open();
  EXPECT_DOUBLE_EQ(Editor()->GetZoom(), 0.5);
  EXPECT_DOUBLE_EQ(m_view->GetHorzRuler()->GetZoom(), 0.5);
  EXPECT_DOUBLE_EQ(m_view->GetVertRuler()->GetZoom(), 0.5);
  EXPECT_EQ(m_view->GetHorzRuler()->GetUnits(), 2);
  EXPECT_EQ(m_view->GetCornerBox()->GetUnits(), 2);
  // The units have four holders: both rulers, the corner box and the settings shared by the items.
  // They are expected to agree.
  EXPECT_EQ(CReportEntitySettings::Instance().GetMeasurementUnits(), 2);
  EXPECT_EQ(Editor()->GetRestraints(), 0);
  EXPECT_EQ(Editor()->GetGridSize(), CSize(16, 16));
  EXPECT_TRUE(Editor()->IsGridVisible());
  EXPECT_TRUE(m_view->GetAction(CMD_REPORT_GRID)->isEnabled());
}

TEST_F(ReportCreatorViewTest, ZoomLimitsAndTheMouseMark) {
  Open();
  CHorzRuler* ruler = m_view->GetHorzRuler();
  // The mark follows a drag over the surface.
  auto* box = new CReportEntityBox;
  // The press at 80, 80 falls inside this box, so the following move drags an item. The view is
  // unscrolled at zoom 1, which makes surface pixels and ruler positions the same.
  box->SetRect(40, 40, 140, 120);
  m_doc->GetData()->Add(box);
  QWidget* surface = Editor()->viewport();
  Mouse(surface, QEvent::MouseButtonPress, QPoint(80, 80), Qt::LeftButton);
  Mouse(surface, QEvent::MouseMove, QPoint(90, 85), Qt::LeftButton);
  EXPECT_EQ(ruler->GetMousePos(), 90);
  EXPECT_EQ(m_view->GetVertRuler()->GetMousePos(), 85);
  const QImage shot = ruler->grab().toImage();
  // The mark is painted near the lower edge of the ruler, so the sample is taken 5 pixels above
  // the bottom.
  EXPECT_EQ(shot.pixel(90, ruler->height() - 5), qRgb(0, 0, 0));  // the triangle
  // The same zoom twice keeps the mark; a new zoom removes it.
  Editor()->SetZoom(1.0);
  EXPECT_EQ(ruler->GetMousePos(), 90);
  Mouse(surface, QEvent::MouseButtonRelease, QPoint(90, 85), Qt::NoButton);
  Mouse(surface, QEvent::MouseMove, QPoint(95, 85), Qt::NoButton);
  // -1 means no mark. Here it goes with the first move that has no button held, while the zoom is
  // still 1.0.
  EXPECT_EQ(ruler->GetMousePos(), -1);
  // Zooming out at the smallest zoom with a step of 100 % comes back and paints.
  Editor()->SetZoomFactor(1.0);
  Editor()->SetZoom(0.05);
  ASSERT_TRUE(m_view->OnCommand(CMD_REPORT_ZOOM_OUT));
  // A step of 1.0 down from 0.05 would give -0.95, so the zoom stays at its lower limit.
  EXPECT_DOUBLE_EQ(Editor()->GetZoom(), 0.05);
  EXPECT_DOUBLE_EQ(ruler->GetZoom(), 0.05);
  EXPECT_FALSE(ruler->grab().toImage().isNull());
  ASSERT_TRUE(m_view->OnCommand(CMD_REPORT_ZOOM_IN));
  // The step is added, not multiplied: 0.05 + 1.0 = 1.05.
  EXPECT_DOUBLE_EQ(Editor()->GetZoom(), 1.05);
}

TEST_F(ReportCreatorViewTest, CornerBoxClickSwitchesTheUnits) {
  Open();
  // The dialog is modal and blocks the click below until it closes. The timer is therefore queued
  // first and fires inside the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CRulerMeasurementsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ruler measurements"));
    // Child controls are found by their ids, used as object names in decimal. The list index is
    // the units value, so entry 1 gives units 1.
    dialog->findChild<QComboBox*>(QStringLiteral("1047"))->setCurrentIndex(1);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
  });
  QTest::mouseClick(m_view->GetCornerBox(), Qt::LeftButton);
  EXPECT_EQ(m_view->GetHorzRuler()->GetUnits(), 1);
  EXPECT_EQ(m_view->GetVertRuler()->GetUnits(), 1);
  EXPECT_EQ(m_view->GetCornerBox()->GetUnits(), 1);
  EXPECT_EQ(CReportEntitySettings::Instance().GetMeasurementUnits(), 1);
}

TEST_F(ReportCreatorViewTest, SettingsDialogShowsRestraintAndCancelChangesNothing) {
  WriteProfile("Restraint", 2);
  Open();
  CEditorSettingsDialog* seen = nullptr;
  // The hook takes the place of running the dialog. The controls are already filled when it is
  // called, and its return value stands for the way the dialog was closed.
  m_view->m_fnRunSettings = [&seen](CEditorSettingsDialog& dialog) {
    // Kept only to show that the hook ran. The dialog may be gone afterwards, so the pointer is
    // compared with null and not used.
    seen = &dialog;
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("1038"))->isChecked());  // "Margin"
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1009"))->text(), QStringLiteral("816"));
    dialog.findChild<QLineEdit*>(QStringLiteral("1009"))->setText(QStringLiteral("500"));
    dialog.findChild<QCheckBox*>(QStringLiteral("1010"))->setChecked(true);
    // The edits above are left in the controls on purpose: a rejected dialog must not apply them.
    return int(QDialog::Rejected);
  };
  ASSERT_TRUE(m_view->OnCommand(CMD_REPORT_SETTINGS));
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(Editor()->GetVirtualSize().cx, 816);
  EXPECT_FALSE(Editor()->IsGridVisible());
  EXPECT_EQ(ReadProfile("Width"), -12345);  // nothing saved

  // OK: units switch to inches without typing, one size typed in inches.
  m_view->m_fnRunSettings = [](CEditorSettingsDialog& dialog) {
    dialog.findChild<QComboBox*>(QStringLiteral("1047"))->setCurrentIndex(1);
    auto* width = dialog.findChild<QLineEdit*>(QStringLiteral("1009"));
    // Changing the units converts the shown sizes: 816 pixels at 96 per inch are 8.50 inches.
    EXPECT_EQ(width->text(), QStringLiteral("8.50"));
    QTest::keyClick(width, Qt::Key_End);
    width->selectAll();
    // Key clicks reach the field as typing does. setText would not emit textEdited, so it could
    // not stand for user input here.
    QTest::keyClicks(width, QStringLiteral("8"));
    dialog.findChild<QSpinBox*>(QStringLiteral("1005"))->setValue(50);
    dialog.accept();
    return int(dialog.result());
  };
  ASSERT_TRUE(m_view->OnCommand(CMD_REPORT_SETTINGS));
  // The typed 8 inches become 768 pixels. The height was only shown in other units, and its pixel
  // value must not drift through that conversion.
  EXPECT_EQ(Editor()->GetVirtualSize(), CSize(768, 1056));  // height untouched, exact
  EXPECT_DOUBLE_EQ(Editor()->GetZoom(), 0.5);
  EXPECT_EQ(m_view->GetHorzRuler()->GetUnits(), 1);
  // OK writes the profile at once; the view is still open here.
  EXPECT_EQ(ReadProfile("Width"), 768);
  EXPECT_EQ(ReadProfile("Units"), 1);
}

TEST_F(ReportCreatorViewTest, SettingsDefaultWithoutPrinter) {
  m_printer.m_bPresent = false;
  CEditorSettingsDialog dialog(nullptr, 96, 96);
  // The values are chosen to differ from the defaults, so each field shows whether the button
  // changed it.
  dialog.Values().sizes = {100, 100, 5, 6, 7, 8, 16};
  // The fields show the values only after this call, so it has to come before the click.
  dialog.ValuesToControls();
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1021")), Qt::LeftButton);
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1009"))->text(), QStringLiteral("768"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1017"))->text(), QStringLiteral("1056"));
  // Without a printer the button sets the paper size to 8 by 11 inches but leaves the margins as
  // they were.
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1039"))->text(), QStringLiteral("5"));
}

TEST_F(ReportCreatorViewTest, DocumentSavesAndLoadsTheGoldenFileByteForByte) {
  CReportCreatorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(Data("designer-items.rdf"))));
  EXPECT_FALSE(doc.GetData()->IsModified());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetData()->GetSize(), 8);
  const std::string out = m_dir.File("out.rdf");
  ASSERT_TRUE(doc.OnSaveDocument(QString::fromStdString(out)));
  // The whole file is compared, so any change in number format, line ends or item order shows up
  // here.
  EXPECT_EQ(hxtest::ReadAll(out), hxtest::ReadAll(Data("designer-items.rdf")));
  // A file none of whose lines is a design line is refused.
  const std::string form = m_dir.File("form.rdf");
  hxtest::WriteAll(form, "<html>\r\n<body>not a report</body>\r\n");
  CReportCreatorDoc other;
  EXPECT_FALSE(other.OnOpenDocument(QString::fromStdString(form)));
  // Loading clears modified; closing a just-opened report does not ask.
  doc.GetData()->SetModified(true);
  // The flag was set by hand just before, so this shows that loading clears it and not merely that
  // it was never set.
  ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(out)));
  m_host.ClearLog();
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(m_host.Log().empty());
}

TEST_F(ReportCreatorViewTest, CtrlPPrintsTheBoxOneInchWideAt600Dpi) {
  const std::string out = m_dir.File("box.rdf");
  // The box goes from 1 to 2 inches both ways, so each side is 600 pixels long at 600 dpi.
  hxtest::WriteAll(out, "form:816,1056,-1,0,,,0;\r\nreport_box:1.000000,1.000000,2.000000,2.000000,,,0,1,0.000000,0,0,0,16777215;\r\n");
  Open(QString::fromStdString(out));
  const std::string pdf = m_dir.File("print.pdf");
  int asked = 0;
  // The runner replaces the print dialog. It directs the printer into a PDF file and returns true,
  // as if the user had accepted.
  hx::ui::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The same resolution is used for printing and for the raster below, so one printed unit is
    // one image pixel.
    printer.setResolution(600);
    return true;
  });
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
  // pdfinfo pads its labels to a fixed column, so the blanks are part of the text searched for.
  EXPECT_NE(hxtest::ToolOutput("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
  // The top-left 2000 pixels hold the box (the whole page is too large an image).
  hxtest::ToolOutput("pdftoppm -r 600 -png -x 0 -y 0 -W 2000 -H 2000 -f 1 -l 1 '" + pdf + "' '" + m_dir.File("p") + "'");
  QImage page(QString::fromStdString(m_dir.File("p-1.png")));
  ASSERT_FALSE(page.isNull());
  // Along the middle of the box, the left and right edges are 600 pixels apart.
  int row = -1;
  // Searches downwards for the first dark pixel, which lies on the top edge of the box. The inner
  // break leaves only the x loop; the outer one ends because row is no longer negative.
  for (int y = 0; y < page.height() && row < 0; ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (qGray(page.pixel(x, y)) < 128) {
        // 300 pixels are half an inch, the middle of the box. With the top edge near 600 the row
        // is near 900, well inside the image.
        row = y + 300;
        break;
      }
    }
  }
  // A blank page leaves row at -1 and must stop the test before pixels are read from that row.
  ASSERT_GT(row, 0);
  int left = -1, right = -1;
  for (int x = 0; x < page.width(); ++x) {
    if (qGray(page.pixel(x, row)) < 128) {
      // The first dark pixel is the left edge and the last one the right edge. The inside is white
      // and does not matter in between.
      if (left < 0) left = x;
      right = x;
    }
  }
  // The tolerance covers the width of the lines and rounding.
  EXPECT_NEAR(right - left, 600, 4);
}

TEST_F(ReportCreatorViewTest, PreviewReportSavesFirstThenShowsPageOne) {
  Open();
  auto* box = new CReportEntityBox;
  // Pixels 96 to 192 at 96 per inch are 1 to 2 inches, the numbers looked for in the saved file
  // below.
  box->SetRect(96, 96, 192, 192);
  m_doc->GetData()->Add(box);
  m_doc->GetData()->SetModified(true);
  // Cancelled save: nothing opens.
  ASSERT_TRUE(m_view->OnCommand(CMD_REPORT_PREVIEW));
  EXPECT_EQ(m_view->GetPreviewDialog(), nullptr);
  const std::string path = m_dir.File("preview.rdf");
  m_files.m_answers.push_back(QString::fromStdString(path));
  ASSERT_TRUE(m_view->OnCommand(CMD_REPORT_PREVIEW));
  ASSERT_NE(m_view->GetPreviewDialog(), nullptr);
  EXPECT_TRUE(m_view->GetPreviewDialog()->isVisible());
  EXPECT_EQ(m_view->GetPreviewDialog()->View()->PageCount(), 1);
  EXPECT_FALSE(m_doc->IsModified());
  EXPECT_NE(hxtest::ReadAll(path).find("report_box:1.000000,1.000000,2.000000,2.000000"), std::string::npos);
  m_view->GetPreviewDialog()->close();
}

TEST_F(ReportCreatorViewTest, ViewKeysActOnceAndDrawItems) {
  Open();
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_B, Qt::ControlModifier);
  // The key only chooses what to draw. The item enters the document after the drag below.
  ASSERT_NE(Editor()->GetDrawingObject(), nullptr);
  EXPECT_NE(dynamic_cast<CReportEntityBox*>(Editor()->GetDrawingObject()), nullptr);
  QWidget* surface = Editor()->viewport();
  Mouse(surface, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
  Mouse(surface, QEvent::MouseMove, QPoint(100, 80), Qt::LeftButton);
  Mouse(surface, QEvent::MouseMove, QPoint(146, 98), Qt::LeftButton);
  Mouse(surface, QEvent::MouseButtonRelease, QPoint(146, 98), Qt::NoButton);
  ASSERT_EQ(m_doc->GetData()->GetSize(), 1);
  EXPECT_TRUE(m_doc->GetData()->IsModified());
  // Ctrl+X cuts once and Ctrl+V pastes once: one press, one action.
  m_doc->GetData()->GetAt(0)->Select(true);
  QTest::keyClick(Editor(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(m_doc->GetData()->GetSize(), 0);
  QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
  // If the view and the surface both acted on the key, two boxes would be here.
  EXPECT_EQ(m_doc->GetData()->GetSize(), 1);
  // Toggles through Ctrl+G.
  const bool grid = Editor()->IsGridVisible();
  QTest::keyClick(Editor(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_NE(Editor()->IsGridVisible(), grid);
  if (const char* folder = getenv("HX_GRAB_DIR")) m_view->grab().save(QString(folder) + "/report-designer.png");
}

}  // namespace

namespace {

// Toolbar 129's order, the preview after print in the File menu, and the update handlers
// a user sees when a menu opens: aligning wants two items, toggles show their state, the
// clipboard commands follow the surface.
TEST_F(ReportCreatorViewTest, ToolbarOrderMenusAndUpdateHandlers) {
  Open();
  std::vector<unsigned> toolbar;
  // Each action carries its command id as data. Separators are noted as 0, so one comparison
  // covers order and grouping.
  for (QAction* action : m_view->GetToolBar()->actions()) toolbar.push_back(action->isSeparator() ? 0 : action->data().toUInt());
  const std::vector<unsigned> expected = {
      CMD_FILE_NEW, CMD_FILE_OPEN, CMD_FILE_SAVE, 0, CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_PASTE, 0,
      CMD_FILE_PRINT, CMD_REPORT_PREVIEW, 0, CMD_REPORT_ADD_LABEL, CMD_REPORT_ADD_BOX, CMD_REPORT_ADD_ELLIPSE,
      CMD_REPORT_ADD_LINE, CMD_REPORT_ADD_PICTURE, CMD_REPORT_ADD_FIELD, CMD_REPORT_ADD_GRID, 0,
      CMD_REPORT_ALIGN_LEFT, CMD_REPORT_ALIGN_RIGHT, CMD_REPORT_ALIGN_TOP, CMD_REPORT_ALIGN_BOTTOM,
      CMD_REPORT_SAME_SIZE, 0, CMD_REPORT_SNAP, CMD_REPORT_GRID, CMD_REPORT_MARGINS, CMD_REPORT_ZOOM_TO_FIT,
      CMD_REPORT_SETTINGS};
  EXPECT_EQ(toolbar, expected);

  QMenu* file = nullptr;
  QMenu* edit = nullptr;
  // The menus are found by their text. The ampersand marks the access key and is part of that
  // text.
  for (QAction* top : m_view->GetMenuBar()->actions()) {
    if (top->text() == QStringLiteral("&File")) file = top->menu();
    if (top->text() == QStringLiteral("&Edit")) edit = top->menu();
  }
  ASSERT_NE(file, nullptr);
  ASSERT_NE(edit, nullptr);
  QStringList texts;
  for (QAction* action : file->actions()) texts << action->text();
  const int preview = int(texts.indexOf(QStringLiteral("Print Pre&view")));
  // indexOf gives -1 when the entry is missing. This check and the next keep preview + 1 a valid
  // index.
  ASSERT_GE(preview, 0);
  ASSERT_LT(preview + 1, texts.size());
  EXPECT_EQ(texts[preview + 1], QStringLiteral("Preview Report..."));

  auto* first = new CReportEntityBox;
  first->SetRect(40, 40, 140, 120);
  auto* second = new CReportEntityBox;
  second->SetRect(200, 40, 300, 120);
  m_doc->GetData()->Add(first);
  m_doc->GetData()->Add(second);
  QAction* left = m_view->GetAction(CMD_REPORT_ALIGN_LEFT);
  QAction* cut = m_view->GetAction(CMD_EDIT_CUT);
  QAction* grid = m_view->GetAction(CMD_REPORT_GRID);
  // One row for no selection, one item and two items. The grid state changes from row to row, so a
  // check mark left from the row before would be noticed.
  const struct {
    bool selectFirst, selectSecond, gridShown;
    bool alignEnabled, cutEnabled;
  } cases[] = {
      {false, false, false, false, false},
      {true, false, true, false, true},
      {true, true, false, true, true},
  };
  for (const auto& c : cases) {
    first->Select(c.selectFirst);
    second->Select(c.selectSecond);
    Editor()->ShowGrid(c.gridShown);
    // The update handlers run when a menu is about to open. Emitting the signal runs them without
    // showing the menu, and they refresh the shared actions, including the grid toggle.
    Q_EMIT edit->aboutToShow();
    EXPECT_EQ(left->isEnabled(), c.alignEnabled) << c.selectFirst << c.selectSecond;
    EXPECT_EQ(m_view->GetAction(CMD_REPORT_SAME_SIZE)->isEnabled(), c.alignEnabled);
    EXPECT_EQ(cut->isEnabled(), c.cutEnabled) << c.selectFirst << c.selectSecond;
    EXPECT_TRUE(grid->isCheckable());
    EXPECT_EQ(grid->isChecked(), c.gridShown);
  }
}

}  // namespace

namespace {

// The grid dialog's units go out through the editor's units signal; the view handles it as
// it does the corner box's: both rulers, the box and the item settings switch.
TEST_F(ReportCreatorViewTest, EditorUnitsSignalSwitchesRulersBoxAndSettings) {
  Open();
  // The units differ on each pass, so a ruler or box that missed a signal would still hold the
  // previous value and fail.
  for (int units : {2, 1, 0}) {
    Q_EMIT Editor()->measurementChanged(units);
    EXPECT_EQ(m_view->GetHorzRuler()->GetUnits(), units);
    EXPECT_EQ(m_view->GetVertRuler()->GetUnits(), units);
    EXPECT_EQ(m_view->GetCornerBox()->GetUnits(), units);
    EXPECT_EQ(CReportEntitySettings::Instance().GetMeasurementUnits(), units);
  }
}

}  // namespace
