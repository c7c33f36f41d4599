#pragma once
// The environment's own command ids, menu and toolbar resources and pane ids. The
// numbers are those of the environment's resources, so menus, toolbars, accelerators and
// the update handlers agree. Framework commands are in ui/CommandIds.h.
enum IdeCommand : unsigned {
  // Pane toggles: the menu items and Alt+0..2 carry the pane ids, the toolbar buttons
  // their own ids.
  CMD_VIEW_WORKSPACE = 2771,
  CMD_VIEW_MESSAGES = 2775,
  CMD_VIEW_VARIABLES = 2780,
  CMD_VIEW_CALL_STACK = 2794,
  CMD_TOOL_WORKSPACE = 2784,
  CMD_TOOL_MESSAGES = 2791,
  CMD_TOOL_VARIABLES = 2796,
  CMD_TOOL_UNHANDLED = 2806,  // a toolbar button nothing handles: always disabled
  // Runs and the debugger.
  CMD_RUN_SCRIPT = 3021,
  CMD_DEBUG_CONTINUE = 3022,
  CMD_DEBUG_RUN_ON = 3024,
  CMD_DEBUG_SCRIPT = 3025,
  CMD_DEBUG_SINGLE_STEP = 3026,
  CMD_RUN_TEMPLATE = 3027,
  CMD_DEBUG_TEMPLATE = 3028,
  CMD_VIEW_BUSINESS_FORM = 3029,  // on menus, handled nowhere: disabled
  CMD_VIEW_XML_FORM = 3031,
  // Script document and edit menu items.
  CMD_READ_ONLY = 2827,
  CMD_EDIT_BACKSPACE_AT_START = 2830,  // handled nowhere: disabled
  CMD_EDIT_DRAG_DROP = 2833,           // handled nowhere: disabled
  // The script view's line marks (its keys are the view's own table).
  CMD_EDIT_TOGGLE_BOOKMARK_0 = 37200,  // to 37209
  CMD_EDIT_GOTO_BOOKMARK_0 = 37210,    // to 37219
  CMD_EDIT_CLEAR_BOOKMARKS = 37220,
  CMD_EDIT_TOGGLE_NAMELESS = 37223,
  CMD_EDIT_NEXT_NAMELESS = 37224,
  CMD_EDIT_PREV_NAMELESS = 37225,
  CMD_EDIT_CLEAR_NAMELESS = 37226,
  CMD_EDIT_TOGGLE_BREAKPOINT = 37227,
  // Status-bar panes of the script view.
  CMD_INDICATOR_NONE = 37900,
  CMD_INDICATOR_READ = 37901,
  CMD_INDICATOR_CRLF = 37902,
  CMD_INDICATOR_POSITION = 37903,
};

// Resource numbers.
enum IdeResource : unsigned {
  IDR_MAINFRAME = 122,
  IDR_ORVINTYPE = 123,
  IDR_UNDO_MENU = 140,
  IDR_DESIGN_TOOLBAR = 147,
  IDR_SCREENTYPE = 149,
  IDD_ABOUTBOX = 100,
};

// The child windows' ids inside the panes.
enum IdePaneChild : unsigned {
  IDC_MESSAGES_EDIT = 101,
  IDC_CALL_STACK_LIST = 105,
  IDC_VARIABLES_HEADER = 337,
  IDC_VARIABLES_TREE = 373,
  IDC_VARIABLES_HSCROLL = 377,
};
