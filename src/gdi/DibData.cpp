/*
 * Owns one packed bitmap block, that is header, masks, colour table and pixels in a row, and
 * reads, writes, copies and converts its pixels. CDibLayout works out from the header where each
 * part lies. Blocks loaded, copied or converted here enter through Attach, which checks them and
 * sets up the masks and, through RebuildRowTable, the colour table pointer and the row offsets.
 * These refer to the block, so they are rebuilt when biClrUsed changes and cleared when the block
 * leaves. An empty row table marks either no block or run-length pixels, and pixel calls then
 * fail.
 */
#include "gdi/DibData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi/DibFile.h"
#include "gdi/DibSection.h"
#include "gdi/Quantizer.h"
#include "platform/Win32Error.h"

namespace {

constexpr uint32_t kDefault16[3] = {0x7C00, 0x3E0, 0x1F};
constexpr uint32_t kDefault32[3] = {0xFF0000, 0xFF00, 0xFF};

// Entries are in RGBQUAD order, blue first, so {0, 0, 128, 0} is a dark red. ConvertFormat starts
// its 4-bit tables from these when it reduces from 8 bits or more.
const RGBQUAD kVga16[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0}, {128, 0, 0, 0},  {128, 0, 128, 0},
    {128, 128, 0, 0},   {128, 128, 128, 0}, {192, 192, 192, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

// A component by its mask: a mask wider than 8 bits has a negative loss and shifts the
// other way.
uint32_t FromMask(uint32_t value, uint32_t mask, int shift, int loss) {
  // With mask 0x7C00, shift 10 and loss 3, a full channel is 31 << 3 = 248: the low bits stay zero
  // and are not filled by repetition.
  const uint32_t bits = (value & mask) >> shift;
  return loss >= 0 ? (bits << loss) & 0xFF : (bits >> -loss) & 0xFF;
}
uint32_t ToMask(uint32_t component, uint32_t mask, int shift, int loss) {
  const uint32_t bits = loss >= 0 ? component >> loss : component << -loss;
  return (bits << shift) & mask;
}

}  // namespace

// Products of header fields saturate far above any real block, so sizes compare safely.
static constexpr int64_t kHugeSize = int64_t(1) << 60;
static int64_t SaturatingProduct(int64_t a, int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  return a > kHugeSize / b ? kHugeSize : std::min(a * b, kHugeSize);
}

// Rounds up to the next depth pixels can be read at: 5 becomes 8 and 25 becomes 32. Zero and
// negative values become 1, and everything above 32 becomes 32.
uint16_t CDibLayout::RoundBits(int64_t bits) {
  if (bits <= 1) return 1;
  if (bits <= 2) return 2;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Derives every size and offset from the header alone and refuses nothing, so results for a bad
// header stay bounded but still have to be checked against the block, as Attach does.
CDibLayout CDibLayout::Of(const BITMAPINFOHEADER& h) {
  CDibLayout l;
  l.uCompression = h.biCompression;
  const int64_t product = int64_t(h.biPlanes) * h.biBitCount;
  l.uBitsPerPixel = RoundBits(product);
  // Row size follows the unrounded product: 10 pixels of 5 bits are 50 bits and take 8 bytes,
  // although they are read as 8-bit pixels.
  l.iRowSize = (SaturatingProduct(product, int64_t(h.biWidth)) + 31) / 32 * 4;
  // A non-zero biSizeImage is believed as it stands, so it may be smaller than the rows need.
  l.iImageSize =
      h.biSizeImage ? int64_t(h.biSizeImage) : SaturatingProduct(l.iRowSize, std::llabs(int64_t(h.biHeight)));
  if (h.biCompression == BI_BITFIELDS) {
    l.iMaskSize = 12;
    l.iMaskOffset = h.biSize;
  }
  l.iMaxColors = l.uBitsPerPixel <= 8 ? (int64_t(1) << l.uBitsPerPixel) : 0;
  l.iColorCount = l.uBitsPerPixel <= 8 ? (h.biClrUsed ? int64_t(h.biClrUsed) : l.iMaxColors) : 0;
  l.iColorTableSize = l.iColorCount * 4;
  l.iColorTableOffset = int64_t(h.biSize) + l.iMaskSize;
  l.iPixelOffset = int64_t(h.biSize) + l.iMaskSize + l.iColorTableSize;
  l.iTotalSize = l.iPixelOffset + l.iImageSize;
  // Reserves the full table of the depth whatever biClrUsed says. A 4-bit header with 3 colours
  // has 12 bytes of table in iTotalSize but 64 here, which leaves ConvertFormat room to write a
  // whole table.
  l.iAllocationSize = int64_t(h.biSize) + l.iMaskSize + l.iImageSize + l.iMaxColors * 4;
  return l;
}

DibBlockPtr MakeDibBlock(const BITMAPINFOHEADER& header, size_t extra) {
  const CDibLayout layout = CDibLayout::Of(header);
  const int64_t size = std::max(layout.iTotalSize, layout.iAllocationSize) + int64_t(extra);
  if (size <= 0 || size > (int64_t(1) << 30)) return nullptr;
  auto block = std::make_unique<CDibBlock>(size_t(size));
  std::memcpy(block->Data(), &header, sizeof header);
  return block;
}

// Copies the bytes and attaches them, so row offsets and table pointer refer to the new block and
// not to the other object's.
CDibData::CDibData(const CDibData& other) {
  if (other.IsEmpty()) return;
  auto block = std::make_unique<CDibBlock>(other.m_pBlock->Size());
  std::memcpy(block->Data(), other.m_pBlock->Data(), other.m_pBlock->Size());
  Attach(std::move(block));
}

// The single entry for blocks: either all fields are set from a checked header or the object stays
// as it was. A refused block is not handed back. An object that already holds one must be freed or
// detached first.
bool CDibData::Attach(DibBlockPtr block) {
  if (m_pBlock || !block) {
    if (!block) hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  if (block->Size() < kBitmapInfoHeaderSize) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  // The lock lasts as long as the block is attached; Detach and FreeDib release it, as does the
  // refusal below.
  uint8_t* data = block->Lock();
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(data);
  const CDibLayout layout = CDibLayout::Of(*header);
  const bool rle = header->biCompression == BI_RLE8 || header->biCompression == BI_RLE4;
  const int64_t height = std::llabs(int64_t(header->biHeight));
  bool ok = header->biSize == kBitmapInfoHeaderSize && int64_t(block->Size()) >= layout.iTotalSize;
  // The decoder's limits, and what uncompressed rows really need: a header that claims a
  // small image size must not let pixel calls run past the block.
  ok = ok && header->biWidth > 0 && header->biWidth <= kMaxDibDimension && height > 0 &&
       height <= kMaxDibDimension && int64_t(header->biWidth) * height <= kMaxDibPixels &&
       int64_t(header->biPlanes) * header->biBitCount <= 32 && header->biCompression <= BI_BITFIELDS;
  ok = ok && (layout.uBitsPerPixel > 8 || int64_t(header->biClrUsed) <= layout.iMaxColors);
  if (ok && !rle) {
    // Rows are laid out by the unrounded depth but read by the rounded one: the last row
    // must hold the rounded pixels too.
    const int64_t lastRow = (int64_t(header->biWidth) * layout.uBitsPerPixel + 7) / 8;
    // For 10 pixels of 5 bits the row step is 8 bytes but reading takes 10, so the last row needs
    // 2 bytes beyond its step.
    ok = int64_t(block->Size()) >= layout.iPixelOffset + layout.iRowSize * height &&
         int64_t(block->Size()) >= layout.iPixelOffset + layout.iRowSize * (height - 1) + lastRow;
  }
  if (!ok) {
    block->Unlock();
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  // From here on nothing is refused. m_uBits has to be set before SetDefaultMasks, which chooses
  // by it, and block and header before RebuildRowTable, which reads both.
  m_pBlock = std::move(block);
  m_pHeader = header;
  m_uBits = layout.uBitsPerPixel;
  if (header->biCompression == BI_BITFIELDS) {
    uint32_t masks[3];
    std::memcpy(masks, data + layout.iMaskOffset, sizeof masks);
    // Red and green both zero count as no masks. The defaults are then written into the block too,
    // so that a byte copy carries them along.
    if (masks[0] || masks[1]) {
      SetMasks(masks[0], masks[1], masks[2]);
    } else {
      SetDefaultMasks();
      std::memcpy(data + layout.iMaskOffset, m_uMasks, sizeof m_uMasks);
    }
  } else {
    SetDefaultMasks();
  }
  RebuildRowTable();
  return true;
}

// Works out from the header all that depends on the colour count, so it has to run after each
// change of biClrUsed and before pixels are written. At 8 bits a full table puts the pixels at 40
// + 1024 = 1064, while 10 used colours put them at 80.
void CDibData::RebuildRowTable() {
  m_vRows.clear();
  if (!m_pBlock) return;
  const CDibLayout layout = CDibLayout::Of(*m_pHeader);
  m_uColorCount = uint32_t(layout.iColorCount);
  m_pColors = layout.iColorCount ? reinterpret_cast<RGBQUAD*>(m_pBlock->Data() + layout.iColorTableOffset) : nullptr;
  m_uPixelOffset = size_t(layout.iPixelOffset);
  // Compressed rows have no fixed places: pixel calls fail until the block is uncompressed.
  if (m_pHeader->biCompression == BI_RLE8 || m_pHeader->biCompression == BI_RLE4) return;
  const int32_t height = GetHeight();
  m_vRows.resize(size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    // Index 0 is the top row of the picture. In a bottom-up block of 3 rows it is stored row 2.
    const int32_t stored = m_pHeader->biHeight > 0 ? height - 1 - y : y;
    m_vRows[size_t(y)] = m_uPixelOffset + size_t(stored) * size_t(layout.iRowSize);
  }
}

DibBlockPtr CDibData::Detach() {
  if (!m_pBlock) return nullptr;
  m_pBlock->Unlock();
  DibBlockPtr block = std::move(m_pBlock);
  Reset();
  return block;
}

bool CDibData::FreeDib() {
  if (m_pBlock) m_pBlock->Unlock();
  m_pBlock.reset();
  Reset();
  return true;
}

// Does not unlock, so Detach and FreeDib do that first. The pointers must go with the block, as
// they point into it.
void CDibData::Reset() {
  m_pBlock.reset();
  m_pHeader = nullptr;
  m_uPixelOffset = 0;
  m_vRows.clear();
  m_pColors = nullptr;
  m_uBits = 0;
  m_uColorCount = 0;
  for (int i = 0; i < 3; ++i) m_uMasks[i] = 0, m_iShifts[i] = 0, m_iLosses[i] = 0;
}

const BITMAPINFOHEADER* CDibData::GetHeader() const { return m_pHeader; }
int32_t CDibData::GetWidth() const { return m_pHeader ? m_pHeader->biWidth : 0; }
int32_t CDibData::GetHeight() const { return m_pHeader ? int32_t(std::llabs(int64_t(m_pHeader->biHeight))) : 0; }

void CDibData::SetMasks(uint32_t red, uint32_t green, uint32_t blue) {
  const uint32_t masks[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    m_uMasks[i] = masks[i];
    m_iShifts[i] = int16_t(masks[i] ? CQuantizer::LowestSetBit(masks[i]) : 0);
    m_iLosses[i] = int16_t(masks[i] ? CQuantizer::ScaleShift(masks[i]) : 0);
  }
}

void CDibData::SetDefaultMasks() {
  if (m_uBits == 16)
    SetMasks(kDefault16[0], kDefault16[1], kDefault16[2]);
  else if (m_uBits == 24 || m_uBits == 32)
    SetMasks(kDefault32[0], kDefault32[1], kDefault32[2]);
  else
    SetMasks(0, 0, 0);
}

// Also false for run-length blocks, whose row table is empty. This is what guards Row, which
// checks nothing itself.
bool CDibData::Inside(int32_t x, int32_t y) const {
  return m_pBlock && !m_vRows.empty() && x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
}

uint8_t* CDibData::Row(int32_t y) const { return m_pBlock->Data() + m_vRows[size_t(y)]; }

// Returns the raw index or colour bits, or -1. The result is 64 bits wide so that a 32-bit pixel
// of 0xFFFFFFFF stays distinct from the failure value.
int64_t CDibData::GetPixelValue(int32_t x, int32_t y) const {
  if (!Inside(x, y)) return -1;
  // The first byte of the pixel: x = 5 at 2 bits starts in byte 1, where the shift below is 6 - 2
  // * 1 = 4.
  const uint8_t* p = Row(y) + size_t(x) * m_uBits / 8;
  switch (m_uBits) {
    case 1: return (*p >> (7 - x % 8)) & 1;
    case 2: return (*p >> (6 - 2 * (x % 4))) & 3;
    case 4: return (x % 2 == 0) ? (*p >> 4) : (*p & 0xF);
    case 8: return *p;
    case 16: return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    case 24: return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    case 32: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    default: return -1;
  }
}

bool CDibData::SetPixelValue(int32_t x, int32_t y, uint32_t value) {
  if (!Inside(x, y)) return false;
  uint8_t* p = Row(y) + size_t(x) * m_uBits / 8;
  switch (m_uBits) {
    case 1: {
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      *p = uint8_t((*p & ~bit) | ((value & 1) ? bit : 0));
      return true;
    }
    case 2: {
      const int shift = 6 - 2 * (x % 4);
      *p = uint8_t((*p & ~(3 << shift)) | ((value & 3) << shift));
      return true;
    }
    case 4:
      *p = (x % 2 == 0) ? uint8_t((*p & 0x0F) | ((value & 0xF) << 4)) : uint8_t((*p & 0xF0) | (value & 0xF));
      return true;
    case 8: *p = uint8_t(value); return true;
    case 16:
      p[0] = uint8_t(value);
      p[1] = uint8_t(value >> 8);
      return true;
    case 24:
      p[0] = uint8_t(value);
      p[1] = uint8_t(value >> 8);
      p[2] = uint8_t(value >> 16);
      return true;
    case 32:
      for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
      return true;
    default: return false;
  }
}

COLORREF CDibData::GetPixelColor(int32_t x, int32_t y) const {
  const int64_t value = GetPixelValue(x, y);
  if (value < 0) return CLR_INVALID;
  const uint32_t v = uint32_t(value);
  if (m_uBits <= 8) {
    if (!m_pColors || v >= m_uColorCount) return CLR_INVALID;
    const RGBQUAD& q = m_pColors[v];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  if (m_uBits == 24 || (m_uBits == 32 && m_pHeader->biCompression == BI_RGB))
    return RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
  return RGB(uint8_t(FromMask(v, m_uMasks[0], m_iShifts[0], m_iLosses[0])),
             uint8_t(FromMask(v, m_uMasks[1], m_iShifts[1], m_iLosses[1])),
             uint8_t(FromMask(v, m_uMasks[2], m_iShifts[2], m_iLosses[2])));
}

// Indexed pictures take the nearest entry of the table and leave the table unchanged. CLR_INVALID
// is refused, so a failed GetPixelColor can be passed on and leaves the target pixel as it is.
bool CDibData::SetPixelColor(int32_t x, int32_t y, COLORREF color) {
  if (color == CLR_INVALID || !Inside(x, y)) return false;
  uint32_t value;
  if (m_uBits <= 8) {
    const int32_t index = FindNearestColor(color);
    if (index < 0) return false;
    value = uint32_t(index);
  } else if (m_uBits == 24 || (m_uBits == 32 && m_pHeader->biCompression == BI_RGB)) {
    value = (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
  } else {
    value = ToMask(GetRValue(color), m_uMasks[0], m_iShifts[0], m_iLosses[0]) |
            ToMask(GetGValue(color), m_uMasks[1], m_iShifts[1], m_iLosses[1]) |
            ToMask(GetBValue(color), m_uMasks[2], m_iShifts[2], m_iLosses[2]);
  }
  return SetPixelValue(x, y, value);
}

bool CDibData::TableRange(uint32_t first, uint32_t count, const void* entries) const {
  if (!m_pBlock) {
    hx::SetLastError(hx::ERROR_INVALID_HANDLE);
    return false;
  }
  if (!count || !entries) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  // Added in 64 bits, so a first near the 32-bit limit cannot wrap round into range. A range
  // outside the table fails without an error code.
  return m_pColors && uint64_t(first) + count <= m_uColorCount;
}

bool CDibData::GetColorTable(uint32_t first, uint32_t count, RGBQUAD* entries) const {
  if (!TableRange(first, count, entries)) return false;
  std::memcpy(entries, m_pColors + first, size_t(count) * sizeof(RGBQUAD));
  return true;
}

bool CDibData::SetColorTable(uint32_t first, uint32_t count, const RGBQUAD* entries) {
  if (!TableRange(first, count, entries)) return false;
  std::memcpy(m_pColors + first, entries, size_t(count) * sizeof(RGBQUAD));
  return true;
}

// Compares the sum of the three channel differences, at most 765. For red 200 against entries of
// red 128 and 255 the distances are 72 and 55, so the second wins; on a tie the earlier entry
// stays. Without a table the answer is -1.
int32_t CDibData::FindNearestColor(const RGBQUAD& c) const {
  if (!m_pColors) return -1;
  const uint32_t n = m_pHeader->biClrUsed ? std::min<uint32_t>(m_pHeader->biClrUsed, m_uColorCount) : m_uColorCount;
  int32_t best = -1;
  int bestDistance = 1 << 30;
  for (uint32_t i = 0; i < n; ++i) {
    const RGBQUAD& e = m_pColors[i];
    const int d = std::abs(e.rgbRed - c.rgbRed) + std::abs(e.rgbGreen - c.rgbGreen) + std::abs(e.rgbBlue - c.rgbBlue);
    if (d < bestDistance) {
      bestDistance = d;
      best = int32_t(i);
      if (d == 0) break;
    }
  }
  return best;
}

int32_t CDibData::FindNearestColor(COLORREF color) const { return FindNearestColor(Quad(color)); }

bool CDibData::LoadFromBitmap(const std::shared_ptr<CDibData>& section) { return LoadFromHandle(section, false); }

// Builds a block with the header, masks and table of the bitmap's section. Run-length pixels are
// copied as well, reported through pixelsCopied; otherwise the caller has to add the rows. The
// object itself must be empty, since the block is meant for its Attach.
DibBlockPtr CDibData::BuildPackedHeader(const CBitmap* bitmap, bool* pixelsCopied) const {
  if (pixelsCopied) *pixelsCopied = false;
  if (!bitmap) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A handle to an empty section is no handle.
  if (!bitmap->m_pSection || bitmap->m_pSection->IsEmpty()) {
    hx::SetLastError(hx::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (m_pBlock) {
    hx::SetLastError(hx::ERROR_ALREADY_INITIALIZED);
    return nullptr;
  }
  const CDibSection& section = *bitmap->m_pSection;
  DibSectionInfo info;
  if (!QueryDibSection(section, &info)) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Every bitmap is a section here, so its own header is the one taken.
  const BITMAPINFOHEADER& header = *section.GetHeader();
  const CDibLayout layout = CDibLayout::Of(header);
  DibBlockPtr block = MakeDibBlock(header);
  if (!block) {
    hx::SetLastError(hx::ERROR_OUTOFMEMORY);
    return nullptr;
  }
  uint8_t* data = block->Data();
  if (layout.iMaskSize) {
    const uint32_t masks[3] = {section.GetMask(0), section.GetMask(1), section.GetMask(2)};
    std::memcpy(data + layout.iMaskOffset, masks, sizeof masks);
  }
  if (layout.iColorCount && section.GetColorCount())
    section.GetColorTable(0, section.GetColorCount(), reinterpret_cast<RGBQUAD*>(data + layout.iColorTableOffset));
  if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) {
    const int64_t size = std::min<int64_t>(layout.iImageSize, int64_t(section.m_pBlock->Size()) - layout.iPixelOffset);
    if (size > 0) std::memcpy(data + layout.iPixelOffset, section.m_pBlock->Data() + layout.iPixelOffset, size_t(size));
    if (pixelsCopied) *pixelsCopied = true;
  }
  return block;
}

bool CDibData::LoadFromBitmap(const CBitmap* bitmap, bool compress) {
  bool copied = false;
  DibBlockPtr block = BuildPackedHeader(bitmap, &copied);
  if (!block) return false;
  if (copied) return Attach(std::move(block));
  const CDibSection& section = *bitmap->m_pSection;
  BITMAPINFOHEADER header;
  std::memcpy(&header, block->Data(), sizeof header);
  const int64_t uncompressed = CDibLayout::Of(header).iImageSize;
  // The pixel format of all rows, as the system answers it. Run-length rows are never
  // produced (there is no encoder), so a request for them falls back to plain rows.
  if (compress && (section.GetBitsPerPixel() == 4 || section.GetBitsPerPixel() == 8)) {
    // Asked for BI_RLE4 or BI_RLE8, the query fails: the fall-back's plain rows with the
    // layout's colour count.
    header.biSizeImage = uint32_t(uncompressed);
    header.biCompression = BI_RGB;
    header.biClrUsed = uint32_t(CDibLayout::Of(header).iColorCount);
  }
  if (uncompressed <= 0) {
    hx::SetLastError(hx::ERROR_BAD_DRIVER_LEVEL);
    return false;
  }
  header.biSizeImage = uint32_t(uncompressed);
  const CDibLayout layout = CDibLayout::Of(header);
  // Both blocks are measured before the copy, because biSizeImage comes from a header and may
  // exceed either.
  if (int64_t(block->Size()) < layout.iPixelOffset + layout.iImageSize) return false;
  const CDibLayout from = CDibLayout::Of(*section.GetHeader());
  if (int64_t(section.m_pBlock->Size()) < from.iPixelOffset + layout.iImageSize) return false;
  std::memcpy(block->Data(), &header, sizeof header);
  std::memcpy(block->Data() + layout.iPixelOffset, section.m_pBlock->Data() + from.iPixelOffset,
              size_t(layout.iImageSize));
  return Attach(std::move(block));
}

bool CDibData::LoadFromHandle(const std::shared_ptr<CDibData>& handle, bool compress) {
  if (!handle) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  CBitmap bitmap;
  bitmap.m_pSection = handle;
  return LoadFromBitmap(&bitmap, compress);
}

bool CDibData::StoreToBitmap(const std::shared_ptr<CDibData>& section) const { return StoreToHandle(section); }

bool CDibData::StoreToBitmap(const CBitmap* bitmap) const {
  if (!bitmap) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!bitmap->m_pSection) {
    hx::SetLastError(hx::ERROR_INVALID_HANDLE);
    return false;
  }
  return StoreToHandle(bitmap->m_pSection);
}

// Copies pixels only; the section keeps its own header, masks and table. Rows go through both row
// tables, so a bottom-up picture lands the right way up in a top-down section.
bool CDibData::StoreToHandle(const std::shared_ptr<CDibData>& section) const {
  if (!m_pBlock || !section) {
    hx::SetLastError(section ? hx::ERROR_INVALID_HANDLE : hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  if (section->IsEmpty()) {
    hx::SetLastError(hx::ERROR_INVALID_HANDLE);
    return false;
  }
  const BITMAPINFOHEADER& a = *m_pHeader;
  const BITMAPINFOHEADER& b = *section->m_pHeader;
  // Another size or depth would be written as garbage: nothing is written.
  if (a.biWidth != b.biWidth || GetHeight() != section->GetHeight() || m_uBits != section->m_uBits ||
      section->m_vRows.empty() || m_vRows.empty())
    return false;
  // Same width and depth: the whole bytes of a row copy as they are, only the pixels of a
  // last partly used byte go one by one, so that a large picture does not take seconds.
  const size_t whole = size_t(GetWidth()) * m_uBits / 8;
  // At 4 bits and a width of 11, whole is 5 bytes and rest is 10, so pixel 10 is set alone and the
  // unused half byte of the section survives.
  const int32_t rest = int32_t(whole * 8 / m_uBits);
  for (int32_t y = 0; y < GetHeight(); ++y) {
    std::memcpy(section->Row(y), Row(y), whole);
    for (int32_t x = rest; x < GetWidth(); ++x) section->SetPixelValue(x, y, uint32_t(GetPixelValue(x, y)));
  }
  return true;
}

// Makes a section with the same pixels. A 2-bit picture may be changed to 4 bits in the process,
// so pointers to its header or table taken before the call are then stale.
std::shared_ptr<CDibData> CDibData::MakeDibSection() {
  if (!m_pBlock) return nullptr;
  if (m_vRows.empty()) {
    // Run-length pixels: the section is a copy of the compressed block.
    auto section = std::make_shared<CDibData>();
    // The aliasing constructor gives a pointer with no owner, so the temporary handle does not
    // delete this object.
    if (!section->LoadFromHandle(std::shared_ptr<CDibData>(std::shared_ptr<CDibData>(), this))) return nullptr;
    return section;
  }
  DibSectionPtr section;
  if (m_uBits == 2) {
    // Sections take no 2-bit pictures: this object becomes the 4-bit copy when a section
    // of it can be made.
    std::unique_ptr<CDibData> four = ConvertFormat(4, false);
    if (!four) return nullptr;
    section = CreateDibSection(*four->GetHeader(), four->m_pColors);
    if (section) {
      // Freed first, because Attach refuses an occupied object. Both sides are then 4 bits deep,
      // as StoreToHandle demands.
      FreeDib();
      Attach(four->Detach());
    }
  }
  if (!section) section = CreateDibSection(*m_pHeader, m_pColors);
  if (!section || !StoreToHandle(section)) return nullptr;
  return section;
}

bool CDibData::LoadFromFile(const char* name) {
  if (!name) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  if (m_pBlock) {
    hx::SetLastError(hx::ERROR_ALREADY_INITIALIZED);
    return false;
  }
  uint32_t error = 0;
  DibBlockPtr block = ReadDibFile(name, &error);
  if (!block) {
    hx::SetLastError(error ? error : hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  return Attach(std::move(block));
}

// Gives an attached picture of the same size and row order at another depth; its table and pixels
// are for the caller to fill.
std::unique_ptr<CDibData> CDibData::MakeBlankCopy(int bits) const {
  if (!m_pBlock) return nullptr;
  BITMAPINFOHEADER h = *m_pHeader;
  h.biPlanes = 1;
  h.biBitCount = CDibLayout::RoundBits(bits);
  h.biCompression = (h.biBitCount == 16 || h.biBitCount == 32) ? BI_BITFIELDS : BI_RGB;
  h.biSizeImage = 0;
  // A colours-used count the new depth cannot hold falls back to the full table.
  const int64_t maxColors = h.biBitCount <= 8 ? (int64_t(1) << h.biBitCount) : 0;
  // 200 colours used at 8 bits do not fit 4 bits: the count becomes 0, which the layout reads as
  // 16.
  if (int64_t(h.biClrUsed) > maxColors) h.biClrUsed = 0;
  CDibLayout layout = CDibLayout::Of(h);
  h.biSizeImage = uint32_t(layout.iImageSize);
  h.biClrUsed = uint32_t(layout.iColorCount);
  DibBlockPtr block = MakeDibBlock(h);
  if (!block) {
    hx::SetLastError(hx::ERROR_OUTOFMEMORY);
    return nullptr;
  }
  auto copy = std::make_unique<CDibData>();
  if (!copy->Attach(std::move(block))) return nullptr;
  return copy;
}

// Returns a new picture and leaves this one alone. Null comes back for run-length pixels, a plain
// picture already at that depth, or a failed copy. Going up between indexed depths keeps the
// indices, going down to 8 bits or fewer picks nearest table entries, and the rest converts colour
// by colour.
std::unique_ptr<CDibData> CDibData::ConvertFormat(int bits, bool quantize) const {
  if (!m_pBlock || m_pHeader->biCompression == BI_RLE8 || m_pHeader->biCompression == BI_RLE4) return nullptr;
  const int s = m_uBits;
  const int t = CDibLayout::RoundBits(bits);
  if (t == s && m_pHeader->biCompression == BI_RGB) return nullptr;
  std::unique_ptr<CDibData> copy = MakeBlankCopy(t);
  if (!copy) return nullptr;
  const int32_t w = GetWidth(), h = GetHeight();
  if (s < t && t <= 8) {
    std::memcpy(copy->m_pColors, m_pColors, size_t(m_uColorCount) * sizeof(RGBQUAD));
    uint32_t used = m_pHeader->biClrUsed, important = m_pHeader->biClrImportant;
    if (!used && !important) used = important = m_uColorCount;
    copy->m_pHeader->biClrUsed = used;
    copy->m_pHeader->biClrImportant = important;
    copy->RebuildRowTable();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) copy->SetPixelValue(x, y, uint32_t(GetPixelValue(x, y)));
    return copy;
  }
  if (t <= 8) {
    auto setUsed = [&](uint32_t n) {
      copy->m_pHeader->biClrUsed = n;
      copy->RebuildRowTable();
    };
    if (t == 8 && s > 8) {
      RGBQUAD palette[256];
      const uint32_t n = GetOptimalPalette(palette, 256, 8);
      // A palette of greys alone is replaced by all 256 steps, so a grey pixel finds its exact
      // level. An empty palette passes this test too and ends with the same ramp.
      const bool grey = n < 256 && std::all_of(palette, palette + n, [](const RGBQUAD& q) {
        return q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue;
      });
      if (grey) {
        for (int i = 0; i < 256; ++i) copy->m_pColors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
      } else {
        std::memcpy(copy->m_pColors, palette, size_t(n) * sizeof(RGBQUAD));
        // Shortens the table to the colours found: 100 of them put the pixels at 40 + 400 = 440.
        if (n < 256) setUsed(n);
      }
    } else if (t == 1) {
      copy->m_pColors[0] = RGBQUAD{0, 0, 0, 0};
      copy->m_pColors[1] = RGBQUAD{255, 255, 255, 0};
    } else if (t == 2) {
      copy->m_pColors[0] = RGBQUAD{0, 0, 0, 0};
      copy->m_pColors[1] = RGBQUAD{128, 128, 128, 0};
      copy->m_pColors[2] = RGBQUAD{192, 192, 192, 0};
      copy->m_pColors[3] = RGBQUAD{255, 255, 255, 0};
    } else if (t == 4 && s >= 8) {
      std::memcpy(copy->m_pColors, kVga16, sizeof kVga16);
      if (quantize) {
        RGBQUAD palette[16];
        const uint32_t n = GetOptimalPalette(palette, 16, 4);
        std::memcpy(copy->m_pColors, palette, size_t(n) * sizeof(RGBQUAD));
        // With fewer than 16 colours the leftover entries from kVga16 are cut off; an empty
        // palette leaves kVga16 in force.
        if (n && n < 16) setUsed(n);
      }
    } else {
      return nullptr;
    }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t index = copy->FindNearestColor(GetPixelColor(x, y));
        copy->SetPixelValue(x, y, uint32_t(std::max(index, 0)));
      }
    return copy;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) copy->SetPixelColor(x, y, GetPixelColor(x, y));
  return copy;
}

// Fills entries with up to maxColors colours for this picture and returns their number, 0 on
// failure. The buffer must hold maxColors.
uint32_t CDibData::GetOptimalPalette(RGBQUAD* entries, uint32_t maxColors, uint32_t colorBits) const {
  if (!m_pBlock) {
    hx::SetLastError(hx::ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!entries || !maxColors || !colorBits) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return 0;
  }
  CDibQuantizer quantizer(maxColors, colorBits);
  if (!quantizer.ScanDib(this)) return 0;
  const uint32_t n = quantizer.GetLeafCount();
  // More leaves than maxColors would run past the buffer, so nothing is written then.
  if (n > maxColors) return 0;
  quantizer.FillPalette(entries);
  return n;
}
