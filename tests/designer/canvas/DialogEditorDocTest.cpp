// The form document: design files stored and reopened byte for byte, the save question,
// and the export saved through the (fake) file chooser with its cancel and failure paths.
#include <gtest/gtest.h>

#include "../../common/RecordingHost.h"
#include "../../common/TempFolder.h"
#include "designer/DialogEditorDoc.h"
#include "designer/TextFileChooser.h"
#include "designer/model/ControlItems.h"
#include "ui/FileChooser.h"

namespace {

using hxtest::ReadAll;
using hxtest::WriteAll;

// Each test gets a recording host and a fake file chooser installed in place of the global ones,
// so message boxes end up in m_host.Log() and save dialogs in m_chooser.m_requests. Designs then
// travel from a file or a new form through the document into its container, and back out through
// Serialize, OnSaveDocument or ExportXmlForm. Chooser answers must be queued before the export
// that uses them. The host log grows across calls, so a test that counts entries clears it or
// starts from an empty one.
class DialogEditorDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pPrevious = &hx::Host();
    hx::SetHost(&m_host);
    hx::ui::SetFileChooser(&m_chooser);
    hx::InstallTextFileChooser();
  }
  void TearDown() override {
    // The chooser and the recording host are members of the fixture, so the globals must stop
    // pointing at them before it is destroyed.
    hx::ui::SetFileChooser(nullptr);
    hx::SetHost(m_pPrevious);
  }
  QString Q(const std::string& s) { return QString::fromStdString(s); }

  hx::HostServices* m_pPrevious = nullptr;
  CRecordingHost m_host;
  hx::ui::CFakeFileChooser m_chooser;
  hxtest::TempFolder m_dir{"hx_formdoc_"};
};

TEST_F(DialogEditorDocTest, NewFormSavesOneHeaderLineAndAsksNothing) {
  CDialogEditorDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetContainer()->GetSize(), 0);
  EXPECT_EQ(doc.GetContainer()->GetUndoStackSize(), 0);
  const std::string bytes = doc.Serialize();
  // Seven bytes are the five of "form:" plus CR LF; the bound also keeps size() - 2 below from
  // wrapping around.
  ASSERT_GE(bytes.size(), 7u);
  EXPECT_EQ(bytes.rfind("form:", 0), 0u);
  EXPECT_EQ(bytes.find("\r\n"), bytes.size() - 2);  // exactly one line
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(m_host.Log().empty());
}

TEST_F(DialogEditorDocTest, GoldenDesignReopensByteForByte) {
  const std::string golden = ReadAll(HX_SOURCE_DIR "/tests/designer/data/all_kinds.form");
  ASSERT_FALSE(golden.empty());
  CDialogEditorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(HX_SOURCE_DIR "/tests/designer/data/all_kinds.form"));
  EXPECT_GT(doc.GetContainer()->GetSize(), 8);
  EXPECT_FALSE(doc.GetContainer()->IsModified());
  const std::string out = m_dir.Path() + "/again.form";
  ASSERT_TRUE(doc.OnSaveDocument(Q(out)));
  EXPECT_EQ(ReadAll(out), golden);

  // The same from an LF copy.
  std::string lf;
  // Dropping each CR leaves bare LF line ends; the comparison with the golden text then shows that
  // reading accepts them and Serialize writes CR LF again.
  for (char c : golden)
    if (c != '\r') lf += c;
  WriteAll(m_dir.Path() + "/lf.form", lf);
  CDialogEditorDoc again;
  ASSERT_TRUE(again.OnOpenDocument(Q(m_dir.Path() + "/lf.form")));
  EXPECT_EQ(again.Serialize(), golden);
}

TEST_F(DialogEditorDocTest, ForeignFileIsRefusedWithItsText) {
  CDialogEditorDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(HX_SOURCE_DIR "/tests/designer/data/all_kinds.xml"));
  ASSERT_EQ(m_host.Log().size(), 1u);
  EXPECT_NE(m_host.Log()[0].find("all_kinds.xml"), std::string::npos);
  // Only the return value is checked for a missing file; the log count above belongs to the
  // foreign file alone.
  EXPECT_FALSE(doc.OnOpenDocument(Q(m_dir.Path() + "/missing.form")));
}

