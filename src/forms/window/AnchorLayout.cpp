#include "forms/window/AnchorLayout.h"

#include "formctl/FormChild.h"

namespace {

struct Axis {
  int32_t nearEdge;
  int32_t farEdge;
};

// One axis of the rule; the tests run in this order, so bit 2 wins for the near edge and
// bit 4 for the far edge.
Axis AnchorAxis(int32_t nearEdge, int32_t farEdge, int32_t flags, int32_t initial, int32_t current) {
  const int32_t delta = current - initial;
  const double scale = initial == 0 ? 1.0 : double(current) / double(initial);
  Axis out{};
  if (flags & 2)
    out.nearEdge = nearEdge;
  else if ((flags & 1) && (flags & 4))
    out.nearEdge = nearEdge + delta;
  else
    out.nearEdge = int32_t(double(nearEdge) * scale);
  if (flags & 4)
    out.farEdge = farEdge + delta;
  else if (flags & 1)
    out.farEdge = out.nearEdge + (farEdge - nearEdge);
  else
    out.farEdge = int32_t(double(farEdge) * scale);
  return out;
}

}  // namespace

CRect AnchorRect(const CRect& r, int32_t horz, int32_t vert, int32_t initW, int32_t initH, int32_t curW,
                 int32_t curH) {
  const Axis h = AnchorAxis(r.left, r.right, horz, initW, curW);
  const Axis v = AnchorAxis(r.top, r.bottom, vert, initH, curH);
  return CRect(h.nearEdge, v.nearEdge, h.farEdge, v.farEdge);
}

void CXMLFormAnchorLayout::Init(QWidget* parent, const CRect& rect) {
  m_pParent = parent;
  m_rcInitial = rect;
}

void CXMLFormAnchorLayout::AddChild(int32_t id, int32_t horz, int32_t vert) {
  if (!m_pParent) return;
  AddChildWindow(findChildById(m_pParent, id), horz, vert);
}

void CXMLFormAnchorLayout::AddChildWindow(QWidget* child, int32_t horz, int32_t vert) {
  if (!m_pParent || !child) return;
  m_entries.push_back(AnchorEntry{ToCRect(child->geometry()), child, horz, vert});
}

void CXMLFormAnchorLayout::Resize(int32_t width, int32_t height) {
  if (!m_pParent) return;
  for (const AnchorEntry& e : m_entries) {
    if (!e.child) continue;
    const CRect n = AnchorRect(e.rect, e.horz, e.vert, m_rcInitial.Width(), m_rcInitial.Height(), width, height);
    // A kept-distance edge can pass the near edge when the form shrinks; the move is made
    // all the same, Qt only cannot show a negative extent.
    e.child->setGeometry(n.left, n.top, std::max(0, n.Width()), std::max(0, n.Height()));
    e.child->update();
  }
}
