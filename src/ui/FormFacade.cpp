/*
 * Keeps the process-wide property tree pointer, screen resolution and form factory; resolutions of
 * zero or less are ignored, and without a factory MakeFormFacade returns null.
 */
#include "ui/FormFacade.h"

#include <atomic>

namespace hx::ui {
namespace {
std::atomic<int> g_nPixelsPerInch{96};
}

QWidget*& SharedPropertyTree() {
  static QWidget* pTree = nullptr;
  return pTree;
}

void SetScreenPixelsPerInch(int nPixels) {
  if (nPixels > 0) g_nPixelsPerInch = nPixels;
}

int GetScreenPixelsPerInch() { return g_nPixelsPerInch; }

namespace {
FormFacadeFactory& Factory() {
  // Built on first use, so registration works even during static initialisation.
  static FormFacadeFactory fnFactory;
  return fnFactory;
}
}  // namespace

void SetFormFacadeFactory(FormFacadeFactory fnFactory) { Factory() = std::move(fnFactory); }

std::unique_ptr<IFormFacade> MakeFormFacade(QWidget* pParent) { return Factory() ? Factory()(pParent) : nullptr; }

}  // namespace hx::ui
