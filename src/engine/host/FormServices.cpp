/*
 * Keeps one process-wide pointer to the forms runtime, stored and loaded atomically, without
 * owning it.
 */
#include "engine/host/FormServices.h"

#include <atomic>

namespace hx {

namespace {
std::atomic<FormRuntime*> g_runtime{nullptr};
}  // namespace

ScriptForm::~ScriptForm() = default;
FormRuntime::~FormRuntime() = default;

bool ScriptForm::ValidateFail(const std::string&, const std::string&) { return false; }

FormRuntime* Forms() { return g_runtime.load(); }
// Swaps only the pointer; a caller that already fetched the old runtime keeps using it.
void SetFormRuntime(FormRuntime* runtime) { g_runtime.store(runtime); }

}  // namespace hx
