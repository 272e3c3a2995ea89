// The address helpers: the cleaning of typed and stored addresses, the completion of a bare
// host name, the kind of a link and whether a page is worth the tag check.
#include "webview/address.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "controls/xustring.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace {

constexpr size_t kAddressMax = 255;

// Schemes that CompleteAddress leaves alone. "https:" stands beside "http:": a secure
// address is no host name to complete. "newsrc" is tested on its six letters alone.
constexpr const char* kKnownSchemes[] = {"http:",  "https:",  "ftp:",    "file:",
                                         "mailto:", "newsrc", "gopher:", "telnet:"};

bool isWebPage(const char* url) {
  return StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:");
}

void removeChar(char* text, char c) {
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != c) *out++ = *in;
  *out = 0;
}

// A drive as a file address may name it after "file:" and its slashes: a letter, with or
// without a colon and a final slash. Only such an address gets the final "." that makes
// it a folder listing; a path of the root such as file:///tmp stays as it is.
bool namesDrive(const char* address) {
  const char* rest = address + 5;
  while (*rest == '/') ++rest;
  if (!isalpha(static_cast<unsigned char>(rest[0]))) return false;
  if (rest[1] == 0) return true;
  if (rest[1] != ':') return false;
  return rest[2] == 0 || (rest[2] == '/' && rest[3] == 0);
}

void finishDrive(char* copy, size_t size) {
  const size_t limit = copy[5] == '/' && copy[6] == '/' && copy[7] == '/' ? 11 : 9;
  char s[kAddressMax + 1];
  CopyToField(s, copy);
  if (strlen(s) < limit) snprintf(copy, size, "%s/.", s);
  if (strlen(copy) == limit) snprintf(copy, size, "%s.", s);
}

}  // namespace

const char* NormalizeAddress(char* text) {
  static char normalized[kAddressMax + 1];
  if (!text || !*text) {
    normalized[0] = 0;
    return text ? text : normalized;
  }
  CopyToField(normalized, text, kAddressMax);
  XuTrim(normalized);
  XuReplaceChar(text, '\\', '/');
  XuReplaceChar(normalized, '\\', '/');
  removeChar(normalized, '\r');
  XuTrim(normalized);
  if (StartsWithNoCase(normalized, "file:") && namesDrive(normalized))
    finishDrive(normalized, sizeof normalized);
  return normalized;
}

const char* CompleteAddress(char* text) {
  // Trimmed texts are at most 1023 characters long.
  static char completed[1024 + 8];
  if (!text) {
    completed[0] = 0;
    return completed;
  }
  XuTrim(text);
  bool known = false;
  for (const char* scheme : kKnownSchemes) known = known || StartsWithNoCase(text, scheme);
  if (!known && text[0] != '/' && strchr(text, '.')) {
    char withScheme[sizeof completed];
    snprintf(withScheme, sizeof withScheme, "http://%s", text);
    CopyToField(completed, withScheme);
  } else {
    CopyToField(completed, text);
  }
  return completed;
}

int32_t ClassifyLink(const char* url) {
  if (StartsWithNoCase(url, "mailto:")) return 2;
  if (StartsWithNoCase(url, "ftp:")) return 3;
  if (StartsWithNoCase(url, "file:")) return 4;
  return 1;
}

int32_t IsHtmlAddress(const char* url) {
  if (!url || !*url) return 0;
  char copy[kAddressMax + 1];
  CopyToField(copy, url, kAddressMax);
  XuReplaceChar(copy, '\\', '/');
  XuTrim(copy);
  if (!copy[0]) return 0;
  const char* shown = browserState.currentUrl;
  if (!isWebPage(shown) && !StartsWithNoCase(shown, "file:")) return 0;
  const int32_t otherwise = StartsWithNoCase(copy, "file:") ? 0 : 1;
  const size_t n = strlen(copy);
  if (copy[n - 1] == '/') return otherwise;
  const char* slash = strrchr(copy, '/');
  if (!slash || !strchr(copy, '.')) return otherwise;
  char last[kAddressMax + 1];
  size_t i = 0;
  for (const char* p = slash + 1; *p; ++p) last[i++] = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  last[i] = 0;
  return strstr(last, ".htm") || strstr(last, ".shtm") ? 1 : 0;
}
