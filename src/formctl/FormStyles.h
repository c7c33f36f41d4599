/*
 * Supplies the numbers a control's style word is built from by OR and tested with by AND; there is
 * no code to run and no state. The window styles take the upper 16 bits and the control styles the
 * lower 16, so a low value has a meaning only together with the kind of control: 0x0001 is
 * ES_CENTER in an edit and LBS_NOTIFY in a list box. Extended styles belong in a word of their
 * own. Several names are 0 or are numbers within a masked field rather than single bits, and those
 * must be compared, not tested with a plain AND.
 */
#pragma once
// Window-style and extended-style bits of the form controls, with the system's values, as
// form documents store them and the runtime passes them on. The widgets read the bits
// they need; the rest are kept so that a style read back is the style given.
#include <cstdint>

// Window styles.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
// The top bit is set, so the value fits uint32_t but not a signed 32-bit int; keep style words
// unsigned.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
// Two bits at once, WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). A window with a border
// alone gives a nonzero result for style & WS_CAPTION, so a caption test has to compare the result
// with WS_CAPTION.
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;

// Extended window styles.
constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
constexpr uint32_t WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
// The same number as WS_GROUP: mixing up the style and extended-style words gives a valid but
// different bit.
constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;

// Edit styles.
constexpr uint32_t ES_LEFT = 0x0000;
// Left alignment is 0 and has no bit to test; it is the case where neither ES_CENTER nor ES_RIGHT
// is set.
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_UPPERCASE = 0x0008;
constexpr uint32_t ES_LOWERCASE = 0x0010;
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_NOHIDESEL = 0x0100;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t ES_WANTRETURN = 0x1000;
constexpr uint32_t ES_NUMBER = 0x2000;

// Button styles.
constexpr uint32_t BS_PUSHBUTTON = 0x0000;
// From here to BS_OWNERDRAW the values are numbers, not flags. BS_AUTOCHECKBOX (3) holds the bits
// of both 1 and 2, so a test reads (style & BS_TYPEMASK) == BS_AUTOCHECKBOX.
constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr uint32_t BS_CHECKBOX = 0x0002;
constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr uint32_t BS_RADIOBUTTON = 0x0004;
constexpr uint32_t BS_3STATE = 0x0005;
constexpr uint32_t BS_AUTO3STATE = 0x0006;
constexpr uint32_t BS_GROUPBOX = 0x0007;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x0009;
constexpr uint32_t BS_OWNERDRAW = 0x000B;
constexpr uint32_t BS_TYPEMASK = 0x000F;
// Lies outside BS_TYPEMASK, so it can be combined with a button type without changing it.
constexpr uint32_t BS_LEFTTEXT = 0x0020;

// List box styles.
constexpr uint32_t LBS_NOTIFY = 0x0001;
constexpr uint32_t LBS_SORT = 0x0002;
constexpr uint32_t LBS_NOREDRAW = 0x0004;
constexpr uint32_t LBS_MULTIPLESEL = 0x0008;
constexpr uint32_t LBS_OWNERDRAWFIXED = 0x0010;
constexpr uint32_t LBS_HASSTRINGS = 0x0040;
constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr uint32_t LBS_EXTENDEDSEL = 0x0800;

// Combo box styles.
constexpr uint32_t CBS_SIMPLE = 0x0001;
constexpr uint32_t CBS_DROPDOWN = 0x0002;
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the three kinds are told apart by comparing the low two
// bits as one number.
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
constexpr uint32_t CBS_OWNERDRAWFIXED = 0x0010;
constexpr uint32_t CBS_AUTOHSCROLL = 0x0040;
// The sort bit differs from the list box's LBS_SORT (0x0002), which in a combo box would be
// CBS_DROPDOWN.
constexpr uint32_t CBS_SORT = 0x0100;
constexpr uint32_t CBS_HASSTRINGS = 0x0200;

// Scroll bar styles.
constexpr uint32_t SBS_HORZ = 0x0000;
constexpr uint32_t SBS_VERT = 0x0001;

