// The settings store: the table of profile keys over the Settings record, reading with
// the layout migration, the defaults of a first start, the hand-over to the engine and
// the windows, the replay of the toggles and the writes.
#include "settings/settings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/xubuttonbar.h"
#include "controls/xumenu.h"
#include "controls/xupath.h"
#include "controls/xuwindow.h"
#include "dialogs/recentfiles.h"
#include "launcher/browsermenu.h"
#include "platform/gpi.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/datahome.h"
#include "state/browserstate.h"

// Changed in place by the preferences pages and by the operations below. The key table reaches the
// members by byte offset, so a new member is stored in the profile only once makeKeys names it.
Settings settings;

namespace {

// ProfileMessage hands out a pointer into this string, which stays good until LoadSettings assigns
// the next text.
std::string profileMessage;

// Commands that the replay and the start-up send to the client window.
enum : uint16_t {
  // CMD_FONTSIZE, CMD_FONT and CMD_QLPOSITION are bases to which the setting is added: size 2 goes
  // out as 4132. keepInBounds holds the settings to their ranges so that the sum cannot become
  // some other command.
  CMD_BACKWARD = 2010, CMD_FORWARD = 2011, CMD_PRESENTATION = 3060, CMD_FONTSIZE = 4130,
  CMD_FONT = 4180, CMD_AUTOLOAD = 4210, CMD_QLPOSITION = 4090, CMD_SHOWQUICKLIST = 5020,
  MENU_VIEW = 3000
};
constexpr int32_t BUTTON_BACKWARD = 100, BUTTON_FORWARD = 101;
// Indexed by FontNameId, so the order is part of the stored format and the limit 2 in keepInBounds
// and SaveSettings belongs to it.
const char* const kFaces[] = {"Helvetica", "Times Roman", "Courier"};

// --- The key table ---------------------------------------------------------------------

// Int values are exactly 4 bytes and records exactly their size; a value of another size
// counts as missing. Texts of any length are cut to their fields.
enum class Kind { Int, Text, Record, Viewers };

// One profile entry: the value stored under name occupies size bytes at offset in Settings, and
// kind decides how it is checked, cut and written.
struct Key {
  std::string name;
  size_t offset;
  uint32_t size;
  Kind kind;
};

// Expands to two arguments, offset and size, and so fills two parameters of add.
#define AT(member) offsetof(Settings, member), uint32_t(sizeof(Settings::member))

// The order matters. LoadSettings reads INIVersion and WXInitData by themselves and starts its
// loop at the third key, and MaxViewers has to stand before Viewer, because the count decides how
// many rows readKey asks for.
std::vector<Key> makeKeys() {
  std::vector<Key> keys;
  auto add = [&](std::string name, size_t offset, uint32_t size, Kind kind) {
    keys.push_back({std::move(name), offset, size, kind});
  };
  // A tool takes two keys made from the prefix; offset is that of the whole ExternalTool inside
  // Settings. The prefix Browser2 gives Browser2Exe and Browser2Cmd.
  auto tool = [&](const std::string& prefix, size_t offset) {
    add(prefix + "Exe", offset + offsetof(ExternalTool, exe), 260, Kind::Text);
    add(prefix + "Cmd", offset + offsetof(ExternalTool, cmd), 260, Kind::Text);
  };
  add("INIVersion", AT(INIVersion), Kind::Int);
  add("WXInitData", AT(WXInitData), Kind::Record);
  add("WindowPosition", AT(WindowPosition), Kind::Record);
  add("FreeFloatPosition", AT(FreeFloatPosition), Kind::Record);
  add("SplitPos", AT(SplitPos), Kind::Int);
  // Key names count from 1 and array elements from 0: LatestFile3 is element 2, 520 bytes behind
  // the first.
  for (int i = 0; i < 5; ++i)
    add("LatestFile" + std::to_string(i + 1), offsetof(Settings, LatestFile) + 260 * i, 260,
        Kind::Text);
  add("QLFontSize", AT(QLFontSize), Kind::Text);
  add("QLForeColor", AT(QLForeColor), Kind::Int);
  add("QLBackColor", AT(QLBackColor), Kind::Int);
  add("BeepAtLoad", AT(BeepAtLoad), Kind::Int);
  add("ShowHover", AT(ShowHover), Kind::Int);
  add("UseWorkingDir", AT(UseWorkingDir), Kind::Int);
  add("LoadFrom", AT(LoadFrom), Kind::Text);
  add("SaveTo", AT(SaveTo), Kind::Text);
  add("WXCacheOpts", AT(WXCacheOpts), Kind::Record);
  add("HomePage", AT(HomePage), Kind::Text);
  add("ReloadHome", AT(ReloadHome), Kind::Int);
  add("WXNetworkOpts", AT(WXNetworkOpts), Kind::Record);
  add("FontNameId", AT(FontNameId), Kind::Int);
  add("WXDisplayOpts", AT(WXDisplayOpts), Kind::Record);
  add("UseAnimation", AT(UseAnimation), Kind::Int);
  add("UseWXAnimation", AT(UseWXAnimation), Kind::Int);
  add("ShowQuickList", AT(ShowQuickList), Kind::Int);
  add("FocusWindow", AT(FocusWindow), Kind::Int);
  add("QuickListPosition", AT(QuickListPosition), Kind::Int);
  add("StartPresMode", AT(StartPresMode), Kind::Int);
  add("MaxViewers", AT(MaxViewers), Kind::Int);
  // Stands for the whole array. The profile has no value under this name, as readKey and writeKey
  // use one key for each row instead.
  add("Viewer", AT(Viewer), Kind::Viewers);
  add("NewsGrp", AT(NewsGrp), Kind::Text);
  add("NewsSig", AT(NewsSig), Kind::Text);
  add("NewsCfg", AT(NewsCfg), Kind::Text);
  add("ExtH2T", AT(ExtH2T), Kind::Int);
  tool("ExtH2T", offsetof(Settings, ExtH2TTool));
  add("ExtDL", AT(ExtDL), Kind::Int);
  tool("ExtDL", offsetof(Settings, ExtDLTool));
  tool("ExtMirror", offsetof(Settings, ExtMirrorTool));
  add("ExtEmail", AT(ExtEmail), Kind::Int);
  tool("ExtEmail", offsetof(Settings, ExtEmailTool));
  add("ExtNews", AT(ExtNews), Kind::Int);
  tool("ExtNews", offsetof(Settings, ExtNewsTool));
  for (int i = 0; i < 4; ++i) {
    std::string prefix = "Browser" + std::to_string(i + 1);
    add(prefix + "Title", offsetof(Settings, BrowserTitle) + 32 * i, 32, Kind::Text);
    tool(prefix, offsetof(Settings, Browser) + sizeof(ExternalTool) * i);
  }
  add("LookNonConfirm", AT(LookNonConfirm), Kind::Int);
  add("LoadWild", AT(LoadWild), Kind::Text);
  add("SaveWild", AT(SaveWild), Kind::Text);
  add("ButtonBarOrder", AT(ButtonBarOrder), Kind::Text);
  add("ShowButtonBar", AT(ShowButtonBar), Kind::Int);
  add("ShowStatusBar", AT(ShowStatusBar), Kind::Int);
  add("ShowUrlBar", AT(ShowUrlBar), Kind::Int);
  add("ShowAnimWindow", AT(ShowAnimWindow), Kind::Int);
  add("MarkURLText", AT(MarkURLText), Kind::Int);
  return keys;
}

#undef AT

const std::vector<Key>& keyTable() {
  // Built on the first call and not changed afterwards, so the pointers that keyNamed returns stay
  // valid.
  static const std::vector<Key> keys = makeKeys();
  return keys;
}

// Compares the exact name, capitals included. readNamed and writeNamed turn a nullptr into a plain
// false, so a misspelt name shows only in their result.
const Key* keyNamed(const char* name) {
  for (const Key& k : keyTable())
    if (k.name == name) return &k;
  return nullptr;
}

uint8_t* fieldOf(const Key& key) { return reinterpret_cast<uint8_t*>(&settings) + key.offset; }

// Rows count from 0 and take at least three digits: row 7 is stored as Viewer007.
std::string viewerKey(int32_t row) {
  char name[32];
  snprintf(name, sizeof name, "Viewer%03d", int(row));
  return name;
}

void copyText(char* field, size_t size, const char* text) {
  // Wiping the field first removes an old tail and leaves the last byte zero, as the copy takes at
  // most size - 1 characters. A nullptr gives an empty text. The source must not lie inside the
  // field, since it would be wiped before it is read.
  memset(field, 0, size);
  if (text && size > 0) memcpy(field, text, strnlen(text, size - 1));
}
template <size_t N>
void setText(char (&field)[N], const char* text) {
  copyText(field, N, text);
}
template <size_t N>
void cutToField(char (&field)[N]) {
  // Records arrive as raw bytes, and their texts may fill a field without a terminator. A text
  // that ends earlier is not changed by this.
  field[N - 1] = 0;
}

// --- Reading and writing one key -------------------------------------------------------

bool readValue(pm::HINI h, const char* name, uint8_t* field, uint32_t size, Kind kind) {
  // A missing key, or a value of the wrong size, returns false before the field is touched, so
  // whatever the option held stays in force.
  uint32_t stored = 0;
  if (!pm::profileQuerySize(h, SETTINGS_APP, name, &stored)) return false;
  if (kind == Kind::Text) {
    std::vector<char> text(size);
    pm::profileQueryString(h, SETTINGS_APP, name, "", text.data(), size);
    copyText(reinterpret_cast<char*>(field), size, text.data());
    return true;
  }
  if (stored != size) return false;
  std::vector<uint8_t> value(size);
  // The read reports its own length in stored, which is compared again so that a short read does
  // not reach the field.
  if (!pm::profileQueryData(h, SETTINGS_APP, name, value.data(), &stored) || stored != size)
    return false;
  memcpy(field, value.data(), size);
  return true;
}

bool writeValue(pm::HINI h, const char* name, const uint8_t* field, uint32_t size, Kind kind) {
  if (kind != Kind::Text) return pm::profileWriteData(h, SETTINGS_APP, name, field, size);
  // The whole field goes out, zero-padded behind the text.
  std::vector<uint8_t> text(size, 0);
  // Stopping at size - 1 keeps the last byte written zero, even for a field that has lost its
  // terminator.
  memcpy(text.data(), field, strnlen(reinterpret_cast<const char*>(field), size - 1));
  return pm::profileWriteData(h, SETTINGS_APP, name, text.data(), size);
}

bool readKey(pm::HINI h, const Key& key) {
  if (key.kind != Kind::Viewers) return readValue(h, key.name.c_str(), fieldOf(key), key.size, key.kind);
  // MaxViewers is the bound of an index into Viewer here, so it must be in range before the call.
  // The results of the rows are dropped: a row missing from the profile keeps its old content and
  // the count is not lowered.
  for (int32_t row = 0; row < settings.MaxViewers; ++row)
    readValue(h, viewerKey(row).c_str(), reinterpret_cast<uint8_t*>(&settings.Viewer[row]),
              sizeof(ViewerEntry), Kind::Record);
  return true;
}

bool writeKey(pm::HINI h, const Key& key) {
  if (key.kind != Kind::Viewers) return writeValue(h, key.name.c_str(), fieldOf(key), key.size, key.kind);
  bool ok = true;
  // Visits every possible row and not just those in use. Writing nullptr with length 0 deletes a
  // key, so rows removed from the table do not stay behind in the profile.
  for (int32_t row = 0; row < MAX_VIEWERS; ++row) {
    std::string name = viewerKey(row);
    // The write stands before "&& ok", so after one failure the remaining rows are still written;
    // the result only remembers it.
    ok = (row < settings.MaxViewers
              ? pm::profileWriteData(h, SETTINGS_APP, name.c_str(), &settings.Viewer[row],
                                     sizeof(ViewerEntry))
              : pm::profileWriteData(h, SETTINGS_APP, name.c_str(), nullptr, 0)) && ok;
  }
  return ok;
}

bool writeNamed(pm::HINI h, const char* name) {
  const Key* key = keyNamed(name);
  return key && writeKey(h, *key);
}
bool readNamed(pm::HINI h, const char* name) {
  const Key* key = keyNamed(name);
  return key && readKey(h, *key);
}

// Unlike std::clamp, this sends a value above the range to low as well: 9 in the range 0 to 3
// becomes 0, the first choice, and not 3.
int32_t clampTo(int32_t value, int32_t low, int32_t high) {
  return value < low || value > high ? low : value;
}

// Values that become array sizes, command numbers or texts are kept inside their ranges
// and fields whatever the profile held.
void keepInBounds() {
  // The table size is the limit because the count serves as a loop bound over Viewer in readKey,
  // writeKey and LoadSettings.
  if (settings.MaxViewers > MAX_VIEWERS) settings.MaxViewers = MAX_VIEWERS;
  if (settings.MaxViewers < 0) settings.MaxViewers = 0;
  for (ViewerEntry& v : settings.Viewer) {
    cutToField(v.mimeType);
    cutToField(v.program);
    cutToField(v.extension);
  }
  cutToField(settings.WXCacheOpts.directory);
  cutToField(settings.WXDisplayOpts.face);
  WXNetworkOpts& net = settings.WXNetworkOpts;
  // The loop sees plain pointers, so cutToField cannot work out the size; 1023 has to be the last
  // index of each of these four fields.
  for (char* field : {net.email, net.newsServer, net.gateway, net.socks}) field[1023] = 0;
  settings.FontNameId = clampTo(settings.FontNameId, 0, 2);
  settings.WXDisplayOpts.size = clampTo(settings.WXDisplayOpts.size, 0, 3);
  settings.QuickListPosition = clampTo(settings.QuickListPosition, 0, 2);
}

// --- Defaults --------------------------------------------------------------------------

std::string programDirectory() {
  // A std::string must not be built from nullptr, so an unknown directory becomes an empty text.
  const char* dir = XuProgramDirectory();
  return dir ? dir : "";
}

// The directory already ends in "/", so the name is simply appended. Without a data home only the
// name is left, for example "NEWS.GRP", and the file is then looked for relative to the current
// directory.
std::string dataFile(const char* name) {
  const char* dir = DataHomeDirectory();
  return std::string(dir ? dir : "") + name;
}

void setNewsDefaults() {
  setText(settings.NewsGrp, dataFile("NEWS.GRP").c_str());
  setText(settings.NewsSig, dataFile("NEWS.SIG").c_str());
  setText(settings.NewsCfg, dataFile("NEWS.CFG").c_str());
}

struct DefaultViewer {
  const char* mimeType;
  const char* program;
  const char* extension;
};
const DefaultViewer kDefaultViewers[] = {
    {"image/gif", "ib.exe", "gif"},         {"image/jpeg", "ib.exe", "jpg"},
    {"image/tiff", "ib.exe", "tif"},        {"image/bmp", "ib.exe", "bmp"},
    {"image/xbitmap", "ib.exe", "xbm"},     {"video/mpeg", "vb.exe", "mpg"},
    {"video/quicktime", "vb.exe", "qtm"},   {"video/avi", "vb.exe", "avi"},
    {"video/avs", "vb.exe", "avs"},         {"audio/au", "ab.exe", "au"},
    {"audio/aif", "ab.exe", "aif"},         {"audio/wav", "ab.exe", "wav"},
    {"application/inf", "view.exe", "inf"},
};

struct DefaultBrowser {
  const char* title;
  const char* exe;
};
const DefaultBrowser kDefaultBrowsers[] = {
    {"Netscape Navigator", "NETSCAPE.EXE"}, {"Java Applet viewer", "APPLET.EXE"},
    {"Web~Explorer", "EXPLORE.EXE"},        {"Internet Explorer", "IEXPLORE.EXE"},
};

// The plain values of the key table; the engine records and the positions come from the
// engine and the windows.
void setPlainDefaults() {
  // Defaults belong to the current layout, so the profile written from them needs no migration at
  // the next start.
  settings.INIVersion = INI_VERSION;
  settings.WXInitData = {8, 1, 0};
  for (auto& file : settings.LatestFile) setText(file, "");
  setText(settings.QLFontSize, "8.Helv");
  settings.QLForeColor = pm::CLR_BLACK;
  settings.QLBackColor = pm::CLR_PALEGRAY;
  settings.BeepAtLoad = settings.ShowHover = 1;
  settings.UseWorkingDir = 0;
  setText(settings.LoadFrom, programDirectory().c_str());
  setText(settings.SaveTo, programDirectory().c_str());
  setText(settings.HomePage, MakersHomePage().c_str());
  settings.ReloadHome = 0;
  settings.FontNameId = 0;
  settings.UseAnimation = settings.UseWXAnimation = settings.ShowQuickList = 1;
  settings.FocusWindow = 1;
  settings.QuickListPosition = 0;
  settings.StartPresMode = 0;
  setNewsDefaults();
  settings.ExtH2T = 1;
  settings.ExtDL = settings.ExtEmail = settings.ExtNews = 0;
  for (ExternalTool* t : {&settings.ExtH2TTool, &settings.ExtDLTool, &settings.ExtMirrorTool,
                          &settings.ExtEmailTool, &settings.ExtNewsTool}) {
    setText(t->exe, "");
    setText(t->cmd, "");
  }
  for (int i = 0; i < 4; ++i) {
    setText(settings.BrowserTitle[i], kDefaultBrowsers[i].title);
    setText(settings.Browser[i].exe, kDefaultBrowsers[i].exe);
    // %u is the placeholder for the URL, as the hint on the External page tells the user.
    setText(settings.Browser[i].cmd, "%u");
  }
  settings.LookNonConfirm = 1;
  setText(settings.LoadWild, "*.htm*");
  setText(settings.SaveWild, "*");
  setText(settings.ButtonBarOrder, DEFAULT_BUTTON_ORDER);
  settings.ShowButtonBar = settings.ShowStatusBar = settings.ShowUrlBar =
      settings.ShowAnimWindow = 1;
  settings.MarkURLText = 1;
}

pm::SWP defaultFloatingRect() {
  int32_t w = 0;
  XuQueryFontMetrics(browserState.clientWindow, &w, nullptr);
  // The height is divided into sixths: the window takes four of them and starts one sixth up, and
  // it is 30 character widths wide and centred. With 8-pixel characters on a desktop of 1920 by
  // 1080 this gives cx 240, cy 720, x 840 and y 180.
  int32_t s = pm::desktopHeight() / 6;
  pm::SWP r{};
  r.cx = 30 * w;
  r.cy = 4 * s;
  r.x = (pm::desktopWidth() - 30 * w) / 2;
  r.y = s;
  return r;
}

// --- Windows and engine ----------------------------------------------------------------

void sendCommand(uint16_t command) {
  // The message is sent and not posted, so the command has been handled when this returns. Without
  // a client window it is dropped, and replayToggle and replayQuickListPosition then set the
  // working copy themselves.
  if (browserState.clientWindow)
    pm::sendMsg(browserState.clientWindow, pm::WM_COMMAND, command, 0);
}

// The button bar and the menu each keep a state of their own, so both are told; either one is
// skipped while its window does not exist.
void disableHistoryCommands() {
  if (browserState.buttonBar.bar) {
    XuButtonBarEnableButton(&browserState.buttonBar, BUTTON_BACKWARD, 0);
    XuButtonBarEnableButton(&browserState.buttonBar, BUTTON_FORWARD, 0);
  }
  pm::HWND menu = browserState.frameWindow
                      ? pm::windowFromId(browserState.frameWindow, pm::FID_MENU) : 0;
  if (menu) {
    pm::menuEnableItem(menu, CMD_BACKWARD, false);
    pm::menuEnableItem(menu, CMD_FORWARD, false);
  }
}

void placeWindow(pm::HWND frame, const pm::SWP& pos, uint32_t state) {
  pm::setWindowPos(frame, 0, pos.x, pos.y, pos.cx, pos.cy, pm::SWP_MOVE | pm::SWP_SIZE);
  // Placed first, so the stored rectangle becomes the one to restore to.
  if (state) pm::setWindowPos(frame, 0, 0, 0, 0, 0, state);
}

bool hasNoSize(const pm::SWP& pos) { return pos.cx <= 0 || pos.cy <= 0; }

void placeFrames() {
  char mode = browserState.startWindowMode;
  uint32_t state = mode == '1' ? pm::SWP_MINIMIZE : mode == '2' ? pm::SWP_MAXIMIZE : 0;
  if (pm::HWND frame = browserState.frameWindow) {
    // Without a usable stored size the frame's present rectangle becomes the setting, and placing
    // it below leaves the window where it is.
    if (hasNoSize(settings.WindowPosition)) pm::queryWindowPos(frame, &settings.WindowPosition);
    placeWindow(frame, settings.WindowPosition, state);
  }
  if (pm::HWND floating = browserState.quickListFrame) {
    pm::SWP pos = hasNoSize(settings.FreeFloatPosition) ? defaultFloatingRect()
                                                        : settings.FreeFloatPosition;
    // The floating list follows the main window only into the minimized state; a maximized start
    // leaves it at its own size.
    placeWindow(floating, pos, mode == '1' ? pm::SWP_MINIMIZE : 0);
  }
}

void setEngineNetwork() {
  // The record's size depends on the engine library in use, so the options are converted into a
  // buffer of that size, and the same size goes along with the call. The proxy flags are also
  // passed by a call of their own.
  uint32_t size = EngineNetworkSize(browserState.engineLibrarySize);
  std::vector<uint8_t> record(size);
  NetworkToEngine(settings.WXNetworkOpts, browserState.engineLibrarySize, record.data());
  wxViewSetNetworkOpts(browserState.viewWindow, record.data(), size);
  wxViewSetProxyFlags(browserState.viewWindow, settings.WXNetworkOpts.proxyFlags);
}

void setEngineOptions() {
  pm::HWND view = browserState.viewWindow;
  wxViewSetCacheOpts(view, &settings.WXCacheOpts, sizeof settings.WXCacheOpts);
  setEngineNetwork();
  wxViewSetDisplayOpts(view, &settings.WXDisplayOpts, sizeof settings.WXDisplayOpts);
}

void setNewsFiles() { wxSetNewsFiles(settings.NewsGrp, settings.NewsSig, settings.NewsCfg); }

void queryEngineOptions() {
  pm::HWND view = browserState.viewWindow;
  wxViewQueryCacheOpts(view, &settings.WXCacheOpts, sizeof settings.WXCacheOpts);
  uint32_t size = EngineNetworkSize(browserState.engineLibrarySize);
  std::vector<uint8_t> record(size);
  // Only a result of 0 is taken over; otherwise the record is left unread and the options keep
  // what they held.
  if (wxViewQueryNetworkOpts(view, record.data(), size) == 0)
    NetworkFromEngine(record.data(), browserState.engineLibrarySize, &settings.WXNetworkOpts);
  wxViewSetProxyFlags(view, settings.WXNetworkOpts.proxyFlags);
  wxViewQueryDisplayOpts(view, &settings.WXDisplayOpts, sizeof settings.WXDisplayOpts);
  keepInBounds();
  // The engine's own face is replaced, so that the face in the display record and the index into
  // kFaces agree from the first start on.
  settings.FontNameId = 0;
  setText(settings.WXDisplayOpts.face, kFaces[0]);
}

void setButtonBarOrder() {
  setText(browserState.buttonBarOrder,
          settings.ButtonBarOrder[0] ? settings.ButtonBarOrder : DEFAULT_BUTTON_ORDER);
}

// The working copy of a toggle starts opposite to the stored value, so that its command
// flips it back and brings the menu checks, buttons and bars along. Without a client to
// flip it the copy takes the stored value itself.
void replayToggle(int32_t* workingCopy, int32_t stored, uint16_t command) {
  // With a client and a stored 1 the copy is set to 0, and the command flips it to 1. Without a
  // client the copy becomes 1 directly and the command goes nowhere. Any nonzero stored value
  // counts as 1.
  bool flipped = browserState.clientWindow != 0;
  *workingCopy = (stored != 0) != flipped ? 1 : 0;
  sendCommand(command);
}

// Ties the live copy to its stored option and to the command that flips it. replay walks the table
// from stored to live and SaveSettings from live to stored, so one new row serves both directions.
struct Toggle {
  int32_t BrowserState::*workingCopy;
  int32_t Settings::*stored;
  uint16_t command;
};
const Toggle kToggles[] = {
    {&BrowserState::beepAtLoad, &Settings::BeepAtLoad, 4220},
    {&BrowserState::showHover, &Settings::ShowHover, 4230},
    {&BrowserState::showButtonBar, &Settings::ShowButtonBar, 4240},
    {&BrowserState::showStatusBar, &Settings::ShowStatusBar, 4250},
    {&BrowserState::showUrlBar, &Settings::ShowUrlBar, 4260},
    {&BrowserState::showAnimWindow, &Settings::ShowAnimWindow, 4270},
    {&BrowserState::markUrlText, &Settings::MarkURLText, 4225},
    {&BrowserState::useAnimation, &Settings::UseAnimation, 4280},
    {&BrowserState::useWXAnimation, &Settings::UseWXAnimation, 4290},
};

void styleQuickList() {
  pm::HWND list = browserState.quickListListWindow;
  if (!list) return;
  pm::setPresParamFont(list, settings.QLFontSize[0] ? settings.QLFontSize : "8.Helv");
  pm::setPresParam(list, pm::PP_FOREGROUNDCOLORINDEX, settings.QLForeColor);
  pm::setPresParam(list, pm::PP_BACKGROUNDCOLORINDEX, settings.QLBackColor);
}

// The position command sets the working copy; without a client to receive it the copy
// takes the stored position itself.
void replayQuickListPosition() {
  if (!browserState.clientWindow) browserState.quickListPosition = settings.QuickListPosition;
  sendCommand(uint16_t(CMD_QLPOSITION + settings.QuickListPosition));
}

void buildViewMenu() {
  if (browserState.clientWindow) BuildBrowserMenu(XuFrameMenu(browserState.clientWindow), MENU_VIEW);
}

void replay() {
  // The working copy keeps the command number and not the size itself; SaveSettings subtracts the
  // same base to get the size back.
  browserState.fontSizeItem = CMD_FONTSIZE + settings.WXDisplayOpts.size;
  sendCommand(uint16_t(browserState.fontSizeItem));
  browserState.fontItem = CMD_FONT + settings.FontNameId;
  sendCommand(uint16_t(browserState.fontItem));
  replayToggle(&browserState.autoloadGraphics, settings.WXDisplayOpts.loadImages, CMD_AUTOLOAD);
  for (const Toggle& t : kToggles) replayToggle(&(browserState.*t.workingCopy), settings.*t.stored, t.command);
  replayQuickListPosition();
  replayToggle(&browserState.quickListShown, settings.ShowQuickList, CMD_SHOWQUICKLIST);
  buildViewMenu();
  styleQuickList();
}

void takeDirectories() {
  setText(browserState.openDirectory, settings.LoadFrom);
  setText(browserState.saveDirectory, settings.SaveTo);
}

// --- Migration -------------------------------------------------------------------------

void migrate100(pm::HINI h) {
  settings.UseWorkingDir = 0;
  // migrate has already raised INIVersion in memory, so this marks the file with the current
  // version.
  writeNamed(h, "INIVersion");
  writeNamed(h, "UseWorkingDir");
}

void migrate101(pm::HINI h) {
  settings.FontNameId = 0;
  // Reads the stored record first, so that only the face is replaced and the other display options
  // survive the write below. LoadSettings has not read this key yet at this point.
  readNamed(h, "WXDisplayOpts");
  setText(settings.WXDisplayOpts.face, kFaces[0]);
  for (const char* name : {"INIVersion", "FontNameId", "WXDisplayOpts"}) writeNamed(h, name);
}

void migrate103(pm::HINI h) {
  const int32_t zero = 0;
  pm::profileWriteString(h, SETTINGS_APP, "ExtDLEXE", "");
  pm::profileWriteData(h, SETTINGS_APP, "ExtDLNoneFTP", &zero, sizeof zero);
  setNewsDefaults();
  for (const char* name : {"NewsGrp", "NewsSig", "NewsCfg"}) writeNamed(h, name);
  // Writing nullptr with length 0 deletes these three keys, which have no entry in the key table.
  for (const char* name : {"ListBoxFontSize", "ListBoxForeColor", "ListBoxBackColor"})
    pm::profileWriteData(h, SETTINGS_APP, name, nullptr, 0);
  writeNamed(h, "INIVersion");
}

void migrate104(pm::HINI h) {
  writeNamed(h, "INIVersion");
  settings.ShowHover = 0;
  writeNamed(h, "ShowHover");
}

void migrate105(pm::HINI h) {
  setText(settings.LoadWild, "*.htm*");
  setText(settings.SaveWild, "*.htm*");
  writeNamed(h, "LoadWild");
  writeNamed(h, "SaveWild");
}

void migrate106(pm::HINI h) {
  setText(settings.ButtonBarOrder, DEFAULT_BUTTON_ORDER);
  settings.ShowButtonBar = settings.ShowStatusBar = settings.ShowUrlBar =
      settings.ShowAnimWindow = 1;
  for (const char* name :
       {"ButtonBarOrder", "ShowButtonBar", "ShowStatusBar", "ShowUrlBar", "ShowAnimWindow"})
    writeNamed(h, name);
}

void migrate107(pm::HINI h) {
  settings.MarkURLText = 1;
  settings.QLForeColor = pm::CLR_BLACK;
  settings.QLBackColor = pm::CLR_PALEGRAY;
  for (const char* name : {"MarkURLText", "QLForeColor", "QLBackColor"}) writeNamed(h, name);
}

// Each row covers the stored versions up to its own; a file runs every row from its
// version's to the last.
struct Migration {
  int32_t upToVersion;
  void (*step)(pm::HINI);
};
const Migration kMigrations[] = {
    {100, migrate100}, {101, migrate101}, {103, migrate103}, {104, migrate104},
    {105, migrate105}, {106, migrate106}, {107, migrate107},
};

// Runs before LoadSettings reads the bulk of the table. The steps therefore write their new values
// to the profile as well as to settings; an older stored value would otherwise be read back over
// them.
void migrate(pm::HINI h) {
  int32_t version = settings.INIVersion;
  // A version below 100, or one that is not older than the current layout, is left unconverted,
  // and its keys are read as they stand.
  if (version < 100 || version >= INI_VERSION) return;
  settings.INIVersion = INI_VERSION;
  pm::profileBeginUpdate(h);
  // A version without a row of its own starts at the next higher one: 102 skips the first two rows
  // and runs the steps for 103 to 107.
  for (const Migration& m : kMigrations)
    if (m.upToVersion >= version) m.step(h);
  pm::profileEndUpdate(h);
}

// --- Start-up paths --------------------------------------------------------------------

void loadDefaults() {
  setPlainDefaults();
  if (browserState.frameWindow) pm::queryWindowPos(browserState.frameWindow, &settings.WindowPosition);
  settings.FreeFloatPosition = defaultFloatingRect();
  if (browserState.quickListFrame) placeWindow(browserState.quickListFrame, settings.FreeFloatPosition, 0);
  // Needs the window rectangle filled in above; a width of 1000 puts the split at 200.
  settings.SplitPos = settings.WindowPosition.cx / 5;
  setText(browserState.openDirectory, settings.LoadFrom);
  setText(browserState.saveDirectory, settings.LoadFrom);
  // Comes before replay, which sends commands made from the text size and the image loading flag
  // that are fetched here.
  queryEngineOptions();
  // AddViewer appends, so the count starts again from zero. Each new row is then the last one, and
  // MaxViewers - 1 is the index to register.
  settings.MaxViewers = 0;
  for (const DefaultViewer& v : kDefaultViewers) {
    AddViewer(v.mimeType, v.program, v.extension, 0);
    RegisterViewer(settings.MaxViewers - 1);
  }
  setNewsFiles();
  setButtonBarOrder();
  replay();
  ApplySettings();
  // ApplySettings has written the profile once already. This second write adds what only the
  // windows and working copies know after the replay, such as the list's font and colours.
  SaveSettings();
}

// Also false when the stored version is not exactly 4 bytes; both callers then treat the profile
// as that of a first start.
bool readVersion(pm::HINI h) { return h && readNamed(h, "INIVersion"); }

}  // namespace

