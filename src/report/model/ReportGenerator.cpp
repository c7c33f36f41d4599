/*
 * Turns lines of definition text into sections of draw objects, shares data rows among their
 * grids, numbers the pages and draws them on a device context. The loaders end in AddSection,
 * which keeps a first-page section in front and a last-page section at the end; pagination and row
 * sharing rely on that order. Callers load sections, fill in fields and rows, then paginate,
 * because page ranges depend on row counts and DrawPage finds its section by those ranges. Print
 * paginates by itself. Two process-wide callbacks supply resource bytes and the default printer.
 */
#include "report/model/ReportGenerator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "designer/model/TextFile.h"
#include "platform/Win32Error.h"
#include "report/model/ReportUnits.h"

namespace hx {
namespace {
// The callback is built at the first call, so it can be set during static initialisation whatever
// order the source files start in.
ReportResourceLookup& ResourceLookup() {
  static ReportResourceLookup lookup;
  return lookup;
}
DefaultPrinterHook& PrinterHook() {
  static DefaultPrinterHook hook;
  return hook;
}
}  // namespace
void SetReportResourceLookup(ReportResourceLookup lookup) { ResourceLookup() = std::move(lookup); }
void SetDefaultPrinterHook(DefaultPrinterHook hook) { PrinterHook() = std::move(hook); }
}  // namespace hx

CReportGenerator::CReportGenerator() = default;

CReportGenerator::~CReportGenerator() { Clear(); }

// The sections go with the old name, so renaming means loading again. Sections loaded while the
// name is still empty are kept.
void CReportGenerator::SetReportName(const std::string& name) {
  if (!m_sReportName.empty()) Clear();
  m_sReportName = name;
}

int32_t CReportGenerator::LoadReportFile(const std::string& path) { return LoadSectionFromFile(path, SectionBody); }

void CReportGenerator::Clear() {
  m_vSections.clear();
  m_sReportName.clear();
}

void CReportGenerator::ClearData() {
  for (auto& section : m_vSections)
    for (auto& object : section->m_vObjects) object->ResetData();
}

CContainer* CReportGenerator::Section(int32_t index) const {
  if (index < 0 || index >= GetSectionCount()) return nullptr;
  return m_vSections[size_t(index)].get();
}

CDrawObject* CReportGenerator::FindObject(const std::string& name, int32_t section) const {
  int32_t from = section == -1 ? 0 : section;
  int32_t to = section == -1 ? GetSectionCount() - 1 : section;
  for (int32_t s = from; s <= to; ++s) {
    CContainer* c = Section(s);
    if (c == nullptr) return nullptr;
    for (auto& object : c->m_vObjects)
      if (object->GetName() == name) return object.get();
  }
  return nullptr;
}

// The name is matched before the kind, so the result is null when the first object of that name is
// not a grid.
CDrawGrid* CReportGenerator::FindGrid(const std::string& name, int32_t section) const {
  CDrawObject* object = FindObject(name, section);
  return object != nullptr && object->GetKind() == kDrawGrid ? static_cast<CDrawGrid*>(object) : nullptr;
}

int32_t CReportGenerator::GetObjectCount(int32_t section) const {
  CContainer* c = Section(section);
  return c ? static_cast<int32_t>(c->m_vObjects.size()) : 0;
}

std::string CReportGenerator::GetObjectName(int32_t object, int32_t section) const {
  CContainer* c = Section(section);
  if (c == nullptr || object < 0 || object >= int32_t(c->m_vObjects.size())) return std::string();
  return c->m_vObjects[size_t(object)]->GetName();
}

int32_t CReportGenerator::GetObjectKind(const std::string& name, int32_t section) const {
  CDrawObject* object = FindObject(name, section);
  return object ? object->GetKind() : 0;
}

int32_t CReportGenerator::GetGridColumnCount(const std::string& name, int32_t section) const {
  CDrawGrid* grid = FindGrid(name, section);
  return grid ? grid->GetColumnCount() : -1;
}

