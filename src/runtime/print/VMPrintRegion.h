#pragma once
// A region of a page: a rectangle with its own origin (just inside its top-left corner,
// moved below its title when one is drawn) and fill. Positions given to region operations
// are relative to that origin. The page owns its regions; a script value may hold one
// longer, so a region whose page is gone is detached and every use of it does nothing.
#include <cstdint>

#include "engine/VMNativeObject.h"

class VMPage;

class VMPrintRegion : public VMNativeObject {
 public:
  static constexpr int32_t kTypeCode = 31;

  explicit VMPrintRegion(uint32_t fill = 0);

  // Places the region on a page and fills it. 0 when it does not fit (negative top or left,
  // right or bottom beyond the page); bottom and right are limited to the page's margins.
  int Create(VMPage* page, int top, int left, int right, int bottom, uint32_t fill);
  // A title band across the top: single line, vertically centred; the region's content
  // starts below it.
  virtual void DrawTitle(const char* text, int pt, uint32_t style, uint32_t fill);
  // The region's outline with the page's current fill and line style.
  virtual void DrawBorder();

  VMPage* GetPage() const { return m_poPage; }
  void Detach() { m_poPage = nullptr; }

  int m_iInnerTop = 0;
  int m_iInnerLeft = 0;
  int m_iTop = 0;
  int m_iLeft = 0;
  int m_iRight = 0;
  int m_iBottom = 0;
  uint32_t m_uFill = 0;

 private:
  VMPage* m_poPage = nullptr;
};
