#pragma once
// The form designer's document: one item container of form controls, stored as the form
// design file and exported as the XML form document that the forms runtime loads.
//
// The container holds the modified state; the document's own flag is brought up to date
// only when the framework asks whether to save. The container keeps no undo snapshots
// (limit 0) and uses its own clipboard. Loading skips lines it does not know; a file none
// of whose lines is a design (an export, a foreign file) is refused, so that a later save
// cannot write an empty design over it. GUI thread only.
#include <string>
#include <vector>

#include "designer/model/DiagramEntityContainer.h"
#include "ui/Document.h"

class CDialogEditorDoc : public CDocument {
 public:
  CDialogEditorDoc();
  ~CDialogEditorDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const QString& sPath) override;
  bool OnSaveDocument(const QString& sPath) override;
  bool SaveModified() override;

  // The design file's bytes (storing clears the modified flag) and loading from bytes.
  std::string Serialize();
  bool Serialize(const std::string& bytes, const std::string& fileName, std::string* error);

  CDiagramEntityContainer* GetContainer() { return &m_container; }
  const CDiagramEntityContainer* GetContainer() const { return &m_container; }

  // Appends the XML form document to lines; with save exactly 1 the lines are also saved,
  // each followed by "\n", to a file the user picks (extension "xml", never the design's
  // own). A cancel writes nothing and shows nothing; a failed write shows its text.
  void ExportXmlForm(std::vector<std::string>& lines, int save);

 private:
  CDiagramEntityContainer m_container;
};
