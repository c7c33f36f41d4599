// The image control and the .bmp reader: placement, drawing through the device context,
// icons, grey icons, the embossed look, kinds, and files made byte by byte.
#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <fstream>
#include <memory>

#include "../common/TempFolder.h"
#include "DibTestSupport.h"
#include "FormTestSupport.h"
#include "formctl/XMLFormBMPImage.h"
#include "gdi/DibFile.h"
#include "platform/Win32Error.h"
#include "ui/QtDC.h"

namespace {

// Checks the image control by painting it into a picture in memory and reading single pixels, and
// checks the .bmp reader and writer on bytes held in strings. Picture builds a filled bitmap,
// which goes into a control through SetImage or through an image source, and Paint draws the
// control over the button face so that pixels it leaves alone can be recognised. The file tests
// write a bitmap to bytes, change or keep them, and read them back. A few tests build the bytes by
// hand or use real files and a real widget.
std::shared_ptr<CDibData> Picture(int bits, int32_t w, int32_t h, COLORREF fill) {
  const BITMAPINFOHEADER header = DibHeader(bits, w, h);
  auto dib = std::make_shared<CDibData>();
  EXPECT_TRUE(dib->Attach(MakeDibBlock(header)));
  if (bits == 1) {
    // One-bit pixels are indexes into this table, so black and white must be in place before
    // colours are set below.
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    dib->SetColorTable(0, 2, bw);
  }
  // Asks the bitmap for its height because h may be negative for top-down rows: -2 still means two
  // rows to fill.
  for (int32_t y = 0; y < dib->GetHeight(); ++y)
    for (int32_t x = 0; x < w; ++x) dib->SetPixelColor(x, y, fill);
  return dib;
}

// Loads its picture from a file. An empty path fails without a file being opened.
class FileSource : public CXMLFormImageSource {
 public:
  FileSource(uint32_t kind, std::string path) : CXMLFormImageSource(kind), m_strPath(std::move(path)) {}
  bool Load(CBitmap& bitmap) override { return !m_strPath.empty() && bitmap.LoadFromFile(m_strPath); }

 private:
  std::string m_strPath;
};

QImage Paint(CXMLFormBMPImage& control, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::black);
  CQtDC dc(&image);
  // Covers the black start colour, so a pixel of SysColor(15) later means that the control drew
  // nothing there.
  dc.FillSolidRect(CRect(0, 0, w, h), SysColor(15));
  control.DrawImage(dc, CRect(0, 0, w, h));
  dc.EndDoc();
  return image;
}

TEST(ImageControl, Placement) {
  // The centred place is (100 - 10) / 2 = 45 across and (50 - 10) / 2 = 20 down.
  EXPECT_EQ(CXMLFormBMPImage::PlaceImage(CRect(0, 0, 100, 50), CSize(10, 10), XMLFORM_IMAGE_CENTER),
            CRect(45, 20, 55, 30));
  EXPECT_EQ(CXMLFormBMPImage::PlaceImage(CRect(0, 0, 100, 50), CSize(10, 10), 0), CRect(0, 0, 10, 10));
  EXPECT_EQ(CXMLFormBMPImage::PlaceImage(CRect(0, 0, 100, 50), CSize(10, 10), XMLFORM_IMAGE_STRETCH),
            CRect(0, 0, 100, 50));
  // Style 100: stretched to the area, at the centred place of the picture's own size.
  EXPECT_EQ(CXMLFormBMPImage::PlaceImage(CRect(0, 0, 100, 50), CSize(10, 10), 100), CRect(45, 20, 145, 70));
  // Centring would give (10 - 40) / 2 = -15; a picture larger than its area starts at 0 instead.
  EXPECT_EQ(CXMLFormBMPImage::PlaceImage(CRect(0, 0, 10, 10), CSize(40, 40), XMLFORM_IMAGE_CENTER).left, 0);
}

TEST(ImageControl, CentredPictureAndStyle100) {
  CXMLFormBMPImage control(nullptr, nullptr, XMLFORM_IMAGE_CENTER);
  ASSERT_TRUE(control.SetImage(CImageHandle{Picture(24, 10, 10, RGB(255, 0, 0)), nullptr}, XMLFORM_IMAGE_BITMAP));
  EXPECT_EQ(control.GetImageSize(), CSize(10, 10));
  QImage image = Paint(control, 100, 50);
  // Right and bottom edges are exclusive, so the picture covers x from 45 to 54 and y from 20 to
  // 29. The pixels just outside must keep the background.
  EXPECT_EQ(PixelAt(image, 45, 20), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, 54, 29), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, 44, 20), SysColor(15));
  EXPECT_EQ(PixelAt(image, 55, 29), SysColor(15));
  EXPECT_EQ(PixelAt(image, 54, 30), SysColor(15));

  CXMLFormBMPImage form(nullptr, nullptr, 100);
  form.SetImage(CImageHandle{Picture(24, 10, 10, RGB(0, 0, 255)), nullptr}, XMLFORM_IMAGE_BITMAP);
  image = Paint(form, 100, 50);
  EXPECT_EQ(PixelAt(image, 44, 30), SysColor(15));
  EXPECT_EQ(PixelAt(image, 45, 20), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(image, 99, 49), RGB(0, 0, 255));  // clipped at the area
}

