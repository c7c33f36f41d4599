// The .bmp reader and the conversions against real peers: PIL and ImageMagick write the
// fixtures (1, 4, 8, 24 and 32 bits, RLE8, odd widths), PIL reads back what we write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/TempFolder.h"
#include "gdi/DibFile.h"

namespace {

// Debian's interpreter, which has PIL (the one on PATH may not).
constexpr const char* kPython = "/usr/bin/python3";

// std::system hands back the command's exit status, so a missing program, a Python exception or a
// failed link in an && chain all come out as false.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A file that cannot be opened gives an empty string and no error; the callers notice it by the
// sizes they assert, at least 54 bytes for a bitmap and 15 pixels for PIL's listing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// PIL's reading of a file: "w h" then one "r g b" line per pixel, rows from the top.
std::vector<COLORREF> PilPixels(const std::string& folder, const std::string& file, int* w, int* h) {
  const std::string script = folder + "/read.py";
  {
    // The inner block closes the stream before Python starts; otherwise the script could still sit
    // in the buffer and be run empty or cut short.
    std::ofstream out(script);
    out << "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGB')\n"
           "print(im.size[0], im.size[1])\n"
           "for y in range(im.size[1]):\n  for x in range(im.size[0]):\n    print(*im.getpixel((x,y)))\n";
  }
  const std::string text = folder + "/pixels.txt";
  // On failure w and h stay as the caller set them and the list is empty, which the callers' check
  // for 15 pixels catches.
  if (!Shell(std::string(kPython) + " " + script + " " + folder + "/" + file + " > " + text)) return {};
  std::istringstream in(ReadText(text));
  in >> *w >> *h;
  std::vector<COLORREF> pixels;
  int r, g, b;
  while (in >> r >> g >> b) pixels.push_back(RGB(uint8_t(r), uint8_t(g), uint8_t(b)));
  return pixels;
}

class DibPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string script = folder.Path() + "/make.py";
    {
      std::ofstream out(script);
      // Five pixels across make the rows need padding: 15 bytes become 16 at 24 bits. The largest
      // components are 160, 120 and 120 at (4,2), so nothing overflows a byte, and the 15 distinct
      // colours fit a 256-entry palette.
      out << "from PIL import Image\nw,h=5,3\nim=Image.new('RGB',(w,h))\n"
             "for y in range(h):\n  for x in range(w): im.putpixel((x,y),(x*40,y*60,(x+y)*20))\n"
             "im.save('rgb24.bmp'); im.convert('RGBA').save('rgba32.bmp'); im.convert('P').save('p8.bmp')\n"
             "im.convert('1').save('one.bmp')\n";
    }
    ASSERT_TRUE(Shell("cd " + folder.Path() + " && " + kPython + " make.py")) << "PIL missing: scripts/install-deps.sh";
    ASSERT_TRUE(Shell("cd " + folder.Path() +
                    " && convert rgb24.bmp -type Palette -colors 16 -depth 4 BMP3:four.bmp"
                    " && convert rgb24.bmp -type Palette -compress RLE BMP3:rle8.bmp"))
        << "ImageMagick missing: scripts/install-deps.sh";
  }
  // Null stands both for a file the reader refused and for a block that Attach refused; the error
  // code is dropped. The block moves into the returned object.
  std::unique_ptr<CDibData> Load(const std::string& file) {
    uint32_t error = 0;
    DibBlockPtr block = ReadDibFile(folder.Path() + "/" + file, &error);
    auto dib = std::make_unique<CDibData>();
    if (!block || !dib->Attach(std::move(block))) return nullptr;
    return dib;
  }
  static COLORREF Known(int x, int y) { return RGB(uint8_t(x * 40), uint8_t(y * 60), uint8_t((x + y) * 20)); }
  hxtest::TempFolder folder{"hxdibpeer"};
};

TEST_F(DibPeers, EveryFixtureLoadsWithItsColours) {
  struct Case {
    const char* file;
    uint16_t bits;
    bool exact;  // the fixture holds the known colours themselves
  };
  const Case cases[] = {{"rgb24.bmp", 24, true}, {"rgba32.bmp", 32, true}, {"four.bmp", 4, false},
                        {"rle8.bmp", 8, true},   {"p8.bmp", 8, false},     {"one.bmp", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadText(folder.Path() + "/" + c.file);
    ASSERT_GE(bytes.size(), 54u);
    // Byte 28 is the low byte of the bit count: 14 bytes of file header plus offset 14 in the info
    // header. Checking it shows that the peer wrote the depth this case is meant to cover.
    ASSERT_EQ(uint8_t(bytes[28]), c.bits) << "fixture header";
    auto dib = Load(c.file);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->GetBitsPerPixel(), c.bits);
    // Holds for rle8.bmp as well: the reader must have expanded the runs by now.
    EXPECT_EQ(dib->GetHeader()->biCompression, uint32_t(BI_RGB));
    int w = 0, h = 0;
    const std::vector<COLORREF> pil = PilPixels(folder.Path(), c.file, &w, &h);
    ASSERT_EQ(pil.size(), 15u) << "PIL's reading";
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        if (c.exact) EXPECT_EQ(dib->GetPixelColor(x, y), Known(x, y)) << x << "," << y;
        EXPECT_EQ(dib->GetPixelColor(x, y), pil[size_t(y * 5 + x)]) << "PIL " << x << "," << y;
      }
  }
}

TEST_F(DibPeers, ConversionsReadBackInPil) {
  auto source = Load("rgb24.bmp");
  ASSERT_NE(source, nullptr);
  auto eight = source->ConvertFormat(8, false);
  ASSERT_NE(eight, nullptr);
  // Made from the 8-bit picture, not from the source, so this checks a chain of two conversions.
  // Its colours are compared with PIL's reading of them, not with the known ones.
  auto four = eight->ConvertFormat(4, true);
  ASSERT_NE(four, nullptr);
  // Up to 256 colours survive 8 bits exactly.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(eight->GetPixelColor(x, y), Known(x, y));
  for (auto* dib : {eight.get(), four.get()}) {
    const std::string name = "out" + std::to_string(dib->GetBitsPerPixel()) + ".bmp";
    {
      std::ofstream out(folder.Path() + "/" + name, std::ios::binary);
      out << WriteDibFileBytes(*dib);
    }
    int w = 0, h = 0;
    const std::vector<COLORREF> pil = PilPixels(folder.Path(), name, &w, &h);
    ASSERT_EQ(pil.size(), 15u) << name;
    EXPECT_EQ(w, 5);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pil[size_t(y * 5 + x)], dib->GetPixelColor(x, y)) << name;
  }
}

}  // namespace
