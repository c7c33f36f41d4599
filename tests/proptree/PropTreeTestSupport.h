#pragma once
// What the property-tree tests share: the recording host, the debug output read back, and
// pixel helpers for grabs.
#include <QImage>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../common/RecordingHost.h"
#include "gdi/Color.h"

CRecordingHost& TestHost();
const std::string& DebugOutputPath();
std::string ReadDebugOutput();
void ClearDebugOutput();

// The pixel of an image as a COLORREF.
inline COLORREF PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}
