#pragma once
// The application's profile: settings kept between runs (recent files, the editor's find,
// replace and page settings, designer settings). It is QSettings under organisation
// "Halvex" and application "Halvex Development Studio", the store CPrinterSettings uses
// too. A section with backslashes ("ColorEdit\\Find") is the nested group
// "ColorEdit/Find". Tests point the profile at a file of their own with SetStoreFile.
// Safe from any thread (QSettings is reentrant; each call opens its own object).
#include <QString>

#include <memory>

class QSettings;

namespace hx::ui {

// A fresh settings object on the application's profile (or the test store).
std::unique_ptr<QSettings> OpenProfile();
// Sends the profile to an ini file of the caller's (empty: back to the application's).
void SetProfileStoreFile(const QString& sPath);

QString GetProfileString(const QString& sSection, const QString& sEntry, const QString& sDefault = QString());
int GetProfileInt(const QString& sSection, const QString& sEntry, int nDefault);
bool WriteProfileString(const QString& sSection, const QString& sEntry, const QString& sValue);
bool WriteProfileInt(const QString& sSection, const QString& sEntry, int nValue);

}  // namespace hx::ui
