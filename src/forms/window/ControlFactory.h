#pragma once
// Turns a parsed form's control descriptions into live children of a form window: one
// control per description by its kind, at its rectangle, with its style plus the kind's
// bits, its colours, rule, tip, font, items and initial value. The windows are kept per
// page (document order) and one page is shown at a time.
//
// Kinds whose control class has not been built yet get a CXMLFormPlaceholder; the list of
// such kinds is PlaceholderKinds(). GUI thread only.
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "formctl/XMLVariantData.h"
#include "forms/model/XmlFormModel.h"

class CXMLFormWindow;

class CXMLFormControlFactory {
 public:
  using PageControlList = std::vector<QWidget*>;

  explicit CXMLFormControlFactory(CXMLFormWindow* window);
  ~CXMLFormControlFactory();
  CXMLFormControlFactory(const CXMLFormControlFactory&) = delete;
  CXMLFormControlFactory& operator=(const CXMLFormControlFactory&) = delete;

  // Every page's controls, pages in key order, controls in document order.
  void CreateControls(const std::map<int32_t, XmlFormPage*>& pages);
  // One control; null for kinds that make none (colour picker, HTML, unknown).
  QWidget* CreateControl(XmlFormControlDesc& desc);
  // Hides the current page's controls and shows the page's; false (and no page current)
  // when the key is not a page.
  bool ShowPageControls(int32_t key);
  CRect GetControlRect(QWidget* window) const;
  void DestroyPageControls(int32_t key);

  const PageControlList* GetPage(int32_t key) const;
  int32_t GetCurrentPageKey() const { return m_iCurrentPage; }

  // The kinds still made as placeholders.
  static std::vector<int32_t> PlaceholderKinds();

 private:
  void DestroyAllControls();
  QWidget* m_pParent;
  CXMLFormWindow* m_pWindow;
  int32_t m_iCurrentPage = 0;
  PageControlList* m_pCurrent = nullptr;
  std::map<int32_t, std::unique_ptr<PageControlList>> m_mapPages;
  // Sub-form children: in no page list, deleted with the factory all the same.
  std::vector<QWidget*> m_vecSubFormChildren;
};

// A time of day as h[:mm[:ss]] with an optional AM/PM marker, read alike in every locale;
// false (outputs untouched) for anything else.
bool ParseFormTimeOfDay(const std::string& text, int* hour, int* minute, int* second);

// The rows of one report-list seed value: '^' ends a cell, '|' ends a row, and text after
// the last '|' makes no row. Cells are typed text values.
std::vector<std::unique_ptr<CXMLFormRowDataInfo>> ParseReportRows(const std::string& seed);

// A report-list column text "heading^fraction": the heading and the fraction of the
// control's width (truncated); the text keeps only the heading. Without '^': width 100.
struct ReportColumn {
  std::string heading;
  int32_t width = 100;
};
ReportColumn ParseReportColumn(std::string& text, int32_t controlWidth);

// The Qt font of a form font; GUI thread only.
QFont FormFontToQFont(const LOGFONT& font);
