// The script reader: what counts as a line, the numbers, and every fault of a script
// reported with its line before anything else happens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "install/fixture.h"
#include "install/script.h"

namespace {

using namespace installtest;

struct Read {
  bool ok;
  std::string message;
  InstallScript script;
};

Read read(const std::string& text) {
  Read r{};
  // The reader wants a FILE, so the string's own buffer is opened as one, for reading, and closed
  // before the text can go away. fmemopen may refuse a size of zero, which is why a null result
  // has a second way.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (!f) f = std::tmpfile();   // an empty text
  r.ok = ReadInstallScript(f, &r.script, &r.message);
  std::fclose(f);
  return r;
}

// Fifteen lines: four of heading, the count 2 with a name and a weight for each file, the count 1
// with the object's four lines, and the readme. The weights 10 and 30 give the total of 40.
const std::string kPlain = script("/opt/test", {{"A.EXE", 10}, {"sub\\B.DLL", 30}},
                                  {{"WPProgram", "Test", "EXENAME=&\\A.EXE", "<WP_DESKTOP>"}});

void expectPlainScript(const Read& r) {
  ASSERT_TRUE(r.ok) << r.message;
  const InstallScript& s = r.script;
  EXPECT_STREQ(s.productName, "Test");
  EXPECT_STREQ(s.targetDirectory, "/opt/test");
  EXPECT_STREQ(s.bitmapFile, "PICTURE.BMP");
  EXPECT_STREQ(s.informationFile, "INFO.TXT");
  // The counts are asserted, not just expected, because the entries are indexed right after them.
  ASSERT_EQ(s.fileCount, 2);
  EXPECT_STREQ(s.files[1].name, "sub\\B.DLL");
  EXPECT_EQ(s.files[1].weight, 30);
  EXPECT_EQ(s.totalWeight, 40);
  ASSERT_EQ(s.objectCount, 1);
  EXPECT_STREQ(s.objects[0].setup, "EXENAME=&\\A.EXE");
  EXPECT_STREQ(s.objects[0].location, "<WP_DESKTOP>");
  EXPECT_STREQ(s.readmeFile, "README");
}

TEST(ScriptReader, CommentsBlankLinesAndLineEndsReadTheSame) {
  expectPlainScript(read(kPlain));
  std::string commented;
  // Puts a comment and two kinds of blank line before each line of kPlain; end - start + 1 takes
  // the line feed along.
  for (size_t start = 0, end; (end = kPlain.find('\n', start)) != std::string::npos; start = end + 1)
    commented += "# a comment\n\n\r\n" + kPlain.substr(start, end - start + 1);
  expectPlainScript(read(commented + "\n# after the last line\n"));
  std::string crlf;
  for (char c : kPlain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expectPlainScript(read(crlf));
  // The last line needs no line end.
  expectPlainScript(read(kPlain.substr(0, kPlain.size() - 1)));
}

// Leading spaces and tabs are skipped, one sign may follow, and digits count up to the first other
// character, so "12kB" is 12. Without a digit there the result is 0, as in " - 4", where a blank
// follows the sign. Values beyond 32 bits are held at the nearest limit.
TEST(ScriptReader, NumbersAsTheScriptWritesThem) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"42", 42},   {"  7", 7},     {"\t+5", 5},      {"-3", -3},   {"12kB", 12},
               {"x1", 0},    {"", 0},        {" - 4", 0},      {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(ScriptNumber(c.text), c.value) << c.text;
}

TEST(ScriptReader, LinesAtTheirLimits) {
  // A line may have 126 characters, which the product name can fill, while the fields of the first
  // script here stop at 79: the target is 5 + 74.
  std::string longest(126, 'p');
  Read r = read(script("/opt/" + std::string(74, 't'), {{std::string(79, 'n'), 1}},
                       {{std::string(79, 'c'), std::string(79, 't'), std::string(79, 's'),
                         std::string(79, 'l')}}));
  EXPECT_TRUE(r.ok) << r.message;
  std::string withLongProduct = script("/opt/test", {{"A", 1}});
  withLongProduct.replace(0, 4, longest);
  r = read(withLongProduct);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(std::string(r.script.productName), longest);
  // 126 characters and a carriage return are still 126 characters.
  std::string crlf = withLongProduct;
  // Index 126 is the line feed after the product name, so the carriage return lands just before
  // it.
  crlf.insert(126, "\r");
  EXPECT_TRUE(read(crlf).ok);
}

TEST(ScriptReader, FaultsNameTheirLine) {
  // 101 is one past the limit, and the expected message names the line of the count, not that of a
  // file.
  std::vector<std::pair<std::string, int>> tooMany;
  for (int i = 0; i < 101; ++i) tooMany.push_back({"F" + std::to_string(i), 1});
  std::vector<Object> manyObjects(101, Object{"WPFolder", "T", "", "<WP_DESKTOP>"});
  std::string plain = script("/opt/test", {{"A", 1}});
  const struct {
    std::string what, text, message;
  } cases[] = {
      {"empty", "", "INSTALL.DAT ends after line 0 without the product name."},
      {"ends in the files", lines({"# c", "Test", "/opt", "B", "I", "2", "A", "1", "B"}),
       "INSTALL.DAT ends after line 9 without the weight of file 2."},
      {"no readme", lines({"Test", "/opt", "B", "I", "0", "0"}),
       "INSTALL.DAT ends after line 6 without the readme file name."},
      {"line of 127", lines({"Test", "/opt/" + std::string(122, 'x')}),
       "Line 2 of INSTALL.DAT is longer than 126 characters."},
      {"long comment", lines({"Test", "#" + std::string(130, 'x')}),
       "Line 2 of INSTALL.DAT is longer than 126 characters."},
      {"name of 80", script("/opt", {{std::string(80, 'n'), 1}}),
       "Line 6 of INSTALL.DAT, the name of file 1, is longer than 79 characters."},
      {"setup of 80", script("/opt", {}, {{"WPProgram", "T", std::string(80, 's'), "L"}}),
       "Line 9 of INSTALL.DAT, the setup string of object 1, is longer than 79 characters."},
      {"101 files", script("/opt", tooMany),
       "Line 5 of INSTALL.DAT gives 101 files; an installation has 0 to 100."},
      {"negative count", script("/opt", {}).replace(script("/opt", {}).find("\n0\n"), 3, "\n-1\n"),
       "Line 5 of INSTALL.DAT gives -1 files; an installation has 0 to 100."},
      {"101 objects", script("/opt", {}, manyObjects),
       "Line 6 of INSTALL.DAT gives 101 objects; an installation has 0 to 100."},
      {"weights of 0", script("/opt", {{"A", 0}, {"B", 0}}),
       "Line 5 of INSTALL.DAT gives 2 files whose weights add up to 0."},
      {"negative weight", script("/opt", {{"A", 5}, {"B", -5}}),
       "Line 9 of INSTALL.DAT gives the weight -5; a weight cannot be negative."},
      {"weights beyond 32 bits", script("/opt", {{"A", INT32_MAX}, {"B", 1}}),
       "Line 9 of INSTALL.DAT takes the weights of the files beyond 2147483647."},
      {"parent folder", script("/opt", {{"lib\\..\\..\\etc\\passwd", 1}}),
       "Line 6 of INSTALL.DAT names a file outside the directories of the installation.\n"
       "<lib\\..\\..\\etc\\passwd>"},
      {"absolute", script("/opt", {{"/etc/passwd", 1}}),
       "Line 6 of INSTALL.DAT names a file outside the directories of the installation.\n"
       "</etc/passwd>"},
      {"root backslash", script("/opt", {{"\\A", 1}}),
       "Line 6 of INSTALL.DAT names a file outside the directories of the installation.\n<\\A>"},
  };
  for (const auto& c : cases) {
    Read r = read(c.text);
    EXPECT_FALSE(r.ok) << c.what;
    // The whole text is compared, so new wording in the reader has to be repeated in the table.
    EXPECT_EQ(r.message, c.message) << c.what;
  }
}

TEST(ScriptReader, NamesWithDotsInsideTheirPartsStay) {
  // Dots lead to a refusal only where a whole part is "..", as in "lib\..\..\etc\passwd" above.
  // Here the parts are "a..b", "..c" and "d..", then "." and "x".
  Read r = read(script("/opt", {{"a..b\\..c\\d..", 1}, {".\\x", 1}}));
  EXPECT_TRUE(r.ok) << r.message;
}

}  // namespace
