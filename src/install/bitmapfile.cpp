// Bitmap files: the headers are checked here, the pixels decoded by the window layer's
// image loader from a single-bitmap file rebuilt of the parts the headers point to.
#include "install/bitmapfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kWindowsHeader = 40;
// Far beyond any picture of an installer; keeps a wrong file from filling the memory.
constexpr off_t kLargestFile = 256 << 20;
constexpr int64_t kLargestSide = 32768;
constexpr int64_t kLargestArea = int64_t(1) << 26;

constexpr uint32_t kUncompressed = 0, kBitFields = 3;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// length bytes from offset lie inside the file.
bool inside(size_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

struct Header {
  uint32_t infoLength;
  bool oldKind;            // the 12-byte header with 16-bit sizes and 3-byte colours
  int64_t width, height;
  uint32_t bitCount, compression, colorsUsed;
};

bool readHeader(const uint8_t* info, uint32_t infoLength, Header* h) {
  h->infoLength = infoLength;
  h->oldKind = infoLength == 12;
  if (h->oldKind) {
    h->width = u16(info + 4);
    h->height = u16(info + 6);
    h->bitCount = u16(info + 10);
    h->compression = kUncompressed;
    h->colorsUsed = 0;
  } else {
    h->width = int32_t(u32(info + 4));
    h->height = int32_t(u32(info + 8));
    h->bitCount = u16(info + 14);
    h->compression = infoLength >= 20 ? u32(info + 16) : kUncompressed;
    h->colorsUsed = infoLength >= 36 ? u32(info + 32) : 0;
    // The short and the long header of the new kind number their compressions apart from
    // the Windows one; the loader knows only the Windows numbers.
    bool windows = infoLength == 40 || infoLength > 64;
    if (!windows && h->compression > 2) return false;
  }
  const uint32_t counts[] = {1, 4, 8, 16, 24, 32};
  bool knownCount = false;
  for (uint32_t c : counts) knownCount = knownCount || c == h->bitCount;
  return knownCount && h->width > 0 && h->height > 0 && h->width <= kLargestSide &&
         h->height <= kLargestSide && h->width * h->height <= kLargestArea;
}

// Entries of the colour table that follows the header.
uint64_t tableEntries(const Header& h) {
  if (h.bitCount <= 8) {
    uint64_t full = uint64_t(1) << h.bitCount;
    return h.colorsUsed > 0 && h.colorsUsed < full ? h.colorsUsed : full;
  }
  return h.colorsUsed;
}

// Bytes of the colour table and of the Windows colour masks.
uint64_t tableBytes(const Header& h) {
  uint64_t masks = h.infoLength == 40 && h.compression == kBitFields ? 12 : 0;
  return tableEntries(h) * (h.oldKind ? 3 : 4) + masks;
}

}  // namespace

pm::HBITMAP BitmapFromFileData(const uint8_t* data, size_t size) {
  if (!data || size < 2) return nullptr;
  size_t fileHeader;
  if (data[0] == 'B' && data[1] == 'A') {
    fileHeader = kFileHeader;   // the array's header comes first, then the first bitmap's
  } else if (data[0] == 'B' && data[1] == 'M') {
    fileHeader = 0;
  } else {
    return nullptr;
  }
  const size_t info = fileHeader + kFileHeader;
  if (!inside(size, info, 4)) return nullptr;
  const uint32_t infoLength = u32(data + info);
  bool knownLength = infoLength == 12 || (infoLength >= 16 && infoLength <= 64) ||
                     infoLength == 108 || infoLength == 124;
  Header h;
  if (!knownLength || !inside(size, info, infoLength) || !readHeader(data + info, infoLength, &h))
    return nullptr;
  const uint64_t table = tableBytes(h);
  const size_t tableAt = info + infoLength;
  if (!inside(size, tableAt, table)) return nullptr;

  // Every scan line must be in the file; a compressed image runs to the file's end.
  const uint64_t pixelsAt = u32(data + fileHeader + 10);
  const uint64_t stride = (uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
  const bool packed = h.compression != kUncompressed && h.compression != kBitFields;
  const uint64_t pixels = packed ? (pixelsAt < size ? size - pixelsAt : 0) : stride * uint64_t(h.height);
  if (pixels == 0 || !inside(size, pixelsAt, pixels)) return nullptr;

  // One bitmap as the loader reads it: file header, header (the new kind's shorter and
  // longer forms as the Windows header they begin like), colour table, scan lines.
  const uint32_t headerOut = h.oldKind || infoLength > 64 ? infoLength : uint32_t(kWindowsHeader);
  std::vector<uint8_t> bmp;
  const uint64_t offsetOut = kFileHeader + headerOut + table;
  bmp.reserve(size_t(offsetOut + pixels));
  bmp.push_back('B');
  bmp.push_back('M');
  put32(bmp, uint32_t(offsetOut + pixels));
  put32(bmp, 0);
  put32(bmp, uint32_t(offsetOut));
  const size_t headerAt = bmp.size();
  bmp.insert(bmp.end(), data + info, data + info + std::min<uint32_t>(infoLength, headerOut));
  bmp.resize(headerAt + headerOut, 0);
  bmp[headerAt] = uint8_t(headerOut);
  // The loader takes the colours it is told of: the table as checked, none beyond it.
  if (!h.oldKind) {
    const uint32_t entries = uint32_t(tableEntries(h));
    for (int i = 0; i < 4; ++i) bmp[headerAt + 32 + i] = uint8_t(entries >> (8 * i));
    std::fill_n(bmp.begin() + long(headerAt) + 36, 4, 0);   // the important colours
  }
  bmp.insert(bmp.end(), data + tableAt, data + tableAt + table);
  bmp.insert(bmp.end(), data + pixelsAt, data + pixelsAt + pixels);

  pm::HBITMAP bitmap = pm::createBitmapFromBmp(bmp.data(), bmp.size());
  int32_t cx = 0, cy = 0;
  if (bitmap && pm::queryBitmapSize(bitmap, &cx, &cy) && cx == h.width && cy == h.height)
    return bitmap;
  if (bitmap) pm::deleteBitmap(bitmap);
  return nullptr;
}

pm::HBITMAP LoadBitmapFile(pm::HWND, const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  int fd = open(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  std::vector<uint8_t> data;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestFile;
  if (ok) {
    data.resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < data.size()) {
      ssize_t n = read(fd, data.data() + done, data.size() - done);
      ok = n > 0;
      if (ok) done += size_t(n);
    }
  }
  close(fd);
  return ok ? BitmapFromFileData(data.data(), data.size()) : nullptr;
}
