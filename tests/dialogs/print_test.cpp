// The print dialog over a private CUPS server with two queues that keep their jobs: the
// list in CUPS's order with the default chosen, copies and a job option reaching the
// queue, and queues that vanish or refuse jobs.
#include <cups/cups.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dialogs/printdialog.h"
#include "dialogs/printers.h"
#include "engine/fixture.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_spin.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/modal.h"
#include "support/pump.h"
#include "support/testcups.h"
#include "webview/print.h"

using namespace testsupport;

namespace {

// Runs the print dialog and the printing behind it against a real CUPS server that is started once
// for the suite, so queues and the default outlive a test and have to be put back. PrintDialog
// blocks until it is closed, so whileRunning works through a list of steps meanwhile; a step
// returns false until its window is there and true once it has acted. The dialog returns the
// number of copies, 0 for none, and leaves the queue and its options in chosenPrinter for
// PrintPage. What really arrived is then read back from the server by jobAttribute. The last test
// needs neither server nor engine and checks the packed option data alone.
class PrintDialogTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    EngineTest::SetUpTestSuite();
    printers.start();
    cups = printers.folder;
    // Sends this process's libcups calls to the private socket instead of the system's server.
    if (printers.running) cupsSetServer(printers.socket().c_str());
  }
  static void TearDownTestSuite() {
    printers.stop();
    EngineTest::TearDownTestSuite();
  }
  void SetUp() override {
    // A skip here leaves SetUp before the engine's part has run, but GoogleTest still calls
    // TearDown, which therefore makes the same check.
    if (!printers.running) GTEST_SKIP() << "cupsd could not start (see " << printers.log() << ")";
    EngineTest::SetUp();
    // PrintPage takes only the number of copies, so the windows have to be set in the shared
    // state. TearDown clears them again.
    browserState.clientWindow = owner;
    browserState.viewWindow = view;
  }
  void TearDown() override {
    if (!printers.running) return;
    // The listing test ends with TestRaw as the default, while the copies test relies on TestPDF
    // being chosen when the dialog opens.
    admin("-d TestPDF");
    EngineTest::TearDown();
    browserState.clientWindow = browserState.viewWindow = 0;
  }
  // The arguments go through a shell, so callers quote values with blanks themselves. A failing
  // command marks the test as failed but does not stop it.
  static void admin(const std::string& args) {
    std::string cmd = "lpadmin " + args + " 2>/dev/null";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  static std::string itemText(pm::HWND dlg, uint16_t id, int index) {
    char text[128] = "";
    pm::sendDlgItemMsg(dlg, id, pm::LM_QUERYITEMTEXT, pm::mpFrom2Short(index, sizeof text),
                       reinterpret_cast<pm::MPARAM>(text));
    return text;
  }
  static int selection(pm::HWND dlg, uint16_t id) {
    return int16_t(pm::sendDlgItemMsg(dlg, id, pm::LM_QUERYSELECTION, pm::LIT_FIRST));
  }
  // The attribute of the newest completed job on the server, "" when it has none.
  static std::string jobAttribute(const char* name) {
    // By default Get-Jobs lists only unfinished jobs and returns little more than their ids, so
    // both "all" values are needed. The newest job is the one with the highest job-id, whatever
    // its state, which lets callers poll job-state until it reads "completed".
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    // cupsDoRequest frees the request, so only the response is deleted below. Without a response
    // the loop has nothing to walk and the result is "".
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // One group of attributes per job, the groups apart by attributes without a name.
    std::vector<std::map<std::string, std::string>> jobs(1);
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a)) {
        jobs.emplace_back();
        continue;
      }
      // Skips the attributes that describe the response itself, which come ahead of the first job.
      if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
      char text[256];
      ippAttributeString(a, text, sizeof text);
      jobs.back()[ippGetName(a)] = text;
    }
    std::string value;
    int newest = -1;
    for (auto& job : jobs)
      if (job.count("job-id") && std::stoi(job["job-id"]) > newest) {
        newest = std::stoi(job["job-id"]);
        // Set to "" when the newer job lacks the attribute, so that an older job's value is not
        // returned in its place.
        value = job.count(name) ? job[name] : "";
      }
    ippDelete(response);
    return value;
  }
  static inline TestCups printers;
  static inline std::string cups;   // the server's folder
};

const char* const kTitle = "Korvid - Print document";

