// Every reader of the QuickList against damaged and hostile files: empty, cut anywhere,
// overlong fields, line feeds alone, no final line end, depth jumps, odd kinds, dates that
// are no dates, 10 MB of one line and binary bytes. None may crash, overrun a field or
// fill the tree beyond its places; what it stores is whole UTF-8.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "quicklist/bookmarks.h"
#include "quicklist/fixture.h"
#include "quicklist/quicklistimport.h"
#include "support/boxes.h"

namespace {

using namespace qltest;
using testsupport::Boxes;

// An empty field passes. strnlen stops at the field's size, so a field without a terminating zero
// gives n == size and fails here instead of being read past its end.
bool wholeUtf8(const char* field, size_t size) {
  size_t n = strnlen(field, size);
  if (n == size) return false;   // no terminating zero in the field
  std::string s(field, n);
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The first byte gives the length of the character: 0xE2 asks for 3 bytes. Bytes that cannot
    // start one, such as 0x80 to 0xC1 or 0xF5 and above, give 0 and fail.
    size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // Finds a character cut by the field's end: with E2 82 as the last two bytes, len is 3 but
    // only 2 are left.
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The items below first, checked; their number.
int checkItems(QuickListItem* first, const std::string& what) {
  int n = 0;
  for (QuickListItem* i = first; i; i = QuickListNextSibling(i)) {
    ++n;
    EXPECT_TRUE(i->kind == QUICKLIST_FOLDER || i->kind == QUICKLIST_LINK) << what;
    EXPECT_TRUE(wholeUtf8(i->title, sizeof i->title)) << what;
    EXPECT_TRUE(wholeUtf8(i->link, sizeof i->link)) << what;
    // The visit fields are checked only for their terminating zero, not for UTF-8.
    EXPECT_LT(strnlen(i->firstVisit, sizeof i->firstVisit), sizeof i->firstVisit) << what;
    EXPECT_LT(strnlen(i->latestVisit, sizeof i->latestVisit), sizeof i->latestVisit) << what;
    // Recurses into links as well as folders. It ends where there is no first child, as the loop
    // does not run on null and returns 0.
    n += checkItems(QuickListFirstChild(i), what);
  }
  return n;
}

struct Reader {
  const char* name;
  std::string fileName;
  std::string good;   // a file it reads as meant, cut at every length below
  std::function<void(const std::string& path)> read;
};

// Depth and kind are strings so that a record can also hold values no int32 takes, such as
// 99999999999.
std::string datRecord(const std::string& depth, const std::string& kind, const std::string& title) {
  return lines({depth, kind, title, "http://x/", "20240101", "20240102", "3", "0"});
}

// QuickListLoad takes no path, so its entry ignores the argument and relies on the test writing
// the file under the name it looks for.
std::vector<Reader> readers() {
  return {
      {"QUIKLIST.DAT", "QUIKLIST.DAT",
       "104\r\n" + datRecord("0", "0", "Root") + datRecord("1", "0", "F") + datRecord("2", "1", "a") +
           datRecord("1", "1", "b"),
       [](const std::string&) { QuickListLoad(); }},
      {"EXPLORE.INI quick list", "EXPLORE.INI",
       lines({"[quicklist]", "quicklist= A", "http://a/", "quicklist= B", "http://b/"}),
       [](const std::string& p) { ImportExploreQuickList(0, p.c_str(), 0); }},
      {"EXPLORE.INI news", "EXPLORE.INI", lines({"[options]", "NewsGRPFile=/x", "NewsSIGFile=/y"}),
       [](const std::string& p) { ImportExploreNews(0, p.c_str()); }},
      {"QUIKLIST.TXT", "QUIKLIST.TXT", lines({"first", "A", "http://a/", "B", "http://b/"}),
       [](const std::string& p) { ImportOldQuickList(0, p.c_str()); }},
      {"bookmarks", "bookmarks.html",
       "<DL><p><DT><H3 ADD_DATE=\"1\">F</H3><DD>d<DL><p><DT><A HREF=\"x\" ADD_DATE=\"2\">a</A></DL><p></DL>",
       [](const std::string& p) { ImportBookmarks(0, p.c_str()); }},
  };
}

// The generator's output is fixed by the standard for a given seed, so a failure comes back with
// the same bytes.
std::string binary(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Inputs that damage a file in the ways the readers must stand.
std::vector<std::pair<std::string, std::string>> damaged(const std::string& good) {
  std::string lf = good;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  // For the files of lines this drops the last CR LF. The bookmark text ends in a tag, so there it
  // loses "L>" and stops at "</D".
  std::string noEnd = good.substr(0, good.size() - 2);
  std::string longFields = good;
  // The step of 1001 passes the line feed and the 1000 characters just inserted, landing on the
  // original text again. The first line keeps its length, and a text without line feeds stays
  // unchanged.
  for (size_t at = 0; (at = longFields.find('\n', at)) != std::string::npos; at += 1001)
    longFields.insert(at + 1, std::string(1000, 'x'));
  // Each pair is a label and the whole content of the file. The last three have the form of
  // QUIKLIST.DAT whatever good is, so the other readers meet them as foreign text.
  return {
      {"empty", ""},
      {"line feeds alone", lf},
      {"no final line end", noEnd},
      {"fields of 1000 characters more", longFields},
      {"binary bytes", binary(4096, 7)},
      {"binary bytes after a good start", good + binary(4096, 8)},
      {"10 MB of one line", std::string(10 << 20, 'y')},
      {"10 MB of one line after a good start", good + std::string(10 << 20, '<')},
      {"depth jumps", "104\r\n" + datRecord("0", "0", "R") + datRecord("5", "0", "five") +
                          datRecord("1", "1", "one") + datRecord("-7", "0", "negative") +
                          datRecord("99999999999", "1", "huge") + datRecord("2", "1", "two")},
      {"kinds and dates", "104\r\n" + datRecord("0", "0", "R") + lines({"1", "-1", "t", "l", "yesterday", "\xFF\xFE", "abc", "x"}) +
                              lines({"1", "42", "t", "l", "2024-13-45 99:99", std::string(300, '9'), "-5", "7"})},
      {"many small records", [] {
         std::string s = "104\r\n" + datRecord("0", "0", "R");
         for (int i = 0; i < 600; ++i) s += datRecord(std::to_string(i % 30), std::to_string(i % 3), "i");
         return s;
       }()},
  };
}

using BadInput = QuickListTest;

TEST_F(BadInput, EveryReaderStandsDamagedFiles) {
  Boxes boxes(pm::MBID_NO);
  for (const Reader& r : readers()) {
    const std::string path = dataHome() + r.fileName;
    for (const auto& [what, data] : damaged(r.good)) {
      QuickListRemoveAll();
      // The imports add to an existing tree and need a root. QUIKLIST.DAT brings its own as its
      // first record.
      if (std::string(r.name) != "QUIKLIST.DAT") freshRoot();
      writeFile(path, data);
      r.read(path);
      std::string label = std::string(r.name) + ": " + what;
      EXPECT_LE(checkItems(QuickListFirstTopLevel(), label), QUICKLIST_PLACES) << label;
      std::remove(path.c_str());
      // Removes whatever else a reader left in the data directory, so that one input cannot
      // influence the next.
      for (const auto& e : std::filesystem::directory_iterator(dataHome())) std::filesystem::remove_all(e.path());
    }
  }
}

TEST_F(BadInput, EveryReaderStandsItsFileCutAnywhere) {
  Boxes boxes(pm::MBID_NO);
  for (const Reader& r : readers()) {
    const std::string path = dataHome() + r.fileName;
    int most = 0;
    // Runs up to and including the full size, so the last round reads the undamaged file.
    for (size_t n = 0; n <= r.good.size(); ++n) {
      QuickListRemoveAll();
      if (std::string(r.name) != "QUIKLIST.DAT") freshRoot();
      writeFile(path, r.good.substr(0, n));
      r.read(path);
      int items = checkItems(QuickListFirstTopLevel(), r.name + std::to_string(n));
      EXPECT_GE(items, most) << r.name << ": a longer part of the file reads less, at " << n;
      most = std::max(most, items);
    }
  }
}

}  // namespace