TEST(ImageControl, KindsAndIcons) {
  CXMLFormBMPImage control(nullptr, nullptr, 0);
  const std::string path = QDir::tempPath().toStdString() + "/hx-debug-output.txt";
  // Removes the output of an earlier run, which could otherwise satisfy the search below.
  std::remove(path.c_str());
  // Sends the debug output to the file for the two refused calls; the variable is unset again
  // before the file is read.
  setenv("HALVEX_DEBUG_OUTPUT", path.c_str(), 1);
  CImageHandle bitmap{Picture(24, 4, 4, RGB(1, 2, 3)), nullptr};
  // Two ways to name the kind wrongly: both kinds at once here, and a flag that names neither in
  // the next call.
  EXPECT_FALSE(control.SetImage(bitmap, XMLFORM_IMAGE_BITMAP | XMLFORM_IMAGE_ICON));
  EXPECT_FALSE(control.SetImage(bitmap, XMLFORM_IMAGE_OWNED));
  unsetenv("HALVEX_DEBUG_OUTPUT");
  std::ifstream in(path);
  std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("CXMLFormBMPImage::SetImage() : Must specify either XMLFORM_IMAGE_BITMAP or XMLFORM_IMAGE_ICON"),
            std::string::npos);
  // An empty handle is accepted without a kind, unlike the picture before.
  EXPECT_TRUE(control.SetImage(CImageHandle{}, 0));
  // A bitmap handed over as an icon is none: no size, nothing drawn.
  EXPECT_TRUE(control.SetImage(bitmap, XMLFORM_IMAGE_ICON));
  EXPECT_EQ(control.GetImageSize(), CSize(0, 0));
  EXPECT_EQ(PixelAt(Paint(control, 8, 8), 1, 1), SysColor(15));

  // A monochrome icon of 32 by 64 mask pixels is 32 by 32.
  auto icon = std::make_shared<CIcon>();
  // Without a colour bitmap the mask holds two halves, one above the other, so the icon's height
  // is 64 / 2 = 32.
  icon->pMask = Picture(1, 32, 64, RGB(0, 0, 0));
  EXPECT_TRUE(control.SetImage(CImageHandle{nullptr, icon}, XMLFORM_IMAGE_ICON));
  EXPECT_EQ(control.GetImageSize(), CSize(32, 32));

  // A colour icon drawn grey: (200, 100, 50) becomes grey 124.
  auto colourIcon = std::make_shared<CIcon>();
  // With a colour bitmap the mask has the icon's own size. Its black pixels mark the places where
  // the colour is drawn.
  colourIcon->pMask = Picture(1, 4, 4, RGB(0, 0, 0));
  colourIcon->pColor = Picture(24, 4, 4, RGB(200, 100, 50));
  CXMLFormBMPImage grey(nullptr, nullptr, XMLFORM_IMAGE_GREY_ICON);
  ASSERT_TRUE(grey.SetImage(CImageHandle{nullptr, colourIcon}, XMLFORM_IMAGE_ICON));
  // The usual brightness weights give 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, so 124 in
  // all three channels.
  EXPECT_EQ(PixelAt(Paint(grey, 8, 8), 2, 2), RGB(124, 124, 124));
  CXMLFormBMPImage plain(nullptr, nullptr, 0);
  plain.SetImage(CImageHandle{nullptr, colourIcon}, XMLFORM_IMAGE_ICON);
  EXPECT_EQ(PixelAt(Paint(plain, 8, 8), 2, 2), RGB(200, 100, 50));
  // The icon is 4 by 4 and not stretched, so (5, 5) lies outside it.
  EXPECT_EQ(PixelAt(Paint(plain, 8, 8), 5, 5), SysColor(15));
}

