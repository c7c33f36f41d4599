#pragma once
// The script document: one Tarvel script file in a text buffer embedded in the document.
// The buffer passes its modified state to the document, so the save prompt and the
// title follow the buffer. Opening reads the file with the line-end style it has; saving
// writes it back in that style through the buffer's replace-by-rename. GUI thread only.
#include <QString>

#include "editor/ColorTextBuffer.h"
#include "ui/Document.h"

class COrvinScriptDoc : public CDocument {
 public:
  // The buffer of the document; it tells its owner when its modified state changes.
  class COrvinScriptTextBuffer : public CColorTextBuffer {
   public:
    explicit COrvinScriptTextBuffer(COrvinScriptDoc* pOwner) : m_pOwnerDoc(pOwner) {}
    void MarkModified(bool bModified) override;

   private:
    COrvinScriptDoc* m_pOwnerDoc;
  };

  // The editor font: "Courier", normal weight, height 0 (the default size).
  struct SLogFont {
    int lfHeight = 0;
    int lfWeight = 400;
    QString lfFaceName = QStringLiteral("Courier");
  };

  COrvinScriptDoc();
  ~COrvinScriptDoc() override;

  COrvinScriptTextBuffer& GetBuffer() { return m_oTextBuffer; }
  const SLogFont& GetLogFont() const { return m_oLogFont; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const QString& sPath) override;
  // Returns the write's result, so a failed save keeps the document modified.
  bool OnSaveDocument(const QString& sPath) override;
  void DeleteContents() override;
  void SetModifiedFlag(bool bModified = true) override;

  // Read Only 2827.
  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;
  void ToggleReadOnly();

 private:
  COrvinScriptTextBuffer m_oTextBuffer;
  SLogFont m_oLogFont;
};
