#pragma once
// Shared types of the script editor's text model: text positions, the per-line flag word,
// the change hints sent to views, the line-end styles of files and the undo action codes.
#include <cstdint>

// A position in the text: character index x within line y, both counted from 0. The
// character index may equal the line's length (the position after its last character).
struct CTextPosition {
  int x = 0;
  int y = 0;

  constexpr CTextPosition() = default;
  constexpr CTextPosition(int character, int line) : x(character), y(line) {}

  friend constexpr bool operator==(const CTextPosition& a, const CTextPosition& b) {
    return a.x == b.x && a.y == b.y;
  }
  // Text order: by line, then by character.
  friend constexpr bool operator<(const CTextPosition& a, const CTextPosition& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
  }
};

// Bits of a line's flag word. Bookmarks 0 to 9 are 1 << n.
enum TextLineFlag : uint32_t {
  LINE_BOOKMARK_0 = 0x1,
  LINE_BOOKMARK_1 = 0x2,
  LINE_BOOKMARK_2 = 0x4,
  LINE_BOOKMARK_3 = 0x8,
  LINE_BOOKMARK_4 = 0x10,
  LINE_BOOKMARK_5 = 0x20,
  LINE_BOOKMARK_6 = 0x40,
  LINE_BOOKMARK_7 = 0x80,
  LINE_BOOKMARK_8 = 0x100,
  LINE_BOOKMARK_9 = 0x200,
  LINE_EXEC_POINT = 0x10000,
  LINE_BREAK_POINT = 0x20000,
  LINE_ERROR_MARK = 0x40000,
  LINE_NAMELESS_MARK = 0x80000,
  LINE_EXTRA_MARK = 0x100000,
};

// The flag bit of numbered bookmark n (0 to 9).
constexpr uint32_t LineBookmarkFlag(int n) { return uint32_t{1} << n; }

// Bits passed with every change notification.
enum TextUpdateHint : uint32_t {
  HINT_WIDTH_CHANGED = 0x1,  // the length of some line changed
  HINT_LINES_CHANGED = 0x2,  // lines were inserted or removed
  HINT_ONE_LINE = 0x100,     // only the line given with the notification changed
  HINT_FLAGS_ONLY = 0x200,   // only that line's flag word changed
  HINT_RESET = 0x1000,       // the whole text was replaced
};

// Separator between lines in a file.
enum LineEndStyle : int {
  LINE_END_AUTO = -1,  // argument only: detect when reading, the buffer's style when writing
  LINE_END_CRLF = 0,   // CR LF
  LINE_END_LFCR = 1,   // LF CR
  LINE_END_LF = 2,     // LF
};

// Action code of an undo record; ActionName gives its text.
enum EditAction : int {
  EA_UNKNOWN = 0,
  EA_PASTE = 1,
  EA_DELETE_SELECTION = 2,
  EA_CUT = 3,
  EA_TYPING = 4,
  EA_BACKSPACE = 5,
  EA_INDENT = 6,
  EA_DRAG_DROP = 7,
  EA_REPLACE = 8,
  EA_DELETE = 9,
  EA_AUTO_INDENT = 10,
};
