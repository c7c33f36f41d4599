#pragma once
// The forms runtime as the engine's form built-ins reach it: each script form is a
// CXMLFormFacade, run modally on the GUI thread (in place there, else handed over).
namespace hx::forms {

// Registers the runtime with the engine and the facade factory with the environment's
// shell; call once the application object exists. Unregister before it goes.
void RegisterFormRuntime();
void UnregisterFormRuntime();

}  // namespace hx::forms
