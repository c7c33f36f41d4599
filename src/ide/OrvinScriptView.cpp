/*
 * Shows a script document in the colour editor: the view takes its default buffer and font from
 * the document and colours each line through ColourScriptLine. GetScriptDocument does the one cast
 * to the document type, and the methods that use it accept null as no document.
 */
#include "ide/OrvinScriptView.h"

#include <QContextMenuEvent>

#include <cstring>

#include "editor/ColorTextBuffer.h"
#include "editor/EditorAssert.h"
#include "editor/ScriptColourParser.h"
#include "engine/host/HostServices.h"
#include "ide/OrvinScriptDoc.h"

COrvinScriptView::COrvinScriptView(QWidget* pParent) : CColorEditView(pParent) {}

COrvinScriptDoc* COrvinScriptView::GetScriptDocument() const {
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(GetDocument());
  // A script view is only ever made by the script template.
  HX_EDITOR_ASSERT(GetDocument() == nullptr || pDocument != nullptr);
  return pDocument;
}

CColorTextBuffer* COrvinScriptView::GetDefaultBuffer() {
  COrvinScriptDoc* pDocument = GetScriptDocument();
  return pDocument ? &pDocument->GetBuffer() : nullptr;
}

TextParseState COrvinScriptView::ParseLine(TextParseState state, int line, STextBlock* blocks, int& count) {
  // The count is zeroed before the bounds test, so a line outside the buffer yields no blocks and
  // hands the state on unchanged.
  count = 0;
  CColorTextBuffer* pBuffer = GetBuffer();
  if (!pBuffer || line < 0 || line >= pBuffer->CountLines()) return state;
  return ColourScriptLine(state, pBuffer->LineText(line), pBuffer->LineLength(line), blocks, count);
}

void COrvinScriptView::OnInitialUpdate() {
  CColorEditView::OnInitialUpdate();
  COrvinScriptDoc* pDocument = GetScriptDocument();
  if (!pDocument) return;
  LOGFONT font{};
  font.lfHeight = pDocument->GetLogFont().lfHeight;
  font.lfWeight = pDocument->GetLogFont().lfWeight;
  const QByteArray face = pDocument->GetLogFont().lfFaceName.toLatin1();
  // Copying at most size minus one into the zeroed struct cuts a long face name but keeps its
  // closing null.
  std::strncpy(font.lfFaceName, face.constData(), sizeof(font.lfFaceName) - 1);
  SetLogFont(font);
}

void COrvinScriptView::contextMenuEvent(QContextMenuEvent* pEvent) {
  hx::Host().MessageBox("Build your own context menu!", "Halvex", hx::MB_OK);
  pEvent->accept();
}
