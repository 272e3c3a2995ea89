// Hostile page addresses, titles and file names through every path by which the browser
// starts another program, each program started for real: a recorder that writes down its
// working directory and its arguments. Each filled-in text arrives as exactly the argument
// its template word makes, no shell ever sees it (the texts that would make a shell create
// a file create none), and nothing is written outside the test's folders.
//
// The paths are the rows of paths(); viewers chosen by MIME type and the mail the browser
// sends itself join there as rows of their own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "controls/xusystem.h"
#include "launcher/launcher.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/characters.h"
#include "support/hostiletexts.h"
#include "support/pump.h"
#include "webview/address.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The folders of the run. tools holds the programs under a name that itself needs quoting;
// docs is where files named from titles go; here is the test's current directory, so that
// a relative file a shell made would be found too.
struct Folders {
  std::string root, tools, toolsReal, docs, docsReal, records, record, here;
};

// What a started program was given.
struct Started {
  std::string directory;
  Args args;
  bool operator==(const Started&) const = default;
};

void PrintTo(const Started& s, std::ostream* os) {
  *os << s.directory << " [";
  for (const std::string& a : s.args) *os << "<" << testing::PrintToString(a) << ">";
  *os << "]";
}

// A filled-in template word: at most 259 bytes, no character cut.
std::string cut(const std::string& text) { return text.substr(0, testsupport::cutBetweenCharacters(text, 259)); }

std::string afterLast(const std::string& text, char c) {
  size_t at = text.rfind(c);
  return at == std::string::npos ? text : text.substr(at + 1);
}

std::string afterFirst(const std::string& text, char c) {
  size_t at = text.find(c);
  return at == std::string::npos ? text : text.substr(at + 1);
}

template <size_t N>
void setField(char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N) << text;
  memcpy(field, text.c_str(), text.size() + 1);
}

// The address as navigation hands it to a tool: normalised.
std::string normalized(const std::string& url) {
  std::vector<char> copy(url.c_str(), url.c_str() + url.size() + 1);
  return NormalizeAddress(copy.data());
}

// A file name for a page title in docs; it must stay there whatever the title.
std::string fileFromTitle(const Folders& f, const std::string& title) {
  const std::string name = FileNameFromText(f.docs.c_str(), title.c_str());
  EXPECT_TRUE(name != "." && name != ".." && name.find('/') == std::string::npos) << name;
  EXPECT_EQ((fs::path(f.docs) / name).lexically_normal().parent_path(), fs::path(f.docs).lexically_normal());
  return f.docs + "/" + name;
}

// One path that starts a program: how the browser is set up and asked to start it on a
// text, and the check of what the program was given. Most rows know the exact arguments
// (is); a row whose program gets a name the browser makes up, a viewer's file for one,
// checks what it can know.
using Check = std::function<void(const Folders&, const std::string& text, const Started& got)>;
struct Path {
  const char* name;
  std::function<void(const Folders&, const std::string& text)> start;
  Check check;
};

Check is(std::function<Started(const Folders&, const std::string& text)> expected) {
  return [=](const Folders& f, const std::string& text, const Started& got) { EXPECT_EQ(got, expected(f, text)); };
}

// An external tool of kind started with text, its program and template as given.
Path tool(const char* name, int32_t kind, ExternalTool Settings::*member, const char* program, const char* templ,
          std::function<Args(const std::string& handed)> args) {
  return {name,
          [=](const Folders& f, const std::string& text) {
            setField((settings.*member).exe, f.tools + "/" + program);
            setField((settings.*member).cmd, templ);
            EXPECT_EQ(StartExternalTool(0, text.c_str(), kind), 1);
          },
          is([=](const Folders& f, const std::string& text) {
            // E-mail and news get the part after the address's first ":".
            const bool colon = kind == TOOL_EMAIL || kind == TOOL_NEWS;
            return Started{f.toolsReal, args(colon ? afterFirst(text, ':') : text)};
          })};
}

// A link of the address's kind followed with the outside program for that kind turned on.
Path followed(const char* name, const char* prefix, int32_t kind, ExternalTool Settings::*member,
              int32_t Settings::*on, const char* templ, std::function<Args(const std::string& handed)> args) {
  return {name,
          [=](const Folders& f, const std::string& text) {
            setField((settings.*member).exe, f.tools + "/record");
            setField((settings.*member).cmd, templ);
            settings.*on = 1;
            FollowAddress((prefix + text).c_str());
            settings.*on = 0;
          },
          is([=](const Folders& f, const std::string& text) {
            const std::string address = normalized(prefix + text);
            return Started{f.toolsReal, args(kind == TOOL_DOWNLOAD ? address : afterFirst(address, ':'))};
          })};
}

