// The engine's record of one view and what its parts share: the WebKit objects behind
// the view, the state of the load, the page's links and the options in force.
#pragma once
#include <webkit2/webkit2.h>

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/wxview.h"
#include "platform/internal.h"

namespace engine {

using pm::HWND;

// Private messages of the view: a load that ends without reaching WebKit (bad URL, news,
// mail), and the question about a document WebKit cannot show, asked outside its signal.
constexpr uint32_t WXM_ENDLOAD = pm::WM_USER + 0x7F0;      // mp2 = EndNote*, owned
constexpr uint32_t WXM_ASKDOWNLOAD = pm::WM_USER + 0x7F1;
constexpr uint32_t WXM_MAILDONE = pm::WM_USER + 0x7F2;     // mp2 = EndNote*, owned
constexpr uint32_t WXM_SHOWREFUSAL = pm::WM_USER + 0x7F3;  // mp1 = the load refused
struct EndNote {
  uint32_t load;         // the load it ends; a later load makes it void
  int32_t result;
  std::string error;
};

// What a download is for.
struct DownloadJob {
  enum Kind { SaveAs, SaveHere, Viewer } kind = SaveAs;
  std::string file;      // SaveAs: the destination; Viewer: the program
};

// The navigation the page started and the browser has not yet decided.
struct Pending {
  WebKitPolicyDecision* decision = nullptr;   // nullptr: the browser loads the URL afresh
  std::string url;
  int32_t method = 0;
  uint32_t id = 0;
  bool taken = false;                         // the browser has its request record
};

// A load refused for its certificate, from the refusal until another page is shown.
struct Refusal {
  // Asked: the refused load is ending; Showing: our page about it loads; Shown: it is the page.
  enum State { None, Asked, Showing, Shown } state = None;
  std::string uri;                            // the refused address, which our page stands at
  std::string host;
  std::string back;                           // the page shown before, empty when none
  std::string token;                          // the secret of the page's answers
  GTlsCertificate* certificate = nullptr;     // referenced
  GTlsCertificateFlags errors{};
  uint32_t load = 0;
};

struct Viewer {
  std::string mime, program;
};
struct Extension {
  std::string extension, mime;
  int32_t format = 0;
};

struct View : pm::detail::Extension {
  HWND hwnd = 0;
  HWND doc = 0;                       // the document area, the view's first child
  GtkWidget* holder = nullptr;        // the document area's inner widget, holding web
  WebKitWebView* web = nullptr;       // made on first use, so that the cache options apply
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  uint16_t threads = 1;
  uint32_t palette = 0;

  // The load the browser asked for, from wxViewLoadURL to WXM_LOADDONE.
  bool loading = false;
  uint32_t loadSerial = 0;
  bool started = false;               // WebKit has begun the main-frame load
  bool diverted = false;              // the load became a download or went to a viewer
  WebKitPolicyDecision* heldResponse = nullptr;   // awaiting WXM_DOWNLOADQUERY
  std::string heldUrl, heldMime;
  bool mainAllowed = false;           // the main-frame navigation under way is the browser's
  std::string expected;               // the address it asked for, following redirects
  int32_t outcome = 0;                // 1 once cancelled, -1 once failed
  std::string failure;                // the error text of a failed load
  std::string title;                  // the page's title as the load ended
  uint32_t titleAwaited = 0;          // the load whose end waits for WebKit to send the title
  bool restoreScroll = false;
  int32_t scrollX = 0, scrollY = 0;
  bool animationSent = false;

  Pending pending;
  uint32_t nextPendingId = 1;
  Refusal refusal;
  std::string shownPage;              // the address of the last page shown that is not a refusal's
  // A load that became a download, went to a viewer or was refused there: WebKit goes on
  // naming its address as the view's for a while, though the page shown is still the last.
  std::string divertedUrl;
  std::deque<DownloadJob> downloadJobs;  // for the downloads about to start
  std::vector<WebKitDownload*> saves;    // saves of other addresses under way, referenced
  WebKitDownload* hereDownload = nullptr; // the user's download into the current directory

  // Input on the document area, in GDK coordinates.
  double pressX = -1, pressY = -1;
  uint32_t presses = 0;               // button presses in the page so far
  uint32_t pressReported = 0;         // the last of them that WXM_CLICKED told
  double motionX = -1, motionY = -1;
  std::string hoverUrl;               // link under the pointer at the last motion
  bool hoverKnown = false;
  bool clickKnown = false;            // the last click was reported, with clickUrl
  std::string clickUrl;               // link of the last click, empty when none
  int32_t clickX = -1, clickY = -1;   // in document area coordinates

  // Links handed out for the page shown.
  std::vector<std::string> links;
  uint32_t pageSerial = 1;

  std::vector<std::pair<intptr_t, std::string>> messages;
  intptr_t nextMessage = 1;

  // Text search: what WebKit's find controller holds, and its answers as they come.
  std::string findText;               // the text it searches on from the match shown; empty: none
  bool findWraps = false;             // it holds the wrapping of a backward search from the bottom
  int32_t findStep = 0;
  uint32_t findAsked = 0, findAnswered = 0;
  bool findHit = false;               // the last answer
  int32_t status = 0;

