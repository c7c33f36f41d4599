#pragma once
// A copy of a bitmap with exact colours replaced: each (from, to) pair turns every pixel (or,
// for a picture with a colour table, every table entry) of colour from into to. Used to put a
// button's bitmap on the button face. The first matching pair wins; no pairs give a plain copy.

#include <memory>
#include <utility>
#include <vector>

#include "gdi/DibData.h"

using ColorMap = std::vector<std::pair<COLORREF, COLORREF>>;

std::shared_ptr<CDibData> CreateMappedBitmap(const CDibData& source, const ColorMap& map);
