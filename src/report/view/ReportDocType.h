#pragma once
// What the environment needs to register the report document type (string 132, ".rdf"):
// the document and view factories, behind a header that pulls in none of the designer's
// own declarations.
#include <memory>

class CDiagramClipboardHandler;
class CDocument;
class CView;

namespace hx::report {

inline constexpr const char kReportDocString[] =
    "\nORVIN Report\nORVIN Report\nORVIN Report\n.rdf\nORVIN Report.Document\nORVIN Report Document";
inline constexpr unsigned kReportTemplateId = 132;

// The document's items use the clipboard given (the application's one).
std::unique_ptr<CDocument> MakeReportDocument(CDiagramClipboardHandler* clipboard);
CView* MakeReportView();

}  // namespace hx::report
