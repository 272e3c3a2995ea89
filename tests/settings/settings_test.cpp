// The settings store against real profile files: the first start's defaults in the key
// order, write and read back, byte layouts, migration, damaged files and the viewer rows.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "settings/datahome.h"
#include "settings_fixture.h"

namespace settingstest {
namespace {

// A path that cannot be opened gives an empty vector rather than an error, so a comparison with
// non-empty bytes is what exposes a missing file.
Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary: it replaces the old contents and is flushed and closed at the end of
// the statement, so the profile is complete before the next call reads it.
void putFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes int32Bytes(int32_t v) {
  Bytes b(4);
  memcpy(b.data(), &v, 4);
  return b;
}
// A text in a field of size bytes, zero-padded.
Bytes fieldBytes(const std::string& text, size_t size) {
  // The zero fill supplies both terminator and padding. The copy has no length check, so text must
  // not be longer than size.
  Bytes b(size, 0);
  memcpy(b.data(), text.data(), text.size());
  return b;
}

// The keys of a full save, written out here rather than taken from the code under test.
std::vector<std::string> expectedKeyOrder(int viewers) {
  // The list is compared as a whole with the names found in the file, so a missing, extra or
  // swapped key fails the test.
  std::vector<std::string> keys = {"INIVersion", "WXInitData", "WindowPosition",
                                   "FreeFloatPosition", "SplitPos"};
  for (int i = 1; i <= 5; ++i) keys.push_back("LatestFile" + std::to_string(i));
  for (const char* k : {"QLFontSize", "QLForeColor", "QLBackColor", "BeepAtLoad", "ShowHover",
                        "UseWorkingDir", "LoadFrom", "SaveTo", "WXCacheOpts", "HomePage",
                        "ReloadHome", "WXNetworkOpts", "FontNameId", "WXDisplayOpts",
                        "UseAnimation", "UseWXAnimation", "ShowQuickList", "FocusWindow",
                        "QuickListPosition", "StartPresMode", "MaxViewers"})
    keys.push_back(k);
  // Viewer keys count from 000 while the LatestFile and Browser keys count from 1: 13 viewers give
  // Viewer000 to Viewer012.
  for (int i = 0; i < viewers; ++i) {
    char name[16];
    snprintf(name, sizeof name, "Viewer%03d", i);
    keys.push_back(name);
  }
  for (const char* k : {"NewsGrp", "NewsSig", "NewsCfg", "ExtH2T", "ExtH2TExe", "ExtH2TCmd",
                        "ExtDL", "ExtDLExe", "ExtDLCmd", "ExtMirrorExe", "ExtMirrorCmd",
                        "ExtEmail", "ExtEmailExe", "ExtEmailCmd", "ExtNews", "ExtNewsExe",
                        "ExtNewsCmd"})
    keys.push_back(k);
  // The three keys of one browser stay together: Browser1Title, Browser1Exe, Browser1Cmd, then
  // Browser2Title.
  for (int i = 1; i <= 4; ++i)
    for (const char* part : {"Title", "Exe", "Cmd"})
      keys.push_back("Browser" + std::to_string(i) + part);
  for (const char* k : {"LookNonConfirm", "LoadWild", "SaveWild", "ButtonBarOrder",
                        "ShowButtonBar", "ShowStatusBar", "ShowUrlBar", "ShowAnimWindow",
                        "MarkURLText", "MailServer"})
    keys.push_back(k);
  return keys;
}

struct IntDefault {
  const char* key;
  int32_t value;
};
// storedInt gives INT32_MIN for a key that is missing or not four bytes long, so the -1 of
// QLForeColor cannot be mistaken for a missing key.
const IntDefault kIntDefaults[] = {
    {"INIVersion", 108}, {"QLForeColor", -1},   {"QLBackColor", 15},    {"BeepAtLoad", 1},
    {"ShowHover", 1},    {"UseWorkingDir", 0},  {"ReloadHome", 0},      {"FontNameId", 0},
    {"UseAnimation", 1}, {"UseWXAnimation", 1}, {"ShowQuickList", 1},   {"FocusWindow", 1},
    {"QuickListPosition", 0}, {"StartPresMode", 0}, {"MaxViewers", 13}, {"ExtH2T", 1},
    {"ExtDL", 0},        {"ExtEmail", 0},       {"ExtNews", 0},         {"LookNonConfirm", 1},
    {"ShowButtonBar", 1}, {"ShowStatusBar", 1}, {"ShowUrlBar", 1},      {"ShowAnimWindow", 1},
    {"MarkURLText", 1},
};

// The field is the full stored size, padding included. "8.Helv" in 65 bytes must come back as six
// characters and 59 zeros, so a text stored at its own length fails.
struct TextDefault {
  const char* key;
  const char* text;
  size_t field;
};
const TextDefault kTextDefaults[] = {
    {"LatestFile1", "", 260},  {"QLFontSize", "8.Helv", 65},
    {"ExtH2TExe", "", 260},    {"ExtMirrorCmd", "", 260},
    {"Browser1Title", "Netscape Navigator", 32}, {"Browser1Exe", "NETSCAPE.EXE", 260},
    {"Browser2Title", "Java Applet viewer", 32}, {"Browser2Exe", "APPLET.EXE", 260},
    {"Browser3Title", "Web~Explorer", 32},       {"Browser3Exe", "EXPLORE.EXE", 260},
    {"Browser4Title", "Internet Explorer", 32},  {"Browser4Exe", "IEXPLORE.EXE", 260},
    {"Browser1Cmd", "%u", 260}, {"Browser4Cmd", "%u", 260},
    {"LoadWild", "*.htm*", 65}, {"SaveWild", "*", 65},
    {"ButtonBarOrder", "ABC0DEFG0HIJ0KLM0NOPQ", 33},
};

TEST_F(SettingsTest, FirstStartWritesEveryKeyInOrderWithItsDefault) {
  // The engine's view has to exist before LoadSettings, because the cache record checked further
  // down is asked of that view.
  makeWindows(true);
  browserState.startWindowMode = '2';   // -W and -F play no part at a first start
  browserState.startPresentation = 1;
  LoadSettings();

  EXPECT_EQ(storedKeys(path), expectedKeyOrder(13));
  for (const IntDefault& d : kIntDefaults) EXPECT_EQ(storedInt(path, d.key), d.value) << d.key;
  for (const TextDefault& d : kTextDefaults)
    EXPECT_EQ(stored(path, d.key), fieldBytes(d.text, d.field)) << d.key;
  // These are the values 8, 1 and 0 of the creation data, each with its low byte first.
  EXPECT_EQ(stored(path, "WXInitData"), (Bytes{8, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(storedText(path, "NewsGrp"), dataHome() + "NEWS.GRP");
  EXPECT_EQ(storedText(path, "NewsCfg"), dataHome() + "NEWS.CFG");

  // The engine's own records, the face name set to Helvetica.
  WXCacheOpts cache{};
  // The expected record is read from the engine itself, so the test needs no copy of the engine's
  // own defaults. The end pointer, one past cache, makes the comparison cover the whole structure.
  ASSERT_EQ(wxViewQueryCacheOpts(browserState.viewWindow, &cache, sizeof cache), 0);
  EXPECT_EQ(stored(path, "WXCacheOpts"),
            Bytes(reinterpret_cast<uint8_t*>(&cache), reinterpret_cast<uint8_t*>(&cache + 1)));
  auto display = stored(path, "WXDisplayOpts");
  ASSERT_TRUE(display && display->size() == 80);
  EXPECT_STREQ(reinterpret_cast<const char*>(display->data()), "Helvetica");
  EXPECT_EQ(stored(path, "WXNetworkOpts")->size(), 4100u);

  // The main window where the platform put it; a split a fifth of its width.
  pm::SWP frame{};
  pm::queryWindowPos(browserState.frameWindow, &frame);
  // A maximized or minimized frame would report a position other than its normal one, and
  // comparing x and cx with the saved record would then mean little.
  EXPECT_EQ(frame.fl & (pm::SWP_MAXIMIZE | pm::SWP_MINIMIZE), 0u);
  auto position = stored(path, "WindowPosition");
  ASSERT_TRUE(position && position->size() == 36);
  pm::SWP saved;
  memcpy(&saved, position->data(), 36);
  EXPECT_EQ(saved.x, frame.x);
  EXPECT_EQ(saved.cx, frame.cx);
  // The division is in whole pixels: a frame 803 wide gives a split of 160.
  EXPECT_EQ(storedInt(path, "SplitPos"), frame.cx / 5);
  // The recorder keeps each command the client window received. Although startPresentation was set
  // to 1 above, 3060 must not be among them.
  for (const Received& r : received) EXPECT_NE(r.command, 3060) << "presentation mode";

  // The working copies came back to the defaults, and the viewers reached the engine's
  // view as rows in the given order.
  EXPECT_EQ(browserState.showHover, 1);
  EXPECT_STREQ(browserState.buttonBarOrder, "ABC0DEFG0HIJ0KLM0NOPQ");
  EXPECT_STREQ(browserState.openDirectory, settings.LoadFrom);
  // The save directory is compared with LoadFrom as well: after a first start both working
  // directories hold the same folder.
  EXPECT_STREQ(browserState.saveDirectory, settings.LoadFrom);
  EXPECT_EQ(settings.MaxViewers, 13);
  EXPECT_STREQ(settings.Viewer[12].mimeType, "application/inf");
  EXPECT_STREQ(settings.Viewer[12].program, "view.exe");
}

TEST_F(SettingsTest, ViewerRowsAndWindowPositionsKeepTheirByteLayouts) {
  LoadSettings();
  auto row = stored(path, "Viewer001");
  ASSERT_TRUE(row);
  ASSERT_EQ(row->size(), 392u);
  // The row is a type of 64 bytes at 0, a program of 260 at 64, an extension of 64 at 324 and a
  // four-byte format at 388, which makes 392. Bytes after each text must be zero.
  Bytes expected(392, 0);
  memcpy(&expected[0], "image/jpeg", 10);
  memcpy(&expected[64], "ib.exe", 6);
  memcpy(&expected[324], "jpg", 3);
  EXPECT_EQ(*row, expected);

  // Clearing the record first makes each byte outside the four fields set below a known zero, so
  // the full 36 bytes can be compared.
  settings.WindowPosition = pm::SWP{};
  settings.WindowPosition.x = 0x01020304;
  settings.WindowPosition.y = 5;
  settings.WindowPosition.cx = 640;
  settings.WindowPosition.cy = 480;
  settings.Viewer[1].format = 2;
  ASSERT_TRUE(WriteProfile());
  Bytes swp(36, 0);
  // The stored order is not the order of assignment: cy is at 4, cx at 8, y at 12 and x at 16.
  // Four different values make a swapped pair of fields visible.
  for (auto [offset, value] : {std::pair{4, 480}, {8, 640}, {12, 5}, {16, 0x01020304}})
    memcpy(&swp[offset], &value, 4);
  EXPECT_EQ(stored(path, "WindowPosition"), swp);
  // The format follows the three texts, 64 + 260 + 64 = 388. A value of 2 fits in the lowest byte,
  // so one byte is enough to see it.
  EXPECT_EQ(stored(path, "Viewer001")->at(388), 2);
}

TEST_F(SettingsTest, WrittenSettingsReadBackUnchanged) {
  // With no profile in the folder this call fills in the defaults, among them 13 viewers. The
  // changes below are made on top of them.
  LoadSettings();
  settings.SplitPos = 321;
  snprintf(settings.LatestFile[4], 260, "/tmp/five.htm");
  snprintf(settings.HomePage, 260, "http://127.0.0.1/home");
  settings.FreeFloatPosition.x = 7;
  settings.FreeFloatPosition.cx = 300;
  settings.FreeFloatPosition.cy = 200;
  settings.WindowPosition.cx = 800;
  settings.WindowPosition.cy = 600;
  snprintf(settings.WXNetworkOpts.socks, 1024, "socks.example:1080");
  settings.WXDisplayOpts.underline = 1;
  // The doubled percent sign is for snprintf; the field holds "-m %u", which is what must be read
  // back.
  snprintf(settings.ExtMirrorTool.cmd, 260, "-m %%u");
  snprintf(settings.Browser[3].exe, 260, "/usr/bin/other");
  settings.FocusWindow = 3;
  // The new viewer goes behind the 13 defaults, so it is row 13 and the count becomes 14.
  ASSERT_EQ(AddViewer("text/x-test", "viewer", "tst", 1), 1);
  ASSERT_TRUE(WriteProfile());
  const Bytes first = fileBytes(path);
  const Settings written = settings;

  // Emptying the settings in memory ensures that the values checked next came from the file.
  settings = Settings{};
  LoadSettings();
  EXPECT_EQ(settings.SplitPos, 321);
  EXPECT_STREQ(settings.LatestFile[4], "/tmp/five.htm");
  EXPECT_STREQ(settings.HomePage, "http://127.0.0.1/home");
  EXPECT_EQ(settings.FreeFloatPosition.x, 7);
  EXPECT_STREQ(settings.WXNetworkOpts.socks, "socks.example:1080");
  EXPECT_EQ(settings.WXDisplayOpts.underline, 1);
  EXPECT_STREQ(settings.ExtMirrorTool.cmd, "-m %u");
  EXPECT_STREQ(settings.Browser[3].exe, "/usr/bin/other");
  EXPECT_EQ(settings.FocusWindow, 3);
  ASSERT_EQ(settings.MaxViewers, 14);
  EXPECT_EQ(memcmp(&settings.Viewer[13], &written.Viewer[13], sizeof(ViewerEntry)), 0);
  // Writing what was just read must give the same file byte for byte. This also covers the fields
  // that have no check of their own above.
  ASSERT_TRUE(WriteProfile());
  EXPECT_EQ(fileBytes(path), first);
}

TEST_F(SettingsTest, OverlongTextsAreCutAndWrongSizesCountAsMissing) {
  pm::HINI h = startProfile(108);
  // One byte of each field is kept for the terminator: 100 characters in a 65-byte field leave 64,
  // and 400 in a 260-byte field leave 259.
  writeText(h, "QLFontSize", std::string(100, 'f'));
  writeText(h, "HomePage", std::string(400, 'h'));
  Bytes noZero(32, 'b');   // a title filling its field without a terminator
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "Browser1Title", noZero.data(), 32));
  Bytes row(392, 'v');     // a viewer row of unterminated texts
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "Viewer000", row.data(), 392));
  // The count decides how many rows are read; with 1, the unterminated Viewer000 is loaded.
  writeInt(h, "MaxViewers", 1);
  // SplitPos is a four-byte value. Two bytes are refused rather than widened to 9, so the 55 set
  // below survives.
  const uint16_t shortValue = 9;
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "SplitPos", &shortValue, 2));
  Bytes smallCache(271, 1);
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "WXCacheOpts", smallCache.data(), 271));
  // A record that is too long is refused too, not cut to its first 36 bytes. Had it been cut, cx
  // would hold bytes of 1 instead of 0.
  Bytes longPosition(40, 1);
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "FreeFloatPosition", longPosition.data(), 40));
  finishProfile(h);

  settings.SplitPos = 55;   // a missing or unusable key keeps what the field held
  settings.WXCacheOpts.pages = 4;
  LoadSettings();
  EXPECT_EQ(std::string(settings.QLFontSize), std::string(64, 'f'));
  EXPECT_EQ(std::string(settings.HomePage), std::string(259, 'h'));
  EXPECT_EQ(std::string(settings.BrowserTitle[0]), std::string(31, 'b'));
  EXPECT_EQ(std::string(settings.Viewer[0].mimeType), std::string(63, 'v'));
  EXPECT_EQ(std::string(settings.Viewer[0].program), std::string(259, 'v'));
  EXPECT_EQ(std::string(settings.Viewer[0].extension), std::string(63, 'v'));
  EXPECT_EQ(settings.SplitPos, 55);
  EXPECT_EQ(settings.WXCacheOpts.pages, 4);
  EXPECT_EQ(settings.FreeFloatPosition.cx, 0);
  EXPECT_EQ(settings.BeepAtLoad, 0);   // missing: no default is applied
}

