// The launcher from its callers' side: tools and browsers started for real with a script
// that records its arguments and working directory, the templates, the command-file rule,
// the failure message, file names from hostile titles, temporary files from many threads,
// and the conversion of HTML files to text with the files it leaves.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/pump.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

template <size_t N>
void setField(char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N) << text;
  memcpy(field, text.c_str(), text.size() + 1);
}

using testsupport::Boxes;

// A folder per test with a tools folder whose name needs quoting, and a private cache.
class Launcher : public testing::Test {
 public:
  struct Run {
    std::string directory;
    Args args;
    bool operator==(const Run&) const = default;
  };

 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvid-launcher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    tools = dir + "/my tools 'x' $(y)";
    fs::create_directory(tools);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    settings = Settings{};
    browserState.programPath[0] = '\0';
    // Records its working directory, then each argument ended by a zero, into argv.out
    // beside itself, which appears whole.
    const std::string body =
        "d=$(dirname \"$0\")\n"
        "{ pwd -P; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$d/.argv.$$\" && "
        "mv \"$d/.argv.$$\" \"$d/argv.out\"\n";
    writeFile(tools + "/record", "#!/bin/sh\n" + body, 0755);
    writeFile(tools + "/fetch.cmd", body, 0644);    // command files need no permission to run
    writeFile(tools + "/mirror.Bat", body, 0644);
  }
  void TearDown() override {
    unsetenv("XDG_CACHE_HOME");
    fs::remove_all(dir);
  }

  // What the script recorded, once it has; empty directory when it never ran.
  Run recorded() {
    const std::string out = tools + "/argv.out";
    testsupport::pumpUntil([&] { return fs::exists(out); }, 5000);
    std::string text = readFile(out);
    fs::remove(out);
    Run run;
    size_t line = text.find('\n');
    if (line == std::string::npos) return run;
    run.directory = text.substr(0, line);
    for (size_t start = line + 1, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
      run.args.push_back(text.substr(start, end - start));
    return run;
  }
  std::string toolsReal() { return fs::canonical(tools).string(); }

  std::string dir, tools;
};

void PrintTo(const Launcher::Run& r, std::ostream* os) {
  *os << r.directory << " [";
  for (const std::string& a : r.args) *os << "<" << a << ">";
  *os << "]";
}

TEST(ExpandToolTemplate, PlaceholdersAndWhatIsNoPlaceholder) {
  const std::string url = "ftp://h/p/f.zip";
  const std::string long200(200, 'a');
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";   // é, two bytes each
  struct Case { std::string templ, text, result; } cases[] = {
      {"%u", url, url},
      {"%p", url, url},
      {"%f", url, "f.zip"},
      {"%F", "nofolder", "nofolder"},
      {"%f", "ftp://h/dir/", ""},
      {"%x", url, "%x"},
      {"%%u", url, "%" + url},
      {"-O %U end%", url, "-O " + url + " end%"},
      {"%m", "mailto:abc>", "abc"},
      {"%M", "12345678", ""},   // a middle of nothing
      {"%m", "abc", ""},
      {"%n", "news:/group/", "group"},
      {"%N", "1234567", ""},
      {"%n", "", ""},
      {"%u", "50%u of it", "50%u of it"},    // the text itself is never filled in again
      {"", url, ""},
      {"x", "", "x"},
      {"%u%u", long200, std::string(259, 'a')},
      {"%u", accents, accents.substr(0, 258)},   // the last whole character within 259
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandToolTemplate(c.templ.c_str(), c.text.c_str()), c.result) << c.templ << " / " << c.text;
  EXPECT_EQ(ExpandToolTemplate(nullptr, "x"), "");
  EXPECT_EQ(ExpandToolTemplate("a%ub", nullptr), "ab");
}

