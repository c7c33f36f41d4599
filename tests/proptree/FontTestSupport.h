/*
 * Keeps font families in a vector and answers the catalog queries from it, so tests see the same
 * faces whatever is installed. Families are handed out in the order they were added, while styles
 * and raster cells are looked up by exact name and come back empty for an unknown one. The filling
 * function loads the shared table, whose order matters to the face list test.
 */
#pragma once
// A font catalog of tables for the font tests, enumerating in its own order.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ui/ShellSeams.h"

class CFakeFontCatalog : public hx::ui::IFontCatalog {
 public:
  struct Family {
    std::string name;
    uint32_t type;
    uint8_t charset;
    std::vector<hx::ui::FontStyleEntry> styles;
    // Pairs of height and internal leading; empty for a face without raster sizes.
    std::vector<hx::ui::FontRasterCell> cells;
  };
  std::vector<Family> families;

  void Add(const std::string& name, uint32_t type, std::vector<hx::ui::FontStyleEntry> styles,
           std::vector<hx::ui::FontRasterCell> cells = {}, uint8_t charset = 0) {
    families.push_back({name, type, charset, std::move(styles), std::move(cells)});
  }
  // The LOGFONT name is cut to kFaceNameSize - 1 characters while sFamily keeps the full name, so
  // a reader can still tell that a name was too long.
  std::vector<hx::ui::FontFamilyEntry> Families() override {
    std::vector<hx::ui::FontFamilyEntry> out;
    for (const Family& f : families) {
      hx::ui::FontFamilyEntry e;
      e.lf.lfHeight = -13;
      e.lf.lfWeight = 400;
      e.lf.lfCharSet = f.charset;
      std::strncpy(e.lf.lfFaceName, f.name.c_str(), kFaceNameSize - 1);
      e.uType = f.type;
      e.sFamily = f.name;
      out.push_back(e);
    }
    return out;
  }
  // Points into the vector, so a later Add can invalidate the result. With duplicate names the
  // first one wins.
  const Family* Find(const std::string& name) const {
    for (const Family& f : families)
      if (f.name == name) return &f;
    return nullptr;
  }
  std::vector<hx::ui::FontStyleEntry> Styles(const std::string& family) override {
    const Family* f = Find(family);
    return f ? f->styles : std::vector<hx::ui::FontStyleEntry>{};
  }
  std::vector<int32_t> RasterSizes(const std::string&) override { return {}; }
  std::vector<hx::ui::FontRasterCell> RasterCells(const std::string& family) override {
    const Family* f = Find(family);
    return f ? f->cells : std::vector<hx::ui::FontRasterCell>{};
  }
};

inline std::vector<hx::ui::FontStyleEntry> FourStyles() {
  return {{"Regular", 400, false}, {"Bold", 700, false}, {"Italic", 400, true}, {"Bold Italic", 700, true}};
}

// The fake every font test uses: the Part's cases in one table.
inline void FillTestCatalog(CFakeFontCatalog& c) {
  // Must stay ahead of "Test Sans", which is left out because this longer name is already listed.
  c.Add("Test Sans Bold", hx::ui::TRUETYPE_FONTTYPE, {{"Bold", 700, false}});
  c.Add("Test Sans", hx::ui::TRUETYPE_FONTTYPE, FourStyles());  // begins a listed name: left out
  c.Add("Test Serif", hx::ui::TRUETYPE_FONTTYPE, FourStyles());
  c.Add("Only Bold", hx::ui::TRUETYPE_FONTTYPE, {{"Bold", 700, false}});
  // The repeated {16, 3} is there to show that equal heights give one size entry.
  c.Add("Fixed Raster", hx::ui::RASTER_FONTTYPE, {{"Regular", 400, false}}, {{16, 3}, {13, 3}, {16, 3}});
  c.Add("Vector Face", 0, {{"Regular", 400, false}});
  c.Add("Symbols", hx::ui::TRUETYPE_FONTTYPE, FourStyles(), {}, 2);
  c.Add("A Family Name Far Too Long For The Face", hx::ui::TRUETYPE_FONTTYPE, FourStyles());
}
