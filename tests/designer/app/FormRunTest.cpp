// "View XML Form..." on the active form design in the real main window: the export runs
// as a form modally on the GUI thread and its result text comes back in a box. (Its own
// file: the forms runtime's headers and the property tree's do not mix in one unit.)
#include <QMdiArea>

#include <map>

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

class FormRunTest : public IdeTest {
 protected:
  // File New "ORVIN Screen" with the Order design: IDOK, NAME and (withGift) GIFT.
  CDiagramEntityContainer* NewOrderForm(bool withGift) {
    m_pApp->m_fnChooseDocType = [](const QStringList& names) { return static_cast<int>(names.indexOf("ORVIN Screen")); };
    EXPECT_TRUE(Command(CMD_FILE_NEW));
    auto* view = dynamic_cast<CDialogEditorView*>(Frame()->GetActiveView());
    if (view == nullptr) return nullptr;
    CDiagramEntityContainer* container = view->GetDocument()->GetContainer();
    container->SetFormName("Order");
    auto* ok = new CDiagramButton();
    ok->SetTitle("OK");
    ok->SetName("IDOK");
    ok->SetRect(20, 100, 100, 125);
    container->Add(ok);
    auto* name = new CDiagramEdit();
    name->SetName("NAME");
    name->SetRect(20, 20, 200, 42);
    container->Add(name);
    if (withGift) {
      auto* gift = new CDiagramCheckbox();
      gift->SetName("GIFT");
      gift->SetTitle("Gift");
      gift->SetRect(20, 60, 200, 80);
      container->Add(gift);
    }
    return container;
  }
};

// The Order design run with "View XML Form...": the export runs as a form modally on the
// GUI thread; typing Bob, checking GIFT and clicking IDOK give the result text in the box;
// closing it in a second run is a cancel.
TEST_F(FormRunTest, ViewXmlFormRunsTheDesign) {
  ASSERT_NE(NewOrderForm(true), nullptr);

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

#include <QMenu>

#include "ide/ScriptRun.h"

namespace {

// "Run Script..." on a script that gives the saved export to CreateForm and runs it: the
// form shows on the GUI thread, the typed name comes back through the form built-ins.
TEST_F(FormRunTest, RunScriptRunsTheExportedForm) {
  ASSERT_NE(NewOrderForm(false), nullptr);
  const std::string xml = m_folder.File("order.xml");
  m_chooser.m_answers.push_back(QString::fromStdString(xml));
  ASSERT_TRUE(Command(ID_FORM_EXPORT));
  const std::string script = WriteFile("order.orvin",
                                       "Debug()\r\n{\r\n  h = OpenCreateFile(\"" + xml +
                                           "\", 0, 0, 2);\r\n  CreateForm(\"order\", h);\r\n  CloseFile(h);\r\n"
                                           "  Echo(RunForm(\"order\"));\r\n"
                                           "  Echo(FormGetCtrlValueAsString(\"order\", \"NAME\"));\r\n  return 0;\r\n}\r\n");
  // Types into the form once it shows, then clicks IDOK.
  QTimer poll;
  bool typed = false;
  QObject::connect(&poll, &QTimer::timeout, [&typed] {
    if (typed) return;
    CXMLFormWindow* form = RunningForm();
    if (form == nullptr) return;
    const auto edits = form->findChildren<CXMLFormEdit*>();
    const auto buttons = form->findChildren<CXMLFormButton*>();
    if (edits.isEmpty() || buttons.isEmpty()) return;
    typed = true;
    static_cast<QLineEdit*>(static_cast<CFormLineEdit*>(edits.front()))->setText("Bob");
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
  });
  poll.start(20);
  int ended = 0;
  Frame()->m_fnRunEnded = [&ended] { ++ended; };
  m_chooser.m_answers.push_back(QString::fromStdString(script));
  ASSERT_TRUE(Command(CMD_RUN_SCRIPT));
  ASSERT_TRUE(PumpUntil([&] { return ended > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000));
  QCoreApplication::processEvents();
  Frame()->m_fnRunEnded = nullptr;
  poll.stop();
  EXPECT_TRUE(typed);
  QStringList rows;
  for (const std::string& s : Frame()->GetMessagesView()->GetLog().GetRows()) rows << QString::fromStdString(s);
  EXPECT_TRUE(rows.contains(">: 1")) << rows.join("\n").toStdString();
  EXPECT_TRUE(rows.contains(">: \"Bob\"")) << rows.join("\n").toStdString();
  EXPECT_FALSE(rows.join("\n").contains("rror")) << rows.join("\n").toStdString();
}

}  // namespace

namespace {

// Two radio groups exported by the designer (each head names itself, the others name
// their head): in the running form a choice in one group leaves the other's choice.
TEST_F(FormRunTest, RadioGroupsStayApartInTheRunningForm) {
  CDiagramEntityContainer* container = NewOrderForm(false);
  ASSERT_NE(container, nullptr);
  const struct {
    const char* name;
    const char* marker;
    int top;
  } radios[] = {{"A1", "", 150}, {"A2", "A1", 175}, {"B1", "", 200}, {"B2", "B1", 225}};
  for (const auto& r : radios) {
    auto* radio = new CDiagramRadiobutton();
    radio->SetName(r.name);
    radio->SetTitle(r.name);
    radio->m_bGroupHead = r.marker[0] == 0 ? 1 : 0;
    radio->m_strGroupMarker = r.marker;
    radio->SetRect(20, r.top, 150, r.top + 20);
    container->Add(radio);
  }
  bool checked = false;
  QTimer::singleShot(0, [&checked] {
    CXMLFormWindow* form = RunningForm();
    if (form == nullptr) return;
    std::map<QString, CXMLFormButton*> byText;
    for (CXMLFormButton* b : form->findChildren<CXMLFormButton*>()) byText[b->text()] = b;
    if (byText.count("A2") && byText.count("B1") && byText.count("B2") && byText.count("OK")) {
      QTest::mouseClick(byText["A2"], Qt::LeftButton);
      QTest::mouseClick(byText["B2"], Qt::LeftButton);
      QTest::mouseClick(byText["B1"], Qt::LeftButton);
      checked = byText["A2"]->isChecked() && byText["B1"]->isChecked() && !byText["B2"]->isChecked() &&
                !byText["A1"]->isChecked();
      QTest::mouseClick(byText["OK"], Qt::LeftButton);
    } else {
      form->close();
    }
  });
  Command(CMD_VIEW_XML_FORM);
  EXPECT_TRUE(checked);
}

}  // namespace
