// The hostile texts of the tests of what the browser hands to other programs and to its
// other instances: addresses, titles and file names that would do harm in a shell.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// At least fifty texts a page, a server or a user may hand the browser as an address, a
// title or a file name. ROOT stands for the test's folder: a shell that ran any of them
// would leave a file that the test finds.
inline std::vector<std::string> hostileTexts(const std::string& root) {
  std::vector<std::string> texts = {
      // command substitution, variables, arithmetic
      "$(touch ROOT/s1)", "$(touch s2)", "http://h/$(touch ROOT/s3)/x", "${IFS}touch${IFS}ROOT/s4", "$HOME",
      "$((6*7))", "$0 $1 $@ $*",
      // quotes
      "it's", "\"quoted\"", "'", "\"", "a'b\"c'd", "'$(touch ROOT/q1)'", "\"$(touch ROOT/q2)\"",
      // backticks
      "`touch ROOT/b1`", "`id`", "http://h/`touch b2`",
      // command separators and pipes
      "a; touch ROOT/c1", ";", "http://h/a;b", "a | touch ROOT/c2", "|", "a || touch ROOT/c3", "a && touch ROOT/c4",
      "a & touch ROOT/c5 &", "a > ROOT/c6", "< /etc/passwd", "2>&1", "a\ntouch ROOT/n1", "line one\nline two",
      "\n", "a\r\nb", "\rcarriage",
      // options
      "-rf", "--help", "-", "--", "-oROOT/o1", "-e touch ROOT/o2", "--output=ROOT/o3",
      // folders up
      "..", "../..", "../../etc/passwd", "a/../../b", "/..", "..\\..\\x", "./.", ".",
      // long
      std::string(300, 'a'), "http://h/" + std::string(300, 'x'), "mailto:" + std::string(300, 'm') + "@h",
      // globs, home, blanks, backslashes
      "*", "?", "[a-z]*", "~", "~root/x", " ", "\t", "  lead and trail  ", "a b c", "\\", "a\\\"b", "C:\\dir\\file.htm",
      // placeholders inside the text, which are never filled in again
      "%u%f%m%n", "%", "50%p of it",
      // escapes, controls
      "\x1b]0;title\x07", "\x7f\x01\x02", "tab\there",
      // addresses of every kind with something inside
      "http://h/?q='x'&y=\"$(touch ROOT/u1)\"", "mailto:a@b.c?subject=$(touch ROOT/u2)", "ftp://h/`touch u3`/f.zip",
      "newsrc:/comp.$(touch ROOT/u4)", "file:///etc/passwd", "javascript:alert(1)",
  };
  // 300 characters of two bytes each, and invalid UTF-8.
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
  texts.insert(texts.end(), {accents, "\xff\xfe", std::string(300, '\x80'), "\xc3", "abc\xe2\x82", "\xc0\xaf..\xc0\xaf",
                             "a" + std::string(260, '\xb5') + "/b"});
  for (std::string& t : texts)
    for (size_t at; (at = t.find("ROOT")) != std::string::npos;) t.replace(at, 4, root);
  return texts;
}

}  // namespace testsupport
