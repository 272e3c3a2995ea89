// The profile store against files built byte by byte from the format's description:
// what we write, what the system writes, damaged files and failing writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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

// Seltrano with keys records that all point to one value of the largest length and to
// names inside one another: tiny on disk, huge when every key is copied.
Bytes sharedValueProfile(uint32_t keys) {
  const uint32_t records = 49, names = records + 24 * keys, value = names + keys + 1;
  const uint32_t total = value + pm::PROFILE_MAXVALUE;
  Builder f;
  f.u32(0xFFFFFFFF).u32(20).u32(total).u32(0).u32(0);
  f.u32(0).u32(records).u32(0).u16(9).u16(9).u32(40).str("Seltrano");
  for (uint32_t i = 0; i < keys; ++i) {
    const uint32_t nameLength = keys + 1 - i;   // the tail of the one long name
    f.u32(i + 1 < keys ? records + 24 * (i + 1) : 0).u32(0).u16(nameLength).u16(nameLength)
        .u32(names + i).u16(pm::PROFILE_MAXVALUE).u16(pm::PROFILE_MAXVALUE).u32(value);
  }
  f.str(std::string(keys, 'n').c_str());
  f.b.resize(total, 0x5A);
  return f.b;
}

struct Entry {
  std::string name;
  Bytes data;
};
struct Application {
  std::string name;
  std::vector<Entry> keys;
};

// The layout the system writes: each application record, its name, then each key record
// followed by its name and its data.
Bytes systemLayout(const std::vector<Application>& apps) {
  Builder f;
  f.u32(0xFFFFFFFF).u32(apps.empty() ? 0 : 20).u32(0).u32(0).u32(0);
  for (size_t i = 0; i < apps.size(); ++i) {
    const Application& a = apps[i];
    const uint32_t at = uint32_t(f.b.size()), nameLength = uint32_t(a.name.size() + 1);
    f.u32(0).u32(a.keys.empty() ? 0 : at + 20 + nameLength).u32(0).u16(nameLength)
        .u16(nameLength).u32(at + 20).str(a.name.c_str());
    for (size_t j = 0; j < a.keys.size(); ++j) {
      const Entry& k = a.keys[j];
      const uint32_t kat = uint32_t(f.b.size()), klen = uint32_t(k.name.size() + 1);
      const uint32_t next = j + 1 < a.keys.size() ? kat + 24 + klen + uint32_t(k.data.size()) : 0;
      f.u32(next).u32(0).u16(klen).u16(klen).u32(kat + 24).u16(uint32_t(k.data.size()))
          .u16(uint32_t(k.data.size())).u32(kat + 24 + klen).str(k.name.c_str());
      f.b.insert(f.b.end(), k.data.begin(), k.data.end());
    }
    if (i + 1 < apps.size()) {
      const uint32_t next = uint32_t(f.b.size());
      for (int n = 0; n < 4; ++n) f.b[at + n] = uint8_t(next >> (8 * n));
    }
  }
  const uint32_t total = uint32_t(f.b.size());
  for (int n = 0; n < 4; ++n) f.b[8 + n] = uint8_t(total >> (8 * n));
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
      {"two keys share one value", [](Bytes& b) { set16(b, 104, 4); set16(b, 106, 4); set32(b, 108, 84); }},
      {"a key name inside another", [](Bytes& b) { set16(b, 96, 8); set16(b, 98, 8); set32(b, 100, 76); }},
      {"a value over its key record", [](Bytes& b) { set32(b, 165, 145); }},
      {"two applications share a name", [](Bytes& b) { set16(b, 135, 9); set16(b, 137, 9); set32(b, 139, 40); }},
      {"2,000 keys on one value of 64 KB", [](Bytes& b) { b = sharedValueProfile(2000); }},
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

// A large file as the system writes it, with the names a damaged system may repeat: a key
// twice in one application (the first counts) and an application twice (merged).
TEST_F(ProfileTest, LargeProfilesInTheSystemsLayoutRead) {
  Application many{"Many", {}};
  for (int i = 0; i < 20000; ++i)
    many.keys.push_back({"key" + std::to_string(i), Bytes{uint8_t(i), uint8_t(i >> 8)}});
  many.keys.push_back({"key7", Bytes{0xEE}});
  Bytes largest(pm::PROFILE_MAXVALUE);
  for (size_t i = 0; i < largest.size(); ++i) largest[i] = uint8_t(i * 13);
  const std::vector<Application> apps = {
      many,
      {"Seltrano", {{"INIVersion", {108, 0, 0, 0}}, {"Big", largest}}},
      {"Many", {{"key9", {0xEE}}, {"later", {1}}}},
  };
  const Bytes file = systemLayout(apps);
  writeBytes(path, file);

  pm::HINI h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, nullptr, nullptr), list({"Many", "Seltrano"}));
  Bytes names = query(h, "Many", nullptr);
  EXPECT_EQ(std::count(names.begin(), names.end(), 0), 20000 + 1 + 1);   // and the list's end
  EXPECT_EQ(query(h, "Many", "key7"), (Bytes{7, 0}));
  EXPECT_EQ(query(h, "Many", "key9"), (Bytes{9, 0}));
  EXPECT_EQ(query(h, "Many", "key19999"), (Bytes{0x1F, 0x4E}));
  EXPECT_EQ(query(h, "Many", "later"), Bytes{1});
  EXPECT_EQ(query(h, "Seltrano", "Big"), largest);
  ASSERT_TRUE(pm::profileWriteString(h, "Seltrano", "HomePage", "x"));
  pm::profileClose(h);

  h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, "Many", nullptr), names);
  EXPECT_EQ(query(h, "Seltrano", "Big"), largest);
  EXPECT_EQ(query(h, "Seltrano", "HomePage"), (Bytes{'x', 0}));
  pm::profileClose(h);
  EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});
}

