// xmlform-run FILE [--grab OUT.png] [--resizable]: reads an XML form document and shows
// its first page in a form window on this thread. With --grab the window is painted into
// OUT.png and the program ends; otherwise it runs until the form's close button.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "forms/window/FormWindow.h"
#include "ui/QtHostServices.h"

namespace {

// Ends the run on the form's commands: the close button is IDCANCEL.
class CRunObserver : public CXMLFormObserver {
 public:
  bool ValidateAll() override { return true; }
  void OnCommand(int32_t id) override {
    std::printf("command %d\n", id);
    if (id == 1 || id == 2) QCoreApplication::exit(0);
  }
  void CollectValues() override {}
  void EndPage(const std::string&, const std::string&) override {}
  void SetCurrentPage(const std::string&) override {}
  void OnControlGainedFocus(intptr_t) override {}
  void OnControlLostFocus(intptr_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const char* file = nullptr;
  const char* grab = nullptr;
  bool resizable = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc)
      grab = argv[++i];
    else if (std::strcmp(argv[i], "--resizable") == 0)
      resizable = true;
    else
      file = argv[i];
  }
  if (!file) {
    std::fprintf(stderr, "usage: xmlform-run FILE [--grab OUT.png] [--resizable]\n");
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xmlform-run: cannot read %s\n", file);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  QApplication app(argc, argv);
  CQtHostServices host;
  host.Register();
  int result = 0;
  {
    CXMLFormParser parser;
    parser.Parse(text.str());
    const auto& pages = parser.GetPagesByIndex();
    if (pages.empty()) {
      std::fprintf(stderr, "xmlform-run: %s holds no page\n", file);
      host.Unregister();
      return 1;
    }
    XmlFormPage* page = pages.begin()->second;
    CXMLFormHost formHost;
    formHost.m_poModel = const_cast<XmlFormModel*>(&parser.GetModel());
    formHost.m_strCurrentPage = page->m_strName;
    CRunObserver observer;
    CXMLFormWindow window(resizable, true);
    window.m_poObserver = &observer;
    window.m_poFacade = &formHost;
    window.m_bHasBackgroundScript = page->m_bHasBackground;
    window.m_strBackgroundCode = page->m_strRenderCode;
    window.m_strBackgroundEntry = page->m_strRenderEntry;
    window.Create(page->m_strCaption, pages, CRect(40, 40, 40 + page->m_iWidth + 10, 40 + page->m_iHeight + 10),
                  page->m_dwExStyle);
    window.show();
    if (grab) {
      QTimer::singleShot(300, [&] {
        if (!window.grab().save(QString::fromLocal8Bit(grab))) {
          std::fprintf(stderr, "xmlform-run: cannot write %s\n", grab);
          result = 1;
        }
        QCoreApplication::exit(0);
      });
    }
    app.exec();
    window.OnDestroy();
  }
  host.Unregister();
  return result;
}
