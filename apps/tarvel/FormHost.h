#pragma once
// The forms of the Qt build of tarvel: the forms runtime is registered at start-up, and
// the Qt application is made on the main thread when a form first runs (or for printing).
namespace tarvel {

// Registers the forms runtime; called on the thread that runs the script.
void RegisterForms();
// The application, made now when there is none. false (with an error on standard error)
// when no display can show forms; printing draws off screen instead.
bool EnsureApplication(bool forForms);
// Unregisters the runtime and destroys the application; after the engine has gone.
void EndForms();

}  // namespace tarvel
