// String routines of the library: substrings, line reading and in-place edits.
#include "controls/xustring.h"

#include <cstring>

namespace {

constexpr int32_t kSubstringSize = 260;
constexpr int32_t kTrimSize = 1024;

}  // namespace

const char* XuSubstring(const char* text, int32_t start, int32_t count) {
  static char buffer[kSubstringSize];
  std::memset(buffer, 0, sizeof buffer);
  const size_t length = std::strlen(text);
  if (start < 1 || count < 1 || static_cast<size_t>(start) > length) return buffer;
  size_t take = length - (start - 1);
  if (take > static_cast<size_t>(count)) take = count;
  if (take > sizeof buffer - 1) take = sizeof buffer - 1;
  std::memcpy(buffer, text + start - 1, take);
  return buffer;
}

char* XuReadLine(char* buffer, int32_t size, FILE* file) {
  if (size < 2) {
    // No room for even one character: reading could never get on in the file.
    if (size == 1) buffer[0] = '\0';
    return nullptr;
  }
  int32_t length = 0;
  int c = EOF;
  while (length < size - 1 && (c = std::getc(file)) != EOF && c != '\n')
    buffer[length++] = static_cast<char>(c);
  if (length == size - 1) {
    // A line that just fills the buffer takes its line end along, or the next call would
    // return an empty line that is not in the file. Only a carriage return that ends a
    // line counts as part of its line end; one standing alone there is lost.
    c = std::getc(file);
    if (c == '\r') {
      c = std::getc(file);
      if (c != '\n' && c != EOF) std::ungetc(c, file);
      c = '\n';
    } else if (c != '\n' && c != EOF) {
      std::ungetc(c, file);
    }
  }
  buffer[length] = '\0';
  if (c == EOF && length == 0) return nullptr;
  if (c == '\n' && length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
  return buffer;
}

void XuTrim(char* text) {
  if (text[0] == '\0') return;
  const char* first = text;
  while (*first == ' ') ++first;
  char work[kTrimSize];
  size_t length = std::strlen(first);
  if (length > sizeof work - 1) length = sizeof work - 1;
  std::memcpy(work, first, length);
  while (length > 0 && work[length - 1] == ' ') --length;
  work[length] = '\0';
  std::memcpy(text, work, length + 1);
}

void XuCutTrailingSpaces(char* text, int32_t position) {
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  if (position > length) position = length;
  for (int32_t i = position - 1; i >= 1; --i) {
    if (text[i] != ' ') {
      text[i + 1] = '\0';
      return;
    }
  }
}

void XuDropLeading(char* text, int32_t n) {
  if (n <= 0) return;
  const size_t length = std::strlen(text);
  const size_t drop = static_cast<size_t>(n) < length ? n : length;
  std::memmove(text, text + drop, length - drop + 1);
}

void XuDropTrailing(char* text, int32_t n) {
  if (n <= 0) return;
  const size_t length = std::strlen(text);
  text[static_cast<size_t>(n) < length ? length - n : 0] = '\0';
}

void XuReplaceChar(char* text, char from, char to) {
  if (from == '\0') return;
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i)
    if (text[i] == from) text[i] = to;
}

int32_t XuEnsureTrailingChar(char* text, char character, int32_t size) {
  const size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == character) return 1;
  if (size < 2 || length + 1 > static_cast<size_t>(size) - 1) return 0;
  text[length] = character;
  text[length + 1] = '\0';
  return 1;
}