// Words come from the template alone; whatever the text holds stays inside its word.
TEST(ExpandToolArguments, TheTextNeverMakesOrSplitsAWord) {
  const std::string hostile = "http://h/a b;rm -rf ~ $(touch x) `id` \"q\" 'q' \\ -x\n--y\t|z";
  struct Case { std::string templ, text; bool ok; Args args; } cases[] = {
      {"-o %f %u", "ftp://h/p/f.zip", true, {"-o", "f.zip", "ftp://h/p/f.zip"}},
      {"%u", hostile, true, {hostile}},
      {"--url=%u", hostile, true, {"--url=" + hostile}},
      {"'%u' \"%f\"", "a b/c d", true, {"a b/c d", "c d"}},
      {"%m", "short", true, {""}},
      {"", "x", true, {}},
      {"'%u", "x", false, {}},
  };
  for (const Case& c : cases) {
    Args args{"left over"};
    EXPECT_EQ(ExpandToolArguments(c.templ.c_str(), c.text.c_str(), &args), c.ok) << c.templ;
    EXPECT_EQ(args, c.args) << c.templ;
  }
}

TEST(ToolWorkingDirectory, TheProgramsFolderAndTheRootKeepsItsSlash) {
  struct Case { const char* program; const char* directory; } cases[] = {
      {"/usr/bin/wget", "/usr/bin"}, {"/TOOL.EXE", "/"}, {"wget", ""},
      {"tools/fetch.cmd", "tools"},  {"", ""},           {"/a b/c d/x", "/a b/c d"}};
  for (const Case& c : cases) EXPECT_EQ(ToolWorkingDirectory(c.program), c.directory) << c.program;
}

// Each kind hands its part of the text to its template and runs in the tool's folder.
TEST_F(Launcher, ToolsGetTheirPartOfTheTextWordByWord) {
  const std::string hostile = "http://h/$(touch pwned);x 'y' \"z\" -rf`id`/..";
  struct Case {
    int32_t kind;
    ExternalTool Settings::*tool;
    const char* program;
    const char* templ;
    std::string text;
    Args args;
  } cases[] = {
      {TOOL_DOWNLOAD, &Settings::ExtDLTool, "record", "-o %f %u", "ftp://h/p/f.zip",
       {"-o", "f.zip", "ftp://h/p/f.zip"}},
      {TOOL_EMAIL, &Settings::ExtEmailTool, "record", "%u", "mailto:a", {"a"}},
      {TOOL_NEWS, &Settings::ExtNewsTool, "record", "--group %u", "news:comp.os.linux", {"--group", "comp.os.linux"}},
      {TOOL_MIRROR, &Settings::ExtMirrorTool, "record", "%u", hostile, {hostile}},
      {TOOL_HTML_TO_TEXT, &Settings::ExtH2TTool, "record", "%p out.txt", "/tmp/a b.html", {"/tmp/a b.html", "out.txt"}},
      {TOOL_EMAIL, &Settings::ExtEmailTool, "record", "-s %u", "", {}},   // no text: no parameters
      {TOOL_DOWNLOAD, &Settings::ExtDLTool, "fetch.cmd", "%f", "ftp://h/p/f.zip", {"f.zip"}},
      {TOOL_MIRROR, &Settings::ExtMirrorTool, "mirror.Bat", "-r %u", "http://h/", {"-r", "http://h/"}},
  };
  Boxes boxes;
  for (const Case& c : cases) {
    setField((settings.*c.tool).exe, tools + "/" + c.program);
    setField((settings.*c.tool).cmd, c.templ);
    EXPECT_EQ(StartExternalTool(0, c.text.c_str(), c.kind), 1) << c.kind << " " << c.program;
    EXPECT_EQ(recorded(), (Run{toolsReal(), c.args})) << c.kind << " " << c.program;
  }
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(fs::exists(tools + "/pwned"));
}

// A relative command file is the one beside the caller, whatever folder it runs in.
TEST_F(Launcher, RelativeCommandFileRunsFromWhereTheCallerFindsIt) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  setField(settings.ExtDLTool.exe, fs::path(tools).filename().string() + "/fetch.cmd");
  setField(settings.ExtDLTool.cmd, "%u");
  int32_t started = StartExternalTool(0, "ftp://h/f", TOOL_DOWNLOAD);
  fs::current_path(before);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(recorded(), (Run{toolsReal(), {"ftp://h/f"}}));
}

