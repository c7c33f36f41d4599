/*
 * Answers file name requests by translating each one for the shared file chooser and handing the
 * result back as a UTF-8 path. Once InstallTextFileChooser has registered the adapter, requests
 * reach Choose, which converts their filter with QtFilterFromTextFileFilter.
 */
#include "designer/TextFileChooser.h"

#include <QStringList>

#include "designer/model/TextFile.h"
#include "ui/FileChooser.h"

namespace hx {
namespace {

class CQtTextFileChooser : public ITextFileChooser {
 public:
  bool Choose(const CTextFileRequest& request, std::string& path) override {
    hx::ui::FileChooserRequest ask;
    ask.eKind = request.bSave ? hx::ui::FileChooserRequest::Save : hx::ui::FileChooserRequest::Open;
    ask.sTitle = request.bSave ? QStringLiteral("Save As") : QStringLiteral("Open");
    ask.sFilter = QtFilterFromTextFileFilter(request.sFilter);
    ask.sDefaultSuffix = QString::fromUtf8(request.sDefaultExtension.c_str());
    const QString chosen = hx::ui::FileChooser().Choose(ask);
    // An empty answer returns before path is written, so the caller's value stays as it was.
    if (chosen.isEmpty()) return false;
    path = chosen.toUtf8().toStdString();
    return true;
  }
};

}  // namespace

QString QtFilterFromTextFileFilter(const std::string& filter) {
  // Pairs of description and pattern; Qt reads the patterns from the description.
  const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList descriptions;
  // Even entries are the descriptions: of four parts, 0 and 2 are kept.
  for (int i = 0; i < parts.size(); i += 2) descriptions << parts[i];
  return descriptions.join(QStringLiteral(";;"));
}

void InstallTextFileChooser() {
  // Static, because the registered pointer has to outlive this call.
  static CQtTextFileChooser chooser;
  SetTextFileChooser(&chooser);
}

}  // namespace hx
