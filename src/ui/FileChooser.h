#pragma once
// The file chooser: the one place that asks the user for a file or folder name. The
// environment uses Qt's dialogs; tests install a fake that answers from a queue and
// records what was asked. An empty answer is a cancel. GUI thread only.
#include <QString>
#include <QStringList>

#include <deque>

namespace hx::ui {

struct FileChooserRequest {
  enum Kind { Open, Save, Folder } eKind = Open;
  QString sTitle;
  QString sFilter;       // Qt filter text ("Scripts (*.orvin);;All Files (*)")
  QString sInitialPath;  // folder or file to start from
  QString sDefaultSuffix;
  bool bMultiple = false;        // Open: several files may be chosen (ChooseMany)
  bool bMustExist = true;        // Open: only existing files
  bool bOverwritePrompt = true;  // Save: confirm replacing a file
};

class IFileChooser {
 public:
  virtual ~IFileChooser() = default;
  // The chosen path, or empty when the user cancels.
  virtual QString Choose(const FileChooserRequest& request) = 0;
  // Every chosen path in the dialog's order; empty when the user cancels.
  virtual QStringList ChooseMany(const FileChooserRequest& request) {
    const QString one = Choose(request);
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
};

// The process's chooser (Qt's dialogs unless a test installed another).
IFileChooser& FileChooser();
// Installs a chooser (null: back to Qt's dialogs). The caller keeps ownership.
void SetFileChooser(IFileChooser* pChooser);

// A test chooser: answers from a queue (empty queue: cancel) and keeps the requests.
class CFakeFileChooser : public IFileChooser {
 public:
  QString Choose(const FileChooserRequest& request) override {
    m_requests.push_back(request);
    if (m_answers.empty()) return QString();
    QString s = m_answers.front();
    m_answers.pop_front();
    return s;
  }
  // An answer holding several paths gives them one a line.
  QStringList ChooseMany(const FileChooserRequest& request) override {
    const QString s = Choose(request);
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('\n'));
  }
  std::deque<QString> m_answers;
  std::deque<FileChooserRequest> m_requests;
};

}  // namespace hx::ui
