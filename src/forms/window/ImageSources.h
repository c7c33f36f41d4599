#pragma once
// Where an image control of a form takes its picture from. The resource source reads a
// bitmap the application carries in its Qt resources (":/forms/bitmaps/ID.bmp"); an
// unknown id leaves the bitmap empty. The file sources load nothing, and neither does the
// source given for the system-file kind: such a control shows only its face.
#include <memory>

#include "formctl/XMLFormBMPImage.h"

class CXMLFormResourceImageSource : public CXMLFormImageSource {
 public:
  CXMLFormResourceImageSource(uint32_t imageKind, int32_t resourceId)
      : CXMLFormImageSource(imageKind), m_iResourceId(resourceId) {}
  bool Load(CBitmap& bitmap) override;
  int32_t GetResourceId() const { return m_iResourceId; }

 private:
  int32_t m_iResourceId;
};

class CXMLFormLocalFileImageSource : public CXMLFormImageSource {
 public:
  using CXMLFormImageSource::CXMLFormImageSource;
  bool Load(CBitmap&) override { return false; }
};

class CXMLFormNetworkFileImageSource : public CXMLFormImageSource {
 public:
  using CXMLFormImageSource::CXMLFormImageSource;
  bool Load(CBitmap&) override { return false; }
};

class CXMLFormEmptyImageSource : public CXMLFormImageSource {
 public:
  using CXMLFormImageSource::CXMLFormImageSource;
  bool Load(CBitmap&) override { return false; }
};

// The source for a description's image source code (0 resource, 1 local file, 2 network
// file, anything else the empty source).
std::unique_ptr<CXMLFormImageSource> MakeFormImageSource(int32_t source, uint32_t imageKind, int32_t resourceId);