// A file written from the format's description, not by our writer: header, the
// application record and its name, then key records each followed by name and data.
Bytes handMadeProfile() {
  // The header takes 20 bytes: the first application's offset is at 4 and the file's length at 8.
  // The application record starts at 20 and its name at 40, which puts the first key record at 49.
  Bytes file(20, 0);
  // The helpers index the vector anew on each call, so they stay valid after a resize moves its
  // storage. Copying with memcpy also allows offsets that are not aligned, such as 49.
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&file[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { memcpy(&file[at], &v, 2); };
  struct Item {
    const char* key;
    Bytes data;
  };
  const std::vector<Item> items = {
      {"INIVersion", int32Bytes(108)},
      {"SplitPos", int32Bytes(77)},
      {"MaxViewers", int32Bytes(0)},
      {"HomePage", Bytes{'h', 't', 't', 'p', ':', '/', '/', 'x', 0}},
  };
  put32(0, 0xFFFFFFFF);
  put32(4, 20);
  size_t app = file.size();
  file.resize(app + 20 + 9);
  memcpy(&file[app + 20], "Seltrano", 9);
  put16(app + 12, 9);
  put16(app + 14, 9);
  put32(app + 16, uint32_t(app + 20));
  // The file ends at this point just behind the application's name, so its present size is the
  // offset of the first key record.
  put32(app + 4, uint32_t(file.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    // A key record is a 24-byte head, the name with its terminator, then the data. INIVersion
    // starts at 49, its name at 73 and its data at 84, and the next record begins at 88.
    size_t rec = file.size();
    size_t nameLen = strlen(items[i].key) + 1;
    file.resize(rec + 24 + nameLen + items[i].data.size());
    put16(rec + 8, uint16_t(nameLen));
    put16(rec + 10, uint16_t(nameLen));
    put32(rec + 12, uint32_t(rec + 24));
    put16(rec + 16, uint16_t(items[i].data.size()));
    put16(rec + 18, uint16_t(items[i].data.size()));
    put32(rec + 20, uint32_t(rec + 24 + nameLen));
    memcpy(&file[rec + 24], items[i].key, nameLen);
    memcpy(&file[rec + 24 + nameLen], items[i].data.data(), items[i].data.size());
    // The first field of a record links to the next one. The last record keeps the zero from the
    // resize, and that ends the chain.
    if (i + 1 < items.size()) put32(rec, uint32_t(file.size()));
  }
  // The length can only be filled in once the records are in place; with these four keys it is
  // 206.
  put32(8, uint32_t(file.size()));
  return file;
}

TEST_F(SettingsTest, ReadsAProfileBuiltFromTheFormatDescription) {
  putFile(path, handMadeProfile());
  LoadSettings();
  EXPECT_EQ(settings.INIVersion, 108);
  EXPECT_EQ(settings.SplitPos, 77);
  EXPECT_STREQ(settings.HomePage, "http://x");
  EXPECT_EQ(settings.MaxViewers, 0);   // no viewers at all
  EXPECT_EQ(settings.Viewer[0].mimeType[0], 0);
  // With no rows at all, even index 0 is refused.
  EXPECT_EQ(RemoveViewer(0), 0);
  EXPECT_EQ(fileBytes(path), handMadeProfile());   // reading wrote nothing
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> spoil;
};

TEST_F(SettingsTest, DamagedProfilesGiveTheDefaultsAndAreKeptAside) {
  // Each function spoils one thing in a fresh copy of the valid 206-byte profile. Cutting five
  // bytes, for instance, leaves 201 while the header still says 206, and the bytes F0 FF send the
  // first application's offset to 65520.
  const Damage damages[] = {
      {"truncated", [](Bytes& b) { b.resize(b.size() - 5); }},
      {"first application past the end", [](Bytes& b) { b[4] = 0xF0; b[5] = 0xFF; }},
      {"key chain that loops", [](Bytes& b) {
         // The last key record points back at the first.
         uint32_t first;
         // The application record is at 20 and its first key's offset four bytes in, so this reads
         // 49.
         memcpy(&first, &b[20 + 4], 4);
         // Counting back from the end over HomePage's data, its name with terminator and its head
         // gives 206 - 9 - 9 - 24 = 164, the start of the last record.
         size_t last = b.size() - 24 - strlen("HomePage") - 1 - 9;
         memcpy(&b[last], &first, 4);
       }},
      {"data length beyond the file", [](Bytes& b) {
         uint32_t first;
         memcpy(&first, &b[20 + 4], 4);
         // The data length is held twice, at 16 and 18 of the key record. Both become 0x7FFF, or
         // 32767 bytes, far past the end of the file.
         b[first + 16] = b[first + 18] = 0xFF;
         b[first + 17] = b[first + 19] = 0x7F;
       }},
      {"foreign file", [](Bytes& b) { b.assign({'[', 'S', 'e', 'l', ']', '\n'}); }},
      {"empty file", [](Bytes& b) { b.clear(); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes bytes = handMadeProfile();
    d.spoil(bytes);
    putFile(path, bytes);
    // Without the reset, the defaults loaded for the case before could make this one pass.
    settings = Settings{};
    LoadSettings();
    EXPECT_EQ(settings.INIVersion, 108);
    EXPECT_EQ(settings.MaxViewers, 13);
    // The defaults must also be in a new, readable profile at the old path, not just in memory.
    EXPECT_EQ(storedInt(path, "MaxViewers"), 13);
    if (!bytes.empty()) {
      // The copy set aside must hold the damaged bytes unchanged. The empty file is left out of
      // this check.
      EXPECT_EQ(fileBytes(path + ".bad"), bytes);
      // Removing the copy keeps a later case from passing on the one made here.
      fs::remove(path + ".bad");
    }
    fs::remove(path);
  }
}

// A profile that may not be written is read and left as it is; one that is no file gives
// the defaults. Either way LoadSettings holds one message naming the file and the reason.
TEST_F(SettingsTest, AProfileThatCannotBeUsedAsUsualIsReportedOnceAtStart) {
  pm::HINI h = startProfile(108);
  writeText(h, "HomePage", "http://kept");
  // A count of 0 differs from the default 13, so it shows that the file was read and not replaced
  // by defaults.
  writeInt(h, "MaxViewers", 0);
  finishProfile(h);
  chmod(path.c_str(), 0400);
  const Bytes before = fileBytes(path);
  // Both reads run in the order of a start. The message is compared as a whole below, so a second
  // report added by either call would fail the test.
  ReadEarlySettings();
  LoadSettings();
  EXPECT_STREQ(settings.HomePage, "http://kept");
  EXPECT_EQ(settings.MaxViewers, 0);
  EXPECT_EQ(std::string(ProfileMessage()),
            "The profile " + path + " cannot be written: it is read-only. "
            "Changes to the settings will not be saved.");
  // The three ways of saving must each report failure, and the byte comparison after them shows
  // that none got through.
  EXPECT_FALSE(SaveSettings());
  EXPECT_FALSE(ApplySettings());
  EXPECT_FALSE(SaveOnExit());
  EXPECT_EQ(fileBytes(path), before);
  struct stat st;
  // The permissions are checked as well, since a save that made the file writable or put a new one
  // in its place could leave the same bytes behind.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  chmod(path.c_str(), 0600);
  fs::remove(path);

  // A folder under the profile's name can be neither read nor written as a profile.
  fs::create_directory(path);
  settings = Settings{};
  ReadEarlySettings();
  LoadSettings();
  EXPECT_EQ(settings.MaxViewers, 13);   // the defaults
  EXPECT_STREQ(browserState.buttonBarOrder, "ABC0DEFG0HIJ0KLM0NOPQ");
  EXPECT_EQ(std::string(ProfileMessage()),
            "The profile " + path + " cannot be read: it is a folder. "
            "The default settings are used and will not be saved.");
  EXPECT_TRUE(fs::is_empty(path));
  // The single entry is the folder itself: no copy set aside and no temporary file may appear next
  // to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
  fs::remove(path);

  LoadSettings();   // a profile in order: nothing to say
  EXPECT_STREQ(ProfileMessage(), "");
}

// Each row names the version a profile starts from and what the same stored values must have
// become after loading. The last three fields tell what was changed in the file at once.
struct MigrationCase {
  int32_t version;
  int32_t showHover, useWorkingDir, fontNameId, markUrlText, showButtonBar, qlForeColor;
  const char* loadWild;
  const char* buttonOrder;
  int32_t versionOnDisk;
  bool newsReset, listBoxDeleted;
};

// The later the stored version, the fewer values are reset. From 100 the working directory flag
// and font go back to 0, from 102 they stay; from 104 ShowHover is still cleared, from 105 it is
// kept; from 107 only the mark and colour values change, and from 108 nothing does.
TEST_F(SettingsTest, MigrationRunsEveryRowFromTheStoredVersion) {
  const std::string news = dataHome() + "NEWS.GRP";
  const MigrationCase cases[] = {
      {100, 0, 0, 0, 1, 1, -1, "*.htm*", "ABC0DEFG0HIJ0KLM0NOPQ", 108, true, true},
      {102, 0, 1, 2, 1, 1, -1, "*.htm*", "ABC0DEFG0HIJ0KLM0NOPQ", 108, true, true},
      {104, 0, 1, 2, 1, 1, -1, "*.htm*", "ABC0DEFG0HIJ0KLM0NOPQ", 108, false, false},
      {105, 1, 1, 2, 1, 1, -1, "*.htm*", "ABC0DEFG0HIJ0KLM0NOPQ", 105, false, false},
      {107, 1, 1, 2, 1, 0, -1, "*.txt", "AB", 107, false, false},
      {108, 1, 1, 2, 0, 0, 3, "*.txt", "AB", 108, false, false},
  };
  for (const MigrationCase& c : cases) {
    SCOPED_TRACE(c.version);
    // Keys that an earlier case's migration wrote or deleted must not carry over.
    fs::remove(path);
    pm::HINI h = startProfile(c.version);
    // The values stored here differ from the ones a migration puts in their place, such as
    // ShowHover 1 against 0 and ShowButtonBar 0 against 1, so a reset cannot be confused with a
    // value that was kept.
    writeInt(h, "UseWorkingDir", 1);
    writeInt(h, "FontNameId", 2);
    WXDisplayOpts display{};
    snprintf(display.face, sizeof display.face, "Courier");
    ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "WXDisplayOpts", &display, sizeof display));
    writeInt(h, "ShowHover", 1);
    writeText(h, "LoadWild", "*.txt");
    writeText(h, "SaveWild", "*.txt");
    writeText(h, "ButtonBarOrder", "AB");
    writeInt(h, "ShowButtonBar", 0);
    writeInt(h, "MarkURLText", 0);
    writeInt(h, "QLForeColor", 3);
    writeText(h, "NewsGrp", "/old/NEWS.GRP");
    writeText(h, "ListBoxFontSize", "10.Helv");
    finishProfile(h);

    settings = Settings{};
    LoadSettings();
    // The version in memory is 108 in each case, even where the file still says 105 or 107 after
    // loading.
    EXPECT_EQ(settings.INIVersion, 108);
    EXPECT_EQ(settings.ShowHover, c.showHover);
    EXPECT_EQ(settings.UseWorkingDir, c.useWorkingDir);
    EXPECT_EQ(settings.FontNameId, c.fontNameId);
    // The font number and the face name are reset together: 0 goes with Helvetica, while a kept 2
    // leaves Courier.
    EXPECT_STREQ(settings.WXDisplayOpts.face, c.fontNameId ? "Courier" : "Helvetica");
    EXPECT_EQ(settings.MarkURLText, c.markUrlText);
    EXPECT_EQ(settings.ShowButtonBar, c.showButtonBar);
    EXPECT_EQ(settings.QLForeColor, c.qlForeColor);
    EXPECT_STREQ(settings.LoadWild, c.loadWild);
    // A migrated SaveWild becomes "*.htm*" like LoadWild, not the "*" of a first start.
    EXPECT_STREQ(settings.SaveWild, c.loadWild);
    EXPECT_STREQ(settings.ButtonBarOrder, c.buttonOrder);
    EXPECT_STREQ(browserState.buttonBarOrder, c.buttonOrder);
    EXPECT_EQ(settings.NewsGrp, c.newsReset ? news : std::string("/old/NEWS.GRP"));

    // What the rows wrote at once.
    EXPECT_EQ(storedInt(path, "INIVersion"), c.versionOnDisk);
    EXPECT_EQ(storedInt(path, "ShowHover"), c.showHover);
    EXPECT_EQ(storedText(path, "SaveWild"), c.loadWild);
    // The profile was made without QLBackColor, so finding 15 shows that the colour row ran, and
    // INT32_MIN that it did not.
    EXPECT_EQ(storedInt(path, "QLBackColor"), c.qlForeColor == -1 ? 15 : INT32_MIN);
    EXPECT_EQ(storedText(path, "ListBoxFontSize"), c.listBoxDeleted ? "<missing>" : "10.Helv");
    // This key is spelled ExtDLEXE, unlike the ExtDLExe of a full save. It is expected just where
    // the list box key was deleted.
    EXPECT_EQ(storedText(path, "ExtDLEXE"), c.listBoxDeleted ? "" : "<missing>");
    EXPECT_EQ(storedInt(path, "ExtDLNoneFTP"), c.listBoxDeleted ? 0 : INT32_MIN);
    EXPECT_EQ(storedText(path, "NewsGrp"), c.newsReset ? news : std::string("/old/NEWS.GRP"));
  }
}

TEST_F(SettingsTest, ViewerCountIsHeldToFiftyRows) {
  pm::HINI h = startProfile(108);
  writeInt(h, "MaxViewers", 60);
  // One row serves for all keys; only its type changes, so each stored row can be told apart by
  // its number.
  ViewerEntry row{};
  for (int i = 0; i < 60; ++i) {
    char key[16];
    snprintf(key, sizeof key, "Viewer%03d", i);
    snprintf(row.mimeType, sizeof row.mimeType, "type/%d", i);
    ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, key, &row, sizeof row));
  }
  finishProfile(h);
  LoadSettings();
  // Rows 0 to 49 are taken and the other ten ignored. The table is then full, which is why
  // AddViewer returns 0.
  EXPECT_EQ(settings.MaxViewers, 50);
  EXPECT_STREQ(settings.Viewer[49].mimeType, "type/49");
  EXPECT_EQ(AddViewer("a/b", "p", "e", 0), 0);
  ASSERT_TRUE(WriteProfile());
  EXPECT_EQ(storedInt(path, "MaxViewers"), 50);
}

