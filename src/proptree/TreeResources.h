#pragma once
// The property tree's pictures, from one place: icons are ":/icons/<id>.png", scaled to the
// size asked; bitmaps are ":/bitmaps/<id>.bmp", read as .bmp files. A missing or malformed
// picture gives null (callers then draw without it).

#include <QImage>
#include <QString>

#include <memory>

#include "gdi/DibData.h"

std::shared_ptr<CDibData> LoadBitmapFile(const QString& path);
std::shared_ptr<CDibData> LoadTreeBitmap(int id);
QImage LoadTreeIcon(int id, int width, int height);
