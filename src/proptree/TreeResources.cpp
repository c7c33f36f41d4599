/*
 * Loads bitmaps from a file path, and the tree's bitmaps and icons by number from the program's Qt
 * resources. A bitmap that cannot be opened, read or attached gives null, and an icon that cannot
 * be loaded gives a null image.
 */
#include "proptree/TreeResources.h"

#include <QFile>

#include "gdi/DibFile.h"

std::shared_ptr<CDibData> LoadBitmapFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray bytes = file.readAll();
  uint32_t error = 0;
  DibBlockPtr block = ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &error);
  if (!block) return nullptr;
  auto dib = std::make_shared<CDibData>();
  if (!dib->Attach(std::move(block))) return nullptr;
  return dib;
}

std::shared_ptr<CDibData> LoadTreeBitmap(int id) {
  return LoadBitmapFile(QStringLiteral(":/bitmaps/%1.bmp").arg(id));
}

QImage LoadTreeIcon(int id, int width, int height) {
  QImage image(QStringLiteral(":/icons/%1.png").arg(id));
  if (image.isNull() || width <= 0 || height <= 0) return {};
  // Scaling ignores proportions: a 48 by 32 icon asked for at 16 by 16 is squeezed to fit.
  if (image.width() != width || image.height() != height)
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}
