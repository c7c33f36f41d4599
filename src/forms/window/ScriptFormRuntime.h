#pragma once
// The forms runtime as the engine's form built-ins reach it: each script form is a
// CXMLFormFacade, run modally on the GUI thread (in place there, else handed over).
#include <cstdint>
#include <functional>

#include "forms/model/XMLFormParser.h"

class IFormFacade;

namespace hx::forms {

// Registers the runtime with the engine and the facade factory with the environment's
// shell; call once the application object exists. Unregister before it goes. Script forms
// make their page engines with engines (none: the default engine).
void RegisterFormRuntime(FormEngineFactory engines = FormEngineFactory());
void UnregisterFormRuntime();

// How a host window answers a script's form run: the window, the run-form message and its
// wParam, the facade; the answer is the run's result (0 when the window could not take
// it). Called on the script's thread; none set: forms of scripts with a host window run
// in place on the GUI thread.
using FormHostHandler = std::function<intptr_t(void* hostWindow, int message, intptr_t wParam, IFormFacade* form)>;
void SetFormHostHandler(FormHostHandler handler);

}  // namespace hx::forms
