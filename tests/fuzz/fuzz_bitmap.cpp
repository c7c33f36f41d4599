// Feeds arbitrary bytes to the bitmap-file loader as a bitmap file, and what it accepts to
// the decoder and a device context, as a page would draw it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gdi/RecordingDC.h"
#include "runtime/print/VMBitmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadedBitmap bitmap;
  std::string error;
  if (!VMBitmapFile::ReadBitmap(data, size, bitmap, &error)) return 0;
  CDibPixels pixels;
  BITMAPINFOHEADER header = bitmap.Header();
  DecodeDib(header, bitmap.vInfo.data() + kBitmapInfoHeaderSize, bitmap.vInfo.size() - kBitmapInfoHeaderSize,
            bitmap.vBits.data(), bitmap.vBits.size(), pixels, &error);
  CRecordingDC dc;
  dc.StretchDIBits(0, 0, 100, 100, 0, 0, bitmap.Width(), bitmap.Height(), bitmap.vBits.data(), bitmap.vBits.size(),
                   bitmap.Info(), bitmap.vInfo.size(), DIB_RGB_COLORS, SRCCOPY);
  // A part of the bitmap, mirrored.
  dc.StretchDIBits(100, 0, -50, 50, 1, 1, bitmap.Width() / 2, -bitmap.Height() / 2, bitmap.vBits.data(),
                   bitmap.vBits.size(), bitmap.Info(), bitmap.vInfo.size(), DIB_RGB_COLORS, SRCCOPY);
  return 0;
}
