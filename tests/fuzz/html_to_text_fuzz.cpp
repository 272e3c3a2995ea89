// Fuzz target for the built-in HTML-to-text conversion: any bytes as the page. The text is
// lines ended by a carriage return and a line feed, none empty, none longer than 127
// characters, no "<" or ">" in any; and it holds exactly the page's bytes outside its tags,
// in their order, apart from line ends. Nothing but the page and its text stays in the folder.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/characters.h"
#include "launcher/launcher.h"

namespace {

const std::string& folder() {
  static const std::string made = [] {
    std::string templ = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                        "/korvid-html-fuzz.XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    return templ;
  }();
  static const bool removed = atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  }) == 0;
  (void)removed;
  return made;
}

void check(bool ok) {
  if (!ok) abort();
}

// The page's bytes outside its tags, a tag running from "<" to the next ">" across lines,
// without carriage returns and line feeds.
std::string outsideTags(const uint8_t* data, size_t size) {
  std::string out;
  bool inTag = false;
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag && c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = folder() + "/page.html", target = folder() + "/page.txt";
  int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) abort();
  close(fd);
  unlink(target.c_str());

  check(HtmlFileToText(source.c_str(), target.c_str()) == 1);
  std::ifstream in(target, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string kept;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    check(end != std::string::npos);   // every line ends so, the last one too
    const std::string line = text.substr(start, end - start);
    check(!line.empty() && line.find_first_of("<>\n") == std::string::npos);
    check(testsupport::characterStarts(line).size() <= 127);
    for (char c : line)
      if (c != '\r') kept += c;
    start = end + 2;
  }
  check(kept == outsideTags(data, size));
  check(std::distance(std::filesystem::directory_iterator(folder()), std::filesystem::directory_iterator()) == 2);
  return 0;
}
