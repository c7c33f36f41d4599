/*
 * Answers file and folder requests with Qt's modal dialogs, unless another chooser has been
 * installed. FileChooser returns the installed one or the built-in Qt one, and callers use only
 * the interface. Each dialog is parented to the active window and blocks until the user finishes.
 */
#include "ui/FileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace hx::ui {
namespace {

class CQtFileChooser : public IFileChooser {
 public:
  QString Choose(const FileChooserRequest& r) override {
    QWidget* pParent = QApplication::activeWindow();
    switch (r.eKind) {
      case FileChooserRequest::Open:
        return QFileDialog::getOpenFileName(pParent, r.sTitle, r.sInitialPath, r.sFilter);
      case FileChooserRequest::Save: {
        QFileDialog dialog(pParent, r.sTitle, r.sInitialPath, r.sFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The default suffix is added when the user types a name without one; Qt's static save
        // helper has no parameter for it, hence the dialog object.
        if (!r.sDefaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.sDefaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().front();
      }
      case FileChooserRequest::Folder:
        return QFileDialog::getExistingDirectory(pParent, r.sTitle, r.sInitialPath);
    }
    return QString();
  }
  QStringList ChooseMany(const FileChooserRequest& r) override {
    // The base version calls Choose and wraps its single path in a list, or returns an empty list
    // on cancel.
    if (r.eKind == FileChooserRequest::Folder) return IFileChooser::ChooseMany(r);
    QFileDialog dialog(QApplication::activeWindow(), r.sTitle, r.sInitialPath, r.sFilter);
    if (r.eKind == FileChooserRequest::Save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      if (!r.bOverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
      // Several files take precedence over bMustExist, because ExistingFiles accepts only existing
      // names.
      dialog.setFileMode(r.bMultiple ? QFileDialog::ExistingFiles
                                     : (r.bMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    }
    if (!r.sDefaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.sDefaultSuffix);
    if (dialog.exec() != QDialog::Accepted) return QStringList();
    return dialog.selectedFiles();
  }
};

CQtFileChooser g_qtChooser;
IFileChooser* g_pChooser = nullptr;

}  // namespace

IFileChooser& FileChooser() { return g_pChooser ? *g_pChooser : g_qtChooser; }

// The pointer is not owned, so an installed chooser must outlive its use or be replaced with null
// first.
void SetFileChooser(IFileChooser* pChooser) { g_pChooser = pChooser; }

}  // namespace hx::ui