void CReportGenerator::AddObject(std::unique_ptr<CDrawObject> object, int32_t section) {
  CContainer* c = Section(section);
  if (c != nullptr && object) c->m_vObjects.push_back(std::move(object));
}

// Looking at one end is enough because AddSection puts these two types nowhere else. The loaders
// ask before they read anything.
bool CReportGenerator::CanAddSection(int32_t type) const {
  if (m_vSections.empty()) return true;
  if (type == SectionFirstPage) return m_vSections.front()->m_iSectionType != SectionFirstPage;
  if (type == SectionLastPage) return m_vSections.back()->m_iSectionType != SectionLastPage;
  return true;
}

void CReportGenerator::ReadSectionLines(CContainer& section, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (std::unique_ptr<CDrawObject> object = CreateDrawObjectFromLine(line)) section.m_vObjects.push_back(std::move(object));
}

// Does not ask CanAddSection itself, so callers must do so first. Lines that yield no object are
// dropped, and a section left with none is refused with 0, leaving the list unchanged.
int32_t CReportGenerator::AddSection(const std::vector<std::string>& lines, int32_t type) {
  auto section = std::make_unique<CContainer>();
  section->m_iSectionType = type;
  ReadSectionLines(*section, lines);
  if (section->m_vObjects.empty()) return 0;
  bool lastIsLastPage = !m_vSections.empty() && m_vSections.back()->m_iSectionType == SectionLastPage;
  if (type == SectionFirstPage) {
    m_vSections.insert(m_vSections.begin(), std::move(section));
  } else if (type == SectionLastPage || !lastIsLastPage) {
    m_vSections.push_back(std::move(section));
  } else {
    m_vSections.insert(m_vSections.end() - 1, std::move(section));
  }
  return 1;
}

int32_t CReportGenerator::LoadSectionFromLines(const std::vector<std::string>& lines, int32_t type) {
  if (!CanAddSection(type)) return 0;
  m_sErrorText.clear();
  return AddSection(lines, type);
}

int32_t CReportGenerator::LoadSectionFromText(const std::string& text, int32_t type) {
  if (!CanAddSection(type)) return 0;
  m_sErrorText.clear();
  std::vector<std::string> lines;
  hx::SplitTextLines(text, lines);
  return AddSection(lines, type) != 0 ? 1 : 0;
}

int32_t CReportGenerator::LoadSectionFromFile(const std::string& path, int32_t type) {
  if (!CanAddSection(type)) return 0;
  m_sErrorText.clear();
  CTextFile reader("", "\r\n");
  std::string name = path;
  std::vector<std::string> lines;
  if (!reader.ReadTextFile(name, lines)) {
    m_sErrorText = reader.GetErrorMessage();
    return 0;
  }
  return AddSection(lines, type);
}

int32_t CReportGenerator::LoadSectionFromStream(int fd, int32_t type) {
  if (!CanAddSection(type)) return 0;
  struct stat st {};
  // A pipe or a socket reports no size: refused like an empty file.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
  std::string bytes(size_t(st.st_size), '\0');
  size_t got = 0;
  // One read may deliver less than asked, so the loop goes on behind the bytes it has. The size is
  // that of the whole file: a descriptor not at its start meets the end early and gives 0.
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // a short read
    got += size_t(n);
  }
  return LoadSectionFromText(bytes, type);
}

int32_t CReportGenerator::LoadSectionFromResource(int32_t resourceId, int32_t type) {
  if (!CanAddSection(type)) return 0;
  const hx::ReportResourceLookup& lookup = hx::ResourceLookup();
  std::string bytes;
  if (!lookup || !lookup(resourceId, bytes)) return 0;
  return LoadSectionFromText(bytes, type);
}

bool CReportGenerator::SectionHasEmptyGrid(int32_t section) const {
  CContainer* c = Section(section);
  if (c == nullptr) return false;
  for (auto& object : c->m_vObjects)
    if (object->GetKind() == kDrawGrid && static_cast<CDrawGrid*>(object.get())->GetRowCount() == 0) return true;
  return false;
}

