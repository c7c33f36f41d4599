// Printing the text view to PDF files, read back with pdfinfo and pdftotext: pages,
// footer, margins, wrapping, Page Setup, preview, the trace line and failing devices.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "../../common/TempFolder.h"
#include "ViewTestSupport.h"
#include "editor/view/ColorEditView.h"
#include "editor/view/PageSetupDlg.h"
#include "ui/Profile.h"

using Lines = std::vector<std::string>;

namespace {

// Reads until fread returns 0 and appends by length, so NUL bytes in the output survive. The
// result is empty when popen fails, and the exit status is dropped, so a tool that fails silently
// looks like one with nothing to say.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Gives -1 when pdfinfo prints no "Pages:" line, for example because the file does not exist, so a
// failed job can't pass for a page count. The path goes into single quotes for the shell and must
// not contain one itself.
int PageCount(const std::string& pdf) {
  const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  // The 6 skips the label "Pages:"; atoi then passes over the padding before the number.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

struct Word {
  // Left, top, right and bottom edges. The y values grow downwards, so yMax is the lower edge of a
  // word.
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// The words of the first page with their boxes (points from the page's top), and its height.
std::vector<Word> Words(const std::string& pdf, double* pageHeight = nullptr) {
  const QString html = QString::fromStdString(RunCommand("pdftotext -f 1 -l 1 -bbox '" + pdf + "' - 2>/dev/null"));
  std::vector<Word> words;
  // Entities in the captured text are not decoded, so a word with a quote or an ampersand has to
  // be looked up in its escaped form.
  static const QRegularExpression wordRe(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  for (auto it = wordRe.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), m.captured(5).toStdString()});
  }
  static const QRegularExpression pageRe(QStringLiteral("<page width=\"[0-9.]+\" height=\"([0-9.]+)\""));
  // Without a page element the capture is empty and the height becomes 0.
  if (pageHeight) *pageHeight = pageRe.match(html).captured(1).toDouble();
  return words;
}

// Returns the first exact match as a pointer into the vector. The caller has to keep that vector
// in a variable for as long as it uses the word; a temporary from Words would leave the pointer
// dangling.
const Word* FindWord(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

class PrintTest : public ::testing::Test {
 protected:
  // Page Setup values go to a profile file in the test's own folder, so each test starts without
  // stored margins and leaves none in the user's settings.
  void SetUp() override {
    hx::ui::SetProfileStoreFile(QString::fromStdString(m_dir.File("profile.ini")));
    // Stands in for the print dialog. It captures this, so m_output and m_answer are read when the
    // command runs, not when the runner is installed. The printer's own margins are set to 0, so
    // any margin measured in the PDF comes from the view.
    hx::ui::SetPrintDialogRunner([this](QPrinter& printer, QWidget*) {
      ++m_dialogs;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(m_output));
      printer.setPageSize(QPageSize(QPageSize::A4));
      printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
      return m_answer;
    });
  }
  // The runner holds a pointer to this fixture, so it has to be removed before the fixture is
  // destroyed.
  void TearDown() override {
    hx::ui::SetPrintDialogRunner(nullptr);
    hx::ui::SetProfileStoreFile(QString());
  }
  // Sets m_output before the command, because the runner reads it during OnCommand. The path is
  // returned even if the job was cancelled and no file was written.
  std::string Print(CColorTextView& view, const std::string& name) {
    m_output = m_dir.File(name);
    view.OnCommand(ID_FILE_PRINT);
    return m_output;
  }

  hxtest::TempFolder m_dir{"hxprint"};
  RecordingHost m_host;
  std::string m_output;
  bool m_answer = true;
  int m_dialogs = 0;
};

constexpr double kMm = 72.0 / 25.4;

}  // namespace

