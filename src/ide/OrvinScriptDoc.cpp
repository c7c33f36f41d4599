/*
 * Ties a script document to its embedded text buffer: opening, saving, clearing and the read-only
 * command all end in buffer calls. The modified state lives in both objects, and a change on
 * either side is passed to the other. Buffer state is touched only after an IsInitialised check
 * where the buffer may not be loaded yet or already released.
 */
#include "ide/OrvinScriptDoc.h"

#include "engine/host/HostServices.h"
#include "ide/IdeCommands.h"

void COrvinScriptDoc::COrvinScriptTextBuffer::MarkModified(bool bModified) {
  CColorTextBuffer::MarkModified(bModified);
  // The qualified call bypasses the document's own override, which would otherwise turn back to
  // the buffer.
  if (m_pOwnerDoc) m_pOwnerDoc->CDocument::SetModifiedFlag(bModified);
}

COrvinScriptDoc::COrvinScriptDoc() : m_oTextBuffer(this) {}

COrvinScriptDoc::~COrvinScriptDoc() {
  if (m_oTextBuffer.IsInitialised()) m_oTextBuffer.ReleaseAll();
}

bool COrvinScriptDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  return m_oTextBuffer.StartEmpty(LINE_END_CRLF);
}

bool COrvinScriptDoc::OnOpenDocument(const QString& sPath) {
  if (!CDocument::OnOpenDocument(sPath)) return false;
  const QByteArray path = sPath.toUtf8();
  // The named byte array keeps the UTF-8 path alive for the duration of the read.
  return m_oTextBuffer.ReadBufferFromFile(path.constData(), LINE_END_AUTO);
}

bool COrvinScriptDoc::OnSaveDocument(const QString& sPath) {
  const QByteArray path = sPath.toUtf8();
  return m_oTextBuffer.WriteBufferToFile(path.constData(), LINE_END_AUTO, true);
}

void COrvinScriptDoc::DeleteContents() {
  CDocument::DeleteContents();
  if (m_oTextBuffer.IsInitialised()) m_oTextBuffer.ReleaseAll();
}

void COrvinScriptDoc::SetModifiedFlag(bool bModified) {
  // The framework's flag and the buffer's stay one state.
  CDocument::SetModifiedFlag(bModified);
  // Calls the buffer's base version, so the change isn't reported back to this document.
  if (m_oTextBuffer.IsInitialised() && m_oTextBuffer.IsModified() != bModified)
    m_oTextBuffer.CColorTextBuffer::MarkModified(bModified);
}

void COrvinScriptDoc::ToggleReadOnly() {
  if (!m_oTextBuffer.IsInitialised()) return;
  if (m_oTextBuffer.IsReadOnly()) {
    m_oTextBuffer.ChangeReadOnly(false);
    return;
  }
  m_oTextBuffer.ChangeReadOnly(true);
  // Shown only when read-only is switched on; switching it off returns earlier without a message.
  hx::Host().MessageBox("Document now read-only!", "Halvex", hx::MB_OK);
}

bool COrvinScriptDoc::OnCommand(unsigned nID) {
  if (nID == CMD_READ_ONLY) {
    ToggleReadOnly();
    return true;
  }
  return CDocument::OnCommand(nID);
}

bool COrvinScriptDoc::OnUpdateCommand(CCmdUI& ui) {
  if (ui.m_nID == CMD_READ_ONLY) {
    ui.SetCheck(m_oTextBuffer.IsInitialised() && m_oTextBuffer.IsReadOnly() ? 1 : 0);
    return true;
  }
  return CDocument::OnUpdateCommand(ui);
}
