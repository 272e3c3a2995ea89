// The characters of a text as the fuzz targets' checks and the tests count them: a UTF-8
// lead byte with the continuation bytes it announces and has, any other byte alone.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

inline bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the characters of text begin.
inline std::vector<size_t> characterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size();) {
    starts.push_back(i);
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t rest = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    for (++i; rest > 0 && i < text.size() && continuation(text[i]); --rest) ++i;
  }
  return starts;
}

// The longest start of text within size bytes that ends between two characters.
inline size_t cutBetweenCharacters(const std::string& text, size_t size) {
  if (text.size() <= size) return text.size();
  size_t cut = 0;
  for (size_t start : characterStarts(text))
    if (start <= size) cut = start;
  return cut;
}

}  // namespace testsupport