TEST_F(SettingsTest, RemovingAViewerMovesTheRowsUpAndSavingDeletesTheLastKey) {
  LoadSettings();
  ASSERT_TRUE(stored(path, "Viewer012"));
  // Row 0 goes and each later row moves up by one: image/jpeg from 1 to 0, application/inf from 12
  // to 11. The vacated row 12 is cleared.
  ASSERT_EQ(RemoveViewer(0), 1);
  EXPECT_EQ(settings.MaxViewers, 12);
  EXPECT_STREQ(settings.Viewer[0].mimeType, "image/jpeg");
  EXPECT_STREQ(settings.Viewer[11].mimeType, "application/inf");
  EXPECT_EQ(settings.Viewer[12].mimeType[0], 0);
  // The count is now 12, so 11 is the last valid index and 12 is refused.
  EXPECT_EQ(RemoveViewer(12), 0);
  ASSERT_TRUE(WriteProfile());
  // Writing twelve rows alone would leave the old Viewer012 in the file, so the save has to delete
  // that key.
  EXPECT_FALSE(stored(path, "Viewer012"));
  EXPECT_EQ(storedText(path, "Viewer011"), "application/inf");
  EXPECT_EQ(storedInt(path, "MaxViewers"), 12);

  while (settings.MaxViewers > 1) ASSERT_EQ(RemoveViewer(settings.MaxViewers - 1), 1);
  EXPECT_EQ(RemoveViewer(0), 0);   // the last row stays
  const std::string longType(80, 't');
  // One row was left, so the new one is row 1. Its type of 80 characters is cut to 63 to fit the
  // 64-byte field.
  ASSERT_EQ(AddViewer(longType.c_str(), "p", "e", 1), 1);
  EXPECT_EQ(std::string(settings.Viewer[1].mimeType), std::string(63, 't'));
}

