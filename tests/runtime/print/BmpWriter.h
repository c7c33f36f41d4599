#pragma once
// Builds bitmap files in memory for the tests: any of the bit counts, with or without the
// file header, with a 40-byte info header or a 12-byte core header, bit-field masks.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct BmpSpec {
  int32_t iWidth = 4;
  int32_t iHeight = 4;  // < 0: rows stored top-down
  uint16_t uBits = 24;
  bool bFileHeader = true;
  bool bCoreHeader = false;
  uint32_t uCompression = 0;
  std::vector<uint32_t> vPalette;  // 0xRRGGBB entries
  std::vector<uint32_t> vMasks;    // red, green, blue masks for bit fields
  // The value of pixel (x, y), y counted from the top: a palette index, or 0xRRGGBB (24 and
  // 32 bits), or the raw 16-bit value.
  std::function<uint32_t(int, int)> fnPixel = [](int, int) { return 0u; };
};

inline void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> BuildBmp(const BmpSpec& spec) {
  std::vector<uint8_t> header, table, bits;
  const int32_t rows = spec.iHeight < 0 ? -spec.iHeight : spec.iHeight;
  if (spec.bCoreHeader) {
    PutLE(header, 12, 4);
    PutLE(header, uint32_t(spec.iWidth), 2);
    PutLE(header, uint32_t(rows), 2);
    PutLE(header, 1, 2);
    PutLE(header, spec.uBits, 2);
    for (uint32_t c : spec.vPalette) {
      table.push_back(uint8_t(c));
      table.push_back(uint8_t(c >> 8));
      table.push_back(uint8_t(c >> 16));
    }
  } else {
    PutLE(header, 40, 4);
    PutLE(header, uint32_t(spec.iWidth), 4);
    PutLE(header, uint32_t(spec.iHeight), 4);
    PutLE(header, 1, 2);
    PutLE(header, spec.uBits, 2);
    PutLE(header, spec.uCompression, 4);
    PutLE(header, 0, 4);  // image size: computed by the reader
    PutLE(header, 3780, 4);
    PutLE(header, 3780, 4);
    PutLE(header, uint32_t(spec.vPalette.size()), 4);
    PutLE(header, 0, 4);
    for (uint32_t m : spec.vMasks) PutLE(table, m, 4);
    for (uint32_t c : spec.vPalette) PutLE(table, c & 0xFFFFFF, 4);
  }
  const int stride = ((spec.iWidth * spec.uBits + 31) / 32) * 4;
  bits.assign(size_t(stride) * size_t(rows), 0);
  for (int32_t stored = 0; stored < rows; ++stored) {
    const int y = spec.iHeight < 0 ? stored : rows - 1 - stored;
    uint8_t* row = bits.data() + size_t(stored) * size_t(stride);
    for (int x = 0; x < spec.iWidth; ++x) {
      uint32_t v = spec.fnPixel(x, y);
      switch (spec.uBits) {
        case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= uint8_t((v & 0xF) << ((x % 2) ? 0 : 4)); break;
        case 8: row[x] = uint8_t(v); break;
        case 16: row[x * 2] = uint8_t(v); row[x * 2 + 1] = uint8_t(v >> 8); break;
        case 24: row[x * 3] = uint8_t(v); row[x * 3 + 1] = uint8_t(v >> 8); row[x * 3 + 2] = uint8_t(v >> 16); break;
        default: row[x * 4] = uint8_t(v); row[x * 4 + 1] = uint8_t(v >> 8); row[x * 4 + 2] = uint8_t(v >> 16); break;
      }
    }
  }
  std::vector<uint8_t> file;
  if (spec.bFileHeader) {
    const uint32_t offset = uint32_t(14 + header.size() + table.size());
    PutLE(file, 0x4D42, 2);
    PutLE(file, uint32_t(offset + bits.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, offset, 4);
  }
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), table.begin(), table.end());
  file.insert(file.end(), bits.begin(), bits.end());
  return file;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

inline void SetLE32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
}
