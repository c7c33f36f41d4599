#pragma once
// One device-independent bitmap held as a packed block (a 40-byte header, the three masks
// of BI_BITFIELDS, the colour table, the rows padded to 4 bytes): checked when attached,
// read and written pixel by pixel by raw value or by colour, and converted between depths
// with palettes from the octree quantizer (Quantizer.h). No Qt.
//
// The block stands for movable global memory: owned by the object while attached, with a
// lock count (Attach locks it, Detach hands it back unlocked, FreeDib frees it once no lock
// remains). Row 0 is the top row of the picture whatever the storage order; (x, y) count
// from the left and from the top. Failures answer false, -1, CLR_INVALID or null and set
// the thread's last error (hx::SetLastError) as each operation says. Not thread-safe: one
// thread at a time per object.
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/Color.h"
#include "gdi/Dib.h"

// Sizes and offsets a header gives, in 64-bit arithmetic.
struct CDibLayout {
  uint32_t uCompression = BI_RGB;
  uint16_t uBitsPerPixel = 0;  // planes x bit count rounded up to 1, 2, 4, 8, 16, 24 or 32
  int64_t iRowSize = 0;        // from the unrounded planes x bit count
  int64_t iImageSize = 0;
  int64_t iMaskSize = 0;
  int64_t iMaskOffset = 0;
  int64_t iMaxColors = 0;
  int64_t iColorCount = 0;
  int64_t iColorTableSize = 0;
  int64_t iColorTableOffset = 0;
  int64_t iPixelOffset = 0;
  int64_t iTotalSize = 0;
  int64_t iAllocationSize = 0;

  static CDibLayout Of(const BITMAPINFOHEADER& header);
  static uint16_t RoundBits(int64_t bits);
};

// The movable memory block of a bitmap.
class CDibBlock {
 public:
  explicit CDibBlock(size_t size) : m_vBytes(size, 0) {}
  uint8_t* Lock() {
    ++m_iLocks;
    return m_vBytes.data();
  }
  void Unlock() {
    if (m_iLocks > 0) --m_iLocks;
  }
  int LockCount() const { return m_iLocks; }
  size_t Size() const { return m_vBytes.size(); }
  uint8_t* Data() { return m_vBytes.data(); }
  void Resize(size_t size) { m_vBytes.resize(size, 0); }

 private:
  std::vector<uint8_t> m_vBytes;
  int m_iLocks = 0;
};
using DibBlockPtr = std::unique_ptr<CDibBlock>;

class CBitmap;

class CDibData {
 public:
  CDibData() = default;
  CDibData(const CDibData& other);
  CDibData& operator=(const CDibData&) = delete;
  ~CDibData() { FreeDib(); }

  bool Attach(DibBlockPtr block);
  DibBlockPtr Detach();
  bool FreeDib();
  bool IsEmpty() const { return !m_pBlock; }

  const BITMAPINFOHEADER* GetHeader() const;
  const uint8_t* GetBlockData() const { return m_pBlock ? m_pBlock->Data() : nullptr; }
  int32_t GetWidth() const;
  int32_t GetHeight() const;  // rows, whatever the storage order
  uint16_t GetBitsPerPixel() const { return m_uBits; }
  uint32_t GetColorCount() const { return m_uColorCount; }
  uint32_t GetMask(int component) const { return m_uMasks[component]; }

  // Raw value, or -1 outside the picture, for an empty object or an RLE block.
  int64_t GetPixelValue(int32_t x, int32_t y) const;
  bool SetPixelValue(int32_t x, int32_t y, uint32_t value);
  // Red in the low byte; CLR_INVALID where there is none.
  COLORREF GetPixelColor(int32_t x, int32_t y) const;
  bool SetPixelColor(int32_t x, int32_t y, COLORREF color);

