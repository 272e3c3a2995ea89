// Mail addresses go to the desktop's mail program, here a script registered for mailto:
// in a desktop folder of the test's own (set before GLib first reads the variables).
#include <sys/stat.h>
#include <unistd.h>

#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

// Builds, once per process, a private XDG data and config tree whose default mailto handler is a
// shell script, and returns its folder. The tests share that folder: each one removes mail.out,
// loads a mailto address and pumps the main loop until the script has written its argument there,
// then compares the text exactly.
std::string mailFolder() {
  static std::string folder = [] {
    std::string dir = "/tmp/korvid-engine-mail-" + std::to_string(getpid());
    std::string apps = dir + "/data/applications";
    g_mkdir_with_parents(apps.c_str(), 0700);
    g_mkdir_with_parents((dir + "/config").c_str(), 0700);
    std::string program = dir + "/mail.sh";
    // The rename makes mail.out appear complete, so a test polling for its existence can't read
    // half an address. printf '%s' adds no newline, which the exact comparison relies on.
    g_file_set_contents(program.c_str(), "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/mail.tmp\" && "
                        "mv \"$(dirname \"$0\")/mail.tmp\" \"$(dirname \"$0\")/mail.out\"\n", -1, nullptr);
    chmod(program.c_str(), 0755);
    std::string entry = "[Desktop Entry]\nType=Application\nName=Test mail\nExec=" + program +
                        " %u\nMimeType=x-scheme-handler/mailto;\n";
    g_file_set_contents((apps + "/korvid-test-mail.desktop").c_str(), entry.c_str(), -1, nullptr);
    g_file_set_contents((dir + "/config/mimeapps.list").c_str(),
                        "[Default Applications]\nx-scheme-handler/mailto=korvid-test-mail.desktop\n", -1, nullptr);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    // atexit takes a plain function pointer, so the lambda can't capture dir and rebuilds the path
    // from the process id.
    atexit([] {
      std::string cmd = "rm -rf '/tmp/korvid-engine-mail-" + std::to_string(getpid()) + "'";
      if (system(cmd.c_str()) != 0) fprintf(stderr, "mail folder left behind\n");
    });
    return dir;
  }();
  return folder;
}
// Initialised at namespace scope so that the variables are set before any test body runs.
const std::string preparedFolder = mailFolder();

class EngineMail : public EngineTest {};

TEST_F(EngineMail, PreparedTextGoesToTheMailProgram) {
  std::string out = preparedFolder + "/mail.out";
  // A mail.out left by an earlier test would end the wait at once with the wrong text.
  unlink(out.c_str());
  // The body holds a raw "&" and "=", which must stay in it as %26 and %3D. Its %0A%0D is undone
  // before encoding, or it would come out as %250A%250D.
  std::string text = "mailaddr=support@example.test&mailsubj=Korvid Support&mailbody=Replyto=me@example.test"
                     "%0A%0DIt broke & stayed broken.\n\n\nMemory = 64";
  WXLoadRequest req{};
  // The record carries only the address of the characters, so text has to outlive its use.
  req.text = reinterpret_cast<uintptr_t>(text.c_str());
  req.hasText = 1;
  EXPECT_EQ(load("mailto:support@example.test", 1, &req), 0);
  EXPECT_EQ(count(WXM_ERROR), 0);
  ASSERT_TRUE(pumpUntil([&] { return g_file_test(out.c_str(), G_FILE_TEST_EXISTS); }, 5000));
  EXPECT_EQ(readFile(out),
            "mailto:support@example.test?subject=Korvid%20Support&body=Replyto%3Dme%40example.test"
            "%0A%0DIt%20broke%20%26%20stayed%20broken.%0A%0A%0AMemory%20%3D%2064");
}

// A "%" that starts no escape (a report saying "100% sure") stays as it is, and the
// escapes around it are still undone.
TEST_F(EngineMail, LonePercentSignsStayAndTheEscapesAroundThemGo) {
  std::string out = preparedFolder + "/mail.out";
  unlink(out.c_str());
  // Four kinds of lone "%": before a space, before non-hex letters, before a single hex digit, and
  // at the very end. Each is expected as %25.
  std::string text = "mailaddr=support@example.test&mailsubj=Korvid Support&mailbody=Replyto=me@example.test"
                     "%0A%0DI am 100% sure, %zz and %4 too.%0A%0DEnd 50%";
  WXLoadRequest req{};
  req.text = reinterpret_cast<uintptr_t>(text.c_str());
  req.hasText = 1;
  EXPECT_EQ(load("mailto:support@example.test", 1, &req), 0);
  ASSERT_TRUE(pumpUntil([&] { return g_file_test(out.c_str(), G_FILE_TEST_EXISTS); }, 5000));
  EXPECT_EQ(readFile(out),
            "mailto:support@example.test?subject=Korvid%20Support&body=Replyto%3Dme%40example.test"
            "%0A%0DI%20am%20100%25%20sure%2C%20%25zz%20and%20%254%20too.%0A%0DEnd%2050%25");
}

TEST_F(EngineMail, PlainMailAddressIsHandedOver) {
  std::string out = preparedFolder + "/mail.out";
  unlink(out.c_str());
  // Without a request record the address arrives as given, with no subject or body added.
  EXPECT_EQ(load("mailto:someone@example.test"), 0);
  ASSERT_TRUE(pumpUntil([&] { return g_file_test(out.c_str(), G_FILE_TEST_EXISTS); }, 5000));
  EXPECT_EQ(readFile(out), "mailto:someone@example.test");
}

}  // namespace
