// Every option of the browser in one record, its profile keys and byte layouts, and the
// operations that read it at start-up, hand it to the engine and the windows, and write it.
#pragma once
#include <cstdint>
#include <string>

#include "engine/wxview.h"
#include "platform/pmtypes.h"

constexpr int32_t INI_VERSION = 108;
constexpr int32_t MAX_VIEWERS = 50;
constexpr const char* SETTINGS_APP = "Seltrano";
constexpr const char* DEFAULT_BUTTON_ORDER = "ABC0DEFG0HIJ0KLM0NOPQ";

// One viewer row, stored under "Viewer%0.3d".
struct ViewerEntry {
  char mimeType[64];
  char program[260];
  char extension[64];     // without the dot
  int32_t format;         // 0 binary, 1 seven bits, 2 eight bits
};
static_assert(sizeof(ViewerEntry) == 392);

// An external program and its parameter template.
struct ExternalTool {
  char exe[260];
  char cmd[260];
};

// One field per profile key, in the order a full save writes them. Texts are
// zero-terminated in their fields; the engine records are stored as their bytes.
struct Settings {
  int32_t INIVersion;
  ::WXInitData WXInitData;
  pm::SWP WindowPosition;
  pm::SWP FreeFloatPosition;
  int32_t SplitPos;
  char LatestFile[5][260];          // LatestFile1 ... LatestFile5
  char QLFontSize[65];
  int32_t QLForeColor, QLBackColor;
  int32_t BeepAtLoad, ShowHover, UseWorkingDir;
  char LoadFrom[260], SaveTo[260];
  ::WXCacheOpts WXCacheOpts;
  char HomePage[260];
  int32_t ReloadHome;
  ::WXNetworkOpts WXNetworkOpts;
  int32_t FontNameId;               // 0 Helvetica, 1 Times Roman, 2 Courier
  ::WXDisplayOpts WXDisplayOpts;
  int32_t UseAnimation, UseWXAnimation, ShowQuickList, FocusWindow, QuickListPosition;
  int32_t StartPresMode;
  int32_t MaxViewers;
  ViewerEntry Viewer[MAX_VIEWERS];
  char NewsGrp[260], NewsSig[260], NewsCfg[260];
  int32_t ExtH2T;
  ExternalTool ExtH2TTool;
  int32_t ExtDL;
  ExternalTool ExtDLTool;
  ExternalTool ExtMirrorTool;
  int32_t ExtEmail;
  ExternalTool ExtEmailTool;
  int32_t ExtNews;
  ExternalTool ExtNewsTool;
  char BrowserTitle[4][32];         // Browser1Title ... Browser4Title
  ExternalTool Browser[4];          // Browser1Exe/Cmd ... Browser4Exe/Cmd
  int32_t LookNonConfirm;
  char LoadWild[65], SaveWild[65];
  char ButtonBarOrder[33];
  int32_t ShowButtonBar, ShowStatusBar, ShowUrlBar, ShowAnimWindow;
  int32_t MarkURLText;
};

// The options of this process.
extern Settings settings;

// Start-up, in this order: ReadEarlySettings before the view and the bars exist,
// LoadSettings once they do. Both use browserState.profileFile; a profile that cannot be
// read gives the defaults. LoadSettings acts on the windows in browserState and skips the
// handles that are 0; its replay sends WM_COMMAND (mp2 0) to browserState.clientWindow.
void ReadEarlySettings();
void LoadSettings();
// What LoadSettings found in the way of the profile, for the user at start: a message that
// names the file, says why it cannot be read or will not be written and what follows; ""
// when the profile is in order.
const char* ProfileMessage();
// Hand the options to the engine and the windows and write the profile; SaveSettings first
// copies the states in force into the options. False when the profile was not written.
bool ApplySettings();
bool SaveSettings();
bool WriteProfile();
// The maker's home page: the start page that lies beside the program. The default of
// HomePage, and the page of the Help menu's last item.
std::string MakersHomePage();
// The latest files, and the dialog directories with UseWorkingDir.
bool SaveOnExit();

// 1 when the row was appended (texts cut to their fields), 0 when 50 rows exist.
int32_t AddViewer(const char* mimeType, const char* program, const char* extension,
                  int32_t format);
// Moves the later rows up; 0 for an index out of range or the only row.
int32_t RemoveViewer(int32_t index);
// Tells the engine's view about row index.
void RegisterViewer(int32_t index);

// The engine's network record: 5124 bytes for the library of WX_LARGE_LIBRARY bytes, whose
// socks server lies at offset 4100 behind an unused text; the profile's layout otherwise.
constexpr int32_t WX_LARGE_LIBRARY = 749785;
constexpr uint32_t WX_LARGE_NETWORK = 5124;
uint32_t EngineNetworkSize(int32_t librarySize);
// record holds EngineNetworkSize(librarySize) bytes.
void NetworkToEngine(const WXNetworkOpts& opts, int32_t librarySize, uint8_t* record);
void NetworkFromEngine(const uint8_t* record, int32_t librarySize, WXNetworkOpts* opts);