TEST_F(PrintTest, OneLineIsOnePageWithItsFooter) {
  ViewFixture<> f({"Echo(\"hello\");"});
  const std::string trace = m_dir.File("trace.txt");
  // The variable is set around this one job only, so the trace file can be compared as a whole
  // with a single line.
  setenv("HALVEX_DEBUG_OUTPUT", trace.c_str(), 1);
  const std::string pdf = Print(*f.view, "one.pdf");
  unsetenv("HALVEX_DEBUG_OUTPUT");
  EXPECT_EQ(m_dialogs, 1);
  EXPECT_EQ(PageCount(pdf), 1);
  const std::string text = RunCommand("pdftotext '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("Echo(\"hello\");"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1/1"), std::string::npos) << text;
  // Pages count from 1 in the trace, text lines from 0.
  EXPECT_EQ(hxtest::ReadAll(trace), "Printing page 1 of 1, lines 0 - 0\n");
  EXPECT_EQ(f.view->GetPageCount(), 0);  // end printing forgets the pages
  EXPECT_TRUE(m_host.m_texts.empty());
}

TEST_F(PrintTest, TextEndsAboveTheFooterBandAndTheFooterSitsInIt) {
  Lines lines;
  for (int i = 0; i < 400; ++i) lines.push_back("line" + std::to_string(i));
  ViewFixture<> f(lines);
  const std::string pdf = Print(*f.view, "long.pdf");
  // HX_VIEW_PDF=file.pdf keeps the job for a look.
  if (const char* keep = std::getenv("HX_VIEW_PDF")) QFile::copy(QString::fromStdString(pdf), QString::fromUtf8(keep));
  const int pages = PageCount(pdf);
  EXPECT_GT(pages, 1);
  double height = 0;
  const std::vector<Word> words = Words(pdf, &height);
  ASSERT_FALSE(words.empty());
  // The text lines are all "line" plus a number, so the word "Page" can only come from the footer.
  const Word* footer = FindWord(words, "Page");
  ASSERT_NE(footer, nullptr);
  double lastTextBottom = 0, lineHeight = 0;
  for (const Word& w : words)
    if (w.text.rfind("line", 0) == 0) {
      // Takes the maximum over all lines, so the check doesn't depend on the order in which
      // pdftotext lists the words.
      lastTextBottom = std::max(lastTextBottom, w.yMax);
      lineHeight = std::max(lineHeight, w.yMax - w.yMin);
    }
  // On A4 the page is about 842 points high, which puts the bottom margin near 813.5.
  const double bottomMargin = height - 10 * kMm;
  EXPECT_LE(footer->yMax, bottomMargin + 1.0);
  EXPECT_GE(footer->yMin, bottomMargin - 1.5 * lineHeight - 2.0);
  EXPECT_LE(lastTextBottom, footer->yMin + 0.5);
  const Word* first = FindWord(words, "line0");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->xMin, 10 * kMm, 1.5);
  EXPECT_NEAR(first->yMin, 10 * kMm, 3.0);
  // The preview runs the same steps and paints as many pages.
  QPrinter preview(QPrinter::HighResolution);
  // Same format, page size and zero margins as the runner sets for the real job; otherwise the two
  // page counts could not be compared.
  preview.setOutputFormat(QPrinter::PdfFormat);
  preview.setOutputFileName(QString::fromStdString(m_dir.File("preview.pdf")));
  preview.setPageSize(QPageSize(QPageSize::A4));
  preview.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  CPrintInfo info;
  hx::ui::PaintPreview(*f.view, preview, info);
  EXPECT_EQ(info.m_nPagesPrinted, pages);
  EXPECT_EQ(PageCount(m_dir.File("preview.pdf")), pages);
}

TEST_F(PrintTest, ALongLineWrapsAtWords) {
  std::string line;
  // Makes about 410 characters, too many for one print line on A4. The blanks are the places where
  // it can break.
  for (int i = 0; i < 60; ++i) line += "word" + std::to_string(i) + " ";
  ViewFixture<> f({line, "after"});
  const std::vector<Word> words = Words(Print(*f.view, "wrap.pdf"));
  const Word* first = FindWord(words, "word0");
  const Word* last = FindWord(words, "word59");
  const Word* after = FindWord(words, "after");
  ASSERT_TRUE(first && last && after);
  EXPECT_GT(last->yMin, first->yMax);   // on a later print line
  EXPECT_GT(after->yMin, last->yMax - 0.5);
  // The right limit is 210 - 10 = 200 mm, about 567 points, with one point of tolerance. Checking
  // every word catches a break that comes one word too late.
  for (const Word& w : words) EXPECT_LE(w.xMax, 210 * kMm - 10 * kMm + 1.0) << w.text;
}

TEST_F(PrintTest, PageSetupMarginsMoveTheNextJobAndCancelKeepsThem) {
  ViewFixture<> f({"margin"});
  // The zero timer is queued before the command, so it fires inside the event loop of the open
  // dialog, fills in the left margin and closes it. The inner lambda copies leftMm and accept, so
  // it doesn't depend on the locals of this call.
  auto setup = [&](double leftMm, bool accept) {
    QTimer::singleShot(0, [=] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CPageSetupDlg*>(w); d && d->isVisible()) {
          EXPECT_DOUBLE_EQ(d->MarginBox(QStringLiteral("TopMargin"))->value(), 10.0);
          d->MarginBox(QStringLiteral("LeftMargin"))->setValue(leftMm);
          accept ? d->accept() : d->reject();
        }
    });
    f.view->OnCommand(ID_FILE_PAGE_SETUP);
  };
  setup(30.0, true);
  // Margins are stored in hundredths of a millimetre: 30.0 mm becomes 3000.
  EXPECT_EQ(hx::ui::GetProfileInt(QStringLiteral("ColorEdit\\PageSetup"), QStringLiteral("LeftMargin"), 0), 3000);
  const std::vector<Word> thirty = Words(Print(*f.view, "thirty.pdf"));
  const Word* moved = FindWord(thirty, "margin");
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->xMin, 30 * kMm, 1.5);
  setup(50.0, false);
  // The 50 mm typed before the cancel must not reach the profile.
  EXPECT_EQ(hx::ui::GetProfileInt(QStringLiteral("ColorEdit\\PageSetup"), QStringLiteral("LeftMargin"), 0), 3000);
  // Margins that leave no room fall back to 10 mm for the job.
  hx::ui::WriteProfileInt(QStringLiteral("ColorEdit\\PageSetup"), QStringLiteral("LeftMargin"), 500000);
  // The stored 500000 means 5000 mm, far wider than the 210 mm of the sheet.
  const std::vector<Word> bad = Words(Print(*f.view, "bad.pdf"));
  const Word* fallback = FindWord(bad, "margin");
  ASSERT_NE(fallback, nullptr);
  EXPECT_NEAR(fallback->xMin, 10 * kMm, 1.5);
}

TEST_F(PrintTest, CancelledDialogPrintsNothingAndAnUnwritableFileReportsIt) {
  ViewFixture<> f({"text"});
  m_answer = false;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Print(*f.view, "none.pdf"))));
  EXPECT_TRUE(m_host.m_texts.empty());
  m_answer = true;
  // Set directly instead of through Print, which would put the file in the test's folder, where it
  // can be written.
  m_output = "/nonexistent-folder/out.pdf";
  f.view->OnCommand(ID_FILE_PRINT);
  ASSERT_EQ(m_host.m_texts.size(), 1u);
  EXPECT_EQ(m_host.m_texts[0], hx::ui::kPrintFailedText);
}
