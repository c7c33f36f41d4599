#pragma once
// Pixel helpers for tests that draw on a QImage.
#include <QImage>

#include <cstdint>

// A white RGB image of 96 dots per inch.
inline QImage WhiteImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  return image;
}

// The pixel as 0xRRGGBB.
inline uint32_t Rgb(const QImage& image, int x, int y) { return uint32_t(image.pixel(x, y)) & 0xFFFFFF; }

inline bool IsDark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 96; }
inline bool IsLight(uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) > 3 * 200; }

// The bounding box of the pixels a predicate picks inside a region (empty when none).
template <typename Pick>
QRect Bounds(const QImage& image, const QRect& region, Pick pick) {
  int left = region.right() + 1, top = region.bottom() + 1, right = region.left() - 1, bottom = region.top() - 1;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (pick(Rgb(image, x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < left) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Runs of one colour along a row between x0 and x1: how often the colour changes.
inline int Transitions(const QImage& image, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0 + 1; x < x1; ++x)
    if (Rgb(image, x, y) != Rgb(image, x - 1, y)) ++n;
  return n;
}

template <typename Pick>
int CountPixels(const QImage& image, const QRect& region, Pick pick) {
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (pick(Rgb(image, x, y))) ++n;
  return n;
}
