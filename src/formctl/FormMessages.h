#pragma once
// The message and notification numbers of the form controls, one table for the controls,
// the form window and the runtime. The numbers are those form scripts and the runtime
// pass around; a control answers them in OnFormMessage (SendFormMessage is the one way to
// send one by number). Each control family adds its own numbers here.
#include <cstdint>

// Window messages the controls answer by number.
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_USER = 0x0400;

// The control messages every value-bearing control answers.
// 1601: wParam the control (QWidget*) that shows the previous failure tip, or null;
// lParam an int* result flag. Answers 1.
constexpr uint32_t WM_XMLFORM_VALIDATE = 1601;
// 1615: hides the control's tip. Answers 1.
constexpr uint32_t WM_XMLFORM_HIDETIP = 1615;
// 1619: lParam the text (const char*, UTF-8) to show in the control's tip. Answers 0.
constexpr uint32_t WM_XMLFORM_SHOWTIP = 1619;

// The IP address control: read the address into an IPAddressRecord (wParam: report errors),
// set it from four bytes (lParam), read-only (wParam), and the octets' focus entering and
// leaving the control. 1062 has two names.
constexpr uint32_t IPAddressGetMessage = 1061;
constexpr uint32_t IPAddressSetMessage = 1062;
constexpr uint32_t WM_XMLFORM_SETADDRESS = IPAddressSetMessage;
constexpr uint32_t IPAddressReadOnlyMessage = 1063;
constexpr uint32_t IPAddressFocusInMessage = 2023;
constexpr uint32_t IPAddressFocusOutMessage = 2025;

// Edit notifications (the code of a command to the parent).
constexpr uint32_t EN_SETFOCUS = 0x0100;
constexpr uint32_t EN_KILLFOCUS = 0x0200;
constexpr uint32_t EN_CHANGE = 0x0300;
constexpr uint32_t EN_UPDATE = 0x0400;
constexpr uint32_t EN_ERRSPACE = 0x0500;
constexpr uint32_t EN_MAXTEXT = 0x0501;
constexpr uint32_t EN_HSCROLL = 0x0601;
constexpr uint32_t EN_VSCROLL = 0x0602;

// Combo-box messages and notifications (the system's numbers) and our private ones.
enum : uint32_t {
  CB_GETEDITSEL = 0x0140,
  CB_LIMITTEXT = 0x0141,
  CB_SETEDITSEL = 0x0142,
  CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146,
  CB_GETCURSEL = 0x0147,
  CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149,
  CB_INSERTSTRING = 0x014A,
  CB_RESETCONTENT = 0x014B,
  CB_FINDSTRING = 0x014C,
  CB_SELECTSTRING = 0x014D,
  CB_SETCURSEL = 0x014E,
  CB_GETITEMDATA = 0x0150,
  CB_SETITEMDATA = 0x0151,
  CB_FINDSTRINGEXACT = 0x0158,
  CB_GETTOPINDEX = 0x015B,
  CB_SETTOPINDEX = 0x015C,
};
enum : uint32_t {
  CBN_SELCHANGE = 1,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_EDITUPDATE = 6,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  CBN_SELENDOK = 9,
  CBN_SELENDCANCEL = 10,
};
enum SuperComboPrivateMessage : uint32_t {
  SCM_ITEMCHOSEN = 1025,
  SCM_CLOSEDROPDOWN = 1026,
  SCM_CAPTURE = 1027,
  SCM_RELEASECAPTURE = 1028,
  SCM_TOGGLEDROPDOWN = 1125,
};
enum SuperComboFlags : uint32_t {
  SCF_PLAINBUTTON = 0x01,
  SCF_3DBORDER = 0x02,
  SCF_CHECKMARKS = 0x04,
  SCF_AUTOCOMPLETE = 0x08,
  SCF_FILTERLIST = 0x10,
};

// Button notifications.
constexpr uint32_t BN_CLICKED = 0;

// Virtual-key codes the controls and the form's key handling compare against.
enum : uint32_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_CLEAR = 0x0C,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_PRINT = 0x2A,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_HELP = 0x2F,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F4 = 0x73,
  VK_F24 = 0x87,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA,       // ;:
  VK_OEM_PLUS = 0xBB,    // =+
  VK_OEM_COMMA = 0xBC,   // ,<
  VK_OEM_MINUS = 0xBD,   // -_
  VK_OEM_PERIOD = 0xBE,  // .>
  VK_OEM_2 = 0xBF,       // /?
  VK_OEM_3 = 0xC0,       // `~
  VK_OEM_4 = 0xDB,       // [{
  VK_OEM_5 = 0xDC,       // \|
  VK_OEM_6 = 0xDD,       // ]}
  VK_OEM_7 = 0xDE,       // '"
};
