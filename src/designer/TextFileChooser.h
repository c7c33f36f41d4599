#pragma once
// The design text files' name questions answered through the environment's file chooser
// (Qt's dialogs, or the test fake), with the files' "a|*.a|b|*.b||" filter as Qt's.
// GUI thread only.
#include <QString>
#include <string>

namespace hx {
// Installs the adapter once for the process; later calls change nothing.
void InstallTextFileChooser();
// "desc (*.x)|*.x|All Files (*.*)|*.*||" as "desc (*.x);;All Files (*.*)".
QString QtFilterFromTextFileFilter(const std::string& filter);
}  // namespace hx
