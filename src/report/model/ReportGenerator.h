#pragma once
// The report renderer: report definition text turned into pages. A report is a list of
// sections in page order, each a list of draw objects: at most one first-page section
// (always section 0), body sections, and at most one last-page section (always the last).
// The caller gives the data (texts of named fields, rows of named grids), Paginate works
// out which section each page shows, and DrawPage draws a page on any CDC; Print prints
// the whole report as one job.
//
// The renderer converts at its device's resolution and never writes the process-wide
// screen value, which belongs to the designer. Sections come from files, texts, open
// descriptors, the resources the GUI registers, or lines; printing on the default printer
// goes through a hook the GUI sets (none: nothing printed). One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/model/DrawGrid.h"
#include "report/model/DrawObject.h"

enum ReportSectionType : int32_t { SectionBody = 0, SectionFirstPage = 1, SectionLastPage = 2 };

// One section: its objects in definition order, its type and its page range.
class CContainer {
 public:
  std::vector<std::unique_ptr<CDrawObject>> m_vObjects;
  int32_t m_iSectionType = -1;
  int32_t m_iFirstPage = 0;
  int32_t m_iLastPage = 0;
};

class CReportGenerator {
 public:
  CReportGenerator();
  virtual ~CReportGenerator();
  CReportGenerator(const CReportGenerator&) = delete;
  CReportGenerator& operator=(const CReportGenerator&) = delete;

  virtual std::string GetReportName() const { return m_sReportName; }
  // A generator that already has a name is cleared first.
  virtual void SetReportName(const std::string& name);
  virtual int32_t LoadReportFile(const std::string& path);
  // Spreads the rows over the grids of that name; 0 when a body row finds no grid.
  virtual int32_t SetGridRows(const std::string& gridName, const std::vector<std::string>& rows);
  // The text of the first object of that name when it is a field; always 0.
  virtual int32_t SetFieldText(const std::string& name, const std::string& text);
  virtual void Clear();
  virtual void ClearData();
  // 1 when the document ended, 0 when it could not start or a page failed to start.
  virtual int32_t Print(CDC* dc);
  virtual int32_t PrintToDefaultPrinter();
  virtual int32_t DrawPage(CDC* dc, int32_t page);
  virtual int32_t Paginate();
  virtual int32_t GetSectionCount() const { return static_cast<int32_t>(m_vSections.size()); }
  virtual int32_t GetObjectCount(int32_t section) const;
  virtual std::string GetObjectName(int32_t object, int32_t section) const;
  virtual int32_t GetObjectKind(const std::string& name, int32_t section) const;
  virtual int32_t GetGridColumnCount(const std::string& name, int32_t section) const;
  virtual void AddObject(std::unique_ptr<CDrawObject> object, int32_t section);
  virtual int32_t LoadSectionFromText(const std::string& text, int32_t type);
  // The whole content of an open descriptor (size from fstat; a pipe or an empty file is
  // refused).
  virtual int32_t LoadSectionFromStream(int fd, int32_t type);
  virtual int32_t LoadSectionFromResource(int32_t resourceId, int32_t type);
  virtual int32_t LoadSectionFromLines(const std::vector<std::string>& lines, int32_t type);
  // An empty path asks the text-file chooser first.
  virtual int32_t LoadSectionFromFile(const std::string& path, int32_t type);
  virtual void SetErrorText(const std::string& text) { m_sErrorText = text; }
  virtual std::vector<std::unique_ptr<CContainer>>& GetSections() { return m_vSections; }

  const std::string& GetErrorText() const { return m_sErrorText; }
  // Section -1 searches every section; the first match wins.
  CDrawObject* FindObject(const std::string& name, int32_t section) const;
  bool CanAddSection(int32_t type) const;
  int32_t AddSection(const std::vector<std::string>& lines, int32_t type);
  // The last section whose range holds the page, or null.
  CContainer* FindSectionForPage(int32_t page) const;
  bool SectionHasEmptyGrid(int32_t section) const;
  void SetSectionGridStartPage(int32_t section, int32_t page);
  static void ReadSectionLines(CContainer& section, const std::vector<std::string>& lines);

 private:
  CContainer* Section(int32_t index) const;
  CDrawGrid* FindGrid(const std::string& name, int32_t section) const;

  std::string m_sReportName;
  std::vector<std::unique_ptr<CContainer>> m_vSections;
  std::string m_sErrorText;
};

namespace hx {
// The bytes of resource ":/RG_REPORT/<id>", false when there is none (the GUI registers it).
using ReportResourceLookup = std::function<bool(int32_t id, std::string& bytes)>;
void SetReportResourceLookup(ReportResourceLookup lookup);
// Runs a print on the default printer, handing it the device (the GUI opens the printer).
using DefaultPrinterHook = std::function<void(const std::function<void(CDC&)>& print)>;
void SetDefaultPrinterHook(DefaultPrinterHook hook);
}  // namespace hx
