// The string routines against tables of cases, overlong texts among them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/xustring.h"

namespace {

// Longer than the limits tested below, 259 and 1023 characters.
const std::string kLong(1500, 'a');

struct SubstringCase {
  std::string text;
  int32_t start, count;
  std::string expected;
};

TEST(XuStringTest, SubstringTakesCountFromOneBasedStart) {
  const std::vector<SubstringCase> cases = {
      {"file:///home/page.htm", 1, 5, "file:"},
      {"http://host", 3, 500, "tp://host"},
      {"abc", 3, 1, "c"},
      {kLong, 1, 2000, std::string(259, 'a')},  // the buffer holds 259 characters
      {"abc", 4, 1, ""},                        // the buffer was cleared after the long one
      {"abc", 0, 2, ""},
      {"abc", -3, 2, ""},
      {"abc", 2, 0, ""},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XuSubstring(c.text.c_str(), c.start, c.count), c.expected)
        << c.text.substr(0, 20) << " from " << c.start << " count " << c.count;
}

struct EditCase {
  const char* name;
  std::string text;
  // A plain function pointer, so each lambda captures nothing and fixes the call's arguments in
  // its row.
  void (*edit)(char*);
  std::string expected;
};

TEST(XuStringTest, InPlaceEdits) {
  // XuCutTrailingSpaces first cuts at the position, then takes blanks off the new end: "ab  cd" at
  // 4 becomes "ab  " and then "ab". A position past the end counts as the end. If just the first
  // character is not blank, the blanks stay. XuTrim takes off blanks but not tabs.
  const std::vector<EditCase> cases = {
      {"trim", "   abc  ", [](char* t) { XuTrim(t); }, "abc"},
      {"trim blanks only", "    ", [](char* t) { XuTrim(t); }, ""},
      {"trim empty", "", [](char* t) { XuTrim(t); }, ""},
      {"trim keeps tabs", "\t a b \t", [](char* t) { XuTrim(t); }, "\t a b \t"},
      {"trim cuts to 1023", "  " + kLong + "  ", [](char* t) { XuTrim(t); },
       std::string(1023, 'a')},
      {"cut at end", "abc   ", [](char* t) { XuCutTrailingSpaces(t, 6); }, "abc"},
      {"cut before position", "ab  cd", [](char* t) { XuCutTrailingSpaces(t, 4); }, "ab"},
      {"cut ends at position", "abcdef", [](char* t) { XuCutTrailingSpaces(t, 3); }, "abc"},
      {"blank run to the first kept", "a   ", [](char* t) { XuCutTrailingSpaces(t, 4); },
       "a   "},
      {"position beyond the text", "ab  ", [](char* t) { XuCutTrailingSpaces(t, 400); }, "ab"},
      {"drop leading", "abcdef", [](char* t) { XuDropLeading(t, 2); }, "cdef"},
      {"drop leading all", "abc", [](char* t) { XuDropLeading(t, 9); }, ""},
      {"drop leading none", "abc", [](char* t) { XuDropLeading(t, -1); }, "abc"},
      {"drop trailing", "abcdef", [](char* t) { XuDropTrailing(t, 2); }, "abcd"},
      {"drop trailing all", "abc", [](char* t) { XuDropTrailing(t, 9); }, ""},
      {"replace", "a\\b\\c", [](char* t) { XuReplaceChar(t, '\\', '/'); }, "a/b/c"},
      {"replace zero", "abc", [](char* t) { XuReplaceChar(t, '\0', 'x'); }, "abc"},
  };
  for (const auto& c : cases) {
    // The edits work in place, so each gets its own writable copy with no room to spare.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    c.edit(buffer.data());
    EXPECT_STREQ(buffer.data(), c.expected.c_str()) << c.name;
  }
}

struct TrailingCase {
  std::string text;
  // The buffer's whole size, the closing zero included. "abc" with a slash and the zero fills 5
  // exactly, while "abcd" would need 6. A text that already ends in the character needs no room
  // and gives 1.
  int32_t size;
  int32_t result;
  std::string expected;
};

TEST(XuStringTest, EnsureTrailingCharKeepsToTheBuffer) {
  const std::vector<TrailingCase> cases = {
      {"/home/me", 260, 1, "/home/me/"},
      {"/home/me/", 260, 1, "/home/me/"},
      {"", 260, 1, "/"},
      {"abc", 5, 1, "abc/"},
      {"abcd", 5, 0, "abcd"},  // no room for the fifth character and the zero
      {"abcd/", 6, 1, "abcd/"},
  };
  for (const auto& c : cases) {
    // One byte more than the routine is told of. It must still be x afterwards.
    std::vector<char> buffer(c.size + 1, 'x');
    std::memcpy(buffer.data(), c.text.c_str(), c.text.size() + 1);
    EXPECT_EQ(XuEnsureTrailingChar(buffer.data(), '/', c.size), c.result) << c.text;
    EXPECT_STREQ(buffer.data(), c.expected.c_str());
    EXPECT_EQ(buffer[c.size], 'x') << c.text << ": wrote beyond size";
  }
}

struct ReadCase {
  const char* name;
  std::string content;
  int32_t size;
  std::vector<std::string> lines;
};

TEST(XuStringTest, ReadLineTakesEitherLineEnd) {
  // A size of 5 takes four characters and the zero, so ten letters come as 4, 4 and 2. When a line
  // fills the buffer exactly, its line end is consumed with it, or an empty line would follow. A
  // return without a feed is ordinary text.
  const std::vector<ReadCase> cases = {
      {"both line ends", "one\r\ntwo\nthree", 100, {"one", "two", "three"}},
      {"empty lines", "\n\r\nx\n", 100, {"", "", "x"}},
      {"long line goes on", "abcdefghij\n", 5, {"abcd", "efgh", "ij"}},
      {"exact fill with feed", "abcd\nef\n", 5, {"abcd", "ef"}},
      {"exact fill with both", "abcd\r\nef\r\n", 5, {"abcd", "ef"}},
      {"return at the fill", "abc\r\nef", 5, {"abc", "ef"}},
      {"lone return kept", "a\rb\n", 100, {"a\rb"}},
      {"empty file", "", 100, {}},
  };
  for (const auto& c : cases) {
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    fputs(c.content.c_str(), file);
    // A stream must be repositioned between writing and reading.
    rewind(file);
    std::vector<char> buffer(c.size + 1, 'x');
    std::vector<std::string> lines;
    while (XuReadLine(buffer.data(), c.size, file)) lines.push_back(buffer.data());
    EXPECT_EQ(lines, c.lines) << c.name;
    // The call that finds the end of the file also empties the buffer, so no old line is left in
    // it.
    EXPECT_EQ(buffer[0], '\0') << c.name;
    EXPECT_EQ(buffer[c.size], 'x') << c.name << ": wrote beyond size";
    fclose(file);
  }
}

}  // namespace
