#pragma once
// The script view: shows a script document's buffer coloured by the script colour
// parser, and answers a context-menu request with a box. Until the editing view of the
// editor library is in the tree this is a small read-only view of its own: it draws the
// lines, their flag colours (breakpoint, execution point, error mark) and scrolls.
// GUI thread only.
#include "editor/BufferView.h"
#include "editor/ColorIndex.h"
#include "ui/Document.h"

class CColorTextBuffer;
class COrvinScriptDoc;

class COrvinScriptView : public CView, public BufferView {
  Q_OBJECT

 public:
  explicit COrvinScriptView(QWidget* pParent = nullptr);
  ~COrvinScriptView() override;

  COrvinScriptDoc* GetScriptDocument() const;
  // The buffer this view shows: the document's.
  virtual CColorTextBuffer* GetDefaultBuffer();
  // The script colour parser on one buffer line.
  virtual TextParseState ParseLine(TextParseState state, int line, STextBlock* blocks, int& count);

  void OnInitialUpdate() override;
  void OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints, int line) override;

  // The colour of a colour index, as RGB.
  static uint32_t ColorOf(int colorIndex);
  // Background and text colour of a flagged line; false for a line drawn normally.
  static bool FlagColors(uint32_t flags, uint32_t& background, uint32_t& text);
  int GetLineHeight() const;
  int GetTopLine() const;
  void ScrollToLine(int line);

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;

 private:
  void UpdateScrollRange();
  CColorTextBuffer* m_pAttached = nullptr;
};
