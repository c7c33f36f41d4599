/*
 * Section and entry names are joined into one QSettings key, and each read or write opens its own
 * settings object on the current store. The store path is the only shared state and is guarded by
 * a mutex.
 */
#include "ui/Profile.h"

#include <QSettings>

#include <mutex>

namespace hx::ui {
namespace {

std::mutex g_mutex;
QString g_sStoreFile;

QString GroupOf(const QString& sSection) {
  QString s = sSection;
  // QSettings separates groups with a slash: section "ColorEdit\Find" and entry "Text" become
  // "ColorEdit/Find/Text".
  s.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return s;
}

QString KeyOf(const QString& sSection, const QString& sEntry) {
  const QString sGroup = GroupOf(sSection);
  // Without a section the entry sits at the top level, with no leading slash.
  return sGroup.isEmpty() ? sEntry : sGroup + QLatin1Char('/') + sEntry;
}

}  // namespace

std::unique_ptr<QSettings> OpenProfile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_sStoreFile.isEmpty())
    return std::make_unique<QSettings>(g_sStoreFile, QSettings::IniFormat);
  return std::make_unique<QSettings>(QStringLiteral("Halvex"), QStringLiteral("Halvex Development Studio"));
}

void SetProfileStoreFile(const QString& sPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sStoreFile = sPath;
}

QString GetProfileString(const QString& sSection, const QString& sEntry, const QString& sDefault) {
  return OpenProfile()->value(KeyOf(sSection, sEntry), sDefault).toString();
}

int GetProfileInt(const QString& sSection, const QString& sEntry, int nDefault) {
  bool bOk = false;
  const int n = OpenProfile()->value(KeyOf(sSection, sEntry), nDefault).toInt(&bOk);
  // A stored value that is not a number, such as "abc", gives the default rather than 0.
  return bOk ? n : nDefault;
}

bool WriteProfileString(const QString& sSection, const QString& sEntry, const QString& sValue) {
  auto settings = OpenProfile();
  settings->setValue(KeyOf(sSection, sEntry), sValue);
  // Writes are buffered until sync, so the status is meaningful only after it.
  settings->sync();
  return settings->status() == QSettings::NoError;
}

bool WriteProfileInt(const QString& sSection, const QString& sEntry, int nValue) {
  auto settings = OpenProfile();
  settings->setValue(KeyOf(sSection, sEntry), nValue);
  settings->sync();
  return settings->status() == QSettings::NoError;
}

}  // namespace hx::ui
