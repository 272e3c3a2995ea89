// The paths of "file:" addresses and the addresses of paths, for names that a URL cannot
// hold as they are.
#include <gtest/gtest.h>

#include <string>

#include "controls/xupath.h"
#include "dialogs/localfile.h"

namespace {

// Checks the two conversions between paths and "file:" addresses, each against fixed examples and
// then one against the other.
TEST(LocalFile, PathsOfFileAddresses) {
  // Escapes are decoded once, so "%25%23" gives "%#" and no fragment. Malformed ones and "%00"
  // stay as typed, as a zero byte would end the path early.
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///tmp/a%20b.htm", "/tmp/a b.htm"},
      {"FILE:///C:/X.HTM", "/C:/X.HTM"},
      {"File://localhost/tmp/x.htm", "/tmp/x.htm"},
      {"file:/tmp/x.htm", "/tmp/x.htm"},
      {"file:///tmp/a.htm#part", "/tmp/a.htm"},
      {"file:///tmp/a.htm?q=1", "/tmp/a.htm"},
      {"file:///tmp/100%25%23.htm", "/tmp/100%#.htm"},
      {"file:///tmp/%C3%BC.htm", "/tmp/\xC3\xBC.htm"},
      {"file:///tmp/bad%zz%4", "/tmp/bad%zz%4"},
      {"file:///tmp/x%00y", "/tmp/x%00y"},
      {"file://", ""},
      {"http://h/x.htm", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathFromFileUrl(c.url), c.path) << c.url;
  EXPECT_TRUE(IsFileUrl("FiLe:x"));
  EXPECT_FALSE(IsFileUrl("fil"));
  // A null address counts as no file address.
  EXPECT_FALSE(IsFileUrl(nullptr));
}

TEST(LocalFile, AddressesOfPathsGiveThePathBack) {
  for (const std::string path : {"/tmp/plain.htm", "/tmp/with blank's \"quotes\".htm", "/tmp/#1 100% ?.htm",
                                 "/tmp/\xC3\xBC\xE2\x82\xAC.htm", "/tmp/../up/..x.htm", "/tmp/back\\slash.htm"}) {
    const std::string url = XuFileUrl(path);
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    // Left bare, "#" or "?" would cut the path short when it is read back.
    EXPECT_EQ(url.find_first_of(" \"'#?\\"), std::string::npos) << url;
    EXPECT_EQ(PathFromFileUrl(url.c_str()), path);
  }
  // A relative path gets the missing slash and so counts from the root.
  EXPECT_EQ(XuFileUrl("rel/x.htm"), "file:///rel/x.htm");
}

}  // namespace
