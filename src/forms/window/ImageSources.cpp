/*
 * Turns a description's source code into an image source object, never a null one, and loads
 * resource bitmaps by way of a file on disk. The resource id matters for source 0 alone.
 */
#include "forms/window/ImageSources.h"

#include <QFile>
#include <QTemporaryFile>

bool CXMLFormResourceImageSource::Load(CBitmap& bitmap) {
  QFile resource(QStringLiteral(":/forms/bitmaps/%1.bmp").arg(m_iResourceId));
  if (!resource.open(QIODevice::ReadOnly)) return false;
  // The bitmap loader reads files; a resource goes through a private temporary copy.
  QTemporaryFile copy;
  if (!copy.open()) return false;
  copy.write(resource.readAll());
  // The loader opens the copy by its name, so bytes still in the write buffer have to reach the
  // file first. The copy is deleted when this function returns.
  copy.flush();
  return bitmap.LoadFromFile(copy.fileName().toStdString());
}

std::unique_ptr<CXMLFormImageSource> MakeFormImageSource(int32_t source, uint32_t imageKind, int32_t resourceId) {
  switch (source) {
    case 0:
      return std::make_unique<CXMLFormResourceImageSource>(imageKind, resourceId);
    case 1:
      return std::make_unique<CXMLFormLocalFileImageSource>(imageKind);
    case 2:
      return std::make_unique<CXMLFormNetworkFileImageSource>(imageKind);
    default:
      return std::make_unique<CXMLFormEmptyImageSource>(imageKind);
  }
}