// --- Operations ------------------------------------------------------------------------

std::string MakersHomePage() { return "file://" + programDirectory() + "pages/start.html"; }

// Fetches just the engine's start values and the button order. LoadSettings reads the same two
// keys again with the rest, so nothing has to be carried over between the two calls.
void ReadEarlySettings() {
  pm::HINI h = pm::profileOpen(browserState.profileFile);
  if (!readVersion(h)) {
    settings.WXInitData.threads = 1;
    settings.WXInitData.palette = 0;
    setText(settings.ButtonBarOrder, DEFAULT_BUTTON_ORDER);
  } else {
    readNamed(h, "WXInitData");
    readNamed(h, "ButtonBarOrder");
  }
  setButtonBarOrder();
  if (h) pm::profileClose(h);
}

void LoadSettings() {
  disableHistoryCommands();
  std::string problem;
  pm::HINI h = pm::profileOpen(browserState.profileFile, &problem);
  // A problem can come with an open handle, when the stored options are still read, or without
  // one, when the defaults take their place; the message ends accordingly.
  profileMessage = problem.empty() ? ""
                   : problem + (h ? ". Changes to the settings will not be saved."
                                  : ". The default settings are used and will not be saved.");
  if (!readVersion(h)) {
    if (h) pm::profileClose(h);
    loadDefaults();
    return;
  }
  readNamed(h, "WXInitData");
  readNamed(h, "ButtonBarOrder");
  // Has to stand between reading the version, which selects the steps, and the loop below, which
  // picks up what the steps wrote.
  migrate(h);
  // Every key from WindowPosition on; the two before it were read already.
  const std::vector<Key>& keys = keyTable();
  for (auto key = keys.begin() + 2; key != keys.end(); ++key) {
    if (key->kind == Kind::Viewers) keepInBounds();   // MaxViewers, read just before
    readKey(h, *key);
  }
  // A second pass, because the viewer rows and the remaining keys were read after the one inside
  // the loop.
  keepInBounds();
  pm::profileClose(h);

  placeFrames();
  if (settings.StartPresMode == 1 || browserState.startPresentation) sendCommand(CMD_PRESENTATION);
  takeDirectories();
  BuildRecentFilesMenu(browserState.clientWindow);
  setEngineOptions();
  for (int32_t row = 0; row < settings.MaxViewers; ++row) RegisterViewer(row);
  setNewsFiles();
  setButtonBarOrder();
  // Unlike loadDefaults, this path ends without saving; apart from the migration nothing is
  // written to the profile at an ordinary start.
  replay();
}

