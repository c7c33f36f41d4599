#include "designer/model/FormExport.h"

#include <cstdint>

#include "designer/model/DesignText.h"
#include "designer/model/DiagramEntityContainer.h"
#include "platform/Numbers.h"

namespace hx {
namespace {
int Red(COLORREF c) { return int(c & 0xFF); }
int Green(COLORREF c) { return int((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return int((c >> 16) & 0xFF); }

// One section: its opening, the elements, and the closing with the blank line before it.
template <typename Fill>
void Section(std::vector<std::string>& lines, const char* tag, Fill fill) {
  lines.push_back(std::string("    <") + tag + ">\r\n");
  fill();
  lines.push_back(std::string("\r\n    </") + tag + ">\r\n");
}
}  // namespace

void ExportXmlForm(const CDiagramEntityContainer& c, std::vector<std::string>& lines) {
  const CSize paper = c.GetVirtualSize();
  // A size read from a damaged file can stand at the int limit: the one added saturates.
  auto plusOne = [](int32_t v) { return v < INT32_MAX ? v + 1 : v; };
  lines.push_back("  <SHEET>\r\n");
  // The name stands last: the reader takes an attribute's first occurrence anywhere, so a
  // free text before the colours could hold their words.
  lines.push_back(CFormat(
      "  <PAGE back.color = '%d,%d,%d' \r\n        text.color = '%d,%d,%d' \r\n        window.width = '%d'     \r\n"
      "        window.height = '%d'    \r\n        font          = 'MS Sans Serif, \r\n                         -11,"
      "           \r\n                         ANSI_CHARSET,  \r\n                         OUT_RASTER_PRECIS, \r\n"
      "                         FW_ULTRALIGHT,,    \r\n                         PROOF_QUALITY,     \r\n"
      "                         FF_MODERN' \r\n        name = '%s' >      \r\n",
      Red(c.m_crBackground), Green(c.m_crBackground), Blue(c.m_crBackground), Red(c.m_crText), Green(c.m_crText),
      Blue(c.m_crText), plusOne(paper.cx), plusOne(paper.cy), XmlAttributeEscape(c.GetFormName()).c_str()));
  lines.push_back(CFormat("<PAGE_CAPTION value = '%s' />\r\n", XmlAttributeEscape(c.GetFormCaption()).c_str()));
  lines.push_back("\r\n  <FRAME_STYLE  style = 'WS_CAPTION' />\r\n");
  Section(lines, "CONTROLS", [&] { c.ExportControls(lines, false); });
  Section(lines, "ACTIONS", [&] { c.ExportActions(lines); });
  Section(lines, "DATA_TYPES", [&] { c.ExportDataTypes(lines); });
  Section(lines, "VALIDATIONS", [&] { c.ExportValidations(lines); });
  lines.push_back("    <TAB_ORDER>\r\n");
  c.WriteTabOrderXml(lines);
  lines.push_back("\r\n    </TAB_ORDER>\r\n");
  lines.push_back("  </PAGE>\r\n");
  lines.push_back("</SHEET>\r\n");
}

std::string ExportXmlFormText(const CDiagramEntityContainer& container) {
  std::vector<std::string> lines;
  ExportXmlForm(container, lines);
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}
}  // namespace hx
