// Bitmap files: both kinds of file with both kinds of header decoded to the right pixels,
// and every damaged file refused.
#include <gtest/gtest.h>

#include "install/bitmapfile.h"
#include "install/bmpfiles.h"
#include "install/fixture.h"
#include "platform/gpi.h"

namespace {

using namespace installtest;

// Hands over the exact byte count, so the decoder has only file.size() to tell where a shortened
// or altered file ends.
pm::HBITMAP decode(const std::string& file) {
  return BitmapFromFileData(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// The bitmap stretched over a 20 x 20 space: one colour a quadrant.
void expectQuadrants(pm::HBITMAP bitmap, const std::string& what) {
  // A failed ASSERT leaves only this function, so a caller's loop goes on to its next file. The
  // bitmap is deleted here, so callers must not use it afterwards.
  ASSERT_NE(bitmap, nullptr) << what;
  pm::HPS ps = pm::createMemoryPS(20, 20);
  // Each source pixel becomes a 10 x 10 block, so points at 2 and 17 lie well inside their blocks.
  // The file's first scan line is the lower row, hence red and green at y = 2.
  ASSERT_TRUE(pm::drawBitmapStretched(ps, bitmap, pm::RECTL{0, 0, 20, 20}, pm::DBM_STRETCH));
  EXPECT_EQ(pm::queryPel(ps, 2, 2), kRed) << what;
  EXPECT_EQ(pm::queryPel(ps, 17, 2), kGreen) << what;
  EXPECT_EQ(pm::queryPel(ps, 2, 17), kBlue) << what;
  EXPECT_EQ(pm::queryPel(ps, 17, 17), kWhite) << what;
  pm::destroyMemoryPS(ps);
  pm::deleteBitmap(bitmap);
}

TEST(BitmapFile, BothKindsOfFileWithEachHeaderKind) {
  // Headers 12 and 16 come with 256 colours, 40 and 64 with 4. In an array the pixel offset still
  // counts from the start of the file.
  for (bool array : {false, true})
    for (uint32_t header : {12u, 16u, 40u, 64u}) {
      std::string what = std::string(array ? "BA" : "BM") + " with header " + std::to_string(header);
      expectQuadrants(decode(bitmapFile(array, header)), what);
    }
}

TEST(BitmapFile, LoadsFromTheFile) {
  fs::path dir = freshFolder("bitmap");
  writeFile(dir / "P.BMP", bitmapFile(true, 12));
  expectQuadrants(LoadBitmapFile(0, (dir / "P.BMP").c_str()), "file");
  EXPECT_EQ(LoadBitmapFile(0, (dir / "MISSING.BMP").c_str()), nullptr);
  EXPECT_EQ(LoadBitmapFile(0, dir.c_str()), nullptr);   // a folder
  writeFile(dir / "EMPTY.BMP", "");
  EXPECT_EQ(LoadBitmapFile(0, (dir / "EMPTY.BMP").c_str()), nullptr);
}

TEST(BitmapFile, AFileCutAnywhereGivesNoBitmap) {
  for (bool array : {false, true})
    for (uint32_t header : {12u, 40u}) {
      std::string file = bitmapFile(array, header);
      // The pixels end the file, so even the longest cut, 77 of 78 bytes for BM with header 40,
      // lacks a padding byte of the last scan line and must be refused.
      for (size_t cut = 0; cut < file.size(); ++cut)
        EXPECT_EQ(decode(file.substr(0, cut)), nullptr) << (array ? "BA" : "BM") << header << " cut at " << cut;
    }
}

TEST(BitmapFile, HeadersThatDoNotFitGiveNoBitmap) {
  std::string good = bitmapFile(false, 40);
  // Patches a copy, so each case differs from the good file in one 32-bit field. Offsets count
  // from the file's start: the information header begins at 14, so its colour count, 32 bytes in,
  // is at 46.
  auto with32 = [&good](size_t at, uint32_t value) {
    std::string f = good;
    std::string v;
    put32(v, value);
    return f.replace(at, 4, v);
  };
  // Three lines need 12 bytes where the file holds 8. 0x00070001 keeps 1 in the low half and puts
  // 7 bits a pixel in the high half.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"other kind", "BX" + good.substr(2)},
      {"header length 0", with32(14, 0)},
      {"header length 11", with32(14, 11)},
      {"header length 65", with32(14, 65)},
      {"header length beyond the file", with32(14, 0xFFFFFFF0u)},
      {"width 0", with32(18, 0)},
      {"negative width", with32(18, 0xFFFFFFFEu)},
      {"width overflowing the scan line", with32(18, 0x7FFFFFFFu)},
      {"height overflowing the lines", with32(22, 0x7FFFFFFFu)},
      {"negative height", with32(22, 0xFFFFFFFEu)},
      {"more lines than the file holds", with32(22, 3)},
      {"pixels beyond the file", with32(10, 0xFFFFFFF0u)},
      {"pixels at the file's end", with32(10, uint32_t(good.size()))},
      {"7 bits a pixel", with32(26, 0x00070001u)},
      {"colours beyond the file", with32(46, 0x10000000u)},
  };
  // Compared as a difference, so bitmaps left from earlier tests don't matter.
  const uint32_t before = pm::queryBitmapCount();
  for (const auto& c : cases) EXPECT_EQ(decode(c.file), nullptr) << c.what;
  EXPECT_EQ(pm::queryBitmapCount(), before);
  // The unpatched file must decode, which ties the refusals above to the patched fields and shows
  // that the count does move.
  pm::HBITMAP bitmap = decode(good);
  EXPECT_NE(bitmap, nullptr);
  EXPECT_EQ(pm::queryBitmapCount(), before + 1);
  pm::deleteBitmap(bitmap);
  EXPECT_EQ(pm::queryBitmapCount(), before);
}

}  // namespace
