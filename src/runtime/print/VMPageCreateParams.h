#pragma once
// What a host hands the engine so that scripts can print: the device and the geometry of
// its pages. The machine keeps a pointer to one such record (null when the host set
// none); the Page constructor passes its fields, in this order, to VMPage.
#include <cstdint>

class CDC;

struct VMPageCreateParams {
  int32_t iViewportX = 0;  // where the page's origin lies on the device, in device pixels
  int32_t iViewportY = 0;
  int32_t iWidth = 0;  // the page's size in device pixels
  int32_t iHeight = 0;
  CDC* pDC = nullptr;  // the device (not owned)
  int32_t iMapMode = 1;  // MM_TEXT (1) or MM_ANISOTROPIC (8)
  double dScale = 1.0;  // > 1 draws smaller (a preview): resolutions and point sizes are divided by it
};
