// The address helpers as tables: cleaning, completion of a bare host, the kind of a link and
// whether a page is scanned for tags.
#include <gtest/gtest.h>

#include <string>

#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/textfield.h"

namespace {

// Runs the address helpers over tables of inputs and expected results. The two cleaning helpers
// write into the text they are given, so each row is copied first, and separate checks look at
// what is left in the caller's buffer. The tag check also depends on the address held in
// browserState, which its test sets for each row and empties at the end.
struct Case {
  std::string in, out;
};

TEST(Address, NormalizeCleansAndCuts) {
  const std::string long300(300, 'a');
  // 254 letters and a two-byte letter: the cut at 255 would split it.
  const std::string splitAtEnd = std::string(254, 'b') + "\xC3\xA9";
  // A single letter after the slashes counts as a drive, with or without its colon, and gets a
  // closing "."; two letters or more are an ordinary path. The scheme is matched in either case.
  const Case cases[] = {
      {"", ""},
      {"  http://x.org/a  ", "http://x.org/a"},
      {"C:\\dir\\page.htm", "C:/dir/page.htm"},
      {"http://a\rb.org/\r", "http://ab.org/"},
      {"file:///C:", "file:///C:/."},
      {"file:///C:/", "file:///C:/."},
      {"file:///C", "file:///C."},
      {"file:/C:/", "file:/C:/."},
      {"FILE:///d:", "FILE:///d:/."},
      // Paths of the root are no drives.
      {"file:///tmp", "file:///tmp"},
      {"file:///ab", "file:///ab"},
      {"file:///", "file:///"},
      {"file:///home/user/x.html", "file:///home/user/x.html"},
      {long300, std::string(255, 'a')},
      {splitAtEnd, std::string(254, 'b')},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(std::string(NormalizeAddress(text.data())), c.out) << c.in;
  }
  char typed[] = "a\\b\\c.htm";
  NormalizeAddress(typed);
  EXPECT_STREQ(typed, "a/b/c.htm");   // the caller's text loses its backslashes too
}

TEST(Address, CompleteAddsHttpToAHostWithADot) {
  // A dot alone is not enough for the prefix: a leading slash or a known scheme leaves the text as
  // it is. "C:/dir/page.htm" has neither and is completed, while "newsrcx.y" is left alone
  // although no colon follows "newsrc".
  const Case cases[] = {
      {"www.example.org", "http://www.example.org"},
      {"  127.0.0.1:8080/x ", "http://127.0.0.1:8080/x"},
      {"C:/dir/page.htm", "http://C:/dir/page.htm"},
      {"localhost", "localhost"},
      {"/usr/share/doc/index.html", "/usr/share/doc/index.html"},
      {"gopher://gopher.floodgap.com", "gopher://gopher.floodgap.com"},
      {"FTP://ftp.example.org/f.zip", "FTP://ftp.example.org/f.zip"},
      {"https://secure.example.org", "https://secure.example.org"},
      {"HTTP://x.org", "HTTP://x.org"},
      {"newsrc:/", "newsrc:/"},
      {"newsrcx.y", "newsrcx.y"},
      {"mailto:a@b.org", "mailto:a@b.org"},
      {"telnet://x.y", "telnet://x.y"},
      {"file:///x.y", "file:///x.y"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(std::string(CompleteAddress(text.data())), c.out) << c.in;
  }
  char typed[] = "  a.b  ";
  CompleteAddress(typed);
  EXPECT_STREQ(typed, "a.b");
  // A text as long as the URL bar takes is completed without overrunning the result.
  std::string longest(1100, 'x');
  longest[5] = '.';
  EXPECT_EQ(strlen(CompleteAddress(longest.data())), 1023u + 7u);
}

TEST(Address, ClassifyLinkByScheme) {
  const std::pair<const char*, int32_t> cases[] = {
      {"MAILTO:x@y", 2}, {"mailto:", 2}, {"ftp://h/f", 3}, {"FTP://h", 3}, {"File:///x", 4},
      {"http://x", 1},   {"https://x", 1}, {"news:x", 1},  {"", 1},
  };
  for (auto [url, kind] : cases) EXPECT_EQ(ClassifyLink(url), kind) << url;
}

TEST(Address, HtmlAddressesForTheTagCheck) {
  struct HtmlCase {
    const char* shown;
    const char* url;
    int32_t scanned;
  };
  // The scheme of the shown page matters as well as that of the new address. A name without an
  // extension is scanned on localhost but not on h.org.
  const HtmlCase cases[] = {
      {"http://h/x", "http://h.org/dir/", 1},
      {"http://h/x", "file:///d/", 0},
      {"http://h/x", "http://h.org/a.html", 1},
      {"http://h/x", "http://h.org/a.SHTML", 1},
      {"http://h/x", "http://h.org/a.php", 0},
      {"http://h/x", "http://h.org/page", 0},
      {"http://h/x", "http://localhost/page", 1},
      {"http://h/x", "noslash", 1},
      {"http://h/x", "http:\\\\h.org\\a.htm", 1},
      {"http://h/x", "   ", 0},
      {"http://h/x", "", 0},
      {"file:///x", "file:///home/a.txt", 0},
      {"file:///x", "file:///home/a", 0},
      {"file:///x", "file:///x/a.htm", 1},
      {"https://h/x", "https://h.org/a.html", 1},
      {"ftp://h/x", "http://h.org/a.html", 0},
      {"", "http://h.org/a.html", 0},
  };
  for (const HtmlCase& c : cases) {
    CopyToField(browserState.currentUrl, c.shown);
    EXPECT_EQ(IsHtmlAddress(c.url), c.scanned) << c.shown << " " << c.url;
  }
  // The address is shared by the whole program, so the last row must not remain for the tests that
  // follow.
  browserState.currentUrl[0] = 0;
}

}  // namespace
