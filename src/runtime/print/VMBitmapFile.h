#pragma once
// The bitmap-file loader of page printing: reads a Windows bitmap file (with or without its
// 14-byte file header, with a 40-byte info header or a 12-byte core header) into one
// loaded bitmap and stretches it onto a page.
//
// Bitmap files come from outside, so nothing in one is trusted: width, height, bit count,
// planes, compression, colour count and the offset of the bits are checked with 64-bit
// arithmetic against the real size of the file (at most kMaxBitmapFileSize) before
// anything is copied, and a file that says more than it holds is refused.
//
// The loaded bitmap is one slot per thread (each engine prints on its own thread). Loaded
// for page printing it is held as one DIB section (header, table and rows in one packed
// block); what ReadBitmap hands other readers keeps the header and the bits apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/Dib.h"
#include "gdi/DibSection.h"

class CDC;
struct PageDrawState;

constexpr size_t kMaxBitmapFileSize = size_t(256) << 20;

// A bitmap in memory: its 40-byte header followed by the colour table (4-byte entries, or
// the three colour masks of a bit-field bitmap), and its bits.
struct LoadedBitmap {
  std::vector<uint8_t> vInfo;
  std::vector<uint8_t> vBits;
  bool bLoaded = false;
  // The picture as a section; when set, it holds the header and bits (vInfo and vBits empty).
  DibSectionPtr pSection;

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(vInfo.data()); }
  BITMAPINFOHEADER Header() const;
  int32_t Width() const { return Header().biWidth; }
  int32_t Height() const;  // rows, whichever way they are stored
};

class VMBitmapFile {
 public:
  // Reads a bitmap from the bytes of a file. false with a reason for anything refused.
  static bool ReadBitmap(const uint8_t* data, size_t size, LoadedBitmap& out, std::string* error);
  // Reads the header and the colour table: the info block (40-byte header with its image
  // size and colour count filled in, then the table widened to 4-byte entries) and where
  // the bits start. false with a reason.
  static bool ReadBitmapInfo(const uint8_t* data, size_t size, std::vector<uint8_t>& info, size_t& bitsOffset,
                             std::string* error);
  // Reads a whole bitmap file.
  static bool ReadWholeBitmap(const char* fileName, LoadedBitmap& out, std::string* error);
  // Moves a read bitmap into one DIB section (true), or leaves it as it is when the
  // section's layout cannot hold it as read (false: it still draws from its two parts).
  static bool MoveToDibSection(LoadedBitmap& bitmap);

  // Colour-table entries of a header (core or info, by its size field) and their bytes.
  static uint32_t BitmapColorCount(const uint8_t* header, size_t size);
  static uint32_t PaletteSize(const uint8_t* header, size_t size);

  // The calling thread's loaded bitmap: LoadBitmapFile replaces it (1 loaded, 0 not),
  // FreeBitmap empties it.
  static int LoadBitmapFile(const char* fileName);
  static void FreeBitmap();
  static const LoadedBitmap& Loaded();
  // The reason the last load on this thread failed.
  static const std::string& LastError();
  // Stretches the whole loaded bitmap into (x, y, width, height) of the context; the
  // number of rows drawn, 0 when nothing is loaded or drawing failed.
  static int StretchLoadedBitmap(CDC* dc, int x, int y, int width, int height);

  // Loads the bitmap the state names (its text) and stretches it into the state's
  // rectangle (moved by the page offset), then frees it. The state's right and bottom
  // become the rectangle's width and height. 1 when drawn, 0 when the file cannot be
  // loaded.
  static int PrintBitmapFile(PageDrawState& state);
  // Draws the loaded bitmap (loading the state's file when none is) at the state's left and
  // top in its own size, one pixel per page unit, and keeps it loaded.
  static int PrintLoadedBitmap(PageDrawState& state);
};