TEST_F(SettingsTest, NetworkRecordOfTheLargeLibraryKeepsItsSocksServerBehindAnExtraText) {
  WXNetworkOpts opts{};
  snprintf(opts.email, sizeof opts.email, "me@example");
  snprintf(opts.gateway, sizeof opts.gateway, "proxy:8080");
  snprintf(opts.socks, sizeof opts.socks, "socks:1080");
  opts.proxyFlags = WXPROXY_SOCKS;

  // A library of this size uses a record with one more 1024-byte text than the profile's: 4100 +
  // 1024 = 5124.
  ASSERT_EQ(EngineNetworkSize(749785), 5124u);
  // The fill of 0xAA reveals bytes that the conversion leaves untouched. The extra text at 3076
  // must be written as zeros, not skipped.
  Bytes record(5124, 0xAA);
  NetworkToEngine(opts, 749785, record.data());
  EXPECT_STREQ(reinterpret_cast<char*>(&record[2052]), "proxy:8080");
  EXPECT_EQ(Bytes(record.begin() + 3076, record.begin() + 4100), Bytes(1024, 0));
  // The extra text pushes the socks server 1024 bytes back, from 3076 to 4100.
  EXPECT_STREQ(reinterpret_cast<char*>(&record[4100]), "socks:1080");

  WXNetworkOpts back{};
  // Text is put where the smaller record has its socks server, to show that reading the large
  // record takes the server from 4100 instead.
  snprintf(reinterpret_cast<char*>(&record[3076]), 1024, "ignored");
  NetworkFromEngine(record.data(), 749785, &back);
  EXPECT_STREQ(back.socks, "socks:1080");
  EXPECT_STREQ(back.email, "me@example");
  EXPECT_EQ(back.proxyFlags, uint32_t(WXPROXY_SOCKS));

  // The profile holds the 4100-byte form with the socks server at 3076.
  LoadSettings();
  // The settings hold the small form whichever library is in use, so the profile can be read under
  // another library size.
  settings.WXNetworkOpts = back;
  ASSERT_TRUE(WriteProfile());
  auto value = stored(path, "WXNetworkOpts");
  ASSERT_TRUE(value && value->size() == 4100);
  EXPECT_STREQ(reinterpret_cast<char*>(&value->at(3076)), "socks:1080");

  // Any other library size: the engine's record is the profile's.
  ASSERT_EQ(EngineNetworkSize(-1), 4100u);
  Bytes same(4100);
  // For a size such as 123 the record is copied as it stands, with no field moved.
  NetworkToEngine(opts, 123, same.data());
  EXPECT_EQ(memcmp(same.data(), &opts, 4100), 0);
}

