// The profile store against files built byte by byte from the format's description:
// what we write, what the system writes, damaged files and failing writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include "platform/profile.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Little-endian fields and zero-terminated names, appended in the order given.
struct Builder {
  Bytes b;
  Builder& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Builder& u16(uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  Builder& str(const char* s) {
    b.insert(b.end(), s, s + strlen(s) + 1);
    return *this;
  }
  Builder& raw(std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
};

// What the system writes for Seltrano{INIVersion=108, HomePage="x"}, B{k=00 01 00}.
Bytes goldenFile() {
  Builder f;
  f.u32(0xFFFFFFFF).u32(20).u32(174).u32(0).u32(0);
  f.u32(123).u32(49).u32(0).u16(9).u16(9).u32(40).str("Seltrano");             // @20
  f.u32(88).u32(0).u16(11).u16(11).u32(73).u16(4).u16(4).u32(84).str("INIVersion")
      .raw({108, 0, 0, 0});                                                      // @49
  f.u32(0).u32(0).u16(9).u16(9).u32(112).u16(2).u16(2).u32(121).str("HomePage")
      .raw({'x', 0});                                                            // @88
  f.u32(0).u32(145).u32(0).u16(2).u16(2).u32(143).str("B");                      // @123
  f.u32(0).u32(0).u16(2).u16(2).u32(169).u16(3).u16(3).u32(171).str("k")
      .raw({0, 1, 0});                                                           // @145
  EXPECT_EQ(f.b.size(), 174u);
  return f.b;
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

void set32(Bytes& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}
void set16(Bytes& b, size_t off, uint16_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}

// A value, a key list or an application list, as the store answers it.
Bytes query(pm::HINI hini, const char* app, const char* key) {
  uint32_t size = 0;
  if (!pm::profileQuerySize(hini, app, key, &size)) return {0xEE};   // marks "missing"
  Bytes out(size);
  EXPECT_TRUE(pm::profileQueryData(hini, app, key, out.data(), &size));
  EXPECT_EQ(size, out.size());
  return out;
}

Bytes list(std::initializer_list<const char*> names) {
  Builder b;
  for (const char* n : names) b.str(n);
  return b.raw({0}).b;
}

const Bytes kMissing{0xEE};

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = testing::TempDir() + "profile_test.XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    path = dir + "/KORVID.INI";
  }
  void TearDown() override {
    chmod(dir.c_str(), 0700);
    fs::remove_all(dir);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void writeGolden(pm::HINI h) {
    int32_t version = 108;
    const uint8_t blob[] = {0, 1, 0};
    ASSERT_TRUE(pm::profileWriteData(h, "Seltrano", "INIVersion", &version, 4));
    ASSERT_TRUE(pm::profileWriteString(h, "Seltrano", "HomePage", "x"));
    ASSERT_TRUE(pm::profileWriteData(h, "B", "k", blob, 3));
  }
  std::string dir, path;
};

TEST_F(ProfileTest, WritesTheSystemsLayoutByteForByte) {
  pm::HINI h = pm::profileOpen(path.c_str());
  ASSERT_NE(h, 0u);
  writeGolden(h);
  EXPECT_TRUE(pm::profileClose(h));
  EXPECT_EQ(readBytes(path), goldenFile());
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});

  h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, nullptr, nullptr), list({"Seltrano", "B"}));
  EXPECT_EQ(query(h, "Seltrano", nullptr), list({"INIVersion", "HomePage"}));
  EXPECT_EQ(query(h, "Seltrano", "INIVersion"), (Bytes{108, 0, 0, 0}));
  EXPECT_EQ(query(h, "B", "k"), (Bytes{0, 1, 0}));
  EXPECT_EQ(query(h, "b", "k"), kMissing);   // names keep their case
  pm::profileClose(h);
}

