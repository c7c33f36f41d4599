#pragma once
// A control of a form document as the reader describes it and the controls read it (its
// id, kind, rectangle, styles, colours, font, seeds, rule and data type), and the tab
// order entry of one control. No Qt: the reader builds these on the thread that reads the
// form; m_pWnd is the control's window, a non-owning pointer the factory sets on the GUI
// thread.
//
// Ownership: a page owns its descriptions (a sub-form frame its children); the rule and
// binding pointers are borrowed from the page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formctl/FormRecords.h"
#include "gdi/Color.h"
#include "gdi/GdiObjects.h"
#include "gdi/Geometry.h"

struct XmlFormTabEntry {
  std::vector<int32_t> m_vecPrev;
  std::string m_strRef;
  int32_t m_iRefId = 0;
  std::vector<int32_t> m_vecNext;
};

struct XmlFormControlDesc {
  int32_t m_iId = 0;
  int32_t m_iGroupId = 0;
  int32_t m_iBuddyId = 0;
  int32_t m_iMinValue = 0;
  int32_t m_iMaxValue = 0;
  int32_t m_iPrecision = 0;
  char m_chAltNavKey = 0;
  COLORREF m_crBackColor = 0;
  COLORREF m_crTextColor = 0;
  std::string m_strName;
  std::string m_strLowerName;
  std::string m_strKindText;
  int32_t m_iKind = 0;
  int32_t m_iBuddyValueType = 0;
  int32_t m_iImageSource = 0;
  int32_t m_iImageType = 0;
  std::string m_strImageFile;
  int32_t m_iResourceId = 0;
  std::string m_strBuddyName;
  uint32_t m_dwStyle = 0;
  uint32_t m_dwExStyle = 0;
  int32_t m_iHorzAnchor = 0;
  int32_t m_iVertAnchor = 0;
  uint8_t m_bGridLines = 0;
  CRect m_rcLocation;
  std::vector<std::string> m_vecColumns;
  std::vector<std::string> m_vecSeedItems;
  std::vector<int32_t> m_vecSeedItemData;
  std::string m_strSeedText;
  void* m_pWnd = nullptr;
  XmlFormValidationRule* m_poValidation = nullptr;
  XmlFormDataBinding* m_poDataBinding = nullptr;
  LOGFONT m_oFont{};
  uint8_t m_bHasFont = 0;
  uint8_t m_bHidden = 0;
  uint8_t m_bEditableCombo = 0;
  std::string m_strTabAlias;
  std::string m_strTabEnter;
  std::string m_strTabExit;
  std::vector<std::unique_ptr<XmlFormControlDesc>> m_vecChildren;
};