// Opening a named pipe for reading would wait for a writer for ever, and a device may act
// on being opened: what is not a regular file is refused before it is opened.
TEST_F(ProfileTest, WhatIsNotAFileIsRefusedWithoutWaiting) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* said;
  } cases[] = {
      {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "it is a named pipe"},
      {"folder", [](const std::string& p) { fs::create_directory(p); }, "it is a folder"},
      {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, "it is a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(path);
    std::string problem = "unchanged";
    auto opened = std::async(std::launch::async, [&] { return pm::profileOpen(path.c_str(), &problem); });
    if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);   // lets the waiting open end
      opened.wait();
      if (writer >= 0) close(writer);
      ADD_FAILURE() << "the open waited";
    }
    EXPECT_EQ(opened.get(), 0u);
    EXPECT_EQ(problem, "The profile " + path + " cannot be read: " + c.said);
    EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});
    fs::remove(path);
  }
}

// A profile this user may not write is read as it is and left so, even where the user
// could override its permissions (root): the writes fail and nothing on disk changes.
TEST_F(ProfileTest, AProfileThatMayNotBeWrittenIsReadAndLeftAsItIs) {
  const bool privileged = geteuid() == 0;
  const struct {
    const char* what;
    mode_t file, folder;
    bool damaged;
    std::string said;
  } cases[] = {
      {"read-only file", 0400, 0700, false, "it is read-only"},
      {"file read-only for all", 0444, 0700, false, "it is read-only"},
      {"damaged read-only file", 0400, 0700, true, "it is read-only"},
      {"folder that may not be written", 0600, 0500, false,
       "the folder " + dir + " cannot be written (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder != 0700 && privileged) continue;   // root may write any folder
    Bytes bytes = goldenFile();
    if (c.damaged) bytes[0] = 0;
    writeBytes(path, bytes);
    chmod(path.c_str(), c.file);
    chmod(dir.c_str(), c.folder);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    std::string problem;
    pm::HINI h = pm::profileOpen(path.c_str(), &problem);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(problem, "The profile " + path + " cannot be written: " + c.said);
    const Bytes homePage = c.damaged ? kMissing : Bytes{'x', 0};
    EXPECT_EQ(query(h, "Seltrano", "HomePage"), homePage);
    EXPECT_FALSE(pm::profileWriteString(h, "Seltrano", "HomePage", "changed"));
    // Deleting what a damaged file does not hold changes nothing and succeeds.
    EXPECT_EQ(pm::profileWriteData(h, "B", nullptr, nullptr, 0), c.damaged);
    ASSERT_TRUE(pm::profileBeginUpdate(h));
    ASSERT_TRUE(pm::profileWriteString(h, "Seltrano", "HomePage", "changed"));
    EXPECT_FALSE(pm::profileEndUpdate(h));
    EXPECT_EQ(query(h, "Seltrano", "HomePage"), homePage);
    pm::profileClose(h);

    chmod(dir.c_str(), 0700);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_EQ(entries(), std::vector<std::string>{"KORVID.INI"});
    chmod(path.c_str(), 0600);
    fs::remove(path);
  }
  // A profile in order has nothing to say.
  std::string problem = "unchanged";
  pm::HINI h = pm::profileOpen(path.c_str(), &problem);
  EXPECT_EQ(problem, "");
  pm::profileClose(h);
}

// A process that stands by until it is killed, holding the lock of a temporary file
// named as the store names its own, as a writer in the middle of a save does.
pid_t startWriter(const std::string& dir) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    std::string temp = dir + "/KORVID.INI.KD-" + std::to_string(getpid()) + ".Wr1tes";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char c;
  bool ok = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  return ok ? pid : -1;
}

