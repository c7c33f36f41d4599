/*
 * Turns the bytes of a bitmap file into one uniform shape, a 40-byte header with 4-byte table
 * entries plus the rows, and stretches it onto a device context. ReadWholeBitmap reads the file
 * and hands its bytes to ReadBitmap, which gets the checked header and the start of the rows from
 * ReadBitmapInfo. LoadBitmapFile puts the result into the thread's slot and tries to repack it as
 * a section. The drawing methods read that slot in whichever of the two shapes it holds, so a load
 * on the same thread has to come first; both print methods can do it themselves.
 */
#include "runtime/print/VMBitmapFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gdi/DC.h"
#include "runtime/print/PageDrawState.h"

namespace {

thread_local LoadedBitmap t_loaded;
thread_local std::string t_lastError;

// Built byte by byte, so neither the alignment of a file offset nor the byte order of the machine
// matters.
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// A colour table has one entry for each possible pixel value, so 4 bits give 16. Other depths get
// 0, meaning that no table is implied.
uint32_t CoreColorCount(uint16_t bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace

BITMAPINFOHEADER LoadedBitmap::Header() const {
  BITMAPINFOHEADER h{};
  // With neither a section header nor a full header in vInfo the result stays all zeros, so an
  // empty slot has width and height 0.
  if (pSection && pSection->GetHeader()) h = *pSection->GetHeader();
  else if (vInfo.size() >= sizeof h) memcpy(&h, vInfo.data(), sizeof h);
  return h;
}

int32_t LoadedBitmap::Height() const {
  int32_t h = Header().biHeight;
  // A negative biHeight marks rows stored top down; -200 still means 200 rows.
  return h < 0 ? -h : h;
}

uint32_t VMBitmapFile::BitmapColorCount(const uint8_t* header, size_t size) {
  if (!header || size < 4) return 0;
  uint32_t headerSize = LE32(header);
  if (headerSize == kBitmapCoreHeaderSize) return size >= 12 ? CoreColorCount(LE16(header + 10)) : 0;
  if (size < kBitmapInfoHeaderSize) return 0;
  uint32_t used = LE32(header + 32);
  // A stated count wins over the one implied by the bit count, at any depth. Only its low 16 bits
  // are used: 0x10100 counts as 256.
  if (used) return used & 0xFFFF;
  return CoreColorCount(LE16(header + 14));
}

uint32_t VMBitmapFile::PaletteSize(const uint8_t* header, size_t size) {
  uint32_t count = BitmapColorCount(header, size);
  // Core tables have 3 bytes per entry and info tables 4, so 256 colours take 768 or 1024 bytes.
  return (size >= 4 && LE32(header) == kBitmapCoreHeaderSize) ? count * 3 : count * 4;
}

bool VMBitmapFile::ReadBitmapInfo(const uint8_t* data, size_t size, std::vector<uint8_t>& info, size_t& bitsOffset,
                                  std::string* error) {
  info.clear();
  bitsOffset = 0;
  if (!data) return Fail(error, "no bitmap data");
  // 64-bit positions keep the sums of 32-bit file fields below from wrapping around.
  uint64_t pos = 0, offBits = 0;
  bool fileHeader = false;
  if (size >= 2 && LE16(data) == kBitmapFileType) {
    if (size < kBitmapFileHeaderSize) return Fail(error, "bitmap file header truncated");
    fileHeader = true;
    offBits = LE32(data + 10);
    pos = kBitmapFileHeaderSize;
  }
  // pos is either 0 or a file header size already checked against size, so the subtraction cannot
  // go below zero.
  if (size - pos < 4) return Fail(error, "bitmap header truncated");
  const uint8_t* p = data + pos;
  const uint32_t headerSize = LE32(p);
  BITMAPINFOHEADER h{};
  bool core = false;
  if (headerSize == kBitmapCoreHeaderSize) {
    if (size - pos < kBitmapCoreHeaderSize) return Fail(error, "bitmap header truncated");
    core = true;
    // Core headers hold unsigned 16-bit sizes, so a core bitmap never has a negative height.
    h.biWidth = LE16(p + 4);
    h.biHeight = LE16(p + 6);
    h.biPlanes = LE16(p + 8);
    h.biBitCount = LE16(p + 10);
    h.biCompression = BI_RGB;
    h.biClrUsed = CoreColorCount(h.biBitCount);
  } else if (headerSize == kBitmapInfoHeaderSize) {
    if (size - pos < kBitmapInfoHeaderSize) return Fail(error, "bitmap header truncated");
    h.biWidth = int32_t(LE32(p + 4));
    h.biHeight = int32_t(LE32(p + 8));
    h.biPlanes = LE16(p + 12);
    h.biBitCount = LE16(p + 14);
    h.biCompression = LE32(p + 16);
    h.biSizeImage = LE32(p + 20);
    h.biXPelsPerMeter = int32_t(LE32(p + 24));
    h.biYPelsPerMeter = int32_t(LE32(p + 28));
    h.biClrUsed = LE32(p + 32);
    h.biClrImportant = LE32(p + 36);
  } else {
    return Fail(error, "unsupported bitmap header size");
  }
  h.biSize = kBitmapInfoHeaderSize;
  if (!ValidateDibHeader(h, error)) return false;

  const uint32_t colors = core ? h.biClrUsed : BitmapColorCount(p, size - pos);
  if (!core) h.biClrUsed = colors;  // the colour count in use (only its low 16 bits count)
  // For uncompressed rows the size follows from the dimensions, and the file's own figure is
  // replaced. A compressed size cannot be derived that way, so the file has to state it.
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
    int64_t image = DibImageSize(h);
    if (image < 0) return Fail(error, "bitmap size out of range");
    h.biSizeImage = uint32_t(image);
  } else if (h.biSizeImage == 0) {
    return Fail(error, "compressed bitmap without its size");
  }

  // Colour masks (bit-field bitmaps) come right behind the header, the colour table after.
  const uint64_t tableAt = pos + headerSize;
  const uint64_t maskBytes = h.biCompression == BI_BITFIELDS ? 12 : 0;
  const uint64_t tableBytes = uint64_t(colors) * (core ? 3 : 4);
  const uint64_t tableEnd = tableAt + maskBytes + tableBytes;
  if (tableEnd > size) return Fail(error, "bitmap colour table truncated");

  // The info block always has the wide form. An 8-bit core bitmap without a file header has its
  // table at byte 12 and ends it at 12 + 768 = 780, while the block built here takes 40 + 1024 =
  // 1064 bytes.
  info.assign(kBitmapInfoHeaderSize + maskBytes + uint64_t(colors) * 4, 0);
  memcpy(info.data(), &h, sizeof h);
  if (maskBytes) memcpy(info.data() + kBitmapInfoHeaderSize, data + tableAt, 12);
  uint8_t* table = info.data() + kBitmapInfoHeaderSize + maskBytes;
  const uint8_t* source = data + tableAt + maskBytes;
  for (uint32_t i = 0; i < colors; ++i) {
    if (core) {
      table[i * 4] = source[i * 3];
      table[i * 4 + 1] = source[i * 3 + 1];
      table[i * 4 + 2] = source[i * 3 + 2];
      table[i * 4 + 3] = 0;
    } else {
      memcpy(table + size_t(i) * 4, source + size_t(i) * 4, 4);
    }
  }

  // The offset may leave a gap behind the table but may not point into it. Without a file header,
  // or with offset 0, the rows follow the table directly.
  if (fileHeader && offBits) {
    if (offBits < tableEnd) return Fail(error, "bitmap bits offset lies inside its header");
    if (offBits > size) return Fail(error, "bitmap bits offset lies beyond the file");
    bitsOffset = size_t(offBits);
  } else {
    bitsOffset = size_t(tableEnd);
  }
  return true;
}

bool VMBitmapFile::ReadBitmap(const uint8_t* data, size_t size, LoadedBitmap& out, std::string* error) {
  out = LoadedBitmap();
  if (size > kMaxBitmapFileSize) return Fail(error, "bitmap file too large");
  std::vector<uint8_t> info;
  size_t bitsOffset = 0;
  if (!ReadBitmapInfo(data, size, info, bitsOffset, error)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, info.data(), sizeof h);
  // ReadBitmapInfo has already computed this size or required it to be non-zero. Bytes behind the
  // rows are ignored.
  const uint64_t needed = h.biSizeImage;
  if (uint64_t(bitsOffset) + needed > size) return Fail(error, "bitmap bits truncated");
  out.vInfo = std::move(info);
  out.vBits.assign(data + bitsOffset, data + bitsOffset + needed);
  out.bLoaded = true;
  return true;
}

bool VMBitmapFile::ReadWholeBitmap(const char* fileName, LoadedBitmap& out, std::string* error) {
  out = LoadedBitmap();
  if (!fileName || !*fileName) return Fail(error, "no bitmap file name");
  int fd = open(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open bitmap file");
  struct stat st;
  // Asked of the open descriptor, so type and size belong to the very file that is read, even if
  // the name is changed meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(error, "bitmap file is not a regular file");
  }
  if (uint64_t(st.st_size) > kMaxBitmapFileSize) {
    close(fd);
    return Fail(error, "bitmap file too large");
  }
  std::vector<uint8_t> bytes(size_t(st.st_size));
  size_t done = 0;
  // One read may return fewer bytes than asked for, and a signal may interrupt it. A file that
  // ends early leaves the loop and fails the length check below.
  while (done < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  if (done != bytes.size()) return Fail(error, "cannot read bitmap file");
  return ReadBitmap(bytes.data(), bytes.size(), out, error);
}

bool VMBitmapFile::MoveToDibSection(LoadedBitmap& bitmap) {
  if (!bitmap.bLoaded || bitmap.pSection || bitmap.vInfo.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, bitmap.vInfo.data(), sizeof h);
  // The section finds its table and rows by its layout; a header whose table the reader
  // laid out otherwise (a table beside true-colour rows) stays in two parts.
  const CDibLayout layout = CDibLayout::Of(h);
  if (layout.iPixelOffset != int64_t(bitmap.vInfo.size()) || layout.iImageSize != int64_t(bitmap.vBits.size()))
    return false;
  // vInfo and vBits are copied and emptied only after Attach succeeds, so a false return leaves
  // the bitmap usable in two parts.
  auto block = std::make_unique<CDibBlock>(bitmap.vInfo.size() + bitmap.vBits.size());
  memcpy(block->Data(), bitmap.vInfo.data(), bitmap.vInfo.size());
  if (!bitmap.vBits.empty()) memcpy(block->Data() + bitmap.vInfo.size(), bitmap.vBits.data(), bitmap.vBits.size());
  auto section = std::make_shared<CDibSection>();
  if (!section->Attach(std::move(block))) return false;
  bitmap.pSection = std::move(section);
  bitmap.vInfo = {};
  bitmap.vBits = {};
  return true;
}

int VMBitmapFile::LoadBitmapFile(const char* fileName) {
  // The old picture goes first, so a failed load leaves the slot empty rather than holding the
  // previous file.
  FreeBitmap();
  t_lastError.clear();
  if (!ReadWholeBitmap(fileName, t_loaded, &t_lastError)) return 0;
  MoveToDibSection(t_loaded);
  return 1;
}

void VMBitmapFile::FreeBitmap() { t_loaded = LoadedBitmap(); }

const LoadedBitmap& VMBitmapFile::Loaded() { return t_loaded; }

const std::string& VMBitmapFile::LastError() { return t_lastError; }

int VMBitmapFile::StretchLoadedBitmap(CDC* dc, int x, int y, int width, int height) {
  if (!dc || !t_loaded.bLoaded) return 0;
  // The section's block begins with the header and table and holds the rows from iPixelOffset on,
  // so one pointer serves as both the info and the base of the bits.
  if (const CDibSection* section = t_loaded.pSection.get()) {
    const CDibLayout layout = CDibLayout::Of(*section->GetHeader());
    const uint8_t* block = section->GetBlockData();
    return dc->StretchDIBits(x, y, width, height, 0, 0, t_loaded.Width(), t_loaded.Height(),
                             block + layout.iPixelOffset, size_t(layout.iImageSize),
                             reinterpret_cast<const BITMAPINFO*>(block), size_t(layout.iPixelOffset), DIB_RGB_COLORS,
                             SRCCOPY);
  }
  return dc->StretchDIBits(x, y, width, height, 0, 0, t_loaded.Width(), t_loaded.Height(), t_loaded.vBits.data(),
                           t_loaded.vBits.size(), t_loaded.Info(), t_loaded.vInfo.size(), DIB_RGB_COLORS, SRCCOPY);
}

int VMBitmapFile::PrintBitmapFile(PageDrawState& state) {
  if (!state.pDC || !LoadBitmapFile(state.sText.c_str())) return 0;
  // StretchLoadedBitmap wants a size, not edges: left 100 and right 400 become width 300. The
  // caller's state is changed by this.
  state.iRight -= state.iLeft;
  state.iBottom -= state.iTop;
  // Like every other printer primitive, the bitmap is moved by the page offset, so that it
  // stays where the text around it is.
  const int left = state.iLeft + state.iHorzOffset;
  int32_t bounds[4] = {left, state.iTop, state.iRight, state.iBottom};
  state.pDC->Escape(SET_BOUNDS, int32_t(sizeof bounds), bounds, nullptr);
  StretchLoadedBitmap(state.pDC, left, state.iTop, state.iRight, state.iBottom);
  FreeBitmap();
  return 1;
}

int VMBitmapFile::PrintLoadedBitmap(PageDrawState& state) {
  if (!state.pDC) return 0;
  // A bitmap that is already loaded is drawn whatever file the state names; to switch files, call
  // LoadBitmapFile or FreeBitmap first.
  if (!t_loaded.bLoaded && !LoadBitmapFile(state.sText.c_str())) return 0;
  const int left = state.iLeft + state.iHorzOffset;
  int32_t bounds[4] = {left, state.iTop, t_loaded.Width(), t_loaded.Height()};
  state.pDC->Escape(SET_BOUNDS, int32_t(sizeof bounds), bounds, nullptr);
  StretchLoadedBitmap(state.pDC, left, state.iTop, t_loaded.Width(), t_loaded.Height());
  return 1;
}
