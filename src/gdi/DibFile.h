#pragma once
// .bmp files as packed bitmap blocks (see DibData.h): the 14-byte file header ("BM", file
// size, reserved, the offset of the bits), a 40-byte info header, masks and colour table,
// then the bits at the file's offset, a gap before them allowed. A run-length-compressed
// file is uncompressed (pixels it skips are 0) and its header becomes BI_RGB with the
// uncompressed size. Core (12-byte) and V4/V5 headers, an offset inside the header or past
// the end and rows that do not fit give none with ERROR_INVALID_PARAMETER. Files are read
// whole, regular files only, up to 256 MiB. No Qt.
#include <cstdint>
#include <string>

#include "gdi/DibData.h"

constexpr size_t kMaxDibFileSize = size_t(256) << 20;

// The block of a file's bytes; none with *error set (87) when they are no usable bitmap.
DibBlockPtr ReadDibFileBytes(const uint8_t* data, size_t size, uint32_t* error);
// The same for a file (ERROR_FILE_NOT_FOUND and the like when it cannot be read).
DibBlockPtr ReadDibFile(const std::string& path, uint32_t* error);
// The file bytes of a packed block ("BM", file size, 0, pixel offset, then the block).
std::string WriteDibFileBytes(const CDibData& dib);