Path browser(const char* name, int32_t index, const char* templ, std::function<Args(const std::string&)> args) {
  return {name,
          [=](const Folders& f, const std::string& text) {
            setField(settings.BrowserTitle[index - 1], "Other browser " + std::to_string(index));
            setField(settings.Browser[index - 1].exe, f.tools + "/record");
            setField(settings.Browser[index - 1].cmd, templ);
            EXPECT_EQ(StartBrowser(index, text.c_str()), 1);
          },
          is([=](const Folders& f, const std::string& text) { return Started{f.toolsReal, args(text)}; })};
}

const std::vector<Path>& paths() {
  static const std::vector<Path> rows = {
      tool("DownloadTool", TOOL_DOWNLOAD, &Settings::ExtDLTool, "record", "-o %f %u",
           [](const std::string& t) { return Args{"-o", cut(afterLast(t, '/')), cut(t)}; }),
      tool("EmailTool", TOOL_EMAIL, &Settings::ExtEmailTool, "record", "--to=%u",
           [](const std::string& t) { return Args{cut("--to=" + t)}; }),
      tool("NewsTool", TOOL_NEWS, &Settings::ExtNewsTool, "record", "%u --group",
           [](const std::string& t) { return Args{cut(t), "--group"}; }),
      tool("MirrorTool", TOOL_MIRROR, &Settings::ExtMirrorTool, "record", "'%u' \"%F\"",
           [](const std::string& t) { return Args{cut(t), cut(afterLast(t, '/'))}; }),
      tool("HtmlToTextTool", TOOL_HTML_TO_TEXT, &Settings::ExtH2TTool, "record", "%p out.txt",
           [](const std::string& t) { return Args{cut(t), "out.txt"}; }),
      // Command files run through /bin/sh, the file and each parameter an argument.
      tool("MirrorToolCommandFile", TOOL_MIRROR, &Settings::ExtMirrorTool, "record.cmd", "--mirror %u",
           [](const std::string& t) { return Args{"--mirror", cut(t)}; }),
      tool("DownloadToolBatchFile", TOOL_DOWNLOAD, &Settings::ExtDLTool, "record.BAT", "%u",
           [](const std::string& t) { return Args{cut(t)}; }),
      followed("FtpLinkToDownloadTool", "ftp://h/", TOOL_DOWNLOAD, &Settings::ExtDLTool, &Settings::ExtDL, "-o %f %u",
               [](const std::string& t) { return Args{"-o", cut(afterLast(t, '/')), cut(t)}; }),
      followed("MailtoLinkToEmailTool", "mailto:", TOOL_EMAIL, &Settings::ExtEmailTool, &Settings::ExtEmail, "%u",
               [](const std::string& t) { return Args{cut(t)}; }),
      followed("NewsrcLinkToNewsTool", "newsrc:", TOOL_NEWS, &Settings::ExtNewsTool, &Settings::ExtNews, "-g %u",
               [](const std::string& t) { return Args{"-g", cut(t)}; }),
      {"HtmlToTextToolOnAFileNamedFromTheTitle",
       [](const Folders& f, const std::string& text) {
         setField(settings.ExtH2TTool.exe, f.tools + "/record");
         setField(settings.ExtH2TTool.cmd, "%p");
         EXPECT_EQ(StartExternalTool(0, fileFromTitle(f, text).c_str(), TOOL_HTML_TO_TEXT), 1);
       },
       is([](const Folders& f, const std::string& text) { return Started{f.toolsReal, {cut(fileFromTitle(f, text))}}; })},
      // The browser itself gets the address unchanged after "--", which ends its options.
      {"NewBrowserWindow",
       [](const Folders& f, const std::string& text) {
         setField(browserState.programPath, f.tools + "/record");
         EXPECT_EQ(StartBrowser(0, text.c_str()), 1);
       },
       is([](const Folders& f, const std::string& text) {
         return Started{f.toolsReal, text.empty() ? Args{} : Args{"--", text}};
       })},
      browser("OtherBrowser1", 1, "%u", [](const std::string& t) { return Args{cut(t)}; }),
      browser("OtherBrowser2", 2, "-new-window %u", [](const std::string& t) { return Args{"-new-window", cut(t)}; }),
      browser("OtherBrowser3", 3, "--url=%u --x", [](const std::string& t) { return Args{cut("--url=" + t), "--x"}; }),
      browser("OtherBrowser4", 4, "'%u' \"%f\"",
              [](const std::string& t) { return Args{cut(t), cut(afterLast(t, '/'))}; }),
      // The editor on a file the caller names (the source view, the installer's readme), with
      // a hostile window title too, and on a file named from a page title.
      {"EditorOnAFile",
       [](const Folders& f, const std::string& text) {
         EXPECT_EQ(XuStartProgram(0, text.c_str(), "E.EXE", text.c_str(), f.docs.c_str()), 1);
       },
       is([](const Folders& f, const std::string& text) { return Started{f.docsReal, {text}}; })},
      {"EditorOnAFileNamedFromTheTitle",
       [](const Folders& f, const std::string& text) {
         EXPECT_EQ(XuStartProgram(0, "Korvid", "E.EXE", fileFromTitle(f, text).c_str(), f.docs.c_str()), 1);
       },
       is([](const Folders& f, const std::string& text) { return Started{f.docsReal, {fileFromTitle(f, text)}}; })},
  };
  return rows;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> treeOf(const std::string& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.insert(fs::relative(e.path(), root).string());
  return names;
}

class HostileTexts : public testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() {
    const char* base = getenv("KORVID_HOME");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/hostile-XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    Folders& f = folders;
    f.root = templ;
    f.tools = f.root + "/tools 'x' \"y\" $(touch z); `w`";
    f.docs = f.root + "/docs -rf";
    f.records = f.root + "/records";
    f.record = f.records + "/record";
    f.here = f.root + "/here";
    for (const std::string* d : {&f.tools, &f.docs, &f.records, &f.here}) fs::create_directory(*d);
    f.toolsReal = fs::canonical(f.tools).string();
    f.docsReal = fs::canonical(f.docs).string();
    fs::create_symlink(KORVID_HOSTILE_RECORDER, f.tools + "/record");
    // Command files are run by /bin/sh; they hand their arguments on untouched.
    for (const char* script : {"record.cmd", "record.BAT"})
      writeFile(f.tools + "/" + script, "exec \"$HOSTILE_RECORDER\" \"$@\"\n");
    setenv("HOSTILE_RECORD", f.record.c_str(), 1);
    setenv("HOSTILE_RECORDER", KORVID_HOSTILE_RECORDER, 1);
    setenv("KORVID_EDITOR", (f.tools + "/record").c_str(), 1);
    before = fs::current_path();
    fs::current_path(f.here);
    baseline = treeOf(f.root);
  }
  static void TearDownTestSuite() {
    fs::current_path(before);
    unsetenv("HOSTILE_RECORD");
    unsetenv("HOSTILE_RECORDER");
    unsetenv("KORVID_EDITOR");
    fs::remove_all(folders.root);
  }
  void SetUp() override {
    settings = Settings{};
    browserState.programPath[0] = '\0';
  }

  // What the program recorded once it has, and the record removed; nothing when it did
  // not run within the limit.
  static bool recorded(Started* started) {
    if (!testsupport::pumpUntil([] { return fs::exists(folders.record); }, 5000)) return false;
    std::ifstream in(folders.record, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(folders.record);
    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
      fields.push_back(text.substr(start, end - start));
    if (fields.empty()) return false;
    *started = Started{fields.front(), Args(fields.begin() + 1, fields.end())};
    return true;
  }

  static Folders folders;
  static fs::path before;
  static std::set<std::string> baseline;
};

Folders HostileTexts::folders;
fs::path HostileTexts::before;
std::set<std::string> HostileTexts::baseline;

TEST_P(HostileTexts, ArriveAsTheirOwnArgumentsAndNoShellSeesThem) {
  const Path& path = paths()[GetParam()];
  const std::vector<std::string> texts = testsupport::hostileTexts(folders.root);
  ASSERT_GE(texts.size(), 50u);
  testsupport::Boxes boxes;
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    path.start(folders, text);
    Started started;
    ASSERT_TRUE(recorded(&started)) << "the program never ran";
    path.check(folders, text, started);
    // Nothing was made beside what the test made itself, here or anywhere in its folders.
    EXPECT_EQ(treeOf(folders.root), baseline);
  }
  EXPECT_TRUE(boxes.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, HostileTexts, testing::Range(size_t(0), paths().size()),
                         [](const testing::TestParamInfo<size_t>& i) { return std::string(paths()[i.param].name); });

}  // namespace
