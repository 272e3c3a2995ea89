// Fuzz target for the followed-links file: any bytes as VISITLST.DAT in a data home of the
// run's own, read as start-up reads it. The store then holds whole fields without line
// ends, no address twice, no page as shown; a file of another version is gone; and what
// was read, saved and read again is the same store, whose second save is the same file.
#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "followed/followed.h"
#include "settings/datahome.h"
#include "state/browserstate.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// VISITLST.DAT in a folder of the run's own, made the data home before anything asks for
// it, and removed when the run ends.
const std::string& storePath() {
  static const std::string path = [] {
    std::string templ = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                        "/korvid-visitlst-fuzz.XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    static std::string made;
    made = templ;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    setenv("KORVID_HOME", templ.c_str(), 1);
    const char* home = DataHomeDirectory();
    if (!home || std::string(home) != templ + "/") abort();
    return templ + "/VISITLST.DAT";
  }();
  return path;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void check(bool ok) {
  if (!ok) abort();
}

// The store's entries, each checked to be whole inside its fields.
Entries entries() {
  Entries out;
  const int32_t newest = FollowedLinksNewest();
  check(newest >= -1 && newest < FOLLOWED_LINKS);
  for (int32_t i = 0; i <= newest; ++i) {
    const FollowedLink* link = FollowedLinkAt(i);
    check(link != nullptr);
    const size_t title = strnlen(link->title, sizeof link->title);
    const size_t url = strnlen(link->url, sizeof link->url);
    // The file keeps 127 characters of each; nothing of a field is a line end.
    check(title <= 127 && url <= 127 && url > 0);
    check(!memchr(link->title, '\r', title) && !memchr(link->title, '\n', title));
    check(!memchr(link->url, '\r', url) && !memchr(link->url, '\n', url));
    check(link->position[0] == 0 && link->position[1] == 0);
    for (const auto& [t, u] : out) check(strcasecmp(u.c_str(), link->url) != 0);
    out.emplace_back(std::string(link->title, title), std::string(link->url, url));
  }
  check(FollowedLinkAt(newest + 1) == nullptr);
  return out;
}

void checkNothingShown() {
  check(browserState.currentUrl[0] == 0 && browserState.documentTitle[0] == 0);
  check(browserState.currentVisit == -1 && browserState.historyTop == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = storePath();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) abort();
  close(fd);
  browserState.historyPosition = browserState.historyTop = -1;

  FollowedLinksReset();
  const FollowedLinksFile outcome = FollowedLinksRead();
  const Entries read = entries();
  checkNothingShown();
  if (outcome == FollowedLinksFile::WrongVersion) {
    check(read.empty() && access(path.c_str(), F_OK) != 0);
    return 0;
  }
  check(access(path.c_str(), F_OK) == 0);
  // No more pairs than the file has lines for after its version line.
  size_t ends = 0;
  for (size_t i = 0; i < size; ++i) ends += data[i] == '\n';
  check(read.size() <= ends / 2);

  check(FollowedLinksSave());
  const std::string saved = readAll(path);
  FollowedLinksReset();
  check(FollowedLinksRead() == FollowedLinksFile::Read);
  check(entries() == read);
  checkNothingShown();
  check(FollowedLinksSave());
  check(readAll(path) == saved);
  // Only the file is in its folder: no replacement was left beside it.
  check(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                      std::filesystem::directory_iterator()) == 1);
  return 0;
}
