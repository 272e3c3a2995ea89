// Load progress turned into the page-status values, the download line with bytes, rate and
// remaining time, and the engine's save of an address into a file.
#include "webview/download.h"

#include <cstdint>
#include <cstdio>

#include "mainwindow/pagestatus.h"
#include "platform/queue.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/mainthread.h"
#include "webview/textfield.h"

namespace {

constexpr int32_t kConnecting = 101, kWaiting = 102;

int32_t percentOf(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  uint64_t percent = uint64_t(done) * 100 / total;
  return percent > INT32_MAX ? INT32_MAX : int32_t(percent);
}

int32_t recordValue(const WXProgress& record) {
  switch (record.state) {
    case WXPS_CONNECTING: return kConnecting;
    case WXPS_WAITING: return kWaiting;
    case WXPS_LOADING:
    case WXPS_LOADING + 1: return percentOf(record.done, record.total);
    case WXPS_COMPLETE: return 100;
    default: return 0;
  }
}

int32_t threadCount() {
  int32_t threads = settings.WXInitData.threads;
  return threads < 0 ? 0 : threads > 8 ? 8 : threads;
}

// Whole seconds since the download's start; the counter may wrap between the two readings.
uint32_t downloadSeconds() {
  return (pm::queryMsgTime() - static_cast<uint32_t>(browserState.downloadStart)) / 1000;
}

void downloadProgress(const WXProgress& document) {
  const uint32_t done = document.done, total = document.total;
  const uint32_t elapsed = downloadSeconds();
  const uint32_t rate = elapsed ? done / elapsed : 0;
  char text[256];
  if (total != 0) {
    const int32_t percent = percentOf(done, total);
    const uint32_t remaining = rate == 0 || done >= total ? 0 : (total - done) / rate;
    const uint32_t h = remaining / 3600, m = remaining / 60 - h * 60, s = remaining % 60;
    snprintf(text, sizeof text, "%s: %u %s %s %u %s, %d%%, %u %s, %s: %.2u.%.2u.%.2u", "Download", done,
             "bytes", "of total", total, "bytes", percent, rate, "cps", "ETA", h, m, s);
    browserState.loadProgress = percent;
  } else {
    const uint32_t h = elapsed / 3600, m = elapsed / 60 - h * 60, s = elapsed % 60;
    snprintf(text, sizeof text, "%s: %u %s %s, %u cps, %s: %.2u.%.2u.%.2u", "Download", done, "bytes",
             "(filesize unknown)", rate, "Time passed", h, m, s);
    browserState.loadProgress = -1;
  }
  // At most once a second, and never in the first one.
  if (int32_t(elapsed) == browserState.downloadShownSecond) return;
  browserState.downloadShownSecond = int32_t(elapsed);
  ShowStatusText(text);
  InvalidatePageStatus();
}

}  // namespace

void OnProgress(const WXProgress* records) {
  if (!records) return;
  if (browserState.downloadUnderway == 1) {
    downloadProgress(records[0]);
    return;
  }
  browserState.loadProgress = recordValue(records[0]);
  for (int32_t i = 0; i < threadCount(); ++i) browserState.threadProgress[i] = recordValue(records[2 + i]);
  InvalidatePageStatus();
}

void StartDownloadClock() {
  browserState.downloadShownSecond = 0;
  browserState.downloadStart = static_cast<int32_t>(pm::queryMsgTime());
}

int32_t SaveUrlToFile(const char* url, const char* file) {
  MainThreadAgentCreate();
  char address[256];
  CopyToField(address, url, 255);
  if (wxViewSaveURL(browserState.viewWindow, address, file, 0, 0) != -1) return 1;
  // A thread waiting for the save goes on at once, and the status text no longer says
  // that the document is being saved.
  browserState.documentEvent.post();
  ShowStatusText("The document could not be saved.");
  return 0;
}
