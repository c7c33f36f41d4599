#pragma once
// Keeps the controls of a resizable form in place as the form changes size: per control
// and axis, bit 1 keeps the size, bit 2 the near edge, bit 4 the far edge's distance from
// the form's far edge; what no bit fixes scales with the form. Other bits are ignored.
//
// The arithmetic is the pure function AnchorRect; the layout records the children's first
// rectangles and applies it to them. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "gdi/Geometry.h"

// The rectangle a child recorded at r takes when the form went from (initW, initH) to
// (curW, curH). Scaled coordinates truncate toward zero. An initial extent of 0 leaves
// that axis unscaled (no division by zero).
CRect AnchorRect(const CRect& r, int32_t horz, int32_t vert, int32_t initW, int32_t initH, int32_t curW,
                 int32_t curH);

class CXMLFormAnchorLayout {
 public:
  struct AnchorEntry {
    CRect rect;
    QPointer<QWidget> child;
    int32_t horz = 0;
    int32_t vert = 0;
  };

  // parent: the window the children live in; rect: the form's window rectangle now.
  void Init(QWidget* parent, const CRect& rect);
  // The parent's direct child with the id; nothing when there is none.
  void AddChild(int32_t id, int32_t horz, int32_t vert);
  void AddChildWindow(QWidget* child, int32_t horz, int32_t vert);
  // Moves every child for the form's current size (width, height of its window).
  void Resize(int32_t width, int32_t height);

  const std::vector<AnchorEntry>& Entries() const { return m_entries; }
  bool HasParent() const { return !m_pParent.isNull(); }

 private:
  std::vector<AnchorEntry> m_entries;
  QPointer<QWidget> m_pParent;
  CRect m_rcInitial;
};