// The pid of a process that has ended.
pid_t endedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(ProfileTest, CrashedSavesLeaveNoTemporaryFileAfterTheNextOpen) {
  pm::HINI h = pm::profileOpen(path.c_str());
  ASSERT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
  pm::profileClose(h);
  const Bytes old = readBytes(path);

  // A save that dies in the middle of writing its temporary file: past the file size limit.
  pid_t crashed = fork();
  if (crashed == 0) {
    rlimit small{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &small);
    signal(SIGXFSZ, SIG_DFL);
    Bytes big(4000, 'b');
    pm::HINI child = pm::profileOpen(path.c_str());
    pm::profileWriteData(child, "A", "big", big.data(), uint32_t(big.size()));
    _exit(0);
  }
  int status = 0;
  waitpid(crashed, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  ASSERT_EQ(entries().size(), 2u);   // the profile and what the crash left

  // What is not a stale temporary file of this profile stays: another program's, another
  // file's, one whose writer still runs or may still take its lock, one that is no file.
  const std::string dead = std::to_string(endedProcess());
  const std::vector<std::string> others = {
      "KORVID.INI.Ab12Cd", "KORVID.INI~", "OTHER.INI.KD-" + dead + ".Ab12Cd",
      "KORVID.INI.KD-1.Fresh1", "KORVID.INI.KD-" + dead + "x.Ab12Cd"};
  for (const std::string& name : others) writeBytes(dir + "/" + name, Bytes{1});
  fs::create_directory(dir + "/KORVID.INI.KD-" + dead + ".Folder");
  // A live pid on an old file that nothing locks was taken over by another process.
  const std::string reused = dir + "/KORVID.INI.KD-1.Old123";
  writeBytes(reused, Bytes{1});
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(reused, twoHoursAgo);
  pid_t writer = startWriter(dir);
  ASSERT_GT(writer, 0);
  const std::string live = "KORVID.INI.KD-" + std::to_string(writer) + ".Wr1tes";

  h = pm::profileOpen(path.c_str());
  EXPECT_EQ(query(h, "A", "k"), (Bytes{'v', 0}));
  pm::profileClose(h);
  std::vector<std::string> expected = others;
  expected.push_back("KORVID.INI");
  expected.push_back("KORVID.INI.KD-" + dead + ".Folder");
  expected.push_back(live);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readBytes(path), old);

  // Once its writer is gone, the next open removes its file too.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  pm::profileClose(pm::profileOpen(path.c_str()));
  expected.erase(std::find(expected.begin(), expected.end(), live));
  EXPECT_EQ(entries(), expected);
}

// Damaged files set aside are numbered upwards; only the newest five are kept, so that
// their number never stops a save.
TEST_F(ProfileTest, OnlyTheNewestFiveDamagedCopiesAreKept) {
  const struct {
    const char* what;
    std::vector<int> before, after;   // 0 is ".bad", n ".bad<n>"
  } cases[] = {
      {"a thousand copies", {}, {996, 997, 998, 999, 1000}},
      {"copies with gaps", {3, 7}, {3, 7, 8}},
      {"none", {}, {0}},
  };
  auto badName = [](int n) { return "KORVID.INI.bad" + (n ? std::to_string(n) : ""); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> before = c.before;
    if (c.after.size() == 5)
      for (int n = 0; n < 1000; ++n) before.push_back(n);
    for (int n : before) writeBytes(dir + "/" + badName(n), Bytes{uint8_t(n)});
    const std::vector<std::string> others = {"KORVID.INI.bad01", "KORVID.INI.bad.txt",
                                             "KORVID.INI.badly", "OTHER.INI.bad"};
    for (const std::string& name : others) writeBytes(dir + "/" + name, Bytes{1});
    const Bytes damaged{'d', 'a', 'm', 'a', 'g', 'e', 'd'};
    writeBytes(path, damaged);

    pm::HINI h = pm::profileOpen(path.c_str());
    EXPECT_TRUE(pm::profileWriteString(h, "A", "k", "v"));
    pm::profileClose(h);

    std::vector<std::string> expected = others;
    expected.push_back("KORVID.INI");
    for (int n : c.after) expected.push_back(badName(n));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readBytes(dir + "/" + badName(c.after.back())), damaged);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  }
}

}  // namespace
