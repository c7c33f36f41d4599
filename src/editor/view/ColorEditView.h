#pragma once
// CColorEditView: the text view made an editor. Typed characters, line breaks with
// automatic indentation, overwrite mode, Delete and Backspace, block indenting with Tab
// and Shift+Tab, cut and paste, undo and redo with named menu items, the Replace dialog,
// and dropping dragged text (its drop side, CEditDropTargetImpl). Every change goes
// through the attached buffer with an EditAction code inside undo groups this view opens
// and closes; the view never edits a read-only buffer (IsEditable).
//
// Typed text arrives from key presses and from the input method's commit string as
// UTF-8, one character (one UTF-8 sequence) per typing step; Return and Enter are
// character 13. Drops accept text/plain; Ctrl copies, anything else moves, and the text
// gets CR LF line ends as pasted text does. GUI thread only.
#include <QTimer>

#include "editor/view/ColorTextView.h"

class CColorEditView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

// The drop side of the edit view: what a drag over the view does. The view routes Qt's
// drag events here.
class CEditDropTargetImpl {
 public:
  explicit CEditDropTargetImpl(CColorEditView* owner) : m_pOwner(owner) {}
  // Each returns the drop effect (DROPEFFECT_...); control tells whether Ctrl is held.
  uint32_t OnDragEnter(const QMimeData* data, QPoint point, bool control);
  uint32_t OnDragOver(const QMimeData* data, QPoint point, bool control);
  bool OnDrop(const QMimeData* data, uint32_t effect, QPoint point);
  void OnDragLeave();
  uint32_t OnDragScroll(QPoint point, bool control);

 private:
  CColorEditView* m_pOwner;
};

// String-table texts of the Undo and Redo items.
namespace hx::editor {
inline constexpr const char* kUndoText = "&Undo %s\tCtrl+Z";  // 8615
inline constexpr const char* kRedoText = "&Redo %s\tCtrl+Y";  // 8616
inline constexpr const char* kUndoPlain = "&Undo\tCtrl+Z";    // 8617
inline constexpr const char* kRedoPlain = "&Redo\tCtrl+Y";    // 8618
}  // namespace hx::editor

// What the Replace dialog holds; the command fills it, runs the dialog and reads it back.
struct SReplaceFields {
  bool m_bEnableScopeSelection = true;
  CTextPosition m_ptCurrentPos;
  CTextPosition m_ptBlockBegin;
  CTextPosition m_ptBlockEnd;
  bool m_bMatchCase = false;
  bool m_bWholeWord = false;
  QString m_sText;
  QString m_sNewText;
  int m_nScope = -1;  // 0 selection, 1 whole file
};

class CColorEditView : public CColorTextView {
  Q_OBJECT

 public:
  static constexpr int kDragScrollBorder = 5;

  explicit CColorEditView(QWidget* parent = nullptr);
  ~CColorEditView() override;

  void ResetViewState() override;
  uint32_t GetDragEffects() const override { return DROPEFFECT_COPY | DROPEFFECT_MOVE; }
  void OnDragFinished(uint32_t effect) override;
  void OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints, int line) override;
  void AfterEditOperation(int action, std::string_view text) override;
  virtual bool IsEditable() const;

  bool DeleteSelectionText();
  bool ReplaceSelectionText(const char* text);
  bool DropTextAt(const QMimeData* data, QPoint point);
  void ShowDropMark(QPoint point);
  void HideDropMark();
  bool IsDropMarkVisible() const { return m_bDropPosVisible; }
  CTextPosition GetDropPosition() const { return m_ptDropPos; }
  void ScrollWhileDragging(QPoint point);
  void SetBackspaceStopsAtLineStart(bool stop) { m_bDisableBSAtSOL = stop; }
  bool GetOverwrite() const { return m_bOvrMode; }
  bool GetAutoIndent() const { return m_bAutoIndent; }
  CEditDropTargetImpl* GetDropTarget() const { return m_pDropTarget.get(); }

  // Types one character (a UTF-8 sequence, or 13 for a line break) as a key press does.
  void TypeCharacter(std::string_view character);

  // The Replace dialog (default: CEditReplaceDlg run modally). Tests replace it.
  using ReplaceDialogRunner = std::function<void(CColorEditView& view, SReplaceFields& fields)>;
  static void SetReplaceDialogRunner(ReplaceDialogRunner runner);

  bool OnCommand(unsigned id) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void PaintOverlay(QPainter& painter) override;

  void OnEditDelete();
  void OnEditDeleteBack();
  void OnEditTab();
  void OnEditUntab();
  void OnEditCut();
  void OnEditPaste();
  void OnEditUndo();
  void OnEditRedo();
  void OnEditReplace();
  // Anchor, an empty selection and the cursor at pos, scrolled into view.
  void MoveCaretTo(CTextPosition pos);
  // The first and last lines of a block indent and the selection it ends with.
  bool BlockRange(int& first, int& last, CTextPosition& selStart, CTextPosition& selEnd);
  // A block indent step: selects the block's whole lines and edits each of them in one
  // undo group. False when the selection does not span lines.
  bool EditBlock(const std::function<void(int line)>& editLine);
  // Replaces the selection by typed text at the cursor in a group of its own.
  void InsertTyped(std::string_view text);

  bool m_bOvrMode = false;
  bool m_bDropPosVisible = false;
  CTextPosition m_ptSavedCaretPos;
  CTextPosition m_ptDropPos;
  bool m_bSelectionPushed = false;
  CTextPosition m_ptSavedSelStart;
  CTextPosition m_ptSavedSelEnd;
  bool m_bAutoIndent = true;
  bool m_bDisableBSAtSOL = false;
  std::unique_ptr<CEditDropTargetImpl> m_pDropTarget;
  // Our own: the drop mark as painted, and the timer that scrolls while a drag rests
  // in the border.
  QPoint m_ptDropMark;
  bool m_bDropMarkShown = false;
  QTimer m_dragScrollTimer;
  QPoint m_ptDragScroll;
};
