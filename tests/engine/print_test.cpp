// Printing on named queues of a private CUPS server that keeps every job as a file.
#include <unistd.h>

#include "engine/fixture.h"
#include "support/pump.h"
#include "support/testcups.h"

using namespace testsupport;

namespace {

// Sends jobs through wxViewPrint and judges them by what comes back: its return value, the notes
// the view posts, and the file the server leaves for a job. One server serves the whole suite; it
// starts after the engine and stops before it. A test brings a page into the view, fills a
// WXPrintJob with job() and pumps until WXM_PRINTDONE arrives.
class EnginePrint : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    EngineTest::SetUpTestSuite();
    printers.start();
    cups = printers.folder;
  }
  static void TearDownTestSuite() {
    printers.stop();
    EngineTest::TearDownTestSuite();
  }
  void SetUp() override {
    // The skip returns before EngineTest::SetUp, so no view is set up for a test that cannot
    // print.
    if (!printers.running) GTEST_SKIP() << "cupsd could not start (see " << printers.log() << ")";
    EngineTest::SetUp();
  }
  static inline TestCups printers;
  static inline std::string cups;   // the server's folder
};

WXPrintJob job(const char* queue, int copies) {
  WXPrintJob j{};
  g_strlcpy(j.queue, queue, sizeof j.queue);
  g_strlcpy(j.driver, "Raw.Raw", sizeof j.driver);
  g_strlcpy(j.description, "Test Raw Printer", sizeof j.description);
  j.copies = copies;
  return j;
}

TEST_F(EnginePrint, TwoCopiesReachTheQueue) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  WXPrintJob j = job("TestRaw", 2);
  notes.clear();
  ASSERT_EQ(wxViewPrint(view, &j, sizeof j), 0);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_PRINTDONE) == 1; }, 20000));
  EXPECT_EQ(count(WXM_ERROR), 0);
  // The name expects job 1 on a server shared by the suite, so no other test may print to it
  // first.
  std::string info = cups + "/out/TestRaw-job1.info";
  // WXM_PRINTDONE does not mean that the server has written its file yet, hence the second wait.
  ASSERT_TRUE(pumpUntil([&] { return g_file_test(info.c_str(), G_FILE_TEST_EXISTS); }, 20000));
  EXPECT_NE(readFile(info).find("copies=2\n"), std::string::npos) << readFile(info);
}

TEST_F(EnginePrint, BadJobsAreRefusedOrEndWithAnError) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  WXPrintJob j = job("TestRaw", 1);
  EXPECT_EQ(wxViewPrint(view, &j, sizeof j - 4), -1);
  WXPrintJob nameless = job("", 1);
  EXPECT_EQ(wxViewPrint(view, &nameless, sizeof nameless), -1);
  WXPrintJob missing = job("NoSuchQueue", 1);
  notes.clear();
  // Both outcomes pass for an unknown queue: refused at once, or accepted and then ended by one
  // error with WXM_PRINTDONE as the last note.
  if (wxViewPrint(view, &missing, sizeof missing) == 0) {
    ASSERT_TRUE(pumpUntil([&] { return count(WXM_PRINTDONE) == 1; }, 20000));
    ASSERT_EQ(count(WXM_ERROR), 1);
    EXPECT_EQ(notes.back().msg, WXM_PRINTDONE);
  }
}

// WebKit may finish a job more than once (seen with a page stalled in the middle of its
// body); every "finished" after the first is sent again here the way it comes.
TEST_F(EnginePrint, PrintOfAStalledPageEndsOnce) {
  server->set("/stalled", Answer{"text/html", "<title>stalled</title><p>Half a page</p>" + std::string(20000, ' '),
                                 200, "", 0, 2000});
  // Static because the hook is a plain function pointer, so its lambda can capture nothing.
  static WebKitPrintOperation* finished = nullptr;
  // The class must be loaded before its signal can be looked up by name.
  gpointer type = g_type_class_ref(WEBKIT_TYPE_PRINT_OPERATION);
  guint signal = g_signal_lookup("finished", WEBKIT_TYPE_PRINT_OPERATION);
  gulong hook = g_signal_add_emission_hook(signal, 0, [](GSignalInvocationHint*, guint, const GValue* params, gpointer) -> gboolean {
    // Holds a reference to the first operation that finishes, so that it is still alive for the
    // second emission below.
    if (!finished) finished = WEBKIT_PRINT_OPERATION(g_value_dup_object(&params[0]));
    return TRUE;
  }, nullptr, nullptr);
  notes.clear();
  ASSERT_EQ(wxViewLoadURL(view, server->url("/stalled").c_str(), 0, nullptr), 0);
  ASSERT_TRUE(pumpUntil([&] {
    // Printing starts only when part of the body has come while the load still runs.
    const Note* p = last(WXM_PROGRESS);
    return p && p->progress[0].state == WXPS_LOADING && p->progress[0].done > 100;
  }, 5000));
  WXPrintJob j = job("TestRaw", 1);
  ASSERT_EQ(wxViewPrint(view, &j, sizeof j), 0);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_PRINTDONE) == 1; }, 20000));
  g_signal_remove_emission_hook(signal, hook);
  g_type_class_unref(type);
  ASSERT_NE(finished, nullptr);
  g_signal_emit(finished, signal, 0);
  g_clear_object(&finished);
  pumpFor(300);
  EXPECT_EQ(count(WXM_PRINTDONE), 1);
  EXPECT_EQ(wxViewQueryBusy(view), 1);
  ASSERT_EQ(wxViewStop(view), 0);
  EXPECT_EQ(waitDone(), 1);
}

}  // namespace
