/*
 * Writes a 3 x 2 picture to a temporary folder and reads it back with its size and one pixel
 * intact, while a malformed file, a missing file and unknown resource ids give null results.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "DibTestSupport.h"
#include "gdi/DibFile.h"
#include "proptree/TreeResources.h"

namespace {

TEST(TreeResources, BitmapFilesReadOrGiveNull) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::shared_ptr<CDibData> picture = EmptyDib(3, 2, 24);
  CDibData& dib = *picture;
  dib.SetPixelColor(2, 1, RGB(10, 20, 30));
  const std::string good = (dir.path() + "/good.bmp").toStdString();
  const std::string bad = (dir.path() + "/bad.bmp").toStdString();
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // load.
  std::ofstream(good, std::ios::binary) << WriteDibFileBytes(dib);
  // The "BM" signature is right, so checking those two bytes alone would not reject this file.
  std::ofstream(bad, std::ios::binary) << "BM not a bitmap";

  auto loaded = LoadBitmapFile(QString::fromStdString(good));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetWidth(), 3);
  EXPECT_EQ(loaded->GetHeight(), 2);
  EXPECT_EQ(loaded->GetPixelColor(2, 1), RGB(10, 20, 30));
  EXPECT_EQ(LoadBitmapFile(QString::fromStdString(bad)), nullptr);
  EXPECT_EQ(LoadBitmapFile(dir.path() + "/missing.bmp"), nullptr);
  EXPECT_EQ(LoadTreeBitmap(999999), nullptr);
  EXPECT_TRUE(LoadTreeIcon(999999, 16, 16).isNull());
}

}  // namespace
