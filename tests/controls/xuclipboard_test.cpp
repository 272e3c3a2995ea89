// Clipboard text through the library's 1024-byte buffer.
#include <gtest/gtest.h>

#include <string>

#include "controls/xuclipboard.h"
#include "controls/xuharness.h"

namespace {

// Texts go to the clipboard and come back through one shared buffer of 1023 bytes and a
// terminating zero, so a result must be used before the next read replaces it.
TEST(XuClipboard, LongTextComesBackAsItsFirst1023Bytes) {
  xutest::Owner owner(100, 100);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('a' + i % 26);
  ASSERT_EQ(XuClipboardPutText(owner.hwnd, text.c_str()), 1);
  EXPECT_EQ(XuClipboardHasText(owner.hwnd), 1);
  const char* got = XuClipboardGetText(owner.hwnd);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), text.substr(0, 1023));

  ASSERT_EQ(XuClipboardPutText(owner.hwnd, "short"), 1);
  const char* again = XuClipboardGetText(owner.hwnd);
  EXPECT_EQ(again, got) << "one buffer for every call";
  EXPECT_STREQ(again, "short");
  // A null text is refused, and the clipboard keeps what it held.
  EXPECT_EQ(XuClipboardPutText(owner.hwnd, nullptr), 0);
  EXPECT_STREQ(XuClipboardGetText(owner.hwnd), "short");
}

TEST(XuClipboard, CutKeepsWholeCharacters) {
  xutest::Owner owner(100, 100);
  // The two-byte character would need bytes 1023 and 1024, but just 1023 fit, so it is dropped
  // whole and 1022 bytes remain.
  std::string text = std::string(1022, 'x') + "\xC3\xA9" + "tail";
  ASSERT_EQ(XuClipboardPutText(owner.hwnd, text.c_str()), 1);
  const char* got = XuClipboardGetText(owner.hwnd);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), std::string(1022, 'x'));
}

TEST(XuClipboard, NoTextGivesNone) {
  xutest::Owner owner(100, 100);
  // Storing an empty text succeeds, but reading it gives null instead of an empty string.
  ASSERT_EQ(XuClipboardPutText(owner.hwnd, ""), 1);
  EXPECT_EQ(XuClipboardGetText(owner.hwnd), nullptr);
}

}  // namespace
