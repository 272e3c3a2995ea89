// The rendering engine's interface: the view window class "WXViewWC", its records, the
// notifications it sends to its owner and the wxView operations, all with C linkage so
// that the browser can also look an entry up by name. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pmtypes.h"
#include "platform/pointer.h"

extern "C" {

#define WXVIEW_CLASS "WXViewWC"

// Notifications to the owner: message numbers and what mp2 carries.
enum {
  WXM_POINTERMOVED = 5096,  // mp2: x, y as two 16-bit values (document area coordinates)
  WXM_CLICKED = 5097,       // mp2: WXClick*
  WXM_LOADDONE = 5100,      // mp2: 0 done, 1 stopped, -1 failed
  WXM_PROGRESS = 5101,      // mp2: WXProgress[11]
  WXM_PRINTDONE = 5102,
  WXM_ERROR = 5103,         // mp2: message reference for wxViewQueryMessage
  WXM_DOWNLOADQUERY = 5104, // mp2: message reference; answer 1 saves into the current directory
  WXM_FOLLOWPENDING = 5110, // mp2: -1, the pending link
  WXM_ANIMCOUNT = 5603,     // mp2: number of frames to come
  WXM_ANIMFRAME = 5604      // mp2: HBITMAP of the next frame, owned by the receiver
};

// Click kinds of WXClick: every press of a button in the page comes as NOFOLLOW, with the
// link under it if any (wxViewQueryLinkAt at x, y); a link to follow, clicked or opened as
// a window on a click, comes once more as LINK.
enum { WXCLICK_LINK = 1, WXCLICK_NOFOLLOW = 2 };
typedef struct WXClick {
  uint16_t kind;
  uint16_t reserved;
  int16_t x, y;             // document area coordinates, origin bottom left
} WXClick;

// Creation data of the view.
typedef struct WXInitData {
  uint16_t size;            // 8
  uint16_t threads;         // resources loading at once that progress reports show, 1 to 8
  uint32_t palette;
} WXInitData;

// A load request. The browser fills only the scroll position and the prepared mail text;
// a record that the engine hands out for the navigation pending is passed back unchanged
// apart from the position.
typedef struct WXLoadRequest {
  uint32_t magic;           // WXREQUEST_MAGIC in records of the engine
  uint32_t pendingId;       // the navigation the record stands for
  uint64_t text;            // address of a prepared text ("mailaddr=...&mailsubj=...&mailbody=...")
  int32_t hasText;          // 1 when text is set
  int32_t method;           // 0 GET, 1 POST
  char url[256];
  uint32_t reserved[2];
  int32_t scrollX;          // offset 288
  int32_t scrollY;          // offset 292
} WXLoadRequest;
#define WXREQUEST_MAGIC 0x51525857u

// A link of the page shown; link -1 = none.
typedef struct WXLinkRef {
  int32_t link;
  uint32_t serial;
} WXLinkRef;
// The link reference of the navigation pending with WXM_FOLLOWPENDING.
#define WXLINK_PENDING ((const WXLinkRef*)(intptr_t)-1)

// A match of wxViewFind: the steps taken to it since the search from the top.
typedef struct WXTextPos {
  int32_t step;
  int32_t reserved;
} WXTextPos;

// driverData: a memory handle (platform/memory.h) of the queue's job-option block, or 0
// for the queue's own defaults. The block: its whole length as a uint32, then CUPS job
// options as a zero-terminated text of blank-separated name=value words, such as
// "media=iso_a4_210x297mm sides=two-sided-long-edge print-quality=5".
typedef struct WXPrintJob {
  uint32_t driverData;
  char driver[256];
  char queue[256];
  char description[256];
  int32_t copies;
} WXPrintJob;

// Progress record state values.
enum { WXPS_NONE = 0, WXPS_CONNECTING = 1, WXPS_WAITING = 2, WXPS_LOADING = 3,
       WXPS_COMPLETE = 6 };
typedef struct WXProgress {
  int32_t state;
  uint32_t done;
  uint32_t total;
} WXProgress;
#define WXPROGRESS_RECORDS 11

typedef struct WXCacheOpts {
  int32_t enabled;
  int32_t keepImages;
  int32_t pages;
  int32_t images;
  char directory[256];
} WXCacheOpts;

typedef struct WXDisplayOpts {
  char face[32];            // "Helvetica", "Times Roman", "Courier"
  int32_t size;             // 0 small .. 3 extra large
  int32_t underline;
  int32_t textColor, linkColor, visitedColor, backColor;  // colour numbers 0-15
  int32_t loadImages;
  int32_t preview;
  int32_t gifPrecise;
  int32_t gifSmeared;
  int32_t preferInternal;
  int32_t ignoreImageErrors;
} WXDisplayOpts;

// Proxy flags.
enum { WXPROXY_GATEWAY = 1, WXPROXY_SOCKS = 2 };
typedef struct WXNetworkOpts {
  char email[1024];
  char newsServer[1024];
  uint32_t proxyFlags;
  char gateway[1024];
  char socks[1024];
} WXNetworkOpts;

typedef struct WXViewerRec {
  char mime[256];
  char program[1024];
} WXViewerRec;

typedef struct WXExtensionRec {
  char extension[256];
  char mime[256];
  int32_t format;
} WXExtensionRec;

// Results: 0 or a value, -1 for failure, unless said otherwise. Records with a size
// argument are refused when the size is not theirs.
uint16_t wxQueryVersion(void);   // WebKit's major version in the high byte, minor in the low
// Starts a load that ends with WXM_LOADDONE (once). An address is cut to 255 characters.
// request: nullptr; one of the browser with a scroll position restored after the load
// (and for "mailto:" a prepared text); or one the engine handed out, which resolves the
// navigation pending with WXM_FOLLOWPENDING. A record whose navigation has gone meanwhile
// (replaced by another, or gone with its page) loads its address, except for a form sent
// by post, whose load fails with a WXM_ERROR. reload 1 reloads the page shown; a place within the page shown
// is only moved to, whatever reload says.
int32_t wxViewLoadURL(pm::HWND view, const char* url, int32_t reload, const WXLoadRequest* request);
int32_t wxViewQueryBusy(pm::HWND view);   // 1 from wxViewLoadURL until its WXM_LOADDONE
// Saves the page shown from WebKit's copy, any other address by downloading it; the end
// comes as WXM_LOADDONE. -1 at once when the file's folder cannot be written.
int32_t wxViewSaveURL(pm::HWND view, const char* url, const char* file, int32_t, int32_t);
// The load under way ends with WXM_LOADDONE 1. A navigation the page started whose record
// the browser has taken outlives the stop, for the browser to load; other such ones go.
int32_t wxViewStop(pm::HWND view);
// Prints the page shown on the job's queue with its copies and job options; WXM_PRINTDONE
// at the end, after a WXM_ERROR when the job failed.
int32_t wxViewPrint(pm::HWND view, const WXPrintJob* job, uint32_t size);
// Selects and shows the first match (the last when backward) in the page and its frames,
// or with start the next match after the one shown (before it when backward), ignoring
// case; one step of WebKit's search each call. -1 when there is none, see wxViewQueryStatus.
int32_t wxViewFind(pm::HWND view, int32_t backward, const WXTextPos* start, WXTextPos* found,
                   const char* text);
// WXSTATUS_END after a search from a match ran past the end; 0 after a search from the top.
int32_t wxViewQueryStatus(pm::HWND view);
// Links: x, y in document area coordinates; the reference stays valid while the page is
// shown. WXLINK_PENDING names the navigation of the last WXM_FOLLOWPENDING.
int32_t wxViewQueryLinkAt(pm::HWND view, int32_t x, int32_t y, WXLinkRef* link);
int32_t wxViewQueryLinkURL(pm::HWND view, const WXLinkRef* link, char* buffer, uint32_t size);
int32_t wxViewQueryLinkURLLen(pm::HWND view, const WXLinkRef* link);       // 0 = none
// Only the navigation pending (WXLINK_PENDING) has a request record; links have none.
int32_t wxViewQueryLinkRequest(pm::HWND view, const WXLinkRef* link, void* buffer, uint32_t size);
int32_t wxViewQueryLinkRequestLen(pm::HWND view, const WXLinkRef* link);   // 0 = none
// Empty before a page; an address too long for the buffer is cut before the escaped or
// plain character that would not fit whole.
int32_t wxViewQueryURL(pm::HWND view, char* buffer, uint32_t size);
int32_t wxViewQueryTitle(pm::HWND view, char* buffer, uint32_t size);
// 1 when the page shown came over TLS, its certificate trusted or accepted for its host;
// 0 for any other page, the page about a refused certificate included.
int32_t wxViewQueryTLS(pm::HWND view);
// Links to the address take the visited colour in every page shown from now on.
int32_t wxViewSetVisited(pm::HWND view, const char* url, int32_t visited);
// Slots: 0 over the page, 1 while loading, 2 over a link, 3 kept; nullptr = WebKit's own.
// The view does not own the pointers.
int32_t wxViewSetPointer(pm::HWND view, int32_t slot, pm::HPOINTER pointer);
// The cache folder holds the engine's website data and temporary files; a new folder takes
// effect when the view shows its first page, later ones at the next start.
int32_t wxViewQueryCacheOpts(pm::HWND view, WXCacheOpts* opts, uint32_t size);
int32_t wxViewSetCacheOpts(pm::HWND view, const WXCacheOpts* opts, uint32_t size);
int32_t wxViewQueryDisplayOpts(pm::HWND view, WXDisplayOpts* opts, uint32_t size);
int32_t wxViewSetDisplayOpts(pm::HWND view, const WXDisplayOpts* opts, uint32_t size);
int32_t wxViewQueryNetworkOpts(pm::HWND view, void* opts, uint32_t size);   // WXNetworkOpts
int32_t wxViewSetNetworkOpts(pm::HWND view, const void* opts, uint32_t size);
int32_t wxViewSetProxyFlags(pm::HWND view, uint32_t flags);   // WXPROXY_*, for the next load
// Documents of the type (or, without a type, of the extension's type) go to the program.
int32_t wxViewAddViewer(pm::HWND view, const WXViewerRec* viewer, uint32_t size);
int32_t wxViewAddExtension(pm::HWND view, const WXExtensionRec* extension, uint32_t size);
// The text of a WXM_ERROR or WXM_DOWNLOADQUERY, readable while the next few arrive.
int32_t wxViewQueryMessage(pm::HWND view, intptr_t reference, char* buffer, uint32_t size);
// The SMTP server ("host", "host:port", "smtp://host:port" or "smtps://host:port") that a
// "mailto:" load with a prepared text is sent through; empty or nullptr hands such mail to
// the desktop's mail program. A mail the server refuses or that cannot reach it ends the
// load with -1 after a WXM_ERROR that gives the server's answer and the file the mail was
// kept in.
int32_t wxViewSetMailServer(pm::HWND view, const char* server);
int32_t wxSetNewsFiles(const char* group, const char* signature, const char* config);
int32_t wxViewQueryDocPos(pm::HWND view, WXLoadRequest* request);   // fills the scroll position
#define WXSTATUS_END 9

}  // extern "C"

