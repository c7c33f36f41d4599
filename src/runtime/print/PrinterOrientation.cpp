/*
 * Reads and changes the orientation held by the host services, so a change outlasts the context it
 * came through.
 */
#include "runtime/print/PrinterOrientation.h"

#include "engine/host/HostServices.h"
#include "gdi/DC.h"

int GetPrinterOrientation(CDC* dc) {
  if (!dc || !dc->IsPrinting()) return 0;
  return hx::Host().GetDefaultPrinterOrientation();
}

bool SetPrinterOrientation(CDC* dc, int orientation) {
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return false;
  hx::HostServices& host = hx::Host();
  if (!host.SetDefaultPrinterOrientation(orientation)) return false;
  // The setting is already stored here, so a null context skips the reset and still counts as
  // success.
  if (dc) {
    CPrinterDevMode mode;
    mode.dmOrientation = orientation;
    mode.dmDeviceName = host.GetDefaultPrinterName();
    dc->ResetDC(mode);
  }
  return true;
}

std::string GetDefaultPrinterName() { return hx::Host().GetDefaultPrinterName(); }
