// The check of a loaded page for applets, objects, framesets and scripts, and the HTML
// source view: workers that wait for an engine save into a temporary file. What they need
// of the engine, the status bar and the shared fields they ask of the main thread, so the
// page's address is read there, at the moment of the save.
#include "webview/tagcheck.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "controls/xumsgbox.h"
#include "controls/xusystem.h"
#include "engine/wxview.h"
#include "launcher/launcher.h"
#include "mainwindow/pagestatus.h"
#include "platform/queue.h"
#include "state/browserstate.h"
#include "webview/mainthread.h"
#include "webview/textfield.h"

namespace {

constexpr int32_t kSaveLimitMs = 5000;
constexpr int kSettleMs = 500;

struct Findings {
  int32_t appletOrObject = 0, frameset = 0, script = 0;
};

void setFindings(const Findings& found) {
  OnMainThread([&found] {
    browserState.foundAppletOrObject = found.appletOrObject;
    browserState.foundFrameset = found.frameset;
    browserState.foundScript = found.script;
    return pm::MRESULT(0);
  });
}

// On the main thread: the engine is asked to save the page shown into the file; url gets
// the page's address. False when the engine refused.
bool saveShownPage(const TempFile& file, char (&url)[sizeof browserState.currentUrl]) {
  return OnMainThread([&] {
    CopyToField(url, browserState.currentUrl);
    browserState.tagScanRunning = 1;
    if (wxViewSaveURL(browserState.viewWindow, url, file.name, 0, 0) != -1) return pm::MRESULT(1);
    browserState.tagScanRunning = 0;
    return pm::MRESULT(0);
  }) == 1;
}

bool contains(const char* text, size_t length, const char* tag) {
  return memmem(text, length, tag, strlen(tag)) != nullptr;
}

// The tags in the file, letter case ignored; none when it cannot be read whole.
Findings scanFile(const char* name) {
  Findings found;
  FILE* file = fopen(name, "rb");
  if (!file) return found;
  long length = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  char* text = length >= 0 ? static_cast<char*>(calloc(size_t(length) + 1, 1)) : nullptr;
  if (text && fseek(file, 0, SEEK_SET) == 0) {
    size_t n = fread(text, 1, size_t(length), file);
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
    found.appletOrObject = contains(text, n, "<APPLET") || contains(text, n, "<OBJECT");
    found.frameset = contains(text, n, "<FRAMESET");
    found.script = contains(text, n, "<SCRIPT");
  }
  free(text);
  fclose(file);
  return found;
}

void scan() {
  TempFile file{};
  if (!TempFileName(&file)) return;
  ShowStatusText("Looking for nonconfirming tags...");
  setFindings(Findings{});
  browserState.documentEvent.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  char url[sizeof browserState.currentUrl] = "";
  if (!saveShownPage(file, url)) {
    ShowStatusText(url);
    browserState.documentEvent.post();
    TempFileDiscard(&file);
    return;
  }
  if (browserState.documentEvent.wait(kSaveLimitMs) != pm::NO_ERROR) {
    ShowStatusText(url);
    browserState.documentEvent.post();
    TempFileDiscard(&file);
    return;
  }
  setFindings(scanFile(file.name));
  TempFileDiscard(&file);
  ShowStatusText(url);
  InvalidatePageStatus();
}

void showViewerFailure() {
  OnMainThread([] {
    XuMessageBox(browserState.clientWindow, 0, "Korvid - Information", "Could not start HTML code viewer\n<E.EXE>");
    return pm::MRESULT(0);
  });
}

}  // namespace

void TagScanThread(void*) {
  pm::createMsgQueue();
  scan();
  pm::destroyMsgQueue();
}

void SourceViewThread(void* tempName) {
  auto* file = static_cast<TempFile*>(tempName);
  if (!file) return;
  pm::createMsgQueue();
  if (browserState.documentEvent.wait(kSaveLimitMs) == pm::NO_ERROR &&
      !XuStartProgram(0, "Korvid - View HTML code", "E.EXE", file->name, ""))
    showViewerFailure();
  // The editor reads the file within this time; then it goes.
  browserState.documentEvent.reset();
  browserState.documentEvent.wait(kSaveLimitMs);
  TempFileDiscard(file);
  delete file;
  pm::destroyMsgQueue();
}
