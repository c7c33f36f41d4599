#pragma once
#include <memory>
// The octree colour quantizer: every colour is filed into a tree of depth up to the colour
// bits (at most 8) by the bits of its components; whenever the tree holds more leaves than
// allowed, the newest node of the deepest level with children is merged into one averaged
// leaf, so the tree never holds more than one leaf beyond the maximum. The palette is the
// leaves in depth-first order, averages truncated. No Qt; one thread per object.
#include <cstdint>

#include "gdi/Dib.h"

class CDibData;

struct QuantizerNode {
  bool bLeaf = false;
  uint32_t uPixels = 0;
  uint32_t uRed = 0, uGreen = 0, uBlue = 0;
  QuantizerNode* pChildren[8] = {};
  QuantizerNode* pNext = nullptr;  // the level's reducible list
};

class CQuantizer {
 public:
  // Colour bits above 8 count as 8.
  CQuantizer(uint32_t maxColors, uint32_t colorBits);
  virtual ~CQuantizer();
  CQuantizer(const CQuantizer&) = delete;
  CQuantizer& operator=(const CQuantizer&) = delete;

  // Files one colour; false (ERROR_OUTOFMEMORY, the tree still whole) when a node cannot be
  // made.
  bool AddColor(uint8_t red, uint8_t green, uint8_t blue);
  uint32_t GetLeafCount() const { return m_uLeafCount; }
  // Every pixel of a section, rows from the top in either storage order: palette depths by
  // their colours, 16 bits through the masks scaled to 8 bits, 24 bits as stored, 32 bits
  // through the masks (components wider than 8 bits brought to 8). False for another depth,
  // a compressed section (87) or no section (87).
  bool ScanBitmap(const std::shared_ptr<CDibData>& section);
  void FillPalette(RGBQUAD* entries) const;

  static int LowestSetBit(uint32_t mask);
  static int ScaleShift(uint32_t mask);

 protected:
  // Replaceable for tests of the out-of-memory path.
  virtual QuantizerNode* NewNode();

 private:
  bool MergeDeepestNode();
  static void FreeTree(QuantizerNode*& slot);
  static void CollectLeafColors(const QuantizerNode* node, RGBQUAD* entries, uint32_t* index);

  QuantizerNode* m_pRoot = nullptr;
  uint32_t m_uLeafCount = 0;
  QuantizerNode* m_pReducible[9] = {};
  uint32_t m_uMaxColors;
  uint32_t m_uColorBits;
};

class CDibQuantizer : public CQuantizer {
 public:
  using CQuantizer::CQuantizer;
  // Every pixel colour, rows from the top; false with ERROR_INVALID_PARAMETER (no DIB) or
  // ERROR_INVALID_HANDLE (an empty one).
  bool ScanDib(const CDibData* dib);
};
