#pragma once
// The XML form document of a form design, as the forms runtime reads it: the sheet, one
// page with the form's colours, size, name and caption, then its controls, actions, data
// types, validations and tab order. Every inserted text is attribute-escaped; the page
// font's height is the canvas's -11, so a running form shows text as the designer does.
#include <string>
#include <vector>

class CDiagramEntityContainer;

namespace hx {
// Appends the document's elements to lines (each a text that ends in CR LF).
void ExportXmlForm(const CDiagramEntityContainer& container, std::vector<std::string>& lines);
// The whole document as one text, the elements joined.
std::string ExportXmlFormText(const CDiagramEntityContainer& container);
}  // namespace hx
