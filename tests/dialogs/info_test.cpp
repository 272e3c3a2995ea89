// The About box and the technical support report on real windows: the engine lines for our
// library, the report's lines on this machine, the report mailed to a local mail server
// that takes it or refuses it, and the report on the clipboard.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/xupath.h"
#include "dialogs/about.h"
#include "dialogs/support.h"
#include "engine/fixture.h"
#include "platform/system.h"
#include "settings/datahome.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/mailserver.h"
#include "support/modal.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

// Runs the About box and the support dialog on real windows and compares their texts, and the
// report they send, with values worked out here from the system and the engine. Both dialogs block
// their caller, so whileRunning works through a list of steps meanwhile; a step that returns false
// is tried again, which is how they wait for a window. Mail goes on after the dialog has closed,
// so those tests clear notes first and then wait for the engine's result. The fixture fills the
// browserState globals that the dialogs read.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string engineLine() {
  uint16_t v = wxQueryVersion();
  return std::string(browserState.engineLibraryPath) + " v?.?? (" + std::to_string(v >> 8) + "." +
         std::to_string(v & 0xFF) + ")";
}

class InfoTest : public EngineTest {
 protected:
  // The globals are set after the base class has run, as owner and view are its windows. The
  // library's path and size are looked up here because no browser start does it in these tests.
  void SetUp() override {
    EngineTest::SetUp();
    browserState.clientWindow = owner;
    browserState.viewWindow = view;
    browserState.engineLibrarySize =
        XuQueryModuleFile("WEBEXWIN.DLL", browserState.engineLibraryPath, sizeof browserState.engineLibraryPath);
    settings.INIVersion = INI_VERSION;
  }
  // browserState outlives the fixture, so the handles are cleared and do not point to windows that
  // are gone.
  void TearDown() override {
    EngineTest::TearDown();
    browserState.clientWindow = browserState.viewWindow = 0;
  }
};

// The size must match exactly: 749785 is a release, and 749786, one byte more, is unknown. So is
// -1.
TEST(AboutRelease, ReleaseNamesBySizeOfTheEngineLibrary) {
  EXPECT_STREQ(EngineReleaseName(749785), "1.1h");
  EXPECT_STREQ(EngineReleaseName(492095), "1.2");
  EXPECT_STREQ(EngineReleaseName(749945), "1.1g");
  EXPECT_STREQ(EngineReleaseName(-1), "?.??");
  EXPECT_STREQ(EngineReleaseName(749786), "?.??");
}

