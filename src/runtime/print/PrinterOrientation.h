#pragma once
// Page orientation through the application's default printer settings (which the host
// services keep: every page and print job of the program shares them).
#include <string>

class CDC;

// 0 when the context does not print, else the default printer's orientation (1 portrait,
// 2 landscape; 0 when the application has no default printer).
int GetPrinterOrientation(CDC* dc);
// Takes only 1 and 2: stores the orientation in the default printer settings and resets
// the context with them, so that the pages that follow use it. false when the value is
// refused or there is no default printer.
bool SetPrinterOrientation(CDC* dc, int orientation);
// The default printer's name, empty when there is none.
std::string GetDefaultPrinterName();
