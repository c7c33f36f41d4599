/*
 * Registers one ordered fallback list for several fixed-pitch face names, guarded by a plain
 * static flag that relies on single-threaded use.
 */
#include "ui/FontSubstitution.h"

#include <QFont>
#include <QStringList>

namespace hx::ui {

void InstallFontSubstitutions() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const QStringList fixed = {QString::fromLatin1(kFixedPitchFace), QStringLiteral("Monospace")};
  for (const char* face : {"FixedSys", "Fixedsys", "Courier"})
    QFont::insertSubstitutions(QString::fromLatin1(face), fixed);
}

}  // namespace hx::ui
