// The message box kinds answered with real keys, the error report's text and its box.
#include <gtest/gtest.h>

#include "controls/xuanswer.h"
#include "controls/xuharness.h"
#include "controls/xumsgbox.h"
#include "platform/error.h"

namespace {

using xutest::Answer;

// Opens real message boxes and answers them from the keyboard, then checks the value each call
// returns. An Answer is set up before the call, because the call does not return until its box is
// closed; wait() tells afterwards whether a box came up. The wording of the error report is
// checked on its own through XuErrorReportText, without a box.
TEST(XuMessageBox, KindsAnswerWithWhatTheyPreselect) {
  xutest::setUpLayer();
  // Return takes the preselected button. In kind 2 that is the one giving 0, so Tab has to move on
  // before Return can give 1.
  const struct {
    int32_t kind;
    const char* key;
    int32_t result;
  } cases[] = {
      {0, "Return", 1}, {0, "Escape", 1}, {1, "Return", 1}, {1, "Escape", 0},
      {2, "Return", 0}, {2, "Tab Return", 1},
  };
  xutest::Owner owner(200, 100);
  for (const auto& c : cases) {
    // Each case runs without an owner and with one; the result must not depend on it.
    for (pm::HWND o : {pm::HWND(0), owner.hwnd}) {
      Answer answer("Korvid - Question", c.key);
      EXPECT_EQ(XuMessageBox(o, c.kind, "Korvid - Question", "Go on?"), c.result)
          << "kind " << c.kind << " key " << c.key << " owner " << o;
      EXPECT_TRUE(answer.wait()) << "no box for kind " << c.kind;
    }
  }
}

TEST(XuMessageBox, OtherKindsShowNothing) {
  xutest::setUpLayer();
  Answer answer("Korvid - Unknown", "Return", 1);
  // The result 1 is also what an answered box can give, so only wait() proves that none was shown.
  for (int32_t kind : {-1, 3, 5}) EXPECT_EQ(XuMessageBox(0, kind, "Korvid - Unknown", "text"), 1);
  EXPECT_FALSE(answer.wait()) << "a box was shown";
}

TEST(XuErrorReport, TextNamesTheSeverityAndTheCode) {
  // The code appears in lower-case hexadecimal without leading zeros, so 0x20 reads "20", while
  // the return code is decimal. Severity 9 has no name and leaves just the two blanks around it.
  const struct {
    uint32_t error;
    const char* text;
  } cases[] = {
      {pm::makeErrorId(pm::SEVERITY_ERROR, 0x1001),
       "Opening\nYour retcode => -3\nSeverity = SEVERITY_ERROR \nErrorcode = 1001"},
      {pm::makeErrorId(pm::SEVERITY_NOERROR, 0),
       "Opening\nYour retcode => -3\nSeverity = SEVERITY_NOERROR \nErrorcode = 0"},
      {pm::makeErrorId(pm::SEVERITY_WARNING, 0xABCD),
       "Opening\nYour retcode => -3\nSeverity = SEVERITY_WARNING \nErrorcode = abcd"},
      {pm::makeErrorId(pm::SEVERITY_SEVERE, 7),
       "Opening\nYour retcode => -3\nSeverity = SEVERITY_SEVERE \nErrorcode = 7"},
      {pm::makeErrorId(pm::SEVERITY_UNRECOVERABLE, 0xFFFF),
       "Opening\nYour retcode => -3\nSeverity = SEVERITY_UNRECOVERABLE \nErrorcode = ffff"},
      {pm::makeErrorId(9, 0x20), "Opening\nYour retcode => -3\nSeverity =  \nErrorcode = 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(XuErrorReportText(c.error, -3, "Opening"), c.text);
}

TEST(XuErrorReport, ShowsTheLastErrorOnTheDesktopAndClearsIt) {
  xutest::setUpLayer();
  // The report takes its error from the layer's last error, so one is set first; afterwards it
  // must read 0.
  pm::setLastError(pm::makeErrorId(pm::SEVERITY_ERROR, 0x1001));
  Answer answer("\\*\\*\\* EXT_DEBUG \\*\\*\\*", "Return");
  EXPECT_EQ(XuErrorReport(0, 5, "Creating the frame"), 1);
  EXPECT_TRUE(answer.wait());
  EXPECT_EQ(pm::queryLastError(), 0u);
}

TEST(XuDebugBox, ShowsItsTextInAnOkBox) {
  xutest::setUpLayer();
  Answer answer("\\*\\*\\* DEBUG \\*\\*\\*", "Return");
  EXPECT_EQ(XuDebugBox("here"), 1);
  EXPECT_TRUE(answer.wait());
}

}  // namespace