void CReportGenerator::SetSectionGridStartPage(int32_t section, int32_t page) {
  CContainer* c = Section(section);
  if (c == nullptr) return;
  for (auto& object : c->m_vObjects)
    if (object->GetKind() == kDrawGrid) static_cast<CDrawGrid*>(object.get())->SetStartPage(page);
}

// Gives the sections consecutive page ranges in list order and tells their grids the first page.
// The running count is 64-bit and clamped only when stored or returned, so several long sections
// do not overflow it.
int32_t CReportGenerator::Paginate() {
  int64_t n = 0;
  auto clamp = [](int64_t v) { return int32_t(std::min<int64_t>(v, INT32_MAX)); };
  for (int32_t s = 0; s < GetSectionCount(); ++s) {
    CContainer& section = *m_vSections[size_t(s)];
    if (section.m_iSectionType == SectionFirstPage) {
      section.m_iFirstPage = section.m_iLastPage = 1;
      SetSectionGridStartPage(s, 1);
      n += 1;
    } else if (section.m_iSectionType == SectionLastPage) {
      if (SectionHasEmptyGrid(s)) {
        // The range -1 to -1 holds no page from 1 up, so FindSectionForPage passes the section by,
        // and n stays as it is so that no page number is skipped.
        section.m_iFirstPage = section.m_iLastPage = -1;
        SetSectionGridStartPage(s, -1);
      } else {
        n += 1;
        section.m_iFirstPage = section.m_iLastPage = clamp(n);
        SetSectionGridStartPage(s, clamp(n));
      }
    } else {
      int64_t pages = 1;
      bool empty = false;
      for (auto& object : section.m_vObjects) {
        if (object->GetKind() != kDrawGrid) continue;
        auto* grid = static_cast<CDrawGrid*>(object.get());
        int32_t rows = grid->GetRowCount();
        if (rows == 0) empty = true;
        // A grid that shows no rows at all still takes one page; nothing divides by 0.
        int32_t perPage = grid->GetRowsPerPage();
        // The division is done in double so that a part-filled page counts: 17 rows at 8 a page
        // give 2.125, rounded up to 3. The grid needing the most pages sets the section's length.
        int64_t need = perPage >= 1 ? int64_t(std::ceil(double(rows) / perPage)) : 1;
        pages = std::max(pages, need);
      }
      if (empty) {
        section.m_iFirstPage = section.m_iLastPage = -1;
        SetSectionGridStartPage(s, -1);
      } else {
        // With n at 1 and 3 pages, the section gets pages 2 to 4 and n becomes 4.
        section.m_iFirstPage = clamp(n + 1);
        SetSectionGridStartPage(s, clamp(n + 1));
        n += pages;
        section.m_iLastPage = clamp(n);
      }
    }
  }
  return clamp(n);
}

CContainer* CReportGenerator::FindSectionForPage(int32_t page) const {
  CContainer* found = nullptr;
  for (auto& section : m_vSections)
    if (section->m_iFirstPage <= page && page <= section->m_iLastPage) found = section.get();
  return found;
}

