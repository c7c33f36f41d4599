/*
 * Turns page-script and observer calls into plain strings, so a test can compare what happened,
 * and in which order, with a list of expected text. CLoadedForm ties the pieces together: it
 * parses the text, points the host at the resulting model, and builds windows that use that same
 * host. Engines made for the parser and engines made for a window write to separate logs, which
 * shows which side compiled or ran a script.
 */
#pragma once
// What the form-window tests share: the recording host, an engine that records what it
// compiles and runs, an observer that records its calls, and a loaded fixture.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/RecordingHost.h"
#include "forms/model/XMLFormParser.h"
#include "forms/window/FormObserver.h"
#include "forms/window/FormWindow.h"

CRecordingHost& TestHost();

struct CRecordingEngine : IFormScriptEngine {
  explicit CRecordingEngine(std::vector<std::string>* log) : m_log(log) {}
  // Logs only that a compile happened, not its source text, and reports success so callers carry
  // on.
  bool CompileText(const std::string&) override {
    m_log->push_back("compile");
    return true;
  }
  bool RunEntry(const std::string& name) override {
    m_log->push_back("run " + name);
    return true;
  }
  void SetPageParameters(VMPageCreateParams* p) override {
    if (!p) {
      m_log->push_back("params none");
      return;
    }
    // A 220 by 120 page at viewport 0,0 in map mode 1 without a device context logs "params 0,0
    // 220x120 mode 1 no dc".
    m_log->push_back("params " + std::to_string(p->iViewportX) + "," + std::to_string(p->iViewportY) + " " +
                     std::to_string(p->iWidth) + "x" + std::to_string(p->iHeight) + " mode " +
                     std::to_string(p->iMapMode) + (p->pDC ? " dc" : " no dc"));
  }
  // Borrowed, so the log must outlive every engine that writes to it.
  std::vector<std::string>* m_log;
};

struct CRecordingObserver : CXMLFormObserver {
  bool ValidateAll() override { return true; }
  void OnCommand(int32_t id) override { log.push_back("command " + std::to_string(id)); }
  void CollectValues() override {}
  void EndPage(const std::string&, const std::string&) override {}
  void SetCurrentPage(const std::string&) override {}
  void OnControlGainedFocus(intptr_t) override { log.push_back("gained"); }
  void OnControlLostFocus(intptr_t) override { log.push_back("lost"); }
  std::vector<std::string> log;
};

// Binary mode keeps line endings as stored; a file that can't be opened yields an empty string.
inline std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(HX_SOURCE_DIR) + "/tests/forms/data/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A parsed document with its host members and recording engines.
struct CLoadedForm {
  // The factory captures this, so the object must stay at its address while the parser can still
  // make engines.
  explicit CLoadedForm(const std::string& text)
      : parser([this] { return std::make_shared<CRecordingEngine>(&engineLog); }) {
    parser.Parse(text);
    host.m_poModel = const_cast<XmlFormModel*>(&parser.GetModel());
    host.m_strCurrentPage = parser.GetModel().empty() ? "" : parser.GetModel().begin()->first;
  }
  XmlFormPage* Page() { return host.CurrentPage(); }
  // Looks up name to id, then id to control; null if either step fails. Needs a current page.
  XmlFormControlDesc* Control(const std::string& name) {
    XmlFormPage* page = Page();
    auto id = page->m_mapNameIds.find(name);
    if (id == page->m_mapNameIds.end()) return nullptr;
    auto d = page->m_mapControls.find(id->second);
    return d == page->m_mapControls.end() ? nullptr : d->second;
  }
  // The window for the document, made and created as its host would.
  std::unique_ptr<CXMLFormWindow> MakeWindow(bool resizable, bool modal, CXMLFormObserver* observer) {
    // The window borrows this object's host and log, so destroy it first. Without a current page
    // it is returned before Create.
    auto window = std::make_unique<CXMLFormWindow>(resizable, modal);
    window->m_poObserver = observer;
    window->m_poFacade = &host;
    window->m_engineFactory = [this] { return std::make_shared<CRecordingEngine>(&ownLog); };
    if (XmlFormPage* page = Page()) {
      window->m_bHasBackgroundScript = page->m_bHasBackground;
      window->m_strBackgroundCode = page->m_strRenderCode;
      window->m_strBackgroundEntry = page->m_strRenderEntry;
      window->Create(page->m_strCaption, parser.GetPagesByIndex(), CRect(50, 50, 50 + page->m_iWidth, 50 + page->m_iHeight));
    }
    return window;
  }

  // Both logs are declared before the parser, so they are destroyed after it.
  std::vector<std::string> engineLog;
  std::vector<std::string> ownLog;
  CXMLFormParser parser;
  CXMLFormHost host;
};

inline QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
inline QColor FromRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
