#include "gdi/DibFile.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Win32Error.h"

namespace {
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
  std::memcpy(&header, data + kBitmapFileHeaderSize, sizeof header);
  if (header.biSize != kBitmapInfoHeaderSize) return fail();
  if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) return fail();
  if (header.biWidth <= 0 || header.biWidth > kMaxDibDimension || header.biHeight == 0 ||
      std::llabs(int64_t(header.biHeight)) > kMaxDibDimension)
    return fail();
  header.biSizeImage = 0;
  const CDibLayout layout = CDibLayout::Of(header);
  header.biSizeImage = uint32_t(layout.iImageSize);
  const uint64_t tableEnd = kBitmapFileHeaderSize + uint64_t(layout.iPixelOffset);
  const uint64_t rows = uint64_t(layout.iImageSize);
  // The bits start after the header, masks and table, and end within the file.
  if (offset < tableEnd || offset > size || rows > size - offset) return fail();
  DibBlockPtr block = MakeDibBlock(header);
  if (!block) return fail();
  std::memcpy(block->Data() + kBitmapInfoHeaderSize, data + kBitmapFileHeaderSize + kBitmapInfoHeaderSize,
              size_t(layout.iPixelOffset - int64_t(kBitmapInfoHeaderSize)));
  std::memcpy(block->Data() + layout.iPixelOffset, data + offset, size_t(rows));
  block->Resize(size_t(layout.iTotalSize));
  return block;
}

DibBlockPtr ReadDibFile(const std::string& path, uint32_t* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = hx::ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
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
  PutLe32(out, uint32_t(kBitmapFileHeaderSize + layout.iPixelOffset));
  out.append(reinterpret_cast<const char*>(dib.GetBlockData()), size_t(layout.iTotalSize));
  return out;
}
