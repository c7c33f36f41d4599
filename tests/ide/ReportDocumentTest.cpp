// The report document type on the environment's real main window: File New, drawing
// items from the report's toolbar, saving, reopening, the item dialog, the preview and
// printing into PDFs.
#include <QAction>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPrinter>
#include <QToolBar>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "IdeTestSupport.h"
#include "../common/ToolOutput.h"
#include "report/view/ReportCommands.h"
#include "report/view/ReportCreatorDoc.h"
#include "report/view/ReportCreatorView.h"
#include "report/view/ReportItemDialogs.h"
#include "report/view/ReportScreenView.h"
#include "ui/CommandIds.h"
#include "ui/ViewPrinting.h"

namespace {

using ReportDocumentTest = IdeTest;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CReportCreatorView* ActiveReportView(CMainFrame* frame) {
  QMdiSubWindow* child = frame->GetMdiArea()->activeSubWindow();
  return child ? child->findChild<CReportCreatorView*>() : nullptr;
}

void Drag(QWidget* surface, QPoint from, QPoint to) {
  auto send = [surface](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(p), surface->mapToGlobal(QPointF(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(surface, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST_F(ReportDocumentTest, NewReportDrawSaveReopenPreviewAndPrint) {
  m_pApp->m_fnChooseDocType = [](const QStringList& names) { return int(names.indexOf("ORVIN Report")); };
  QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
  CReportCreatorView* view = ActiveReportView(Frame());
  ASSERT_NE(view, nullptr);
  auto* doc = view->GetReportDocument();
  ASSERT_NE(doc, nullptr);
  CReportEditor* editor = view->GetEditor();
  ASSERT_EQ(editor->GetZoom(), 1.0);
  editor->SetHScroll(0);
  editor->SetVScroll(0);

  // Box, label and field armed from toolbar 129 and dragged on the paper.
  const struct {
    unsigned id;
    QPoint from, to;
  } draws[] = {{CMD_REPORT_ADD_BOX, {96, 96}, {192, 192}},
               {CMD_REPORT_ADD_LABEL, {240, 96}, {432, 144}},
               {CMD_REPORT_ADD_FIELD, {240, 192}, {432, 240}}};
  for (const auto& d : draws) {
    QAction* action = view->GetAction(d.id);
    ASSERT_NE(action, nullptr);
    QWidget* button = view->GetToolBar()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    Drag(editor->viewport(), d.from, d.to);
  }
  ASSERT_EQ(doc->GetData()->GetSize(), 3);
  dynamic_cast<CReportEntityLabel*>(doc->GetData()->GetAt(1))->SetTitle("Label");
  if (const char* folder = getenv("HX_GRAB_DIR")) Frame()->grab().save(QString(folder) + "/report-in-halvex.png");

  const std::string path = m_folder.File("drawn.rdf");
  m_chooser.m_answers.push_back(QString::fromStdString(path));
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  const std::string saved = Slurp(path);
  EXPECT_NE(saved.find("report_box:1.000000,1.000000,2.000000,2.000000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("report_label:2.500000,1.000000,4.500000,1.500000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("report_field:2.500000,2.000000,4.500000,2.500000"), std::string::npos) << saved;

  // Closed and opened again: the same items.
  Frame()->GetMdiArea()->activeSubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(m_host.Boxes().empty());  // saved: no prompt
  ASSERT_EQ(ActiveReportView(Frame()), nullptr);
  m_chooser.m_answers.push_back(QString::fromStdString(path));
  QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
  view = ActiveReportView(Frame());
  ASSERT_NE(view, nullptr);
  doc = view->GetReportDocument();
  ASSERT_EQ(doc->GetData()->GetSize(), 3);
  EXPECT_EQ(doc->GetData()->GetAt(0)->GetRect(), CRect(96, 96, 192, 192));
  EXPECT_FALSE(doc->IsModified());

  // "Object properties..." on the box.
  doc->GetData()->GetAt(0)->Select(true);
  view->GetAction(CMD_REPORT_PROPERTIES)->trigger();
  auto* dialog = dynamic_cast<CReportPropertyDlg*>(doc->GetData()->GetAt(0)->GetPropertyDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Box properties");
  dialog->reject();
  doc->GetData()->GetAt(0)->Select(false);

  // The preview shows page 1 with the box; its Print and the designer's Ctrl+P write PDFs.
  view->GetAction(CMD_REPORT_PREVIEW)->trigger();
  CReportViewDialog* preview = view->GetPreviewDialog();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->View()->PageCount(), 1);
  EXPECT_TRUE(preview->isVisible());
  // Page 1 shows the box drawn one inch from the paper's corner, one inch wide: its
  // left border crosses the middle row near x = 96, its inside stays white (the page view
  // draws its own frame at x = 0).
  {
    const QImage page = preview->View()->PageViews()[0]->grab().toImage();
    if (const char* folder = getenv("HX_GRAB_DIR")) page.save(QString(folder) + "/report-preview-page1.png");
    ASSERT_GE(page.width(), 200);
    int left = -1, right = -1;
    for (int x = 20; x < 230; ++x) {  // inside the page frame, left of the label
      if (qGray(page.pixel(x, 144)) < 128) {
        if (left < 0) left = x;
        right = x;
      }
    }
    EXPECT_NEAR(left, 96, 1);
    EXPECT_NEAR(right, 191, 1);
    EXPECT_EQ(page.pixelColor(144, 144), QColor(255, 255, 255));
    EXPECT_EQ(page.pixelColor(60, 60), QColor(255, 255, 255));
  }
  // Both print through the view-printing driver; its print dialog is answered with a PDF.
  std::string pdf;
  hx::ui::SetPrintDialogRunner([&pdf](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  const std::string previewPdf = m_folder.File("preview.pdf");
  pdf = previewPdf;
  preview->FrameControl().ToolBar()->actions()[0]->trigger();
  preview->close();
  const std::string designerPdf = m_folder.File("designer.pdf");
  pdf = designerPdf;
  view->GetEditor()->setFocus();
  QTest::keyClick(view->GetEditor(), Qt::Key_P, Qt::ControlModifier);
  hx::ui::SetPrintDialogRunner(nullptr);
  for (const std::string& file : {previewPdf, designerPdf}) {
    EXPECT_NE(hxtest::ToolOutput("pdfinfo '" + file + "'").find("Pages:           1"), std::string::npos) << file;
    EXPECT_NE(hxtest::ToolOutput("pdftotext '" + file + "' -").find("Label"), std::string::npos) << file;
  }
}

}  // namespace
