#pragma once
// The script view: the editor's edit view on a script document's buffer, coloured by the
// script colour parser, with the document's font. A context-menu request is answered
// with a box. GUI thread only.
#include "editor/view/ColorEditView.h"

class COrvinScriptDoc;

class COrvinScriptView : public CColorEditView {
  Q_OBJECT

 public:
  explicit COrvinScriptView(QWidget* pParent = nullptr);

  COrvinScriptDoc* GetScriptDocument() const;
  CColorTextBuffer* GetDefaultBuffer() override;
  TextParseState ParseLine(TextParseState state, int line, STextBlock* blocks, int& count) override;
  void OnInitialUpdate() override;

 protected:
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
};