const char* ProfileMessage() { return profileMessage.c_str(); }

// Carries changed options to the directories, the image toggle, the engine and the View menu,
// repaints the page and then writes the profile. The result speaks for that write alone.
bool ApplySettings() {
  takeDirectories();
  replayToggle(&browserState.autoloadGraphics, settings.WXDisplayOpts.loadImages, CMD_AUTOLOAD);
  setEngineOptions();
  buildViewMenu();
  if (browserState.pageWindow) pm::invalidateRect(browserState.pageWindow, nullptr, true);
  return WriteProfile();
}

bool SaveSettings() {
  // The reverse of replay: the live state goes back into the options before they are written, so
  // that changes made through menus and buttons are kept.
  for (const Toggle& t : kToggles) settings.*t.stored = browserState.*t.workingCopy;
  settings.ShowQuickList = browserState.quickListShown;
  settings.QuickListPosition = browserState.quickListPosition;
  int32_t font = browserState.fontItem - CMD_FONT;
  // An item outside the three fonts, such as 0, leaves the stored index alone, so the lookup in
  // kFaces below stays inside the table. Item 4182 gives 2, "Courier".
  if (font >= 0 && font <= 2) settings.FontNameId = font;
  setText(settings.WXDisplayOpts.face, kFaces[settings.FontNameId]);
  int32_t size = browserState.fontSizeItem - CMD_FONTSIZE;
  if (size >= 0 && size <= 3) settings.WXDisplayOpts.size = size;
  settings.WXDisplayOpts.loadImages = browserState.autoloadGraphics;
  if (pm::HWND list = browserState.quickListListWindow) {
    std::string face = pm::queryPresParamFont(list);
    setText(settings.QLFontSize, face.empty() ? "8.Helv" : face.c_str());
    int32_t color;
    // The query tells whether the list has a colour set; where it has none, a fixed value is
    // stored in place of the uninitialised variable.
    settings.QLForeColor = pm::queryPresParam(list, pm::PP_FOREGROUNDCOLORINDEX, &color) ? color : -1;
    settings.QLBackColor = pm::queryPresParam(list, pm::PP_BACKGROUNDCOLORINDEX, &color) ? color : 15;
  }
  return WriteProfile();
}

