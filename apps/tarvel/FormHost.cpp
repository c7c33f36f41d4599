#include "FormHost.h"

#include <dlfcn.h>

#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "FormHook.h"
#include "engine/VMOutput.h"
#include "engine/host/FormServices.h"
#include "forms/window/FormFacade.h"
#include "forms/window/FormWindow.h"
#include "forms/window/ScriptFormRuntime.h"

namespace tarvel {

namespace {

std::unique_ptr<QApplication>& App() {
  static std::unique_ptr<QApplication> app;
  return app;
}

std::thread::id g_mainThread;
// Whether the platform was chosen before this process started (the tests choose
// offscreen); printing may set offscreen itself, which shows no form to anyone.
bool g_platformGiven = false;

struct Hook {
  HxFormHookShownFn shown = nullptr;
  HxFormHookEndedFn ended = nullptr;
  bool loaded = false;
};
Hook g_hook;

QWidget* ControlOf(QWidget* form, const char* name) {
  auto* window = dynamic_cast<CXMLFormWindow*>(form);
  // Every form window of this host belongs to a facade.
  auto* facade = window ? static_cast<CXMLFormFacade*>(window->m_poFacade) : nullptr;
  return facade && name ? facade->GetControlWindowByName(name) : nullptr;
}

// Tells the hook of every form window shown.
class CShownForms : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && g_hook.shown)
      if (auto* form = dynamic_cast<CXMLFormWindow*>(watched)) g_hook.shown(form);
    return false;
  }
};

void LoadHook() {
  if (g_hook.loaded) return;
  g_hook.loaded = true;
  const char* path = getenv("HX_TARVEL_FORM_HOOK");
  if (!path || !*path) return;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "tarvel: cannot load the form hook %s: %s\n", path, dlerror());
    return;
  }
  auto start = reinterpret_cast<HxFormHookStartFn>(dlsym(library, "HxFormHookStart"));
  g_hook.shown = reinterpret_cast<HxFormHookShownFn>(dlsym(library, "HxFormHookShown"));
  g_hook.ended = reinterpret_cast<HxFormHookEndedFn>(dlsym(library, "HxFormHookEnded"));
  static const HxFormHookHost host{1, &ControlOf};
  if (start) start(&host);
  qApp->installEventFilter(new CShownForms);
}

// The runtime as this host serves it: forms run in place on the main thread, which
// makes the application at the first run; a script thread's run has nobody to answer it
// (the main thread serves no hand-off while it runs the script).
class CHostFormRuntime : public hx::FormRuntime {
 public:
  explicit CHostFormRuntime(hx::FormRuntime* inner) : m_poInner(inner) {}
  std::unique_ptr<hx::ScriptForm> MakeForm(CAppContext* context, const std::string& directory) override {
    return m_poInner->MakeForm(context, directory);
  }
  int RunForm(hx::ScriptForm& form, void* hostWindow) override {
    if (std::this_thread::get_id() != g_mainThread) {
      PrintError("Function: RunForm: a form run from a script thread cannot be shown here.\r\n");
      return 0;
    }
    if (!EnsureApplication(true)) return 0;
    LoadHook();
    const int result = m_poInner->RunForm(form, hostWindow);
    if (g_hook.ended) g_hook.ended(result, form.GetResultString().c_str());
    return result;
  }

 private:
  hx::FormRuntime* m_poInner;
};

}  // namespace

void RegisterForms() {
  g_mainThread = std::this_thread::get_id();
  g_platformGiven = getenv("QT_QPA_PLATFORM") != nullptr;
  hx::forms::RegisterFormRuntime();
  static CHostFormRuntime runtime(hx::Forms());
  hx::SetFormRuntime(&runtime);
}

bool EnsureApplication(bool forForms) {
  const bool display = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
  if (forForms && !display && !g_platformGiven) {
    PrintError("Function: RunForm: a form cannot be shown: there is no display.\r\n");
    return false;
  }
  if (App()) return true;
  // Pages need a Qt application for fonts; without a display it draws off screen.
  if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int qtArgc = 1;
  static char qtName[] = "tarvel";
  static char* qtArgv[] = {qtName, nullptr};
  App() = std::make_unique<QApplication>(qtArgc, qtArgv);
  return true;
}

void EndForms() {
  hx::forms::UnregisterFormRuntime();
  hx::SetFormRuntime(nullptr);
  App().reset();
}

}  // namespace tarvel