TEST_F(ProfileTest, ReadsRecordsInAnyOrder) {
  // Keys before their application, names after the records, the first application
  // last in the file and chained to the one before it.
  Builder f;
  f.u32(0xFFFFFFFF).u32(139).u32(159).u32(0).u32(0);
  f.u32(0).u32(0).u16(5).u16(5).u32(68).u16(2).u16(2).u32(79);      // @20 Two.beta
  f.u32(20).u32(0).u16(6).u16(6).u32(73).u16(3).u16(3).u32(81);     // @44 Two.alpha
  f.str("beta").str("alpha").raw({0xAA, 0}).raw({1, 2, 3});         // @68 @73 @79 @81
  f.u32(0).u32(44).u32(0).u16(4).u16(4).u32(104);                   // @84 Two
  f.str("Two").str("One");                                          // @104 @108
  f.u32(0).u32(0).u16(2).u16(2).u32(136).u16(1).u16(1).u32(138);    // @112 One.k
  f.str("k").raw({0x7F});                                           // @136 @138
  f.u32(84).u32(112).u32(0).u16(4).u16(4).u32(108);                 // @139 One
  ASSERT_EQ(f.b.size(), 159u);
  writeBytes(path, f.b);

  pm::HINI h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, nullptr, nullptr), list({"One", "Two"}));
  EXPECT_EQ(query(h, "Two", nullptr), list({"alpha", "beta"}));
  EXPECT_EQ(query(h, "Two", "beta"), (Bytes{0xAA, 0}));
  EXPECT_EQ(query(h, "One", "k"), (Bytes{0x7F}));
  ASSERT_TRUE(pm::profileWriteString(h, "Two", "gamma", "g"));
  pm::profileClose(h);

  EXPECT_EQ(readBytes(path)[4], 20);   // rewritten in the system's layout
  h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, nullptr, nullptr), list({"One", "Two"}));
  EXPECT_EQ(query(h, "Two", nullptr), list({"alpha", "beta", "gamma"}));
  EXPECT_EQ(query(h, "Two", "alpha"), (Bytes{1, 2, 3}));
  EXPECT_EQ(query(h, "One", "k"), (Bytes{0x7F}));
  pm::profileClose(h);
}

TEST_F(ProfileTest, KeepsBinaryValuesUpToTheLimit) {
  Bytes zeros{0, 0, 'a', 0, 0xFF, 0};
  Bytes largest(pm::PROFILE_MAXVALUE);
  for (size_t i = 0; i < largest.size(); ++i) largest[i] = uint8_t(i * 7);
  Bytes tooLong(pm::PROFILE_MAXVALUE + 1, 1);
  pm::HINI h = pm::profileOpen(path.c_str());
  ASSERT_TRUE(pm::profileWriteData(h, "A", "zeros", zeros.data(), uint32_t(zeros.size())));
  ASSERT_TRUE(pm::profileWriteData(h, "A", "empty", "", 0));
  ASSERT_TRUE(pm::profileWriteData(h, "A", "largest", largest.data(), uint32_t(largest.size())));
  EXPECT_FALSE(pm::profileWriteData(h, "A", "tooLong", tooLong.data(), uint32_t(tooLong.size())));
  EXPECT_EQ(query(h, "A", "tooLong"), kMissing);
  pm::profileClose(h);

  h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, "A", "zeros"), zeros);
  EXPECT_EQ(query(h, "A", "empty"), Bytes{});
  EXPECT_EQ(query(h, "A", "largest"), largest);
  EXPECT_EQ(query(h, "A", nullptr), list({"zeros", "empty", "largest"}));
  pm::profileClose(h);
}