bool WriteProfile() {
  pm::HINI h = pm::profileOpen(browserState.profileFile);
  if (!h) return false;
  pm::profileBeginUpdate(h);
  bool ok = true;
  // Each key is tried even after a failure, and the result is true only if every key and the end
  // of the update succeeded.
  for (const Key& key : keyTable()) ok = writeKey(h, key) && ok;
  ok = pm::profileEndUpdate(h) && ok;
  pm::profileClose(h);
  return ok;
}

// Writes the recent files and, when the directories are to be remembered, the two directories.
// Other options changed in memory but not saved stay out of the profile.
bool SaveOnExit() {
  pm::HINI h = pm::profileOpen(browserState.profileFile);
  if (!h) return false;
  pm::profileBeginUpdate(h);
  bool ok = true;
  for (int i = 1; i <= 5; ++i) ok = writeNamed(h, ("LatestFile" + std::to_string(i)).c_str()) && ok;
  if (settings.UseWorkingDir == 1) {
    ok = writeNamed(h, "LoadFrom") && ok;
    ok = writeNamed(h, "SaveTo") && ok;
  }
  ok = pm::profileEndUpdate(h) && ok;
  pm::profileClose(h);
  return ok;
}

// Appends without looking for an equal type, cuts the texts to their fields and returns 0 when the
// table is full. The engine learns of the row only through RegisterViewer.
int32_t AddViewer(const char* mimeType, const char* program, const char* extension,
                  int32_t format) {
  if (settings.MaxViewers < 0 || settings.MaxViewers >= MAX_VIEWERS) return 0;
  ViewerEntry& row = settings.Viewer[settings.MaxViewers++];
  setText(row.mimeType, mimeType);
  setText(row.program, program);
  setText(row.extension, extension);
  row.format = format;
  return 1;
}