TEST_F(Launcher, AToolThatCannotStartIsNamedInTheMessage) {
  struct Case { std::string program, templ; } cases[] = {
      {dir + "/missing tool", "%u"},
      {dir + "/missing.CMD", "%u"},
      {tools + "/record", "'%u"},   // a template that does not parse starts nothing
      {dir, "%u"},                  // a folder is no program
  };
  for (const Case& c : cases) {
    setField(settings.ExtMirrorTool.exe, c.program);
    setField(settings.ExtMirrorTool.cmd, c.templ);
    Boxes boxes;
    EXPECT_EQ(StartExternalTool(0, "http://h/", TOOL_MIRROR), 0) << c.program;
    EXPECT_EQ(boxes.seen, (std::vector<Boxes::Box>{{"Korvid - Information", c.program + " could not be started !"}}))
        << c.program;
  }
  Boxes boxes;
  EXPECT_EQ(StartExternalTool(0, "x", 5), 0);
  EXPECT_EQ(StartExternalTool(0, "x", -1), 0);
  testsupport::pumpFor(60);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(fs::exists(tools + "/argv.out"));
}

// The browser itself gets the address unchanged after "--", which ends its options, so that
// an address beginning with "-" is never read as one; the others get their template; a
// failure is the caller's to tell.
TEST_F(Launcher, BrowsersGetTheAddressAsOneArgument) {
  const std::string url = "http://h/a b?q='x'&y=\"$(id)\" ; -A";
  const std::string dashed = "-Ihttp://h/page";
  setField(browserState.programPath, tools + "/record");
  setField(settings.BrowserTitle[1], "Other");
  setField(settings.Browser[1].exe, tools + "/record");
  setField(settings.Browser[1].cmd, "-new-window %u");
  Boxes boxes;
  EXPECT_EQ(StartBrowser(0, url.c_str()), 1);
  EXPECT_EQ(recorded(), (Run{toolsReal(), {"--", url}}));
  EXPECT_EQ(StartBrowser(0, dashed.c_str()), 1);
  EXPECT_EQ(recorded(), (Run{toolsReal(), {"--", dashed}}));
  EXPECT_EQ(StartBrowser(0, ""), 1);
  EXPECT_EQ(recorded(), (Run{toolsReal(), {}}));
  EXPECT_EQ(StartBrowser(2, url.c_str()), 1);
  EXPECT_EQ(recorded(), (Run{toolsReal(), {"-new-window", url}}));
  setField(settings.Browser[2].exe, dir + "/missing");
  setField(settings.Browser[2].cmd, "%u");
  EXPECT_EQ(StartBrowser(3, url.c_str()), 0);
  EXPECT_EQ(StartBrowser(5, url.c_str()), 0);
  EXPECT_EQ(StartBrowser(-1, url.c_str()), 0);
  testsupport::pumpFor(60);
  EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(Launcher, FileNamesFromTextsStayInTheirFolder) {
  struct Case { std::string text, name; } cases[] = {
      {"ftp://h/dir/page.html", "page_html"},
      {"ftp://h/dir/", "ftp___h_dir_"},
      {"a <b>|c+d=e:f;g,h.i\"j\\k[l]", "a__b__c_d_e_f_g_h_i_j_k_l_"},
      {"../../etc/passwd", "passwd"},
      {"..", "__"},
      {"a/..", "__"},
      {"title\twith\ncontrols\x7f", "title_with_controls_"},
      {"$(rm -rf ~) `id`", "$(rm_-rf_~)_`id`"},
      {"-rf", "-rf"},
      {"\xC3\x9C" "ber uns", "\xC3\x9C" "ber_uns"},
  };
  for (const Case& c : cases) {
    const std::string name = FileNameFromText(dir.c_str(), c.text.c_str());
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(fs::path(dir + "/" + name).lexically_normal().parent_path(), fs::path(dir)) << c.text;
  }
  EXPECT_EQ(FileNameFromText((dir + "/").c_str(), "page.html"), "page_html");
}

// A name the file system cannot take as it is keeps its last eight characters.
TEST_F(Launcher, NamesTooLongKeepTheirLastEightCharacters) {
  std::string deep = "/tmp/" + std::string(PATH_MAX - 12, 'd');
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  struct Case { std::string directory, text, name; } cases[] = {
      {deep, "ftp://h/dir/page.html", "age_html"},
      {deep, "ab.c", "ab_c"},
      {dir, std::string(300, 'a'), "aaaaaaaa"},   // cut to 259, still more than a name takes
      {dir, accents, accents.substr(0, 16)},     // eight whole characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileNameFromText(c.directory.c_str(), c.text.c_str()), c.name) << c.text.substr(0, 20);
}

TEST_F(Launcher, CheckPathNameAsksTheFileSystem) {
  writeFile(dir + "/file", "x");
  struct Case { std::string path; int32_t answer; } cases[] = {
      {dir + "/file", 0},
      {dir + "/not yet", 0},
      {dir, 0},
      {dir + "/" + std::string(NAME_MAX + 1, 'n'), 1},
      {"/tmp/" + std::string(PATH_MAX, 'p'), 1},
      {dir + "/file/under", 2},
      {"", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPathName(c.path.c_str()), c.answer) << c.path.substr(0, 60);
  EXPECT_EQ(CheckPathName(nullptr), 2);
}

struct Made {
  std::string name;
  mode_t mode;
};
Made statOf(const TempFile& f) {
  struct stat st {};
  return {f.name, stat(f.name, &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(0)};
}

TEST_F(Launcher, TempFilesAreNewPrivateAndGoneWhenDiscarded) {
  TempFile a{}, b{};
  ASSERT_EQ(TempFileName(&a), 1);
  ASSERT_EQ(TempFileName(&b), 1);
  const std::string privateFolder = dir + "/cache/korvid/temp";
  for (const TempFile* f : {&a, &b}) {
    EXPECT_EQ(fs::path(f->name).parent_path(), fs::path(privateFolder));
    EXPECT_EQ(fs::path(f->name).filename().string().substr(0, 3), "KD-");
    EXPECT_EQ(statOf(*f).mode, 0600u);
    EXPECT_EQ(fs::file_size(f->name), 0u);
  }
  EXPECT_STRNE(a.name, b.name);
  EXPECT_EQ(fs::status(privateFolder).permissions(), fs::perms::owner_all);
  const std::string kept = a.name;
  TempFileDiscard(&a);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_STREQ(a.name, "");
  TempFileDiscard(&a);   // nothing left to do
  fs::remove(b.name);    // gone already: discarding still releases the name
  TempFileDiscard(&b);
  EXPECT_STREQ(b.name, "");

  // The engine's cache folder, when the settings name one; made when missing.
  setField(settings.WXCacheOpts.directory, dir + "/engine cache/");
  TempFile c{};
  ASSERT_EQ(TempFileName(&c), 1);
  EXPECT_EQ(fs::path(c.name).parent_path(), fs::path(dir + "/engine cache"));
  EXPECT_EQ(std::string(c.name).find("//"), std::string::npos);
  TempFileDiscard(&c);

  // A cache folder that cannot be one gives no name.
  writeFile(dir + "/plain", "x");
  setField(settings.WXCacheOpts.directory, dir + "/plain");
  TempFile d{};
  strcpy(d.name, "stale");
  EXPECT_EQ(TempFileName(&d), 0);
  EXPECT_STREQ(d.name, "");
}

// The tag check and the source view ask for names from threads of their own.
TEST_F(Launcher, TempFilesFromManyThreadsNeverShareAName) {
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::vector<TempFile>> made(kThreads, std::vector<TempFile>(kEach));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (TempFile& f : made[t]) TempFileName(&f);
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> names;
  for (auto& list : made)
    for (TempFile& f : list) {
      EXPECT_TRUE(fs::exists(f.name)) << f.name;
      names.insert(f.name);
    }
  EXPECT_EQ(names.size(), size_t(kThreads * kEach));
  threads.clear();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (TempFile& f : made[t]) TempFileDiscard(&f);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(fs::is_empty(dir + "/cache/korvid/temp"));
}

TEST_F(Launcher, HtmlFilesBecomeTextLinesWithoutTags) {
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  struct Case { std::string html, text; } cases[] = {
      {"<p>Hello,\n<b>World</b>\n</html>\n", "Hello,\r\nWorld\r\n"},
      {"before<a\nhref=x>after\n", "before\r\nafter\r\n"},   // a tag across a line end
      {"x\r\ny\r\n\r\nz", "x\r\ny\r\nz\r\n"},
      {"&auml; > 1 < 2 >3", "&auml;  1 3\r\n"},
      {std::string(300, 'a') + "\n",
       std::string(127, 'a') + "\r\n" + std::string(127, 'a') + "\r\n" + std::string(46, 'a') + "\r\n"},
      {std::string(127, 'b') + "\r\nc\n", std::string(127, 'b') + "\r\nc\r\n"},
      {accents + "\n", accents.substr(0, 254) + "\r\n" + accents.substr(254) + "\r\n"},
      {"", ""},
      {"<only><tags>\n<>\n", ""},
  };
  const std::string source = dir + "/page.html", target = dir + "/page.txt";
  for (const Case& c : cases) {
    writeFile(source, c.html);
    EXPECT_EQ(HtmlFileToText(source.c_str(), target.c_str()), 1) << c.html.substr(0, 30);
    EXPECT_EQ(readFile(target), c.text) << c.html.substr(0, 30);
  }
  // A large page.
  std::string big;
  for (int i = 0; i < 100000; ++i) big += "<tr><td>row " + std::to_string(i) + "</td></tr>\n";
  writeFile(source, big);
  EXPECT_EQ(HtmlFileToText(source.c_str(), target.c_str()), 1);
  std::string text = readFile(target);
  EXPECT_EQ(text.substr(0, 14), "row 0\r\nrow 1\r\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100000);
}

// The old text stays until the new one is whole; a replaced file keeps what it was.
TEST_F(Launcher, HtmlToTextReplacesTheTargetOnlyWhenDone) {
  const std::string source = dir + "/page.html", target = dir + "/old.txt";
  writeFile(source, "<b>new</b>\n");
  writeFile(target, "old\r\n", 0640);
  fs::create_symlink(target, dir + "/link.txt");
  EXPECT_EQ(HtmlFileToText(source.c_str(), (dir + "/link.txt").c_str()), 1);
  EXPECT_TRUE(fs::is_symlink(dir + "/link.txt"));
  EXPECT_EQ(readFile(target), "new\r\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));

  writeFile(target, "old\r\n", 0640);
  fs::create_directory(dir + "/folder");
  struct Case { std::string source, target; } failures[] = {
      {dir + "/missing.html", target},
      {dir, target},                               // a folder is no file to read
      {source, dir + "/no such folder/x.txt"},
      {source, dir + "/folder"},
      {source, "/dev/full"},
      {source, ""},
  };
  for (const Case& c : failures)
    EXPECT_EQ(HtmlFileToText(c.source.c_str(), c.target.c_str()), 0) << c.source << " -> " << c.target;
  EXPECT_EQ(readFile(target), "old\r\n");
  EXPECT_TRUE(fs::is_directory(dir + "/folder") && fs::is_empty(dir + "/folder"));
  // Nothing but the files of the test is left in the folder.
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"page.html", "old.txt", "link.txt", "folder",
                                         fs::path(tools).filename().string()}));
}

}  // namespace