// Static (label) styles.
constexpr uint32_t SS_LEFT = 0x0000;
constexpr uint32_t SS_CENTER = 0x0001;
constexpr uint32_t SS_RIGHT = 0x0002;
// The label kinds are numbers too: SS_GRAYRECT (5) contains the bits of SS_BLACKRECT (4) and
// SS_CENTER (1), so compare the whole kind.
constexpr uint32_t SS_BLACKRECT = 0x0004;
constexpr uint32_t SS_GRAYRECT = 0x0005;
constexpr uint32_t SS_WHITERECT = 0x0006;
constexpr uint32_t SS_BLACKFRAME = 0x0007;
constexpr uint32_t SS_GRAYFRAME = 0x0008;
constexpr uint32_t SS_WHITEFRAME = 0x0009;
constexpr uint32_t SS_SIMPLE = 0x000B;
constexpr uint32_t SS_LEFTNOWORDWRAP = 0x000C;

// Track bar (slider) styles.
constexpr uint32_t TBS_AUTOTICKS = 0x0001;
constexpr uint32_t TBS_VERT = 0x0002;
constexpr uint32_t TBS_HORZ = 0x0000;
// Shares its value with TBS_LEFT; whether the bit means top or left depends on TBS_VERT.
constexpr uint32_t TBS_TOP = 0x0004;
constexpr uint32_t TBS_BOTTOM = 0x0000;
constexpr uint32_t TBS_LEFT = 0x0004;
constexpr uint32_t TBS_RIGHT = 0x0000;
constexpr uint32_t TBS_BOTH = 0x0008;
constexpr uint32_t TBS_NOTICKS = 0x0010;
constexpr uint32_t TBS_ENABLESELRANGE = 0x0020;

// List view (report list) styles.
constexpr uint32_t LVS_REPORT = 0x0001;
constexpr uint32_t LVS_LIST = 0x0003;
// The same value as LVS_LIST. A report list is one where style & LVS_TYPEMASK equals LVS_REPORT;
// testing the LVS_REPORT bit alone would also match LVS_LIST.
constexpr uint32_t LVS_TYPEMASK = 0x0003;
constexpr uint32_t LVS_SINGLESEL = 0x0004;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
constexpr uint32_t LVS_SORTASCENDING = 0x0010;
constexpr uint32_t LVS_SORTDESCENDING = 0x0020;
constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;
constexpr uint32_t LVS_NOSORTHEADER = 0x8000;

// Tab control styles.
constexpr uint32_t TCS_FIXEDWIDTH = 0x0400;

// Dialog-frame styles of the form window.
constexpr uint32_t DS_SETFONT = 0x0040;
constexpr uint32_t DS_MODALFRAME = 0x0080;
constexpr uint32_t DS_NOIDLEMSG = 0x0100;

// Up-down (spin button) styles.
constexpr uint32_t UDS_WRAP = 0x0001;
constexpr uint32_t UDS_SETBUDDYINT = 0x0002;
constexpr uint32_t UDS_ALIGNRIGHT = 0x0004;
constexpr uint32_t UDS_ALIGNLEFT = 0x0008;
constexpr uint32_t UDS_AUTOBUDDY = 0x0010;
constexpr uint32_t UDS_ARROWKEYS = 0x0020;
constexpr uint32_t UDS_HORZ = 0x0040;
constexpr uint32_t UDS_NOTHOUSANDS = 0x0080;

// Tree styles.
constexpr uint32_t TVS_HASBUTTONS = 0x0001;
constexpr uint32_t TVS_HASLINES = 0x0002;
constexpr uint32_t TVS_LINESATROOT = 0x0004;
constexpr uint32_t TVS_EDITLABELS = 0x0008;
constexpr uint32_t TVS_DISABLEDRAGDROP = 0x0010;
// Not the list view's LVS_SHOWSELALWAYS, which is 0x0008 and would here mean TVS_EDITLABELS.
constexpr uint32_t TVS_SHOWSELALWAYS = 0x0020;
constexpr uint32_t TVS_NOTOOLTIPS = 0x0080;
constexpr uint32_t TVS_SINGLEEXPAND = 0x0400;
