// Copying texts into the fixed fields of the browser state and the stores: always cut to
// the field, never in the middle of a UTF-8 character, always terminated.
#pragma once
#include <cstddef>
#include <cstring>
#include <strings.h>

// The number of bytes of text that fit max bytes without splitting a character: a cut
// inside a character moves to its lead byte, at most three bytes back. A byte that continues
// no character (invalid UTF-8) is one of its own, so a run of them is cut where it is.
inline size_t FieldCutLength(const char* text, size_t max) {
  size_t n = strnlen(text, max + 1);
  if (n <= max) return n;
  auto byte = [text](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t lead = max;
  while (lead > 0 && max - lead < 3 && (byte(lead) & 0xC0) == 0x80) --lead;
  const size_t length = byte(lead) >= 0xF0 ? 4 : byte(lead) >= 0xE0 ? 3 : byte(lead) >= 0xC0 ? 2 : 1;
  return (byte(lead) & 0xC0) != 0x80 && lead + length > max ? lead : max;
}

// Copies at most limit bytes of text (and never more than the field holds) into field.
inline void CopyToField(char* field, size_t size, const char* text, size_t limit = static_cast<size_t>(-1)) {
  if (size == 0) return;
  if (!text) text = "";
  size_t max = limit < size - 1 ? limit : size - 1;
  size_t n = FieldCutLength(text, max);
  memmove(field, text, n);
  field[n] = 0;
}

template <size_t N>
void CopyToField(char (&field)[N], const char* text, size_t limit = N - 1) {
  CopyToField(field, N, text, limit);
}

// Scheme and address tests compare their first characters without regard to letter case.
inline bool StartsWithNoCase(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}