TEST(ImageControl, EmbossedLook) {
  CXMLFormBMPImage control(nullptr, nullptr, XMLFORM_IMAGE_DISABLED);
  auto dib = Picture(24, 6, 6, RGB(255, 255, 255));
  // The dark pixel is the shape to emboss. The white around it is left out, which is why (4, 4)
  // shows the background although the picture covers it.
  dib->SetPixelColor(2, 2, RGB(0, 0, 0));
  ASSERT_TRUE(control.SetImage(CImageHandle{dib, nullptr}, XMLFORM_IMAGE_BITMAP));
  QImage image = Paint(control, 10, 10);
  EXPECT_EQ(PixelAt(image, 2, 2), SysColor(16));  // shadow at the place
  EXPECT_EQ(PixelAt(image, 3, 3), SysColor(20));  // highlight one right and down
  EXPECT_EQ(PixelAt(image, 4, 4), SysColor(15));
}

// Writes the bitmap as a file, optionally with filler between the headers and the pixels, so a
// reader must follow the stored offset instead of assuming that the pixels come directly after the
// headers.
std::string FileBytes(const CDibData& dib, uint32_t gap) {
  std::string bytes = WriteDibFileBytes(dib);
  if (gap) {
    const CDibLayout layout = CDibLayout::Of(*dib.GetHeader());
    // The 14 bytes are the file header, which the layout does not count. For 24 bits the pixels
    // start at 14 + 40 = 54, and a gap of 6 moves them to 60.
    bytes.insert(14 + size_t(layout.iPixelOffset), std::string(gap, '\x55'));
    const uint32_t offset = uint32_t(14 + layout.iPixelOffset + gap);
    // The pixel offset is stored at byte 10, low byte first; the plain copy relies on a
    // little-endian machine.
    std::memcpy(&bytes[10], &offset, 4);
  }
  return bytes;
}

TEST(DibFile, ReadsWhatItWritesAndRefusesLies) {
  // A row of three pixels takes 9 bytes, padded to 12, so the file without a gap has 14 + 40 + 2 *
  // 12 = 78 bytes. The spoiled cases below are measured against this.
  auto dib = Picture(24, 3, 2, RGB(10, 20, 30));
  dib->SetPixelColor(2, 1, RGB(7, 8, 9));
  for (uint32_t gap : {0u, 6u}) {
    const std::string bytes = FileBytes(*dib, gap);
    uint32_t error = 0;
    DibBlockPtr block = ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error);
    ASSERT_NE(block, nullptr) << gap;
    CDibData back;
    ASSERT_TRUE(back.Attach(std::move(block)));
    EXPECT_EQ(back.GetPixelColor(2, 1), RGB(7, 8, 9));
    EXPECT_EQ(back.GetPixelColor(0, 0), RGB(10, 20, 30));
  }
  struct Case {
    const char* name;
    std::function<void(std::string&)> spoil;
  };
  // Byte 10 starts the pixel offset, byte 14 the header size and byte 30 the compression. An
  // offset of 20 falls inside the headers, which end at 54, while 200 + 256 = 456 lies behind the
  // 78 bytes. The cut file has 75 bytes and lacks the end of its last row.
  const Case cases[] = {
      {"no BM", [](std::string& b) { b[0] = 'X'; }},
      {"core header", [](std::string& b) { b[14] = 12; }},
      {"V4 header", [](std::string& b) { b[14] = char(108); }},
      {"offset inside the header", [](std::string& b) { b[10] = 20; }},
      {"offset past the end", [](std::string& b) { b[10] = char(200); b[11] = 1; }},
      {"cut rows", [](std::string& b) { b.resize(b.size() - 3); }},
      {"run-length", [](std::string& b) { b[14 + 16] = BI_RLE8; }},
      {"too short", [](std::string& b) { b.resize(20); }},
  };
  for (const Case& c : cases) {
    // Fresh bytes and a zero error for each case, so neither the damage nor the error code carries
    // over.
    std::string bytes = FileBytes(*dib, 0);
    c.spoil(bytes);
    uint32_t error = 0;
    EXPECT_EQ(ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error), nullptr)
        << c.name;
    EXPECT_EQ(error, hx::ERROR_INVALID_PARAMETER) << c.name;
  }
}