TEST_F(ProfileTest, QueriesFollowTheBufferRules) {
  pm::HINI h = pm::profileOpen(path.c_str());
  writeGolden(h);
  uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  uint32_t size = 3;
  EXPECT_FALSE(pm::profileQueryData(h, "Seltrano", "INIVersion", buffer, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(buffer[0], 9);   // a short buffer gets nothing
  size = sizeof buffer;
  EXPECT_TRUE(pm::profileQueryData(h, "Seltrano", "INIVersion", buffer, &size));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer[0], 108);

  char text[4];
  EXPECT_EQ(pm::profileQueryString(h, "Seltrano", "HomePage", "d", text, 4), 2u);
  EXPECT_STREQ(text, "x");
  EXPECT_EQ(pm::profileQueryString(h, "Seltrano", "Nothing", "default", text, 4), 4u);
  EXPECT_STREQ(text, "def");
  EXPECT_EQ(pm::profileQueryString(h, "Seltrano", "Nothing", nullptr, text, 4), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(pm::profileQueryString(h, "B", "k", "d", text, 4), 1u);   // stops at the zero
  EXPECT_STREQ(text, "");

  EXPECT_TRUE(pm::profileClose(h));
  EXPECT_FALSE(pm::profileClose(h));
  EXPECT_FALSE(pm::profileQuerySize(h, nullptr, nullptr, &size));
  EXPECT_FALSE(pm::profileWriteString(h, "B", "k", "x"));
}

TEST_F(ProfileTest, DeletesKeysAndApplications) {
  pm::HINI h = pm::profileOpen(path.c_str());
  writeGolden(h);
  ASSERT_TRUE(pm::profileWriteString(h, "C", "only", "1"));
  EXPECT_TRUE(pm::profileWriteData(h, "Seltrano", "INIVersion", nullptr, 0));
  EXPECT_TRUE(pm::profileWriteString(h, "C", "only", nullptr));   // its last key: C goes
  EXPECT_TRUE(pm::profileWriteData(h, "B", nullptr, nullptr, 0));
  EXPECT_TRUE(pm::profileWriteData(h, "B", "never", nullptr, 0));
  pm::profileClose(h);

  h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, nullptr, nullptr), list({"Seltrano"}));
  EXPECT_EQ(query(h, "Seltrano", nullptr), list({"HomePage"}));
  EXPECT_EQ(query(h, "Seltrano", "HomePage"), (Bytes{'x', 0}));
  EXPECT_EQ(query(h, "B", nullptr), kMissing);
  pm::profileClose(h);
}

TEST_F(ProfileTest, DamagedFilesAreEmptyAndKeptAside) {
  // Offsets refer to goldenFile(): Seltrano @20, INIVersion @49, HomePage @88, B @123, k @145.
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"truncated header", [](Bytes& b) { b.resize(12); }},
      {"wrong magic", [](Bytes& b) { b[0] = 0xFE; }},
      {"length field too large", [](Bytes& b) { set32(b, 8, 175); }},
      {"file longer than its length field", [](Bytes& b) { b.push_back(0); }},
      {"first application past the end", [](Bytes& b) { set32(b, 4, 1000); }},
      {"name lengths disagree", [](Bytes& b) { set16(b, 34, 8); }},
      {"name without terminator", [](Bytes& b) { b[144] = 'X'; }},
      {"name ends before its stored length", [](Bytes& b) { b[44] = 0; }},
      {"key chain loops", [](Bytes& b) { set32(b, 88, 49); }},
      {"application chain loops", [](Bytes& b) { set32(b, 123, 20); }},
      {"data length past the end", [](Bytes& b) { set16(b, 161, 200); set16(b, 163, 200); }},
      {"data lengths disagree", [](Bytes& b) { set16(b, 163, 2); }},
      {"data inside the header", [](Bytes& b) { set32(b, 69, 16); }},
      {"application record inside the header", [](Bytes& b) { set32(b, 4, 8); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = goldenFile();
    c.damage(bad);
    writeBytes(path, bad);
    pm::HINI h = pm::profileOpen(path.c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(query(h, nullptr, nullptr), list({}));
    EXPECT_EQ(query(h, "Seltrano", "INIVersion"), kMissing);
    EXPECT_TRUE(pm::profileWriteString(h, "New", "k", "v"));
    pm::profileClose(h);

    EXPECT_EQ(readBytes(path + ".bad"), bad);
    h = pm::profileOpen(path.c_str());
    EXPECT_EQ(query(h, nullptr, nullptr), list({"New"}));
    EXPECT_EQ(query(h, "New", "k"), (Bytes{'v', 0}));
    pm::profileClose(h);
    fs::remove(path + ".bad");
  }
}

TEST_F(ProfileTest, EarlierDamagedCopiesAreNotOverwritten) {
  for (uint8_t mark : {1, 2}) {
    writeBytes(path, Bytes{mark});
    pm::HINI h = pm::profileOpen(path.c_str());
    ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
    pm::profileClose(h);
  }
  EXPECT_EQ(readBytes(path + ".bad"), Bytes{1});
  EXPECT_EQ(readBytes(path + ".bad1"), Bytes{2});
}

TEST_F(ProfileTest, MissingEmptyAndBareFilesAreNotDamaged) {
  const std::optional<Bytes> files[] = {
      std::nullopt, Bytes{}, Builder().u32(0xFFFFFFFF).u32(0).u32(20).u32(0).u32(0).b};
  for (const auto& contents : files) {
    fs::remove(path);
    if (contents) writeBytes(path, *contents);
    pm::HINI h = pm::profileOpen(path.c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(query(h, nullptr, nullptr), list({}));
    EXPECT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
    pm::profileClose(h);
    EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});
  }
}

