#pragma once
// The document-side model of one designed form or report: the items in drawing order (the
// first drawn first, the last on top), the paper size, the form's colours, name and
// caption, the tab-order table, and the undo and redo stacks of snapshots. The canvases
// edit items only through it; the form and report documents own one each and store it as
// a header line plus one line per item (DesignFile.h).
//
// Ownership: the container owns its items and snapshots; an item's parent points back
// here. A container holds either form items or report items (its mode): only form items
// are recorded in the tab-order table, and the clipboard operations take only items of the
// container's mode, so a report item held in the shared clipboard never lands in a form.
//
// Names: a form item added under a name that another form item here holds (ASCII case
// ignored, as the forms reader resolves names) is renamed to the next free default name of
// its kind, since controls that share a name share an id at run time and one is lost.
//
// Clipboard: every operation goes through one CDiagramClipboardHandler; with none given,
// the process-wide design clipboard is taken on first use.
//
// GUI thread only; nothing locks.
#include <cstdint>
#include <string>
#include <vector>

#include "designer/model/TabOrderTable.h"
#include "gdi/Color.h"
#include "gdi/Geometry.h"

class CDiagramEntity;
class CDiagramClipboardHandler;

// One undo or redo step: a clone of every item in drawing order and the paper size.
class CUndoItem {
 public:
  CUndoItem() = default;
  ~CUndoItem();
  CUndoItem(const CUndoItem&) = delete;
  CUndoItem& operator=(const CUndoItem&) = delete;

  std::vector<CDiagramEntity*> m_vItems;  // owned
  CSize m_szPaper;
};

class CDiagramEntityContainer {
 public:
  explicit CDiagramEntityContainer(CDiagramClipboardHandler* clipboard = nullptr, int32_t mode = 0);
  virtual ~CDiagramEntityContainer();
  CDiagramEntityContainer(const CDiagramEntityContainer&) = delete;
  CDiagramEntityContainer& operator=(const CDiagramEntityContainer&) = delete;

  int32_t GetMode() const { return m_iMode; }

  // ---- header line and exports
  virtual std::string GetHeaderLine() const;
  virtual bool ParseHeaderLine(const std::string& line);
  virtual void ExportControls(std::vector<std::string>& lines, bool dhtml) const;
  virtual void ExportDataTypes(std::vector<std::string>& lines) const;
  virtual void ExportActions(std::vector<std::string>& lines) const;
  virtual void ExportValidations(std::vector<std::string>& lines) const;
  void WriteTabOrderXml(std::vector<std::string>& lines) const;

  // ---- clipboard
  virtual void SetClipboardHandler(CDiagramClipboardHandler* clipboard) { m_pClipboard = clipboard; }
  virtual CDiagramClipboardHandler* GetClipboardHandler() const { return m_pClipboard; }
  void Paste();
  void CopyAllSelected();
  int32_t ObjectsInPaste();
  void ClearPaste();
  // Adds clones of the held items so that their top-left corner lands on the point.
  void PasteAt(const CPoint& point);
  // The held clones of the handler in use, null when none is set.
  const std::vector<CDiagramEntity*>* GetClipboardData() const;

  // ---- items
  virtual CDiagramEntity* GetAt(int32_t index) const;
  virtual void Add(CDiagramEntity* item);
  virtual void RemoveAt(int32_t index);
  virtual void RemoveAll();
  virtual void RemoveAllSelected();
  virtual void Remove(CDiagramEntity* item);
  virtual void SelectAll();
  virtual void UnselectAll();
  virtual void Select(CDiagramEntity* item, bool selected);
  virtual void SelectAt(int32_t index, bool selected);
  virtual void Group();
  virtual void Ungroup();
  virtual void Duplicate(CDiagramEntity* item);
  virtual void Cut(CDiagramEntity* item);
  virtual void Copy(CDiagramEntity* item);
  virtual void Up(CDiagramEntity* item);
  virtual void Down(CDiagramEntity* item);
  virtual void Front(CDiagramEntity* item);
  virtual void Bottom(CDiagramEntity* item);
  // Sends an object command to the items in drawing order until one acts; returns the
  // number of items.
  int32_t SendMessageToObjects(uint32_t command, bool selectedOnly, CDiagramEntity* sender, void* extra,
                               bool setModified);

  // ---- undo
  virtual void Snapshot();
  virtual void Undo();
  virtual void Redo();
  virtual void ClearUndo();
  virtual void ClearRedo();
  void SetUndoStackSize(int32_t limit) { m_iUndoLimit = limit; }
  int32_t GetUndoStackSize() const { return m_iUndoLimit; }
  int32_t GetUndoCount() const { return static_cast<int32_t>(m_vUndo.size()); }
  int32_t GetRedoCount() const { return static_cast<int32_t>(m_vRedo.size()); }
  const std::vector<CUndoItem*>& GetUndoStack() const { return m_vUndo; }
  void DropNewestUndo();
  // Test hook: the next n snapshot allocations fail as if memory ran out.
  static void FailSnapshotAllocations(int32_t count);

  // ---- the rest of the model
  void Clear();
  int32_t GetSize() const { return static_cast<int32_t>(m_vItems.size()); }
  const std::vector<CDiagramEntity*>& GetData() const { return m_vItems; }
  int32_t Find(const CDiagramEntity* item) const;
  // Puts the item at the index (the container owns it from now on); the item that stood
  // there goes back to the caller, who deletes or re-adds it.
  void SetAt(int32_t index, CDiagramEntity* item);
  void SetVirtualSize(const CSize& size) { m_szPaper = size; }
  CSize GetVirtualSize() const { return m_szPaper; }
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }
  const std::string& GetFormName() const { return m_sFormName; }
  void SetFormName(const std::string& name) { m_sFormName = name; }
  const std::string& GetFormCaption() const { return m_sFormCaption; }
  void SetFormCaption(const std::string& caption) { m_sFormCaption = caption; }
  int32_t GetSelectCount() const;
  CPoint GetStartPoint() const;
  CSize GetTotalSize() const;
  CTabOrderTable& GetTabOrder() { return m_tabOrder; }
  const CTabOrderTable& GetTabOrder() const { return m_tabOrder; }
  // Runs the tab-order dialog the designer registered; OK sets modified.
  void EditTabOrder();

  // The form's colours, read and written directly by the settings command and the export.
  COLORREF m_crBackground;
  COLORREF m_crText;

 private:
  CDiagramClipboardHandler& Clipboard();
  // Pushes the current state; on a failed allocation the oldest snapshot goes and the
  // allocation is tried again, until it succeeds or the stack is empty.
  void Push(std::vector<CUndoItem*>& stack);
  void Restore(std::vector<CUndoItem*>& stack);
  static void ClearStack(std::vector<CUndoItem*>& stack);
  // Renames a form item whose name another form item holds.
  void MakeNameUnique(CDiagramEntity* item);
  void RecordTabName(const std::string& name);
  // Sets modified when the group of a selected item changes.
  void SetSelectedGroups(int32_t group);

  std::vector<CDiagramEntity*> m_vItems;
  std::vector<CUndoItem*> m_vUndo;
  std::vector<CUndoItem*> m_vRedo;
  int32_t m_iUndoLimit = 0;
  CSize m_szPaper;
  CDiagramClipboardHandler* m_pClipboard = nullptr;
  bool m_bModified = false;
  std::string m_sFormName;
  std::string m_sFormCaption;
  CTabOrderTable m_tabOrder;
  int32_t m_iMode = 0;
};
