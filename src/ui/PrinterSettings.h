#pragma once
// The application's default printer settings: which printer it prints on and in which
// orientation. One object holds them for the whole program, persisted in the
// application's profile (QSettings, organisation "Halvex", application "Halvex
// Development Studio"); without a chosen printer the system's default printer (Qt's
// printer info) is the application's. Safe to use from any thread.
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QSettings;

class CPrinterSettings {
 public:
  using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;
  using PrinterLookup = std::function<QString()>;

  // The application's profile and the system's default printer.
  CPrinterSettings();
  // Another store and printer lookup (tests, other profiles).
  CPrinterSettings(SettingsFactory settings, PrinterLookup defaultPrinter);

  // The one object of the application.
  static CPrinterSettings& Application();

  // The printer chosen for the application, else the system's default; empty when none.
  std::string GetPrinterName();
  // Chooses the application's printer (empty returns to the system's default).
  void SetPrinterName(const std::string& name);
  // 1 portrait, 2 landscape; 0 when there is no printer.
  int GetOrientation();
  // Takes 1 or 2; false for anything else and when there is no printer.
  bool SetOrientation(int orientation);

 private:
  QString SystemDefault();

  std::mutex m_mutex;
  SettingsFactory m_fnSettings;
  PrinterLookup m_fnDefaultPrinter;
  std::optional<QString> m_sSystemDefault;
};