TEST_F(DialogEditorDocTest, SaveModifiedAsksOnlyForAChangedDesign) {
  CDialogEditorDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.GetContainer()->Add(new CDiagramButton());
  EXPECT_TRUE(doc.GetContainer()->IsModified());
  // Answering No still returns true, so the caller may go on, but the design stays unsaved. The
  // later save is what makes SaveModified pass without a question.
  m_host.SetAnswer(hx::IDNO);
  EXPECT_TRUE(doc.SaveModified());
  ASSERT_EQ(m_host.Log().size(), 1u);
  EXPECT_NE(m_host.Log()[0].find("Save changes"), std::string::npos);
  m_host.ClearLog();
  ASSERT_TRUE(doc.OnSaveDocument(Q(m_dir.Path() + "/saved.form")));
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(m_host.Log().empty());
}

TEST_F(DialogEditorDocTest, ExportIsSavedThroughTheChooserAsXml) {
  CDialogEditorDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.GetContainer()->SetFormName("Main");
  doc.GetContainer()->SetVirtualSize(CSize(400, 300));
  doc.GetContainer()->Add(new CDiagramButton());

  // Without the save flag nothing is asked.
  std::vector<std::string> shown;
  doc.ExportXmlForm(shown, 0);
  EXPECT_TRUE(m_chooser.m_requests.empty());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "  <SHEET>\r\n");

  const std::string path = m_dir.Path() + "/main.xml";
  m_chooser.m_answers.push_back(Q(path));
  std::vector<std::string> lines;
  doc.ExportXmlForm(lines, 1);
  ASSERT_EQ(m_chooser.m_requests.size(), 1u);
  const auto& request = m_chooser.m_requests.front();
  EXPECT_EQ(request.eKind, hx::ui::FileChooserRequest::Save);
  EXPECT_EQ(request.sDefaultSuffix, "xml");
  EXPECT_TRUE(request.sFilter.startsWith("xml-files (*.xml)"));
  EXPECT_FALSE(request.sFilter.contains("*.form"));
  const std::string bytes = ReadAll(path);
  EXPECT_EQ(bytes.rfind("  <SHEET>\r\r\n", 0), 0u);  // the element's CR LF, then the saved line end
  // The paper was set 400 wide, and the export writes one more.
  EXPECT_NE(bytes.find("window.width = '401'"), std::string::npos);
  EXPECT_NE(bytes.find("name = 'Main'"), std::string::npos);
  EXPECT_TRUE(m_host.Log().empty());

  // A cancel writes nothing and shows nothing.
  std::vector<std::string> cancelled;
  // The only queued answer was used by the export above, so the fake chooser now acts as a
  // cancelled dialog. The lines are still built for the caller.
  doc.ExportXmlForm(cancelled, 1);
  EXPECT_TRUE(m_host.Log().empty());
  EXPECT_FALSE(cancelled.empty());

  // A failed write shows its text in a box with an OK button.
  m_chooser.m_answers.push_back(Q(m_dir.Path() + "/no/such/folder/x.xml"));
  std::vector<std::string> failed;
  doc.ExportXmlForm(failed, 1);
  ASSERT_EQ(m_host.Log().size(), 1u);
  EXPECT_EQ(m_host.Log()[0].rfind("box Halvex|", 0), 0u);
  EXPECT_EQ(m_host.Log()[0].substr(m_host.Log()[0].size() - 2), "|0");  // MB_OK
}

TEST(TextFileChooserFilter, PairsBecomeQtFilters) {
  // The input alternates label and pattern, split by bars and closed by a double bar. The labels
  // already carry their patterns in parentheses, so the Qt filter is just the labels joined with
  // ";;".
  EXPECT_EQ(hx::QtFilterFromTextFileFilter("xml-files (*.xml)|*.xml|All Files (*.*)|*.*||"),
            "xml-files (*.xml);;All Files (*.*)");
  EXPECT_EQ(hx::QtFilterFromTextFileFilter(""), "");
}

}  // namespace
