#pragma once
// The command ids of the framework side: file, edit, window, help, printing and the
// status-bar indicators. They keep the numbers the resources use, so menus, toolbars,
// accelerators and the update handlers of every window agree on them. The environment's
// own commands (panes, runs, debugger) live in ide/IdeCommands.h.
enum FrameworkCommand : unsigned {
  CMD_FILE_NEW = 57600,
  CMD_FILE_OPEN = 57601,
  CMD_FILE_CLOSE = 57602,
  CMD_FILE_SAVE = 57603,
  CMD_FILE_SAVE_AS = 57604,
  CMD_FILE_PAGE_SETUP = 57605,
  CMD_FILE_PRINT_SETUP = 57606,
  CMD_FILE_PRINT = 57607,
  CMD_FILE_PRINT_DIRECT = 57608,
  CMD_FILE_PRINT_PREVIEW = 57609,
  CMD_FILE_MRU_FIRST = 57616,  // the four recent files, 57616 to 57619
  CMD_FILE_MRU_LAST = 57619,
  CMD_EDIT_CLEAR = 57632,
  CMD_EDIT_COPY = 57634,
  CMD_EDIT_CUT = 57635,
  CMD_EDIT_FIND = 57636,
  CMD_EDIT_PASTE = 57637,
  CMD_EDIT_REPLACE = 57641,
  CMD_EDIT_SELECT_ALL = 57642,
  CMD_EDIT_UNDO = 57643,
  CMD_EDIT_REDO = 57644,
  CMD_WINDOW_NEW = 57648,
  CMD_WINDOW_CASCADE = 57650,
  CMD_WINDOW_TILE_HORZ = 57651,
  CMD_WINDOW_SPLIT = 57653,
  CMD_APP_ABOUT = 57664,
  CMD_APP_EXIT = 57665,
  CMD_NEXT_PANE = 57680,
  CMD_PREV_PANE = 57681,
  CMD_VIEW_TOOLBAR = 59392,
  CMD_VIEW_STATUS_BAR = 59393,
  // Status-bar indicators.
  CMD_INDICATOR_CAPS = 59137,
  CMD_INDICATOR_NUM = 59138,
  CMD_INDICATOR_SCRL = 59139,
  CMD_INDICATOR_OVR = 59140,
};
