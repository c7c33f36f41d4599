#pragma once
// The internal clipboard of design items: cut, copy and paste on both designers' canvases
// go through it, by way of the container; the system clipboard is never used.
//
// It owns clones of the copied items, already selected and moved 10 units right and down,
// and keeps no link into the container they came from (a closed document leaves nothing
// here that points into it). Pasting adds fresh clones, regrouped so that they share no
// group with the copied items or with earlier pastes; it does not consume what is held.
//
// One clipboard serves the whole process (DesignClipboard): every form and report
// container takes it unless given another, so items copied in one document paste into
// another of the same kind. GUI thread only.
#include <cstdint>
#include <vector>

class CDiagramEntity;
class CDiagramEntityContainer;

class CDiagramClipboardHandler {
 public:
  CDiagramClipboardHandler();
  virtual ~CDiagramClipboardHandler();
  CDiagramClipboardHandler(const CDiagramClipboardHandler&) = delete;
  CDiagramClipboardHandler& operator=(const CDiagramClipboardHandler&) = delete;

  virtual void Copy(CDiagramEntity* item);
  // Adds the held items of the container's mode, regrouped.
  virtual void Paste(CDiagramEntityContainer* container);
  // Holds every selected item of the container; returns its item count.
  virtual int32_t CopyAllSelected(CDiagramEntityContainer* container);
  virtual int32_t ObjectsInPaste();
  virtual void ClearPaste();
  virtual const std::vector<CDiagramEntity*>& GetData() const { return m_vItems; }

 private:
  void Hold(CDiagramEntity* item);

  std::vector<CDiagramEntity*> m_vItems;  // owned
};

namespace hx {
// The process's design clipboard, made on first use.
CDiagramClipboardHandler& DesignClipboard();
}  // namespace hx