int32_t RemoveViewer(int32_t index) {
  // The last remaining row cannot be removed, so the table does not become empty through this
  // call.
  if (settings.MaxViewers <= 1 || index < 0 || index >= settings.MaxViewers) return 0;
  // The rows behind the gap move down by one; the ranges overlap, hence memmove. Removing index 1
  // of 4 moves 4 - 1 - 1 = 2 rows, and then the old row 3 is cleared and the count becomes 3.
  memmove(&settings.Viewer[index], &settings.Viewer[index + 1],
          sizeof(ViewerEntry) * (settings.MaxViewers - index - 1));
  settings.Viewer[--settings.MaxViewers] = ViewerEntry{};
  return 1;
}

// One row becomes two engine records: the type with its program, and the extension with its type
// and format. The type, copied into both, is what joins them.
void RegisterViewer(int32_t index) {
  if (index < 0 || index >= settings.MaxViewers) return;
  const ViewerEntry& row = settings.Viewer[index];
  WXViewerRec viewer{};
  copyText(viewer.mime, sizeof viewer.mime, row.mimeType);
  copyText(viewer.program, sizeof viewer.program, row.program);
  wxViewAddViewer(browserState.viewWindow, &viewer, sizeof viewer);
  WXExtensionRec extension{};
  copyText(extension.extension, sizeof extension.extension, row.extension);
  copyText(extension.mime, sizeof extension.mime, row.mimeType);
  extension.format = row.format;
  wxViewAddExtension(browserState.viewWindow, &extension, sizeof extension);
}