// The colour numbers of WXDisplayOpts in the order of the preferences' value set: white,
// black, blue, red, pink, green, cyan, yellow, dark grey, dark blue, dark red, dark pink,
// dark green, dark cyan, brown, pale grey, as the platform's colour indexes.
inline constexpr int32_t WX_COLOR_INDEX[16] = {-2, -1, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
enum { WXCOLOR_WHITE = 0, WXCOLOR_BLACK = 1, WXCOLOR_BLUE = 2, WXCOLOR_RED = 3,
       WXCOLOR_DARKPINK = 11 };

// The layouts the browser stores and exchanges byte for byte.
static_assert(sizeof(WXInitData) == 8);
static_assert(sizeof(WXLoadRequest) == 296 && offsetof(WXLoadRequest, text) == 8 &&
              offsetof(WXLoadRequest, hasText) == 16 && offsetof(WXLoadRequest, scrollX) == 288 &&
              offsetof(WXLoadRequest, scrollY) == 292);
static_assert(sizeof(WXLinkRef) == 8 && sizeof(WXTextPos) == 8);
static_assert(sizeof(WXPrintJob) == 776 && offsetof(WXPrintJob, queue) == 260 &&
              offsetof(WXPrintJob, description) == 516 && offsetof(WXPrintJob, copies) == 772);
static_assert(sizeof(WXProgress) == 12);
static_assert(sizeof(WXCacheOpts) == 272);
static_assert(sizeof(WXDisplayOpts) == 80 && offsetof(WXDisplayOpts, size) == 32 &&
              offsetof(WXDisplayOpts, loadImages) == 56 &&
              offsetof(WXDisplayOpts, preferInternal) == 72);
static_assert(sizeof(WXNetworkOpts) == 4100 && offsetof(WXNetworkOpts, proxyFlags) == 2048 &&
              offsetof(WXNetworkOpts, socks) == 3076);
static_assert(sizeof(WXViewerRec) == 1280 && sizeof(WXExtensionRec) == 516);
static_assert(sizeof(WXClick) == 8);
