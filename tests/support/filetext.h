// The whole content of a file, for the tests that read what the browser or a server of the
// test wrote.
#pragma once
#include <glib.h>

#include <string>

namespace testsupport {

// The bytes of the file; "<missing>" when it cannot be read.
inline std::string readFile(const std::string& path) {
  gchar* text = nullptr;
  gsize n = 0;
  if (!g_file_get_contents(path.c_str(), &text, &n, nullptr)) return "<missing>";
  std::string out(text, n);
  g_free(text);
  return out;
}

}  // namespace testsupport
