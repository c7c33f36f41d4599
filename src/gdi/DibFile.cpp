/*
 * Turns the bytes of a .bmp into a packed bitmap block and back. ReadDibFile looks at the path,
 * reads the file whole and passes the bytes to ReadDibFileBytes, which checks the headers and the
 * extent of the bits before it allocates a block and fills it. WriteDibFileBytes goes the other
 * way, putting a 14-byte file header before the block. No state is kept between calls.
 */
#include "gdi/DibFile.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Win32Error.h"

namespace {
// Built byte by byte, so neither the alignment of p nor the host's byte order matters.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
}  // namespace

DibBlockPtr ReadDibFileBytes(const uint8_t* data, size_t size, uint32_t* error) {
  auto fail = [&] {
    if (error) *error = hx::ERROR_INVALID_PARAMETER;
    return nullptr;
  };
  if (!data || size < kBitmapFileHeaderSize + kBitmapInfoHeaderSize || size > kMaxDibFileSize) return fail();
  if (data[0] != 'B' || data[1] != 'M') return fail();
  const uint64_t offset = Le32(data + 10);
  BITMAPINFOHEADER header;
  // Copied out because the header starts at byte 14, which need not be aligned for the struct.
  std::memcpy(&header, data + kBitmapFileHeaderSize, sizeof header);
  if (header.biSize != kBitmapInfoHeaderSize) return fail();
  const bool rle = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
  // Runs are stored bottom-up only.
  if (rle && (header.biBitCount != (header.biCompression == BI_RLE8 ? 8 : 4) || header.biPlanes != 1 || header.biHeight < 0))
    return fail();
  // Kept before biSizeImage is overwritten below: the length of the runs can't be worked out from
  // width and height.
  const uint64_t compressedSize = header.biSizeImage;
  if (rle) header.biCompression = BI_RGB;
  if (header.biWidth <= 0 || header.biWidth > kMaxDibDimension || header.biHeight == 0 ||
      std::llabs(int64_t(header.biHeight)) > kMaxDibDimension)
    return fail();
  header.biSizeImage = 0;
  const CDibLayout layout = CDibLayout::Of(header);
  header.biSizeImage = uint32_t(layout.iImageSize);
  const uint64_t tableEnd = kBitmapFileHeaderSize + uint64_t(layout.iPixelOffset);
  // For a 2 x 2 picture of 24 bits without a table, rows take 8 bytes, so offset 54 needs 70
  // bytes. Testing offset > size first keeps the unsigned size - offset from wrapping.
  const uint64_t rows = rle ? compressedSize : uint64_t(layout.iImageSize);
  // The bits start after the header, masks and table, and end within the file.
  if (offset < tableEnd || offset > size || rows > size - offset) return fail();
  if (rle && (!rows || layout.iImageSize > int64_t(kMaxDibFileSize))) return fail();
  DibBlockPtr block = MakeDibBlock(header);
  if (!block) return fail();
  // Starts past the info header, so the file's own header does not replace the adjusted one.
  std::memcpy(block->Data() + kBitmapInfoHeaderSize, data + kBitmapFileHeaderSize + kBitmapInfoHeaderSize,
              size_t(layout.iPixelOffset - int64_t(kBitmapInfoHeaderSize)));
  if (rle) {
    const int64_t height = std::llabs(int64_t(header.biHeight));
    uint8_t* pixels = block->Data() + layout.iPixelOffset;
    const bool four = header.biBitCount == 4;
    // The rows of an uncompressed bottom-up block are in the order the runs give them.
    DecodeRle(data + offset, size_t(rows), four, header.biWidth, height, [&](int64_t x, int64_t row, uint32_t index) {
      // Two pixels share a byte at 4 bits, the left one in the high half: x = 5 goes to the low
      // half of byte 2.
      uint8_t* p = pixels + row * layout.iRowSize + (four ? x / 2 : x);
      if (!four)
        *p = uint8_t(index);
      else
        *p = (x % 2 == 0) ? uint8_t((*p & 0x0F) | (index << 4)) : uint8_t((*p & 0xF0) | (index & 0x0F));
    });
  } else {
    std::memcpy(block->Data() + layout.iPixelOffset, data + offset, size_t(rows));
  }
  block->Resize(size_t(layout.iTotalSize));
  return block;
}

DibBlockPtr ReadDibFile(const std::string& path, uint32_t* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = hx::ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  // Decided from the metadata, before a large file is read into memory.
  if (!S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxDibFileSize) {
    if (error) *error = hx::ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = hx::ERROR_ACCESS_DENIED;
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

std::string WriteDibFileBytes(const CDibData& dib) {
  std::string out;
  if (dib.IsEmpty()) return out;
  const CDibLayout layout = CDibLayout::Of(*dib.GetHeader());
  out = "BM";
  PutLe32(out, uint32_t(kBitmapFileHeaderSize + layout.iTotalSize));
  PutLe32(out, 0);
  // Lands at byte 10 (2 + 4 + 4), where ReadDibFileBytes looks for it.
  PutLe32(out, uint32_t(kBitmapFileHeaderSize + layout.iPixelOffset));
  out.append(reinterpret_cast<const char*>(dib.GetBlockData()), size_t(layout.iTotalSize));
  return out;
}
