/*
 * The printer choice and orientation are read from and written to a settings object opened anew
 * for each call, so nothing but the system's default printer is cached. One mutex serialises the
 * public calls and also guards that cache. The store and the printer lookup are injected
 * functions, which the default constructor fills in.
 */
#include "ui/PrinterSettings.h"

#include <QPrinterInfo>
#include <QSettings>

namespace {
const char* const kNameKey = "Printer/Name";
const char* const kOrientationKey = "Printer/Orientation";
}  // namespace

CPrinterSettings::CPrinterSettings()
    : CPrinterSettings([] { return std::make_unique<QSettings>("Halvex", "Halvex Development Studio"); },
                       [] { return QPrinterInfo::defaultPrinterName(); }) {}

CPrinterSettings::CPrinterSettings(SettingsFactory settings, PrinterLookup defaultPrinter)
    : m_fnSettings(std::move(settings)), m_fnDefaultPrinter(std::move(defaultPrinter)) {}

// The local static is built on first use, and the language makes that initialisation thread-safe.
CPrinterSettings& CPrinterSettings::Application() {
  static CPrinterSettings settings;
  return settings;
}

// Callers already hold m_mutex, which is not recursive, so this must not lock it. The lookup runs
// once, and an empty result is remembered too.
QString CPrinterSettings::SystemDefault() {
  if (!m_sSystemDefault) m_sSystemDefault = m_fnDefaultPrinter ? m_fnDefaultPrinter() : QString();
  return *m_sSystemDefault;
}

std::string CPrinterSettings::GetPrinterName() {
  std::lock_guard<std::mutex> lock(m_mutex);
  QString name = m_fnSettings()->value(kNameKey).toString();
  if (name.isEmpty()) name = SystemDefault();
  return name.toStdString();
}

void CPrinterSettings::SetPrinterName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto settings = m_fnSettings();
  if (name.empty()) settings->remove(kNameKey);
  else settings->setValue(kNameKey, QString::fromStdString(name));
  settings->sync();
}

int CPrinterSettings::GetOrientation() {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto settings = m_fnSettings();
  QString name = settings->value(kNameKey).toString();
  // The system is asked only when no printer was chosen.
  if (name.isEmpty() && SystemDefault().isEmpty()) return 0;
  // A missing orientation reads as 1, and so does a stored value other than 2, such as 7.
  int orientation = settings->value(kOrientationKey, 1).toInt();
  return orientation == 2 ? 2 : 1;
}

bool CPrinterSettings::SetOrientation(int orientation) {
  if (orientation != 1 && orientation != 2) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto settings = m_fnSettings();
  if (settings->value(kNameKey).toString().isEmpty() && SystemDefault().isEmpty()) return false;
  settings->setValue(kOrientationKey, orientation);
  settings->sync();
  return true;
}