TEST(DibFile, TheControlLoadsAFileSource) {
  hxtest::TempFolder folder("hximage");
  const std::string path = folder.Path() + "/red.bmp";
  {
    // The inner block closes the stream, which puts the bytes into the file before the control
    // opens it.
    std::ofstream out(path, std::ios::binary);
    out << WriteDibFileBytes(*Picture(8, 5, 3, RGB(0, 0, 0)));
  }
  CXMLFormBMPImage loaded(nullptr, std::make_unique<FileSource>(XMLFORM_IMAGE_BITMAP, path), 0);
  // The size is known right after construction, so the source has been loaded by then.
  EXPECT_EQ(loaded.GetImageSize(), CSize(5, 3));
  CXMLFormBMPImage missing(nullptr, std::make_unique<FileSource>(XMLFORM_IMAGE_BITMAP, folder.Path() + "/none.bmp"),
                           0);
  // A failed load leaves a control without a picture: it has no size and paints nothing.
  EXPECT_EQ(missing.GetImageSize(), CSize(0, 0));
  EXPECT_EQ(PixelAt(Paint(missing, 4, 4), 1, 1), SysColor(15));
  CBitmap directory;
  // The path exists but is a folder, so it has to fail as an invalid file rather than yield an
  // empty picture.
  EXPECT_FALSE(directory.LoadFromFile(folder.Path()));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace {

// An RLE4 file made by hand: the bottom row 1 2 1 2, the top row 3 4 then the end of the
// bitmap (its last two pixels skipped, so 0).
TEST(DibFile, RunLengthFourBitsByHand) {
  std::string bytes = "BM";
  // Appends a number low byte first, the order of the file format, whatever the machine's own
  // order.
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(v >> (8 * i)));
  };
  // 04 12 is a run of four pixels alternating 1 and 2, and 00 00 ends the row. 02 34 gives the
  // pixels 3 and 4, and 00 01 ends the bitmap. The length is given because the bytes contain
  // zeros, which would end a plain C string.
  const std::string bits("\x04\x12\x00\x00\x02\x34\x00\x01", 8);
  le32(uint32_t(14 + 40 + 64 + bits.size()));
  le32(0);
  // The pixels start behind the file header, the 40 header bytes and 16 colours of 4 bytes: 14 +
  // 40 + 64 = 118.
  le32(14 + 40 + 64);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 4;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 4;
  h.biCompression = BI_RLE4;
  h.biSizeImage = uint32_t(bits.size());
  bytes.append(reinterpret_cast<const char*>(&h), sizeof h);
  for (int i = 0; i < 16; ++i) {
    // The members run blue, green, red, and each index gets its own colour, so a wrong index or
    // swapped channels would show.
    const RGBQUAD q{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0};
    bytes.append(reinterpret_cast<const char*>(&q), 4);
  }
  bytes += bits;
  uint32_t error = 0;
  DibBlockPtr block = ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error);
  ASSERT_NE(block, nullptr);
  CDibData dib;
  ASSERT_TRUE(dib.Attach(std::move(block)));
  EXPECT_EQ(dib.GetHeader()->biCompression, uint32_t(BI_RGB));
  EXPECT_EQ(dib.GetHeader()->biSizeImage, 8u);  // two uncompressed rows of 4 bytes
  // Row 0 is the top one, although the file stores the bottom row first.
  const int expected[2][4] = {{3, 4, 0, 0}, {1, 2, 1, 2}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dib.GetPixelValue(x, y), expected[y][x]) << x << "," << y;
  // Pixel (1, 0) has index 4: blue 4, green 8, red 12.
  EXPECT_EQ(dib.GetPixelColor(1, 0), RGB(12, 8, 4));
  // Top-down runs do not exist.
  BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(&bytes[14]);
  header->biHeight = -2;
  EXPECT_EQ(ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error), nullptr);
}

TEST(DibFile, TopDownRows) {
  auto dib = Picture(24, 2, -2, RGB(0, 0, 0));
  ASSERT_TRUE(dib->SetPixelColor(1, 0, RGB(1, 2, 3)));
  // At 24 bits there is no colour table, so the pixels follow the 40 header bytes, and 3 more lead
  // to the second pixel. Its bytes are stored blue, green, red, hence 3 first and 1 last.
  const uint8_t* first = dib->GetBlockData() + 40 + 3;  // the first stored row is the top one
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(first[2], 1);
  const std::string bytes = WriteDibFileBytes(*dib);
  uint32_t error = 0;
  CDibData back;
  ASSERT_TRUE(back.Attach(ReadDibFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error)));
  EXPECT_EQ(back.GetPixelColor(1, 0), RGB(1, 2, 3));
}

}  // namespace

namespace {

// Supplies a picture from memory. The bitmap shares it with the source, so no pixels are copied
// and no file is needed.
class SectionSource : public CXMLFormImageSource {
 public:
  explicit SectionSource(std::shared_ptr<CDibData> dib) : CXMLFormImageSource(XMLFORM_IMAGE_BITMAP), m_pDib(dib) {}
  bool Load(CBitmap& bitmap) override {
    bitmap.m_pSection = m_pDib;
    return true;
  }