TEST_F(InfoTest, AboutShowsOurEngineAndMovesItsBannerUntilOk) {
  ASSERT_GT(browserState.engineLibrarySize, 0);
  // The second showing is what proves the reset, since the first has left the banner further on.
  for (int showing = 0; showing < 2; ++showing) {
    std::string engine, profile, webkit, name;
    int32_t firstEntry = -1;
    std::vector<int32_t> shown;
    // The first step reads the texts as soon as the box is there. The second notes each change of
    // the banner and presses Return only after three entries, for example 0, 1, 2, which shows
    // that it moves on its own.
    int32_t result = whileRunning(
        {[&] {
           pm::HWND dlg = shownWindow("About Korvid");
           if (!dlg) return false;
           firstEntry = AboutBanner.current;
           engine = pm::queryDlgItemText(dlg, DID_ABOUT_ENGINE);
           profile = pm::queryDlgItemText(dlg, DID_ABOUT_PROFILE);
           webkit = pm::queryDlgItemText(dlg, DID_ABOUT_WEBKIT);
           name = pm::queryDlgItemText(dlg, DID_ABOUT_NAME);
           return true;
         },
         [&] {
           if (shown.empty() || shown.back() != AboutBanner.current) shown.push_back(AboutBanner.current);
           if (shown.size() < 3) return false;
           if (showing == 0) snapshot("about");
           key(shownWindow("About Korvid"), GDK_KEY_Return);
           return true;
         }},
        [&] { return AboutDialog(owner); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(firstEntry, 0) << "each showing starts the banner from its first entry";
    EXPECT_EQ(engine, engineLine());
    EXPECT_EQ(profile, "INI file is version 108");
    uint16_t v = wxQueryVersion();
    EXPECT_EQ(webkit, "Pages are drawn by WebKitGTK " + std::to_string(v >> 8) + "." + std::to_string(v & 0xFF));
    EXPECT_EQ(name, "Korvid 2.1B1");
    EXPECT_EQ(AboutBanner.window, 0u) << "the banner goes with the box";
  }
}

TEST_F(InfoTest, TheReportTellsThisMachineAndTheBrowsersFiles) {
  std::vector<std::string> lines = linesOf(SupportReport());
  // Fatal, because the lines below are read by index and a short report would be read past its
  // end.
  ASSERT_GE(lines.size(), 25u);
  const std::string rule(36, '-');
  EXPECT_EQ(lines[0], "SYSTEM/KORVID INFO");
  EXPECT_EQ(lines[1], rule);
  // Divided by 1024 and then by 1000, in whole numbers: 16 GiB are 16777216 KB and give "16777
  // MB".
  EXPECT_EQ(lines[2], "RAM = " + std::to_string(uint64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1024 / 1000) + " MB");
  EXPECT_EQ(lines[3].rfind("Root file system = ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3], "Root file system = unknown");
  struct utsname u;
  uname(&u);
  EXPECT_EQ(lines[4], std::string("Linux kernel release = ") + u.release);
  std::ifstream osRelease("/etc/os-release");
  std::string pretty;
  // Cuts the value out of its quotes: PRETTY_NAME=" takes 13 characters, and the 14 taken off the
  // length count the closing quote as well. PRETTY_NAME="Debian" has 20 characters, so 6 are kept
  // from position 13.
  for (std::string l; std::getline(osRelease, l);)
    if (l.rfind("PRETTY_NAME=", 0) == 0) pretty = l.substr(13, l.size() - 14);
  EXPECT_EQ(lines[5], "Distribution = " + pretty);
  EXPECT_EQ(lines[6], rule);
  // Holds lines by reference, so after the second report is assigned below it searches that one.
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  // Works both ways: the line must be there with a pointing device and absent without one.
  EXPECT_EQ(has("Pointing device is present"), pm::querySysValue(pm::SV_MOUSEPRESENT) != 0);
  EXPECT_TRUE(has("Pointing device buttons = " + std::to_string(pm::querySysValue(pm::SV_CMOUSEBUTTONS))));
  EXPECT_TRUE(has("Double-click time = " + std::to_string(pm::querySysValue(pm::SV_DBLCLKTIME))));
  EXPECT_TRUE(has("Screen size = " + std::to_string(pm::desktopWidth()) + "x" + std::to_string(pm::desktopHeight())));
  EXPECT_TRUE(has("Korvid 2.1B1 (Beta 1 (2.440) - July 28, 1998)"));
  EXPECT_TRUE(has("Korvid INI version = 108"));
  std::string home = DataHomeDirectory();
  // Removed so that the report has to deal with a missing file; the report is then made anew.
  unlink((home + "QUIKLIST.DAT").c_str());
  lines = linesOf(SupportReport());
  EXPECT_TRUE(has("QUIKLIST.DAT = " + home + "QUIKLIST.DAT (0)")) << "a missing file has size 0";
  struct stat st;
  ASSERT_EQ(stat(browserState.engineLibraryPath, &st), 0);
  EXPECT_TRUE(has(std::string("WEBEXWIN.DLL = ") + browserState.engineLibraryPath + " (" + std::to_string(st.st_size) + ")"));
  uint16_t v = wxQueryVersion();
  EXPECT_TRUE(has("WebExWin version = " + std::to_string(v >> 8) + "." + std::to_string(v & 0xFF)));
  EXPECT_TRUE(has("WebExplorer version = ?.??"));
  EXPECT_EQ(lines.back(), rule);
}

// The dialog with the user's address and description typed, then Send via email.
int32_t sendReport(pm::HWND owner, const std::string& from, const std::string& description) {
  // Returns the dialog's result, which is 1 for Send even if the mail fails later; the outcome
  // comes from waitDone. The address replaces what the field may hold already.
  return whileRunning({[&] {
                         pm::HWND dlg = shownWindow("Korvid - Technical support");
                         if (!dlg) return false;
                         replaceText(dlg, DID_SUPPORT_FROM, from);
                         typeInto(dlg, DID_SUPPORT_DESCRIPTION, description);
                         snapshot("support");
                         press(dlg, DID_SUPPORT_SEND);
                         return true;
                       }},
                      [&] { return SupportDialog(owner); });
}

// Mail lines end in CR LF, so "a\nb" becomes "a\r\nb". The text must not hold CR yet, or it would
// be doubled.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST_F(InfoTest, TheReportArrivesAtTheMailServerWithItsSubjectAndBody) {
  MailServer smtp(folder);
  ASSERT_GT(smtp.port, 0) << "the mail server did not start";
  // Port 0 would mean that no server runs, hence the check before. The address has to be set
  // before the dialog sends.
  wxViewSetMailServer(view, ("127.0.0.1:" + std::to_string(smtp.port)).c_str());
  std::string report = SupportReport();
  // Drops earlier notes, so that the wait and the error count concern this mail alone.
  notes.clear();
  // The "&", the "%" and the line break have a meaning of their own in addresses and form data;
  // the body check shows that they arrive unchanged.
  ASSERT_EQ(sendReport(owner, "me@example.test", "It broke & stayed broken.\n100% sure"), 1);
  ASSERT_EQ(waitDone(20000), 0);
  EXPECT_EQ(count(WXM_ERROR), 0);
  std::string mail = smtp.mail(1);
  size_t split = mail.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos) << mail;
  // The first blank line ends the headers. Two characters of it stay with them, so the last header
  // also ends in CR LF and can be found like the others; the body starts after all four.
  std::string headers = mail.substr(0, split + 2), body = mail.substr(split + 4);
  EXPECT_NE(headers.find("Subject: Korvid Support\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find(std::string("To: ") + SupportAddress + "\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("X-Envelope-From: me@example.test\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Reply-To: me@example.test\r\n"), std::string::npos) << headers;
  EXPECT_EQ(body, crlf("Replyto=me@example.test\nIt broke & stayed broken.\n100% sure\n\n\n" + report));
}

TEST_F(InfoTest, AMailThatDoesNotGoSaysWhyAndIsKept) {
  MailServer smtp(folder);
  ASSERT_GT(smtp.port, 0);
  // The server refuses the first sender with its own answer. In the second case nothing listens on
  // the port, and "onnect" matches the word with a capital or a small c.
  struct Case {
    const char* what;
    int port;
    const char* from;
    const char* answer;
  } cases[] = {
      {"refused", smtp.port, "refused@example.test", "550 5.7.1 Sender refused: refused@example.test"},
      {"unreachable", closedPort(), "me@example.test", "onnect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wxViewSetMailServer(view, ("127.0.0.1:" + std::to_string(c.port)).c_str());
    notes.clear();
    ASSERT_EQ(sendReport(owner, c.from, std::string("Lost words of ") + c.what), 1);
    EXPECT_EQ(waitDone(30000), -1);
    const Note* error = last(WXM_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text.rfind("The mail could not be sent: ", 0), 0u) << error->text;
    EXPECT_NE(error->text.find(c.answer), std::string::npos) << error->text;
    // The message names the kept file between its last angle brackets. The last ones are taken
    // because the server's answer comes from outside and might hold brackets too.
    size_t open = error->text.rfind('<'), close = error->text.rfind('>');
    ASSERT_TRUE(open != std::string::npos && close > open) << error->text;
    std::string kept = error->text.substr(open + 1, close - open - 1);
    EXPECT_NE(readFile(kept).find(std::string("Lost words of ") + c.what), std::string::npos) << kept;
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    // The kept mail holds the user's address and words, so only the owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Neither case may leave a mail at the server, not even the one that reached it.
  EXPECT_EQ(smtp.mail(1), "<missing>");
}

TEST_F(InfoTest, SendToClipboardPutsTheDescriptionAndReportThere) {
  // No sender is typed: the clipboard needs none, and its text names only the address to send to.
  int32_t result = whileRunning({[&] {
                                   pm::HWND dlg = shownWindow("Korvid - Technical support");
                                   if (!dlg) return false;
                                   typeInto(dlg, DID_SUPPORT_DESCRIPTION, "Two\nlines");
                                   press(dlg, DID_SUPPORT_CLIPBOARD);
                                   return true;
                                 }},
                                [&] { return SupportDialog(owner); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(pm::clipboardQueryText(),
            std::string("Send this to Korvid Support (") + SupportAddress + ")\n\nTwo\nlines\n\n" + SupportReport());
}

}  // namespace
