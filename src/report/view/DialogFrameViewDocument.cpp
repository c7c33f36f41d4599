/*
 * Moves a hosted document between disk, edit widget and user. Opening and saving both pass the raw
 * bytes through the virtual Serialize, which the basic document ties to the UTF-8 text of its edit
 * widget. DoSave settles a name, by a prompt if need be, hands it to OnSaveDocument and records it
 * as the path name afterwards. Prompts go to the host template when that has a filter extension,
 * and otherwise to a file chooser set up here.
 */
#include "report/view/DialogFrameViewDocument.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "report/view/DialogFrameViewDocTemplate.h"
#include "ui/FileChooser.h"

CDialogFrameViewDocument::CDialogFrameViewDocument(const QString& filterName, const QString& extension)
    : m_sFilterName(filterName), m_sExtension(extension) {}

bool CDialogFrameViewDocument::OnNewDocument() {
  SetPathName(QString());
  SetModifiedFlag(false);
  return true;
}

bool CDialogFrameViewDocument::OnOpenDocument(const QString& path) {
  QFile file(path);
  // A file that cannot be opened leaves the text, path name and modified flag as they were.
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  Serialize(bytes, false);
  SetPathName(path);
  SetModifiedFlag(false);
  return true;
}

bool CDialogFrameViewDocument::OnSaveDocument(const QString& path) {
  QByteArray bytes;
  Serialize(bytes, true);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  bool ok = file.write(bytes) == bytes.size();
  file.close();
  // write() may only fill QFile's buffer, so the byte count alone does not prove success; the
  // error is asked for after close() has flushed.
  ok = ok && file.error() == QFileDevice::NoError;
  if (ok) SetModifiedFlag(false);
  return ok;
}

bool CDialogFrameViewDocument::DoPromptFileName(QString& name, bool open, const QString& title) const {
  const QString caption = open ? QString("Open") : title;
  // The template's own filter when it has one, else this document's.
  if (m_pHostTemplate && !m_pHostTemplate->GetFilterExt().isEmpty())
    return m_pHostTemplate->DoPromptFileName(name, caption, open);
  hx::ui::FileChooserRequest request;
  request.eKind = open ? hx::ui::FileChooserRequest::Open : hx::ui::FileChooserRequest::Save;
  request.sTitle = caption;
  QString all = "All Files (*)";
  request.sFilter = m_sExtension.isEmpty() ? all : m_sFilterName + " (*" + m_sExtension + ");;" + all;
  // The chooser gets the suffix without its dot, so ".txt" becomes "txt".
  request.sDefaultSuffix = m_sExtension.startsWith('.') ? m_sExtension.mid(1) : m_sExtension;
  request.sInitialPath = name;
  QString chosen = hx::ui::FileChooser().Choose(request);
  if (chosen.isEmpty()) return false;
  name = chosen;
  return true;
}

QString CDialogFrameViewDocument::DefaultExtension() const {
  return m_pHostTemplate && !m_pHostTemplate->GetFilterExt().isEmpty() ? m_pHostTemplate->GetFilterExt() : m_sExtension;
}

bool CDialogFrameViewDocument::DoSave(const QString& path, bool replace) {
  QString name = path;
  if (name.isEmpty()) {
    name = GetPathName();
    if (name.isEmpty() && replace) {
      name = GetTitle();
      // A title "Notes 2" is cut at the space and proposed as "Notes.txt" when the default
      // extension is ".txt". An unnamed document saved as a copy skips this and starts with an
      // empty proposal.
      int cut = name.indexOf(QRegularExpression("[ #%;/\\\\]"));
      if (cut >= 0) name.truncate(cut);
      name += DefaultExtension();
    }
    if (!DoPromptFileName(name, false, replace ? "Save As" : "Save Copy As")) return false;
  }
  if (!OnSaveDocument(name)) {
    // A file made for a name the user just gave is not left half-written.
    if (path.isEmpty()) QFile::remove(name);
    return false;
  }
  if (replace) SetPathName(name);
  return true;
}

bool CDialogFrameViewDocument::FileOpen() {
  QString name;
  if (!DoPromptFileName(name, true)) return false;
  return OnOpenDocument(name);
}

bool CBasicDocument::OnNewDocument() {
  if (!CDialogFrameViewDocument::OnNewDocument()) return false;
  if (m_pEdit) m_pEdit->clear();
  return true;
}

void CBasicDocument::BindView(QWidget* view) {
  // A view of another kind leaves the current binding unchanged.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(view)) m_pEdit = edit;
}

void CBasicDocument::Serialize(QByteArray& bytes, bool storing) {
  if (m_pEdit == nullptr) return;
  if (storing) {
    bytes = m_pEdit->toPlainText().toUtf8();
  } else {
    m_pEdit->setPlainText(QString::fromUtf8(bytes));
  }
}
