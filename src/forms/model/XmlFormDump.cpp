/*
 * Turns a parsed form model into plain text, one block for each page with its controls, tab order,
 * data types, rules, actions, engine and script. DumpFormModel walks the pages and hands each
 * top-level control to DumpControl, which calls itself for the children. Nothing is escaped, so a
 * caption or script that holds quotes or line breaks puts them into the output as they stand.
 */
#include <string>

#include "forms/model/XmlFormModel.h"
#include "platform/Numbers.h"

namespace hx {
namespace {

// Returns the text without a line break; both callers add their own indent and newline.
std::string FontText(const LOGFONT& f) {
  return CFormat("font '%s' %d w%d i%d u%d s%d cs%d q%d pf%d", f.lfFaceName, f.lfHeight, f.lfWeight, f.lfItalic,
                 f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfQuality, f.lfPitchAndFamily);
}

void DumpControl(std::string& out, const XmlFormControlDesc& d, const std::string& indent) {
  out += indent + CFormat("control %d '%s' kind %d '%s' style 0x%08X exstyle 0x%08X\n", d.m_iId, d.m_strName.c_str(),
                          d.m_iKind, d.m_strKindText.c_str(), d.m_dwStyle, d.m_dwExStyle);
  const CRect& r = d.m_rcLocation;
  out += indent + CFormat("  rect %d,%d,%d,%d anchors h%d v%d colours %u/%u group %d buddy %d range %d..%d\n", r.left,
                          r.top, r.right, r.bottom, d.m_iHorzAnchor, d.m_iVertAnchor, d.m_crBackColor, d.m_crTextColor,
                          d.m_iGroupId, d.m_iBuddyId, d.m_iMinValue, d.m_iMaxValue);
  if (d.m_bHasFont) out += indent + "  " + FontText(d.m_oFont) + "\n";
  for (const std::string& seed : d.m_vecSeedItems) out += indent + "  seed '" + seed + "'\n";
  // Printed apart from the seeds, so lists of different length are both shown in full.
  for (int32_t data : d.m_vecSeedItemData) out += indent + CFormat("  item.data %d\n", data);
  for (const std::string& column : d.m_vecColumns) out += indent + "  column '" + column + "'\n";
  // Each level adds four spaces: a page's control starts at 2, its child at 6, and the child's
  // details at 8.
  for (const auto& child : d.m_vecChildren) DumpControl(out, *child, indent + "    ");
}

// Joins ids with commas: 7 and 9 give "7,9", and an empty list gives "".
std::string IdList(const std::vector<int32_t>& ids) {
  std::string s;
  for (int32_t id : ids) {
    if (!s.empty()) s += ',';
    s += CFormat("%d", id);
  }
  return s;
}

}  // namespace

std::string DumpFormModel(const XmlFormModel& model) {
  std::string out;
  for (const auto& [name, page] : model) {
    // Each page pointer in the model must be non-null.
    const XmlFormPage& p = *page;
    out += CFormat("page '%s' index %d size %dx%d minleft %d colours %u/%u style 0x%08X exstyle 0x%08X\n", name.c_str(),
                   p.m_iIndex, p.m_iWidth, p.m_iHeight, p.m_iMinLeft, p.m_crBackColor, p.m_crTextColor, p.m_dwStyle,
                   p.m_dwExStyle);
    out += "  caption '" + p.m_strCaption + "'\n";
    if (p.m_bHasFont) out += "  " + FontText(p.m_oFont) + "\n";
    if (p.m_bHasBackground) out += "  background '" + p.m_strRenderEntry + "' '" + p.m_strRenderCode + "'\n";
    for (const auto& [lower, id] : p.m_mapNameIds) out += CFormat("  name '%s' %d\n", lower.c_str(), id);
    for (const auto& control : p.m_vecControls) DumpControl(out, *control, "  ");
    for (const auto& [id, tab] : p.m_mapTabOrder)
      out += CFormat("  tab %d '%s' prev %s next %s\n", id, tab->m_strRef.c_str(), IdList(tab->m_vecPrev).c_str(),
                     IdList(tab->m_vecNext).c_str());
    for (const auto& [id, type] : p.m_mapDataTypes) out += CFormat("  datatype %d as %d\n", id, type->m_iType);
    for (const auto& [id, rule] : p.m_mapValidations)
      out += CFormat("  validate %d kind %d args '%s' tip '%s'\n", id, rule->m_iKind, rule->m_strArguments.c_str(),
                     rule->m_strToolTip.c_str());
    // One line per control and event pair; an id with no events prints nothing.
    for (const auto& [id, events] : p.m_mapActions)
      for (const auto& [event, function] : events) out += CFormat("  action %d event %d '%s'\n", id, event, function.c_str());
    // Only the presence of an engine is printed, as an address would differ between runs.
    out += CFormat("  engine %s\n", p.m_poEngine ? "yes" : "no");
    out += "  script '" + p.m_strScript + "'\n";
  }
  return out;
}

}  // namespace hx
