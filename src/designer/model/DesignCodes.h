#pragma once
// The numbers the design items, their container and the canvases share: item modes, hit
// codes, object commands and cursor ids. One table, read by the items, the container, the
// canvas and the context menus alike.
#include <cstdint>

// An item is made for a form (its design line carries anchors and control fields, its
// name goes into the tab order) or for a report (its line carries a tail in inches).
enum : int32_t { kFormMode = 0, kReportMode = 1 };

// Hit codes of items and paper.
enum : int32_t {
  DEHT_NONE = 0,
  DEHT_BODY = 1,
  DEHT_TOPLEFT = 2,
  DEHT_TOPMIDDLE = 3,
  DEHT_TOPRIGHT = 4,
  DEHT_BOTTOMLEFT = 5,
  DEHT_BOTTOMMIDDLE = 6,
  DEHT_BOTTOMRIGHT = 7,
  DEHT_LEFTMIDDLE = 8,
  DEHT_RIGHTMIDDLE = 9,
};

// Object commands: an item's context menu (100 to 107) and group selection (108).
enum : uint32_t {
  CMD_CUT = 100,
  CMD_COPY = 101,
  CMD_DUPLICATE = 102,
  CMD_PROPERTIES = 103,
  CMD_UP = 104,
  CMD_DOWN = 105,
  CMD_FRONT = 106,
  CMD_BOTTOM = 107,
  CMD_SELECT_GROUP = 108,
};

// Cursor ids with the system's numbers; the canvas maps them to its own cursors.
enum : uint32_t {
  kNoCursor = 0,
  IDC_ARROW = 32512,
  IDC_CROSS = 32515,
  IDC_SIZENWSE = 32642,
  IDC_SIZENESW = 32643,
  IDC_SIZEWE = 32644,
  IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646,
};