TEST_F(PrintDialogTest, ListsTheQueuesInOrderWithTheDefaultChosen) {
  for (const char* def : {"TestPDF", "TestRaw"}) {
    admin(std::string("-d ") + def);
    std::vector<std::string> lines;
    // Neither a row nor the -1 of an empty selection, so a step that never read the list shows up
    // in the check.
    int chosen = -2;
    int32_t result = whileRunning(
        {[&] {
           pm::HWND dlg = shownWindow(kTitle);
           if (!dlg) return false;
           int n = int(pm::sendDlgItemMsg(dlg, DID_PRINT_QUEUES, pm::LM_QUERYITEMCOUNT));
           // Reached only in the call that finds the dialog, which then returns true, so the lines
           // are not collected twice.
           for (int i = 0; i < n; ++i) lines.push_back(itemText(dlg, DID_PRINT_QUEUES, i));
           chosen = selection(dlg, DID_PRINT_QUEUES);
           snapshot(std::string("print-dialog-") + def);
           key(dlg, GDK_KEY_Escape);
           return true;
         }},
        [&] { return PrintDialog(owner); });
    EXPECT_EQ(result, 0) << "Esc prints nothing";
    EXPECT_EQ(lines, (std::vector<std::string>{"Test PDF Printer", "Test Raw Printer"}));
    EXPECT_EQ(chosen, std::string(def) == "TestPDF" ? 0 : 1);
  }
  // A queue without a description shows its name.
  admin("-p Plain -E -v file:///dev/null -D ''");
  std::string first;
  whileRunning({[&] {
                  pm::HWND dlg = shownWindow(kTitle);
                  if (!dlg) return false;
                  first = itemText(dlg, DID_PRINT_QUEUES, 0);
                  key(dlg, GDK_KEY_Escape);
                  return true;
                }},
               [&] { return PrintDialog(owner); });
  // The server outlives this test, so the queue would otherwise stay in the list for the tests
  // that follow.
  admin("-x Plain");
  EXPECT_EQ(first, "Plain") << "CUPS orders its queues by name";
}

TEST_F(PrintDialogTest, TwoCopiesWithTheChosenSidesReachTheQueue) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  std::vector<std::string> sides;
  int32_t copies = whileRunning(
      {[&] {
         pm::HWND dlg = shownWindow(kTitle);
         if (!dlg) return false;
         pm::setFocus(pm::windowFromId(dlg, DID_PRINT_COPIES));
         // One step up from the 1 the dialog starts with, which gives the 2 copies checked below.
         key(dlg, GDK_KEY_Up);
         // Pressed later so that this step can finish first; the next one works in the window the
         // button opens.
         pressLater(dlg, DID_PRINT_JOBPROPS);
         return true;
       },
       [&] {
         pm::HWND job = shownWindow("Korvid - Job properties: Test PDF Printer");
         if (!job) return false;
         snapshot("job-properties");
         for (int row = 0; row < JOB_ROWS; ++row) {
           // The row is found by its label, because which options there are and their order depend
           // on the printer. Label and choices of a row have the same offset from their base ids.
           if (pm::queryDlgItemText(job, uint16_t(DID_JOB_LABEL + row)) != "Sides:") continue;
           uint16_t list = uint16_t(DID_JOB_CHOICES + row);
           int n = int(pm::sendDlgItemMsg(job, list, pm::LM_QUERYITEMCOUNT));
           for (int i = 0; i < n; ++i) sides.push_back(itemText(job, list, i));
           pm::setFocus(pm::windowFromId(job, list));
           for (int i = 0; i < n; ++i)
             if (sides[size_t(i)].find("Long") != std::string::npos || sides[size_t(i)].find("long") != std::string::npos)
               pm::sendDlgItemMsg(job, list, pm::LM_SELECTITEM, i, 1);
         }
         key(job, GDK_KEY_Return);
         return true;
       },
       [&] {
         pm::HWND dlg = shownWindow(kTitle);
         // Waits for the properties window to go too, so that Return reaches the print dialog with
         // the new option already taken over.
         if (!dlg || shownWindow("Korvid - Job properties: Test PDF Printer")) return false;
         snapshot("print-dialog-two-copies");
         pm::setFocus(pm::windowFromId(dlg, DID_PRINT_QUEUES));
         key(dlg, GDK_KEY_Return);
         return true;
       }},
      [&] { return PrintDialog(owner); });
  ASSERT_EQ(copies, 2);
  EXPECT_EQ(sides.size(), 3u);
  EXPECT_STREQ(chosenPrinter.queueName, "TestPDF");
  EXPECT_STREQ(chosenPrinter.driverName, "Generic.PDF Printer");
  // The data holds the option's keyword, not the text shown in the list.
  EXPECT_EQ(DriverDataOption(chosenPrinter.driverData, chosenPrinter.driverDataLength, "sides"), "two-sided-long-edge");
  // Drops earlier notifications, so that the count of 1 below can only come from this job.
  notes.clear();
  ASSERT_EQ(PrintPage(copies), 0);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_PRINTDONE) == 1; }, 30000));
  EXPECT_EQ(count(WXM_ERROR), 0);
  // WXM_PRINTDONE does not mean the server has finished with the job, so its state is polled
  // separately.
  ASSERT_TRUE(pumpUntil([&] { return jobAttribute("job-state") == "completed"; }, 30000)) << jobAttribute("job-state");
  EXPECT_EQ(jobAttribute("copies"), "2");
  EXPECT_EQ(jobAttribute("sides"), "two-sided-long-edge");
  EXPECT_EQ(jobAttribute("job-printer-uri").substr(jobAttribute("job-printer-uri").rfind('/') + 1), "TestPDF");
}

