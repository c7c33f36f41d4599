/*
 * Reduces the colours of a bitmap to a limited palette with an octree. The scans feed pixels to
 * AddColor, which walks down one level per colour bit and adds the pixel to a leaf; when there are
 * too many leaves, MergeDeepestNode folds a node's children into it. FillPalette, called after
 * scanning, writes the average colour of each leaf. Nothing here clears the tree between scans, so
 * images scanned in turn share one palette, and a scan that fails midway keeps what it had
 * counted.
 */
#include "gdi/Quantizer.h"

#include <new>

#include "gdi/DibData.h"
#include "platform/Win32Error.h"

// Components have 8 bits, so a deeper level would have none left to test.
CQuantizer::CQuantizer(uint32_t maxColors, uint32_t colorBits)
    : m_uMaxColors(maxColors), m_uColorBits(colorBits > 8 ? 8 : colorBits) {}

CQuantizer::~CQuantizer() { FreeTree(m_pRoot); }

QuantizerNode* CQuantizer::NewNode() { return new (std::nothrow) QuantizerNode(); }

bool CQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
  QuantizerNode** slot = &m_pRoot;
  for (uint32_t level = 0;; ++level) {
    if (!*slot) {
      QuantizerNode* node = NewNode();
      if (!node) {
        hx::SetLastError(hx::ERROR_OUTOFMEMORY);
        return false;
      }
      if (level == m_uColorBits) {
        node->bLeaf = true;
        ++m_uLeafCount;
      } else {
        // Interior nodes are listed by level so that a merge candidate is found without walking
        // the tree.
        node->pNext = m_pReducible[level];
        m_pReducible[level] = node;
      }
      *slot = node;
    }
    QuantizerNode* node = *slot;
    // A merged node is a leaf above full depth, so the walk can stop early and similar colours
    // join it.
    if (node->bLeaf) {
      ++node->uPixels;
      node->uRed += red;
      node->uGreen += green;
      node->uBlue += blue;
      break;
    }
    const uint8_t bit = uint8_t(0x80 >> level);
    // At level 0, red 0x80, green 0x00 and blue 0xFF give 4 + 0 + 1 = child 5.
    const int index = ((red & bit) ? 4 : 0) + ((green & bit) ? 2 : 0) + ((blue & bit) ? 1 : 0);
    slot = &node->pChildren[index];
  }
  // Merging a node with a single child frees no leaf, hence the loop; the break ends it when a
  // limit of 0 leaves just the root as a leaf.
  while (m_uLeafCount > m_uMaxColors)
    if (!MergeDeepestNode()) break;
  return true;
}

bool CQuantizer::MergeDeepestNode() {
  int level = int(m_uColorBits) - 1;
  while (level > 0 && !m_pReducible[level]) --level;
  if (level < 0 || !m_pReducible[level]) return false;
  // All deeper lists are empty here, so each child is already a leaf and its sums are complete.
  QuantizerNode* node = m_pReducible[level];
  m_pReducible[level] = node->pNext;
  uint32_t merged = 0;
  for (QuantizerNode*& child : node->pChildren) {
    if (!child) continue;
    node->uPixels += child->uPixels;
    node->uRed += child->uRed;
    node->uGreen += child->uGreen;
    node->uBlue += child->uBlue;
    FreeTree(child);
    ++merged;
  }
  node->bLeaf = true;
  m_uLeafCount -= merged ? merged - 1 : 0;
  if (!merged) ++m_uLeafCount;  // a node without children becomes one more leaf
  return true;
}

void CQuantizer::FreeTree(QuantizerNode*& slot) {
  if (!slot) return;
  for (QuantizerNode*& child : slot->pChildren) FreeTree(child);
  delete slot;
  slot = nullptr;
}

void CQuantizer::CollectLeafColors(const QuantizerNode* node, RGBQUAD* entries, uint32_t* index) {
  if (!node) return;
  if (node->bLeaf) {
    // A leaf has no pixels if AddColor ran out of memory below a new node and that childless node
    // was merged later; dividing by 1 then gives black.
    const uint32_t n = node->uPixels ? node->uPixels : 1;
    entries[*index] = RGBQUAD{uint8_t(node->uBlue / n), uint8_t(node->uGreen / n), uint8_t(node->uRed / n), 0};
    ++*index;
    return;
  }
  for (const QuantizerNode* child : node->pChildren) CollectLeafColors(child, entries, index);
}

// The array needs room for one entry per leaf; entries beyond the last leaf are left untouched.
void CQuantizer::FillPalette(RGBQUAD* entries) const {
  uint32_t index = 0;
  CollectLeafColors(m_pRoot, entries, &index);
}

int CQuantizer::LowestSetBit(uint32_t mask) {
  if (!mask) return -1;
  int bit = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++bit;
  }
  return bit;
}

// Counts the set bits by clearing the lowest each time: 0xF800 has 5, giving 3; a 10-bit mask
// gives -2.
int CQuantizer::ScaleShift(uint32_t mask) {
  int bits = 0;
  for (; mask; mask &= mask - 1) ++bits;
  return 8 - bits;
}

bool CQuantizer::ScanBitmap(const std::shared_ptr<CDibData>& section) {
  const BITMAPINFOHEADER* header = section ? section->GetHeader() : nullptr;
  if (!header || (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS)) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  const uint16_t bits = section->GetBitsPerPixel();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // A masked component to 8 bits: 16-bit components are scaled up, 32-bit ones only brought
  // down when their mask is wider than a byte.
  auto component = [bits](uint32_t value, uint32_t mask) {
    const int low = LowestSetBit(mask);
    // With mask 0xF800 the value 0xFFFF gives 31 here, then 31 << 3 = 248 at 16 bits.
    uint32_t c = low < 0 ? 0 : (value & mask) >> low;
    const int scale = ScaleShift(mask);
    if (scale < 0)
      c >>= -scale;
    else if (bits == 16)
      c <<= scale;
    return uint8_t(c & 0xFF);
  };
  for (int32_t y = 0; y < section->GetHeight(); ++y)
    for (int32_t x = 0; x < section->GetWidth(); ++x) {
      uint8_t r = 0, g = 0, b = 0;
      if (bits <= 8) {
        const COLORREF c = section->GetPixelColor(x, y);
        r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      } else {
        const uint32_t v = uint32_t(section->GetPixelValue(x, y));
        if (bits == 24) {
          r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
        } else {
          r = component(v, section->GetMask(0));
          g = component(v, section->GetMask(1));
          b = component(v, section->GetMask(2));
        }
      }
      if (!AddColor(r, g, b)) return false;
    }
  return true;
}

bool CDibQuantizer::ScanDib(const CDibData* dib) {
  if (!dib) {
    hx::SetLastError(hx::ERROR_INVALID_PARAMETER);
    return false;
  }
  if (dib->IsEmpty()) {
    hx::SetLastError(hx::ERROR_INVALID_HANDLE);
    return false;
  }
  for (int32_t y = 0; y < dib->GetHeight(); ++y)
    for (int32_t x = 0; x < dib->GetWidth(); ++x) {
      const COLORREF c = dib->GetPixelColor(x, y);
      if (!AddColor(GetRValue(c), GetGValue(c), GetBValue(c))) return false;
    }
  return true;
}
