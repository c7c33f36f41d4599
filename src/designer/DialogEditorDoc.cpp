/*
 * Ties the document framework to the container that holds a form design: a new document clears it,
 * opening fills it, and saving, Serialize and the XML export read from it. The container and the
 * document each have a modified state, and SaveModified brings them together.
 */
#include "designer/DialogEditorDoc.h"

#include <QFileInfo>

#include "designer/model/ControlItems.h"
#include "designer/model/DesignFile.h"
#include "designer/model/FormExport.h"
#include "designer/model/TextFile.h"
#include "engine/host/HostServices.h"

CDialogEditorDoc::CDialogEditorDoc() : m_container(nullptr, kFormMode) {}

CDialogEditorDoc::~CDialogEditorDoc() = default;

bool CDialogEditorDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  // Reached only when the base class agrees, so a refusal leaves the present items alone.
  m_container.Clear();
  return true;
}

bool CDialogEditorDoc::OnOpenDocument(const QString& sPath) {
  if (!CDocument::OnOpenDocument(sPath)) return false;
  std::string error;
  const std::string path = sPath.toUtf8().toStdString();
  if (!hx::LoadDesignFile(m_container, path, &hx::CreateControlFromLine, &error)) {
    // A failure without a text shows no box; the caller still gets false.
    if (!error.empty()) hx::Host().MessageBox(error.c_str(), "Halvex", hx::MB_OK | hx::MB_ICONEXCLAMATION);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool CDialogEditorDoc::OnSaveDocument(const QString& sPath) {
  std::string error;
  if (!hx::StoreDesignFile(m_container, sPath.toUtf8().toStdString(), &error)) return false;
  SetModifiedFlag(false);
  return true;
}

bool CDialogEditorDoc::SaveModified() {
  // Edits are recorded in the container, so its state must be copied before the base class is
  // asked, or the base would go by an outdated flag.
  SetModifiedFlag(m_container.IsModified());
  return CDocument::SaveModified();
}

std::string CDialogEditorDoc::Serialize() { return hx::StoreDesign(m_container); }

bool CDialogEditorDoc::Serialize(const std::string& bytes, const std::string& fileName, std::string* error) {
  // Uses the same control factory as OnOpenDocument, so bytes and files yield the same kinds of
  // items.
  return hx::LoadDesign(m_container, bytes, &hx::CreateControlFromLine, fileName, error);
}

void CDialogEditorDoc::ExportXmlForm(std::vector<std::string>& lines, int save) {
  hx::ExportXmlForm(m_container, lines);
  // With any value but 1 the caller just gets the filled lines and no file is written.
  if (save != 1) return;
  // "xml", not the design's "form": the chooser must not invite a write over the design.
  CTextFile file("xml", "\n");
  std::string name;
  if (!file.WriteLinesToFile(name, lines)) {
    const std::string error = file.GetErrorMessage();
    if (!error.empty()) hx::Host().MessageBox(error.c_str(), "Halvex", hx::MB_OK);
  }
}