// The queue goes, or stops taking jobs, while the dialog is open: printing says so and
// nothing reaches the server.
TEST_F(PrintDialogTest, AQueueThatWentOrRefusesJobsIsNamedAndNothingPrinted) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  // Both cases create Extra anew. An empty change stands for cupsreject, after which the queue
  // still exists and undo removes it; in the first case the change has already removed it.
  struct Case {
    const char* what;
    std::string change, undo;
    std::string message;
  } cases[] = {
      {"removed", "-x Extra", "", "The printer is no longer there.\n<Extra>"},
      {"refusing", "", "-x Extra", "The printer does not accept jobs now.\n<Extra>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    admin("-p Extra -E -v savejob:" + cups + "/out -D 'Extra Printer'");
    int32_t copies = whileRunning(
        {[&] {
           pm::HWND dlg = shownWindow(kTitle);
           if (!dlg) return false;
           // Changed only now, with the list already filled, so the line for Extra can still be
           // chosen.
           if (c.change.empty()) {
             if (system("cupsreject Extra") != 0) ADD_FAILURE() << "cupsreject";
           } else {
             admin(c.change);
           }
           int n = int(pm::sendDlgItemMsg(dlg, DID_PRINT_QUEUES, pm::LM_QUERYITEMCOUNT));
           for (int i = 0; i < n; ++i)
             if (itemText(dlg, DID_PRINT_QUEUES, i) == "Extra Printer")
               pm::sendDlgItemMsg(dlg, DID_PRINT_QUEUES, pm::LM_SELECTITEM, i, 1);
           key(dlg, GDK_KEY_Return);
           return true;
         }},
        [&] { return PrintDialog(owner); });
    // The dialog accepts the queue with the single copy it starts with; the refusal comes from
    // PrintPage.
    ASSERT_EQ(copies, 1);
    EXPECT_STREQ(chosenPrinter.queueName, "Extra");
    Boxes boxes;
    notes.clear();
    EXPECT_EQ(PrintPage(copies), -1);
    EXPECT_EQ(boxes.seen, (std::vector<Boxes::Box>{{"Korvid - Print", c.message}}));
    // Gives a notification sent by mistake time to arrive before the count is expected to be 0.
    pumpFor(300);
    EXPECT_EQ(count(WXM_PRINTDONE), 0);
    EXPECT_FALSE(g_file_test((cups + "/out/Extra-job1.info").c_str(), G_FILE_TEST_EXISTS));
    if (!c.undo.empty()) admin(c.undo);
  }
}

TEST_F(PrintDialogTest, WithoutQueuesTheDialogSaysSoAndPrintsNothing) {
  cupsSetServer((cups + "/nothing-here.sock").c_str());
  Boxes boxes;
  // There are no steps because no dialog opens: the message is recorded by Boxes and the call
  // returns 0 by itself.
  int32_t result = whileRunning({}, [&] { return PrintDialog(owner); });
  // Back to the suite's server at once, since the other tests share this setting.
  cupsSetServer((cups + "/cups.sock").c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(boxes.seen, (std::vector<Boxes::Box>{{"Korvid - Print", "No printers found !\nCannot print."}}));
}

TEST(PrinterDriverData, OptionsAreSetReplacedAndRefusedWhenNotOneWord) {
  PrinterEntry e{};
  ASSERT_TRUE(SetDriverDataOption(e.driverData, &e.driverDataLength, "sides", "one-sided"));
  ASSERT_TRUE(SetDriverDataOption(e.driverData, &e.driverDataLength, "media", "iso_a4_210x297mm"));
  // Replacing takes the old entry out and appends the new one, so sides, set first, ends up behind
  // media in the text below.
  ASSERT_TRUE(SetDriverDataOption(e.driverData, &e.driverDataLength, "sides", "two-sided-long-edge"));
  uint32_t length = 0;
  // The first four bytes hold the length of the whole block, themselves included, and must agree
  // with driverDataLength; the text starts at byte 4.
  memcpy(&length, e.driverData, 4);
  EXPECT_EQ(int32_t(length), e.driverDataLength);
  EXPECT_STREQ(reinterpret_cast<const char*>(e.driverData + 4), "media=iso_a4_210x297mm sides=two-sided-long-edge");
  // Each of these would break the blank-separated name=value text. A refused value leaves the
  // earlier one in place, as the check after the loop shows.
  for (const char* bad : {"two sided", "a=b", "x\"y"})
    EXPECT_FALSE(SetDriverDataOption(e.driverData, &e.driverDataLength, "sides", bad)) << bad;
  EXPECT_EQ(DriverDataOption(e.driverData, e.driverDataLength, "sides"), "two-sided-long-edge");
  // 1100 characters are more than the entry takes, so the call fails instead of cutting the value.
  EXPECT_FALSE(SetDriverDataOption(e.driverData, &e.driverDataLength, "media", std::string(1100, 'a')));
  EXPECT_TRUE(SetDriverDataOption(e.driverData, &e.driverDataLength, "media", ""));
  EXPECT_EQ(DriverDataOption(e.driverData, e.driverDataLength, "media"), "");
}

}  // namespace
