// Local files: the test for a "file:" address and the translations between addresses and
// paths.
#include "dialogs/localfile.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "controls/xumsgbox.h"
#include "controls/xupath.h"

namespace {

// The -1 for a non-digit keeps it apart from the digit 0, which PathFromFileUrl needs to tell an
// escape from a plain "%".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsFileUrl(const char* url) { return url && strncasecmp(url, "file:", 5) == 0; }

std::string PathFromFileUrl(const char* url) {
  if (!IsFileUrl(url)) return {};
  std::string rest = url + 5;
  if (rest.rfind("//", 0) == 0) {
    const size_t slash = rest.find('/', 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  // The cut comes before the unescaping, so an escaped "#" stays in the name: "/a%23b#c" gives
  // "/a#b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Both digits must exist, so a "%4" at the very end is copied as it stands.
    const int high = rest[i] == '%' && i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
    // A bad digit leaves low at -1, and only "00" makes the OR zero. "%2E" gives 2 * 16 + 14 = 46,
    // a ".".
    if (low >= 0 && (high | low) != 0) {
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

std::string LoadableFileUrl(pm::HWND owner, const std::string& path) {
  std::string url = XuFileUrl(path);
  if (url.size() <= ADDRESS_LIMIT) return url;
  const std::string text = "The file name is too long to be opened\n<" + path + ">";
  XuMessageBox(owner, 0, "Korvid - Information", text.c_str());
  return {};
}
