// Progress reports turned into the page-status values and the download line with a clock
// the test sets, and the engine's save of a page into a file, refused or done.
#include <sys/stat.h>

#include <filesystem>

#include "mainwindow/pagestatus.h"
#include "platform/queue.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/pump.h"
#include "webview/browser.h"
#include "webview/download.h"

namespace webtest {
namespace {

using testsupport::Answer;

// Feeds hand-made progress records to OnProgress and reads the results back from browserState, so
// the progress tests need no real transfer. This helper fills only the document's record and
// leaves the others zero. Time starts at StartDownloadClock, after which the tests move
// downloadStart back instead of sleeping. The last test loads a page from the local server and
// saves it for real: a refused save shows in the return value at once, an accepted one has to be
// waited for.
void report(int32_t state, uint32_t done, uint32_t total) {
  WXProgress records[WXPROGRESS_RECORDS] = {};
  records[0] = WXProgress{state, done, total};
  OnProgress(records);
}

// A download that began the given seconds ago.
void startedAgo(uint32_t seconds) {
  // The clock has to be started first, because this sets the start that is then moved back.
  // downloadStart counts milliseconds, so 2 seconds become 2000.
  StartDownloadClock();
  browserState.downloadStart -= int32_t(seconds * 1000);
}

class Download : public BrowserTest {};

// Rate and ETA are cut to whole numbers: 4000000000 bytes in 3700 seconds give 1081081 cps, and
// the remaining 294967295 bytes take 272 seconds, shown as 00.04.32. In that row done * 100 no
// longer fits 32 bits. A zero total gives progress -1 and the time passed; more bytes than the
// total give over 100% with an ETA of zero.
TEST_F(Download, TheDownloadLineGivesBytesRateAndTime) {
  struct Case {
    uint32_t done, total, seconds;
    const char* text;
    int32_t progress;
  };
  const Case cases[] = {
      {2000, 8000, 2, "Download: 2000 bytes of total 8000 bytes, 25%, 1000 cps, ETA: 00.00.06", 25},
      {8192, 0, 2, "Download: 8192 bytes (filesize unknown), 4096 cps, Time passed: 00.00.02", -1},
      {9000, 8000, 3, "Download: 9000 bytes of total 8000 bytes, 112%, 3000 cps, ETA: 00.00.00", 112},
      {8000, 8000, 4, "Download: 8000 bytes of total 8000 bytes, 100%, 2000 cps, ETA: 00.00.00", 100},
      {100, 1000000, 1, "Download: 100 bytes of total 1000000 bytes, 0%, 100 cps, ETA: 02.46.39", 0},
      {4000000000u, 4294967295u, 3700, "Download: 4000000000 bytes of total 4294967295 bytes, 93%, 1081081 cps, "
                                       "ETA: 00.04.32", 93},
  };
  browserState.downloadUnderway = 1;
  for (const Case& c : cases) {
    // The first two rows both use second 2, so the second row's line can appear only if restarting
    // the clock also forgets the second last shown.
    startedAgo(c.seconds);
    report(WXPS_LOADING, c.done, c.total);
    EXPECT_STREQ(browserState.statusText, c.text);
    EXPECT_EQ(browserState.loadProgress, c.progress) << c.text;
    EXPECT_EQ(browserState.downloadShownSecond, int32_t(c.seconds));
  }
}

TEST_F(Download, TheLineChangesAtMostOnceASecondAndNeverInTheFirst) {
  browserState.downloadUnderway = 1;
  StartDownloadClock();
  report(WXPS_LOADING, 2000, 8000);
  EXPECT_STREQ(browserState.statusText, "");
  EXPECT_EQ(browserState.loadProgress, 25);
  browserState.downloadStart -= 2000;
  report(WXPS_LOADING, 2000, 8000);
  const std::string shown = browserState.statusText;
  EXPECT_FALSE(shown.empty());
  // This report falls in the second already shown, so the text stays at the old count while
  // loadProgress still moves on to 50.
  report(WXPS_LOADING, 4000, 8000);
  EXPECT_EQ(browserState.statusText, shown);
  EXPECT_EQ(browserState.loadProgress, 50);
}

TEST_F(Download, RecordsOfAPageGiveTheDocumentAndThreadValues) {
  WXProgress records[WXPROGRESS_RECORDS] = {};
  records[0] = WXProgress{WXPS_LOADING, 500, 1000};
  records[1] = WXProgress{WXPS_COMPLETE, 1, 1};   // the format, not read
  records[2] = WXProgress{WXPS_COMPLETE, 0, 0};
  records[3] = WXProgress{WXPS_CONNECTING, 0, 0};
  records[4] = WXProgress{WXPS_LOADING, 10, 100};  // beyond the two threads
  // A marker value: it must survive, since records 2 and 3 fill thread slots 0 and 1 and record 4
  // has no slot.
  browserState.threadProgress[2] = 77;
  OnProgress(records);
  EXPECT_EQ(browserState.loadProgress, 50);
  EXPECT_EQ(browserState.threadProgress[0], 100);
  EXPECT_EQ(browserState.threadProgress[1], 101);
  EXPECT_EQ(browserState.threadProgress[2], 77);
  // Without a download underway an unknown total gives 0, not -1. State 4 is worked out like
  // loading, so 3 of 4 is 75, while states 5, 0 and 9 give 0 despite their counts.
  const std::pair<WXProgress, int32_t> values[] = {
      {{WXPS_WAITING, 0, 0}, 102},      {{4, 3, 4}, 75},   {{WXPS_LOADING, 5, 0}, 0},
      {{5, 5, 10}, 0},                  {{0, 5, 10}, 0},   {{9, 1, 1}, 0},
      {{WXPS_LOADING, 4000000000u, 4000000000u}, 100},
  };
  for (auto [record, value] : values) {
    records[0] = record;
    OnProgress(records);
    EXPECT_EQ(browserState.loadProgress, value) << record.state << " " << record.done;
  }
}

TEST_F(Download, ASaveTheEngineRefusesLeavesNothingAndSaysSo) {
  server->set("/page.html", Answer{"text/html", "<title>Saved</title><p>the page</p>"});
  ASSERT_EQ(load(server->url("/page.html")), 0);
  writeFile(folder + "/plain", "a file, no folder");
  // Clears earlier posts, so the count of 1 below belongs to the refused save.
  browserState.documentEvent.reset();
  ShowStatusText("Now saving file to disk...");
  EXPECT_EQ(SaveUrlToFile(browserState.currentUrl, (folder + "/plain/page.htm").c_str()), 0);
  EXPECT_EQ(browserState.documentEvent.postCount(), 1u);
  EXPECT_STREQ(browserState.statusText, "The document could not be saved.");
  EXPECT_EQ(readFile(folder + "/plain"), "a file, no folder");

  // A save the engine takes ends with WXM_LOADDONE and leaves the page in the file.
  const size_t before = seen().loadsDone.size();
  EXPECT_EQ(SaveUrlToFile(browserState.currentUrl, (folder + "/page.htm").c_str()), 1);
  EXPECT_EQ(waitLoads(before + 1), 0);
  EXPECT_EQ(readFile(folder + "/page.htm"), "<title>Saved</title><p>the page</p>");
  EXPECT_STREQ(browserState.statusText, browserState.currentUrl);
}

}  // namespace
}  // namespace webtest