// A failed write leaves the old file as it was, no temporary file, and the handle
// answering what the file holds.
void expectOldProfile(const std::string& path, const Bytes& old, pm::HINI h) {
  EXPECT_EQ(readBytes(path), old);
  EXPECT_EQ(query(h, "A", "big"), kMissing);
  EXPECT_EQ(query(h, "A", "k"), (Bytes{'v', 0}));
}

TEST_F(ProfileTest, FailedWriteOnAFullDiskKeepsTheOldFile) {
  pm::HINI h = pm::profileOpen(path.c_str());
  ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
  chmod(path.c_str(), 0640);
  const Bytes old = readBytes(path);
  Bytes big(4000, 'b');

  // A file size limit stands for a full disk: writes past it fail with EFBIG.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = pm::profileWriteData(h, "A", "big", big.data(), uint32_t(big.size()));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  expectOldProfile(path, old, h);
  EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});
  EXPECT_TRUE(pm::profileWriteData(h, "A", "big", big.data(), uint32_t(big.size())));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);   // the replacement keeps the old permissions
  pm::profileClose(h);
}

TEST_F(ProfileTest, FailedWriteInAReadOnlyDirectoryKeepsTheOldFile) {
  pm::HINI h = pm::profileOpen(path.c_str());
  ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
  const Bytes old = readBytes(path);
  chmod(dir.c_str(), 0500);
  if (access(dir.c_str(), W_OK) == 0) {
    pm::profileClose(h);
    GTEST_SKIP() << "privileged: a read-only directory is still writable (see the full-disk case)";
  }
  EXPECT_FALSE(pm::profileWriteString(h, "A", "big", "b"));
  expectOldProfile(path, old, h);
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});
  pm::profileClose(h);
}

// A profile reached through a symbolic link is written into the file it leads to; the link
// stays, and a file of another owner (written by root for its user) keeps its owner.
TEST_F(ProfileTest, WritesGoThroughALinkAndKeepTheOwner) {
  const std::string real = dir + "/real.ini", link = dir + "/link.ini";
  pm::HINI h = pm::profileOpen(real.c_str());
  ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "old"));
  pm::profileClose(h);
  fs::create_symlink(real, link);
  const bool privileged = geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
  }
  h = pm::profileOpen(link.c_str());
  ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "new"));
  pm::profileClose(h);
  EXPECT_TRUE(fs::is_symlink(link));
  h = pm::profileOpen(real.c_str());
  EXPECT_EQ(query(h, "A", "k"), (Bytes{'n', 'e', 'w', 0}));
  pm::profileClose(h);
  if (privileged) {
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
}

TEST_F(ProfileTest, AnUpdateWritesTheFileOnceAtItsEnd) {
  pm::HINI h = pm::profileOpen(path.c_str());
  ASSERT_TRUE(pm::profileBeginUpdate(h));
  ASSERT_TRUE(pm::profileBeginUpdate(h));   // nested: only the outer end writes
  writeGolden(h);
  EXPECT_EQ(query(h, "Seltrano", "HomePage"), (Bytes{'x', 0}));   // seen before the end
  EXPECT_TRUE(pm::profileEndUpdate(h));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(pm::profileEndUpdate(h));
  EXPECT_FALSE(pm::profileEndUpdate(h));    // no update open
  EXPECT_EQ(readBytes(path), goldenFile());
  EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});

  // A failed write at the end leaves the profile as the file holds it.
  ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
  const Bytes old = readBytes(path);
  Bytes big(4000, 'b');
  ASSERT_TRUE(pm::profileBeginUpdate(h));
  ASSERT_TRUE(pm::profileWriteData(h, "A", "big", big.data(), uint32_t(big.size())));
  ASSERT_TRUE(pm::profileWriteData(h, "Seltrano", "HomePage", nullptr, 0));
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = pm::profileEndUpdate(h);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  expectOldProfile(path, old, h);
  EXPECT_EQ(query(h, "Seltrano", "HomePage"), (Bytes{'x', 0}));
  pm::profileClose(h);
}

}  // namespace