// Shares the rows out in order: first page up to its grid's capacity, then body, then last page. A
// return of 0 leaves the rows placed so far in their grids. Paginate must run afterwards, as the
// new row counts decide the ranges.
int32_t CReportGenerator::SetGridRows(const std::string& gridName, const std::vector<std::string>& rows) {
  m_sErrorText.clear();
  if (m_vSections.empty()) return 1;
  int64_t count = int64_t(rows.size());
  int64_t firstCount = 0;
  int64_t bodyEnd = count;
  CDrawGrid* firstGrid = nullptr;
  CDrawGrid* bodyGrid = nullptr;
  CDrawGrid* lastGrid = nullptr;
  // A grid's capacity below 1 takes no rows of its own.
  auto capacity = [](const CDrawGrid* g) { return std::max<int64_t>(0, g->GetRowsPerPage()); };
  if (m_vSections.front()->m_iSectionType == SectionFirstPage) {
    firstGrid = FindGrid(gridName, 0);
    if (firstGrid) firstCount = capacity(firstGrid);
  }
  // Only the first body grid of this name sets the page size used for the split, even if later
  // body sections have one too.
  for (int32_t s = 0; s < GetSectionCount() && bodyGrid == nullptr; ++s)
    if (m_vSections[size_t(s)]->m_iSectionType == SectionBody) bodyGrid = FindGrid(gridName, s);
  int32_t last = GetSectionCount() - 1;
  if (m_vSections.back()->m_iSectionType == SectionLastPage && (lastGrid = FindGrid(gridName, last)) != nullptr) {
    int64_t take;
    if (bodyGrid) {
      int64_t perPage = capacity(bodyGrid);
      // The last page takes what would not fill a body page. With 25 rows, 5 on the first page and
      // 8 to a body page, 20 % 8 leaves 4; a last grid with room for 6 takes these 4, so bodyEnd
      // is 21 and the body gets 16 rows, two full pages. With fewer rows than the first page
      // holds, the remainder is zero or negative and the last grid gets none.
      int64_t remainder = perPage >= 1 ? (count - firstCount) % perPage : 0;
      take = std::min(capacity(lastGrid), remainder);
    } else {
      take = capacity(lastGrid);
    }
    bodyEnd = count - take;
  }
  for (int64_t r = 0; r < count; ++r) {
    const std::string& row = rows[size_t(r)];
    // This test comes first because bodyEnd can lie below firstCount, or below 0, when there is no
    // body grid: 5 rows and a last grid for 10 give -5.
    if (r < firstCount) {
      if (firstGrid) firstGrid->AddRow(row);
    } else if (r >= bodyEnd) {
      // bodyEnd drops below count only where lastGrid was found, so the pointer is set here.
      lastGrid->AddRow(row);
    } else {
      bool placed = false;
      // Each body section with such a grid gets the same row, so these sections repeat the data
      // instead of dividing it.
      for (int32_t s = 0; s < GetSectionCount(); ++s) {
        if (m_vSections[size_t(s)]->m_iSectionType != SectionBody) continue;
        if (CDrawGrid* grid = FindGrid(gridName, s)) {
          grid->AddRow(row);
          placed = true;
        }
      }
      if (!placed) return 0;
    }
  }
  return 1;
}

int32_t CReportGenerator::SetFieldText(const std::string& name, const std::string& text) {
  m_sErrorText.clear();
  if (m_vSections.empty()) return 0;
  CDrawObject* object = FindObject(name, -1);
  if (object != nullptr && object->GetKind() == kDrawField) object->SetText(text);
  return 0;
}

int32_t CReportGenerator::DrawPage(CDC* dc, int32_t page) {
  if (dc == nullptr) return 0;
  CContainer* section = FindSectionForPage(page);
  if (section == nullptr) return 0;
  for (auto& object : section->m_vObjects) object->Draw(page, dc);
  return 1;
}

int32_t CReportGenerator::Print(CDC* dc) {
  if (dc == nullptr) return 0;
  // Done on each print so that rows added since the last Paginate count. With 0 pages a document
  // is still started and ended, and the result is 1.
  int32_t pages = Paginate();
  if (dc->StartDoc(m_sReportName.c_str()) <= 0) return 0;
  for (int32_t page = 1; page <= pages; ++page) {
    if (dc->StartPage() <= 0) {
      dc->AbortDoc();
      return 0;
    }
    DrawPage(dc, page);
    dc->EndPage();
  }
  dc->EndDoc();
  return 1;
}

int32_t CReportGenerator::PrintToDefaultPrinter() {
  const hx::DefaultPrinterHook& hook = hx::PrinterHook();
  // The callback holds a bare this, so it must not run after the generator is gone. Print's result
  // is dropped: the caller gets 0 whether or not anything was printed.
  if (hook) hook([this](CDC& dc) { Print(&dc); });
  return 0;
}
