// Reading lines of any length with a bounded buffer, and text of code page 850 turned into
// UTF-8 through iconv.
#include "quicklist/textlines.h"

#include <errno.h>
#include <iconv.h>

#include <cstdlib>

#include "webview/textfield.h"

namespace {

// Bytes of the longest UTF-8 character beyond a cut, so that a character the limit cuts
// through still tells UTF-8 from code page 850.
constexpr size_t kCharacterSlack = 4;

size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether text is UTF-8; a character that the end cuts off counts when the line was cut.
bool isUtf8(const std::string& text, bool cut) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    size_t len = sequenceLength(p[i]);
    if (len == 0) return false;
    if (i + len > n) {
      for (size_t k = i + 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return false;
      return cut;
    }
    for (size_t k = 1; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    // Overlong forms and surrogates are no UTF-8.
    if ((p[i] == 0xE0 && p[i + 1] < 0xA0) || (p[i] == 0xED && p[i + 1] > 0x9F) ||
        (p[i] == 0xF0 && p[i + 1] < 0x90) || (p[i] == 0xF4 && p[i + 1] > 0x8F))
      return false;
    i += len;
  }
  return true;
}

std::string fromCodePage850(const std::string& raw) {
  static iconv_t cd = iconv_open("UTF-8", "CP850");
  if (cd == reinterpret_cast<iconv_t>(-1)) return raw;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(raw.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(raw.data());
  size_t inLeft = raw.size();
  char* to = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ || outLeft == 0) break;
    // A byte the code page lacks (none do in 850) is left out.
    ++in;
    --inLeft;
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

TextLineResult ReadTextLine(FILE* file, std::string* line, size_t limit) {
  const size_t keep = limit + kCharacterSlack;
  line->resize(keep);
  char* kept = line->data();
  size_t n = 0;
  bool any = false, cut = false, whole = false;
  for (int c; (c = getc_unlocked(file)) != EOF;) {
    any = true;
    if (c == '\n') {
      whole = true;
      break;
    }
    if (n < keep) kept[n++] = static_cast<char>(c);
    else cut = true;
  }
  line->resize(n);
  if (!any) return TEXT_LINE_NONE;
  // A carriage return at the end of the file is a line end cut off too.
  if (!cut && !line->empty() && line->back() == '\r') line->pop_back();
  if (!isUtf8(*line, cut || line->size() > limit)) *line = fromCodePage850(*line);
  line->resize(FieldCutLength(line->c_str(), limit));
  return whole ? TEXT_LINE_WHOLE : TEXT_LINE_LAST;
}

int32_t TextLineNumber(const std::string& line) {
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  errno = 0;
  long long n = strtoll(p, &end, 10);
  if (end == p) return 0;
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}
