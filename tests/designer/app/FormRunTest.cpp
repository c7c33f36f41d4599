// "View XML Form..." on the active form design in the real main window: the export runs
// as a form modally on the GUI thread and its result text comes back in a box. (Its own
// file: the forms runtime's headers and the property tree's do not mix in one unit.)
#include <QMdiArea>

#include "IdeTestSupport.h"
#include "designer/DialogEditorDoc.h"
#include "designer/DialogEditorView.h"
#include "designer/model/ControlItems.h"
#include "ide/IdeCommands.h"
#include "ui/CommandIds.h"

#include <QTimer>

#include "formctl/XMLFormButton.h"
#include "formctl/XMLFormEdit.h"
#include "forms/window/FormWindow.h"

namespace {

CXMLFormWindow* RunningForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<CXMLFormWindow*>(w); form != nullptr && form->isVisible()) return form;
  return nullptr;
}

using FormRunTest = IdeTest;

// The Order design run with "View XML Form...": the export runs as a form modally on the
// GUI thread; typing Bob, checking GIFT and clicking IDOK give the result text in the box;
// closing it in a second run is a cancel.
TEST_F(FormRunTest, ViewXmlFormRunsTheDesign) {
  m_pApp->m_fnChooseDocType = [](const QStringList& names) { return static_cast<int>(names.indexOf("ORVIN Screen")); };
  ASSERT_TRUE(Command(CMD_FILE_NEW));
  auto* view = dynamic_cast<CDialogEditorView*>(Frame()->GetActiveView());
  ASSERT_NE(view, nullptr);
  CDiagramEntityContainer* container = view->GetDocument()->GetContainer();
  container->SetFormName("Order");
  auto* ok = new CDiagramButton();
  ok->SetTitle("OK");
  ok->SetName("IDOK");
  ok->SetRect(20, 100, 100, 125);
  auto* name = new CDiagramEdit();
  name->SetName("NAME");
  name->SetRect(20, 20, 200, 42);
  auto* gift = new CDiagramCheckbox();
  gift->SetName("GIFT");
  gift->SetTitle("Gift");
  gift->SetRect(20, 60, 200, 80);
  for (CDiagramEntity* item : std::initializer_list<CDiagramEntity*>{ok, name, gift}) container->Add(item);

  bool typed = false;
  QTimer::singleShot(0, [&typed] {
    CXMLFormWindow* form = RunningForm();
    if (form == nullptr) return;
    const auto edits = form->findChildren<CXMLFormEdit*>();
    CXMLFormButton* okButton = nullptr;
    CXMLFormButton* check = nullptr;
    for (CXMLFormButton* b : form->findChildren<CXMLFormButton*>()) (b->isCheckable() ? check : okButton) = b;
    if (edits.size() != 1 || okButton == nullptr || check == nullptr) {
      form->close();
      return;
    }
    static_cast<QLineEdit*>(static_cast<CFormLineEdit*>(edits.front()))->setText("Bob");
    QTest::mouseClick(check, Qt::LeftButton);
    typed = true;
    QTest::mouseClick(okButton, Qt::LeftButton);
  });
  m_host.m_boxes.clear();
  Command(CMD_VIEW_XML_FORM);
  EXPECT_TRUE(typed);
  ASSERT_FALSE(m_host.Boxes().empty());
  EXPECT_EQ(m_host.Boxes().back().sCaption, "Testing XML Forms");
  const std::string said = m_host.Boxes().back().sText;
  EXPECT_EQ(said.rfind("User Said: ", 0), 0u) << said;
  EXPECT_NE(said.find("FORM=Order|"), std::string::npos) << said;
  EXPECT_NE(said.find("NAME=Bob|"), std::string::npos) << said;
  EXPECT_NE(said.find("GIFT=1|"), std::string::npos) << said;

  QTimer::singleShot(0, [] {
    if (CXMLFormWindow* form = RunningForm()) form->close();
  });
  m_host.m_boxes.clear();
  Command(CMD_VIEW_XML_FORM);
  ASSERT_FALSE(m_host.Boxes().empty());
  EXPECT_EQ(m_host.Boxes().back().sText, "User Said 'Cancel'");
}

}  // namespace