 private:
  std::shared_ptr<CDibData> m_pDib;
};

// The widget itself, grabbed: the button face and the centred picture.
TEST(ImageControl, GrabOfTheWidget) {
  QWidget form;
  form.resize(200, 100);
  auto* control = new CXMLFormBMPImage(&form, std::make_unique<SectionSource>(Picture(24, 10, 10, RGB(255, 0, 0))),
                                       XMLFORM_IMAGE_CENTER);
  // The control is 100 by 50, so the centred picture again starts at (45, 20), now seen through
  // the widget's own painting.
  control->Create(CRect(10, 10, 110, 60), 15301);
  EXPECT_EQ(control->GetImageSize(), CSize(10, 10));
  QImage image = control->grab().toImage();
  ASSERT_EQ(image.size(), QSize(100, 50));
  EXPECT_EQ(PixelAt(image, 45, 20), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, 54, 29), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(image, 44, 25), SysColor(15));
  EXPECT_EQ(PixelAt(image, 0, 0), SysColor(15));
  CDibData again;
  EXPECT_FALSE(again.LoadFromFile(nullptr));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_INVALID_PARAMETER);
  // Already holds a picture, and that is the error reported: the path, which does not exist
  // either, is not the reason given.
  CDibData attached(*Picture(8, 2, 2, 0));
  EXPECT_FALSE(attached.LoadFromFile("/nonexistent.bmp"));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_ALREADY_INITIALIZED);
}

}  // namespace

namespace {

TEST(ImageControl, TransparentStyleLeavesTheTransparentColourOut) {
  // Red with a blue 2 x 2 middle and one black pixel at the top right.
  auto picture = Picture(24, 10, 10, RGB(255, 0, 0));
  for (int y = 4; y < 6; ++y)
    for (int x = 4; x < 6; ++x) picture->SetPixelColor(x, y, RGB(0, 0, 255));
  picture->SetPixelColor(9, 0, RGB(0, 0, 0));
  // Runs everything with and without the disabled style, since the transparent style has to win
  // over it.
  for (uint32_t extra : {0u, uint32_t(XMLFORM_IMAGE_DISABLED)}) {
    CXMLFormBMPImage control(nullptr, nullptr, XMLFORM_IMAGE_TRANSPARENT | extra);
    ASSERT_TRUE(control.SetImage(CImageHandle{picture, nullptr}, XMLFORM_IMAGE_BITMAP));
    // A new control's transparent colour is black.
    EXPECT_EQ(control.GetTransparentColor(), RGB(0, 0, 0));
    QImage image = Paint(control, 20, 20);
    // The black corner pixel equals the transparent colour, so the background stays visible there.
    EXPECT_EQ(PixelAt(image, 9, 0), SysColor(15)) << extra;
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(255, 0, 0)) << extra;
    EXPECT_EQ(PixelAt(image, 4, 4), RGB(0, 0, 255)) << extra;  // never embossed
    // Unset, it becomes the top-left pixel's colour at the next paint.
    control.SetTransparentColor(kImageColorUnset);
    // The colour is settled during painting, so it must be read after this call and not directly
    // after it was unset.
    image = Paint(control, 20, 20);
    EXPECT_EQ(control.GetTransparentColor(), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(image, 0, 0), SysColor(15)) << extra;
    EXPECT_EQ(PixelAt(image, 9, 9), SysColor(15)) << extra;
    // With red left out, the black pixel that was skipped before is now drawn.
    EXPECT_EQ(PixelAt(image, 9, 0), RGB(0, 0, 0)) << extra;
    EXPECT_EQ(PixelAt(image, 5, 5), RGB(0, 0, 255)) << extra;
    // A colour set by hand: now the middle is left out and the red shows.
    control.SetTransparentColor(RGB(0, 0, 255));
    image = Paint(control, 20, 20);
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(image, 4, 4), SysColor(15));
  }
  // Stretched, the left-out pixels scale with the picture.
  CXMLFormBMPImage stretched(nullptr, nullptr, XMLFORM_IMAGE_TRANSPARENT | XMLFORM_IMAGE_STRETCH);
  ASSERT_TRUE(stretched.SetImage(CImageHandle{picture, nullptr}, XMLFORM_IMAGE_BITMAP));
  stretched.SetTransparentColor(kImageColorUnset);
  // Each pixel doubles from 10 to 20, so the blue columns 4 and 5 cover 8 to 11. Pixel 11 is still
  // blue, and 12 belongs to the red that is left out.
  QImage image = Paint(stretched, 20, 20);
  EXPECT_EQ(PixelAt(image, 1, 1), SysColor(15));
  EXPECT_EQ(PixelAt(image, 9, 9), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(image, 11, 11), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(image, 12, 12), SysColor(15));
}

}  // namespace