  bool GetColorTable(uint32_t first, uint32_t count, RGBQUAD* entries) const;
  bool SetColorTable(uint32_t first, uint32_t count, const RGBQUAD* entries);
  // The entry of the smallest sum of component differences (the first on ties); -1 without
  // a colour table.
  int32_t FindNearestColor(const RGBQUAD& color) const;
  int32_t FindNearestColor(COLORREF color) const;

  // Sections are shared CDibData objects here (there are no device-dependent bitmaps).
  // LoadFromBitmap: a copy of the section's block into this empty object (ERROR_INVALID_PARAMETER
  // for none, ERROR_INVALID_HANDLE for an empty one, ERROR_ALREADY_INITIALIZED when attached).
  bool LoadFromBitmap(const std::shared_ptr<CDibData>& section);
  // StoreToBitmap: this picture's pixels into a section of the same size and depth; another
  // size or depth gives false and writes nothing.
  bool StoreToBitmap(const std::shared_ptr<CDibData>& section) const;
  // MakeDibSection: a new section of this picture (2 bits become 4 first, as sections take
  // no 2-bit pictures); none on failure.
  std::shared_ptr<CDibData> MakeDibSection();

  // The same through the framework's bitmap object (CBitmap, DibSection.h) and by handle.
  // BuildPackedHeader: a zeroed block of the section's allocation size holding its header,
  // its masks when the layout has a mask area and its colour table; a run-length section's
  // pixels are copied too (*pixelsCopied true). None with ERROR_INVALID_PARAMETER (no
  // bitmap, or an empty section), ERROR_INVALID_HANDLE (no section) or
  // ERROR_ALREADY_INITIALIZED (this object attached).
  DibBlockPtr BuildPackedHeader(const CBitmap* bitmap, bool* pixelsCopied) const;
  // LoadFromBitmap with compress: run-length pixels are asked for at 4 and 8 bits; there is
  // no encoder, so that request falls back to the uncompressed rows.
  bool LoadFromBitmap(const CBitmap* bitmap, bool compress);
  bool LoadFromHandle(const std::shared_ptr<CDibData>& handle, bool compress = false);
  bool StoreToBitmap(const CBitmap* bitmap) const;
  bool StoreToHandle(const std::shared_ptr<CDibData>& handle) const;

  // A .bmp file into this empty object: false with ERROR_INVALID_PARAMETER (no name, no
  // usable bitmap), ERROR_ALREADY_INITIALIZED (attached already) or the file's error.
  bool LoadFromFile(const char* name);

  std::unique_ptr<CDibData> MakeBlankCopy(int bits) const;
  std::unique_ptr<CDibData> ConvertFormat(int bits, bool quantize) const;
  // The quantizer's palette for this picture: the number of colours written (0 on failure).
  uint32_t GetOptimalPalette(RGBQUAD* entries, uint32_t maxColors, uint32_t colorBits) const;

  void RebuildRowTable();

 private:
  void Reset();
  // The checks of the colour-table calls (with their error codes).
  bool TableRange(uint32_t first, uint32_t count, const void* entries) const;
  void SetDefaultMasks();
  void SetMasks(uint32_t red, uint32_t green, uint32_t blue);
  uint8_t* Row(int32_t y) const;
  bool Inside(int32_t x, int32_t y) const;

  DibBlockPtr m_pBlock;
  BITMAPINFOHEADER* m_pHeader = nullptr;
  size_t m_uPixelOffset = 0;
  std::vector<size_t> m_vRows;  // offsets of the rows in the block, top row first
  RGBQUAD* m_pColors = nullptr;
  uint16_t m_uBits = 0;
  uint32_t m_uColorCount = 0;
  uint32_t m_uMasks[3] = {0, 0, 0};
  int16_t m_iShifts[3] = {0, 0, 0};
  int16_t m_iLosses[3] = {0, 0, 0};
};

// A packed block made from a header (masks and colour table left zero): the test and
// loader helper.
DibBlockPtr MakeDibBlock(const BITMAPINFOHEADER& header, size_t extra = 0);
