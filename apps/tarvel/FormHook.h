#pragma once
// What the Qt build of tarvel offers a form test hook: a library named by the environment
// variable HX_TARVEL_FORM_HOOK, loaded at the first form run. It is told of each form
// window shown and of each run's end, so a test can answer forms without a user.
class QWidget;

struct HxFormHookHost {
  int version;  // 1
  // The window of the control named so on a shown form (null when there is none).
  QWidget* (*control)(QWidget* form, const char* name);
};

extern "C" {
// Called once, after the application object exists.
using HxFormHookStartFn = void (*)(const HxFormHookHost* host);
// A form window has been shown.
using HxFormHookShownFn = void (*)(QWidget* form);
// A run has ended with this result and result text.
using HxFormHookEndedFn = void (*)(int result, const char* text);
}