  WXProgress progress[WXPROGRESS_RECORDS] = {};
  std::vector<WebKitWebResource*> resourceSlots;   // one per loading thread
  uint32_t resourcesDone = 0;

  WXCacheOpts cache = {};
  WXDisplayOpts display = {};
  WXNetworkOpts network = {};
  std::string mailServer;             // empty: mail goes to the desktop's mail program
  std::vector<Viewer> viewers;
  std::vector<engine::Extension> extensions;
  std::set<std::string> visited;
  pm::HPOINTER pointers[4] = {};
  GdkCursor* appliedCursor = nullptr;  // what the slot in force put on the page, not owned

  ~View() override;
};

// The view record of a view window; nullptr for other windows and once it is gone.
View* viewOf(HWND hwnd);
// Signal handlers get the view's window handle, so that a view gone meanwhile is seen.
inline gpointer dataOf(HWND hwnd) { return GUINT_TO_POINTER(hwnd); }
inline View* viewOfData(gpointer data) { return viewOf(GPOINTER_TO_UINT(data)); }
// The web view, made with the engine's own website data in the cache folder on first use.
WebKitWebView* webOf(View* v);
// Sends a notification to the view's owner.
pm::MRESULT notifyOwner(View* v, uint32_t msg, pm::MPARAM mp2);
// WXM_CLICKED of the kind for the last press, with the link under it (empty: none).
void reportClick(View* v, const std::string& link, uint16_t kind);
// The text cut to at most max bytes, before a character that would not fit whole.
std::string cutText(const std::string& text, size_t max);
// Copies the text into the caller's buffer of size bytes, cut so; -1 without a buffer.
int32_t copyText(const std::string& text, char* buffer, uint32_t size);
// An address cut so, and before an escape "%XX" that would not fit whole or that would
// leave the escapes of a character incomplete; copyAddress copies it as copyText does.
std::string cutAddress(const std::string& url, size_t max);
int32_t copyAddress(const std::string& url, char* buffer, uint32_t size);
// Keeps a text for wxViewQueryMessage and returns its reference.
intptr_t keepMessage(View* v, const std::string& text);
// Runs a script function body in the engine's own script world with named arguments (a
// vardict, consumed) and waits for its result as JSON; nullopt on failure or timeout.
std::optional<std::string> runScript(View* v, const char* body, GVariant* args);
// Calls a script function body in the engine's own script world with named arguments (a
// vardict, consumed); done, when given, finishes the call as WebKit's own call does.
void callFunction(WebKitWebView* web, const char* body, GVariant* args, GAsyncReadyCallback done, gpointer data);
// An address without its fragment, in the form WebKit reports it.
std::string normalizeUrl(const std::string& url);
// The folder of the engine's files: the cache options' directory or our own default.
std::string cacheFolder(const View* v);

// load.cpp
// A message about a file or an address: the text, then the name in angle brackets.
std::string named(const std::string& text, const std::string& name);
void connectLoadSignals(View* v);
void beginLoad(View* v, const std::string& url);
void endLoad(View* v, int32_t result, const std::string& error);
// Ends the load under way from a posted message, after the caller has returned.
void endLoadLater(View* v, int32_t result, const std::string& error);
void askDownload(View* v);
void sendProgress(View* v);
void dropPending(View* v);
// Makes the navigation the page started pending for the browser and tells it so; without a
// decision the browser's load of it loads the address afresh.
void keepPending(View* v, WebKitPolicyDecision* decision, const std::string& uri, int32_t method);
// Starts a download into the file; its end comes as WXM_LOADDONE.
bool saveByDownload(View* v, const std::string& url, const std::string& file);
// output.cpp
// The file that saving to a name replaces: a symbolic link's target. existingMode gets
// that file's permissions, or -1 when there is no such file yet.
std::string fileToReplace(const std::string& name, int* existingMode);
// options.cpp
void applyOptions(View* v);
void applyCursor(View* v);
// links.cpp
void connectFindSignals(View* v);
// Script arguments x, y (viewport coordinates) → the address of the link there, or "";
// it looks into the frames of the page's origin.
extern const char* const kLinkAtScript;
// certificate.cpp
void connectCertificateSignals(View* v);
// WXM_SHOWREFUSAL: our page about the refusal replaces WebKit's end of the load.
void showRefusal(View* v, uint32_t load);
void dropRefusal(View* v);
// Whether a navigation of the page is an answer of the refusal page; answerRefusal acts on
// it when it carries the secret of the refusal page shown.
bool answersRefusal(const std::string& uri);
void answerRefusal(View* v, const std::string& uri);
// anim.cpp
void sendAnimation(View* v);
// mail.cpp
// A mail prepared by the browser ("mailaddr=A&mailsubj=S&mailbody=B", each part possibly
// %-escaped) or, without a prepared text, the address of the "mailto:" load alone.
struct PreparedMail {
  std::string to, subject, body;
  bool prepared = false;
};
PreparedMail preparedMail(const std::string& url, const WXLoadRequest* req);
// Sends the mail through v->mailServer on a thread of its own; the load under way ends
// with its outcome.
void sendMailBySmtp(View* v, const PreparedMail& mail);
// The end of a mail sent: the load it belongs to ends with it; a failure is told even when
// another load has taken that one's place meanwhile.
void mailDone(View* v, const EndNote& note);

}  // namespace engine