TEST_F(SettingsTest, ExitSaveWritesTheLatestFilesAndTheDirectoriesOnlyWhenAsked) {
  LoadSettings();
  snprintf(settings.LatestFile[0], 260, "/a.htm");
  snprintf(settings.LoadFrom, 260, "/from/");
  settings.BeepAtLoad = 0;   // not written at exit
  ASSERT_TRUE(SaveOnExit());
  EXPECT_EQ(storedText(path, "LatestFile1"), "/a.htm");
  // UseWorkingDir is 0 by default, so the new folder stays in memory until the flag is set below
  // and the exit save runs again.
  EXPECT_NE(storedText(path, "LoadFrom"), "/from/");
  EXPECT_EQ(storedInt(path, "BeepAtLoad"), 1);
  settings.UseWorkingDir = 1;
  ASSERT_TRUE(SaveOnExit());
  EXPECT_EQ(storedText(path, "LoadFrom"), "/from/");

  browserState.profileFile[0] = 0;   // no profile: nothing is written
  EXPECT_FALSE(SaveOnExit());
  EXPECT_FALSE(WriteProfile());
}

TEST_F(SettingsTest, EarlySettingsGiveTheButtonOrderAndTheViewsCreationData) {
  // Without a file the early read still has to supply a usable button order and a thread count of
  // 1.
  ReadEarlySettings();   // no profile
  EXPECT_STREQ(browserState.buttonBarOrder, "ABC0DEFG0HIJ0KLM0NOPQ");
  EXPECT_EQ(settings.WXInitData.threads, 1);

  pm::HINI h = startProfile(108);
  WXInitData init{8, 4, 1};
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "WXInitData", &init, sizeof init));
  writeText(h, "ButtonBarOrder", "AB00Q");
  finishProfile(h);
  ReadEarlySettings();
  EXPECT_STREQ(browserState.buttonBarOrder, "AB00Q");
  EXPECT_EQ(settings.WXInitData.threads, 4);
  EXPECT_EQ(settings.WXInitData.palette, 1u);

  h = pm::profileOpen(path.c_str());
  // The key exists here but holds an empty text, which is treated like a missing one: the default
  // order is used instead of a bar with no buttons.
  writeText(h, "ButtonBarOrder", "");
  pm::profileClose(h);
  ReadEarlySettings();
  EXPECT_STREQ(browserState.buttonBarOrder, "ABC0DEFG0HIJ0KLM0NOPQ");
}

TEST(DataHome, IsTheFolderOfKorvidHome) {
  // This test has no fixture, so this call is what sets KORVID_HOME. It must come before
  // DataHomeDirectory, which would otherwise settle on another folder for the rest of the run.
  const std::string expected = dataHome();
  EXPECT_EQ(std::string(DataHomeDirectory()), expected);
}

}  // namespace
}  // namespace settingstest
