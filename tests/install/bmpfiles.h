// Bitmap files made for the tests: a 2 x 2 picture with 8 bits per pixel, red and green in
// its lower row, blue and white in its upper one, as a single bitmap or as the first of a
// bitmap array, with an information header of the given length.
#pragma once
#include <cstdint>
#include <string>

namespace installtest {

inline void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// headerLength 12 is the old header (16-bit sizes, 3-byte colours); 16 to 64 the new one.
inline std::string bitmapFile(bool array, uint32_t headerLength) {
  const bool old = headerLength == 12;
  const uint32_t colors[] = {kRed, kGreen, kBlue, kWhite};
  std::string info;
  put32(info, headerLength);
  if (old) {
    put16(info, 2);
    put16(info, 2);
    put16(info, 1);
    put16(info, 8);
  } else {
    put32(info, 2);
    put32(info, 2);
    put16(info, 1);
    put16(info, 8);
    while (info.size() < headerLength) put32(info, 0);   // no compression, sizes unset
    if (headerLength >= 36) info.replace(32, 4, std::string("\x04\0\0\0", 4));   // 4 colours
  }
  std::string table;
  const int entries = old || headerLength < 36 ? 256 : 4;
  for (int i = 0; i < entries; ++i) {
    uint32_t c = i < 4 ? colors[i] : 0;
    table += char(c & 0xFF);
    table += char((c >> 8) & 0xFF);
    table += char(c >> 16);
    if (!old) table += '\0';
  }
  // Scan lines from the bottom, each padded to 4 bytes; in an array they lie after a gap.
  const std::string pixels = std::string("\x00\x01\0\0\x02\x03\0\0", 8);
  const uint32_t start = array ? 14 : 0;
  const std::string gap = array ? "GAP-GAP-" : "";
  const uint32_t pixelsAt = start + 14 + uint32_t(info.size() + table.size() + gap.size());
  std::string file;
  if (array) {
    file += "BA";
    put32(file, 40);
    put32(file, 0);
    put16(file, 640);
    put16(file, 480);
  }
  file += "BM";
  put32(file, pixelsAt + uint32_t(pixels.size()) - start);
  put16(file, 0);
  put16(file, 0);
  put32(file, pixelsAt);
  return file + info + table + gap + pixels;
}

}  // namespace installtest
