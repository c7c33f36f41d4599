/*
 * Creates and queries in-memory bitmaps and moves their pixels to and from a plain 24-bit layout.
 * CreateDibSection builds a block from a header and attaches it to a new section. GetDibBits24 and
 * SetDibBits24 use the same row layout, so the output of the first can be edited and handed to the
 * second. Both check their arguments before touching a pixel and report a refusal through the
 * thread's last error.
 */
#include "gdi/DibSection.h"

#include "platform/Win32Error.h"

namespace {
// Rounds the row up to whole 32-bit words: 5 pixels are 120 bits, (120 + 31) / 32 = 4 words, 16
// bytes. Widening first keeps the product from overflowing.
int64_t Stride24(int32_t width) { return (int64_t(width) * 24 + 31) / 32 * 4; }
}  // namespace

bool CBitmap::LoadFromFile(const std::string& path) {
  auto section = std::make_shared<CDibData>();
  if (!section->LoadFromFile(path.c_str())) return false;
  // Replaced only after a successful load, so a failed one leaves the previous section in place.
  m_pSection = std::move(section);
  return true;
}

bool QueryDibSection(const CDibSection& section, DibSectionInfo* info) {
  const BITMAPINFOHEADER* header = section.GetHeader();
  if (!info || !header) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  const CDibLayout layout = CDibLayout::Of(*header);
  info->iWidth = section.GetWidth();
  info->iHeight = section.GetHeight();
  info->uBits = section.GetBitsPerPixel();
  info->iStride = layout.iRowSize;
  info->bTopDown = header->biHeight < 0;
  return true;
}

DibSectionPtr CreateDibSection(const BITMAPINFOHEADER& header, const RGBQUAD* table) {
  // Testing the product also refuses two planes of one bit.
  if (header.biSize != sizeof(BITMAPINFOHEADER) || uint32_t(header.biPlanes) * header.biBitCount == 2) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DibBlockPtr block = MakeDibBlock(header);
  if (!block) {
    hx::SetLastError(hx::ERROR_OUTOFMEMORY);
    return nullptr;
  }
  auto section = std::make_shared<CDibSection>();
  if (!section->Attach(std::move(block))) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The table is taken to hold GetColorCount() entries; when that count is 0 it is ignored.
  if (table && section->GetColorCount() && !section->SetColorTable(0, section->GetColorCount(), table))
    return nullptr;
  return section;
}

bool GetDibBits24(const CDibSection& section, std::vector<uint8_t>* rows) {
  const BITMAPINFOHEADER* header = section.GetHeader();
  if (!rows || !header || (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS)) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  const int32_t w = section.GetWidth(), h = section.GetHeight();
  const int64_t stride = Stride24(w);
  // Zero-filling also gives the padding bytes a fixed value.
  rows->assign(size_t(stride * h), 0);
  for (int32_t y = 0; y < h; ++y) {
    // Row 0 is the top row: it goes last in bottom-up order.
    uint8_t* out = rows->data() + (h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      const COLORREF c = section.GetPixelColor(x, y);
      out[x * 3] = GetBValue(c);
      out[x * 3 + 1] = GetGValue(c);
      out[x * 3 + 2] = GetRValue(c);
    }
  }
  return true;
}

bool SetDibBits24(CDibSection& section, const std::vector<uint8_t>& rows) {
  const BITMAPINFOHEADER* header = section.GetHeader();
  if (!header || (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS)) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  const int32_t w = section.GetWidth(), h = section.GetHeight();
  const int64_t stride = Stride24(w);
  // A 5 x 2 section needs exactly 32 bytes, padding included.
  if (int64_t(rows.size()) != stride * h) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = rows.data() + (h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x) section.SetPixelColor(x, y, RGB(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]));
  }
  return true;
}