// Every library size other than WX_LARGE_LIBRARY uses the record exactly as the options keep it.
uint32_t EngineNetworkSize(int32_t librarySize) {
  return librarySize == WX_LARGE_LIBRARY ? WX_LARGE_NETWORK : uint32_t(sizeof(WXNetworkOpts));
}

// The caller provides a record of at least EngineNetworkSize(librarySize) bytes. All of it is
// cleared first, so the part of the large record that has no counterpart in the options goes out
// as zeros.
void NetworkToEngine(const WXNetworkOpts& opts, int32_t librarySize, uint8_t* record) {
  uint32_t size = EngineNetworkSize(librarySize);
  memset(record, 0, size);
  if (size == sizeof opts) {
    memcpy(record, &opts, sizeof opts);
    return;
  }
  // The large record agrees with the options up to socks, which it keeps at its very end; the copy
  // is therefore made in two pieces.
  memcpy(record, &opts, offsetof(WXNetworkOpts, socks));
  memcpy(record + size - sizeof opts.socks, opts.socks, sizeof opts.socks);
}

void NetworkFromEngine(const uint8_t* record, int32_t librarySize, WXNetworkOpts* opts) {
  uint32_t size = EngineNetworkSize(librarySize);
  if (size == sizeof *opts) {
    memcpy(opts, record, sizeof *opts);
  } else {
    // The same two pieces in the other direction; what the large record holds between them is not
    // kept.
    memcpy(opts, record, offsetof(WXNetworkOpts, socks));
    memcpy(opts->socks, record + size - sizeof opts->socks, sizeof opts->socks);
  }
  // The engine's texts are taken as raw bytes, so each gets a terminator in its last byte before
  // it is used as a string.
  for (char* field : {opts->email, opts->newsServer, opts->gateway, opts->socks}) field[1023] = 0;
}
