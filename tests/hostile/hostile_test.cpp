// Hostile page addresses, titles and file names through every path by which the browser
// starts another program, each program started for real: a recorder that writes down its
// working directory and its arguments. Each filled-in text arrives as exactly the argument
// its template word makes, no shell ever sees it (the texts that would make a shell create
// a file create none), and nothing is written outside the test's folders.
//
// The paths are the rows of paths(), viewers chosen by MIME type among them, for documents
// of a local server named by the texts. The mail the browser sends itself starts no
// program; the texts go through it to a local mail server in a table of their own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/xusystem.h"
#include "engine/wxview.h"
#include "launcher/launcher.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/characters.h"
#include "support/hostiletexts.h"
#include "support/mailserver.h"
#include "support/pump.h"
#include "support/server.h"
#include "webview/address.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The folders of the run. tools holds the programs under a name that itself needs quoting;
// docs is where files named from titles go; here is the test's current directory, so that
// a relative file a shell made would be found too. The engine's cache folder and the mail
// server's folder lie outside root, where the engine writes what it keeps of each page.
struct Folders {
  std::string root, tools, toolsReal, docs, docsReal, records, record, here, hereReal;
  std::string outside, cache, mail;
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

// The browser's view, made on first use with its cache folder in the folders of the run,
// its owner keeping how the last load ended; and the server of the documents.
struct Engine {
  pm::HWND owner = 0;
  testsupport::TestServer server;
  static inline int32_t done = 99;       // WXM_LOADDONE's value; 99 while none came
  static inline std::string error;       // the text of the last WXM_ERROR
};

pm::MRESULT ownerProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == WXM_LOADDONE) Engine::done = int32_t(reinterpret_cast<intptr_t>(mp2));
  // The view's animation images are the owner's to keep or to free.
  if (msg == WXM_ANIMFRAME) pm::deleteBitmap(reinterpret_cast<pm::HBITMAP>(mp2));
  if (msg == WXM_ERROR) {
    char text[1024] = "";
    wxViewQueryMessage(browserState.viewWindow, reinterpret_cast<intptr_t>(mp2), text, sizeof text);
    Engine::error = text;
  }
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

std::unique_ptr<Engine>& engineSlot() {
  static std::unique_ptr<Engine> engine;
  return engine;
}

Engine& engineOf(const Folders& f) {
  std::unique_ptr<Engine>& e = engineSlot();
  if (e) return *e;
  e = std::make_unique<Engine>();
  pm::registerClass("HostileOwner", ownerProc, 0, 4);
  e->owner = pm::createWindow(pm::HWND_DESKTOP, "HostileOwner", "", pm::WS_VISIBLE, 0, 0, 320, 240, 0, pm::HWND_TOP, 1);
  WXInitData init{8, 1, 0};
  browserState.viewWindow = pm::createWindow(e->owner, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, 0, 320, 240, e->owner,
                                             pm::HWND_TOP, 0, &init);
  WXCacheOpts cache{};
  wxViewQueryCacheOpts(browserState.viewWindow, &cache, sizeof cache);
  setField(cache.directory, f.cache);
  wxViewSetCacheOpts(browserState.viewWindow, &cache, sizeof cache);
  return *e;
}

void engineGone() {
  if (std::unique_ptr<Engine>& e = engineSlot()) {
    pm::destroyWindow(e->owner);
    testsupport::pumpFor(50);
    e.reset();
  }
  browserState.viewWindow = 0;
}

// Ends when the load ends; its result, after the text of its error when it failed.
int32_t loadResult() {
  testsupport::pumpUntil([] { return Engine::done != 99; }, 30000);
  EXPECT_EQ(Engine::done, 0) << Engine::error;
  return Engine::done;
}

std::string escaped(const std::string& text, const char* kept = nullptr) {
  char* e = g_uri_escape_string(text.c_str(), kept, FALSE);
  std::string out = e;
  g_free(e);
  return out;
}

// A link to path(text), a document of a type that has a viewer, the recorder, in the
// settings; the server answers served(text) (a path as TestServer::set takes it) with
// answer(text). The viewer gets the file in a folder of its own in the cache folder, under
// a name the browser made from the text; nothing else of the document is kept there.
constexpr const char* kViewerType = "application/x-korvid-hostile";
constexpr const char* kViewerBody = "document for the viewer";
Path viewer(const char* name, std::function<std::string(const std::string& text)> served,
            std::function<std::string(const std::string& text)> path,
            std::function<testsupport::Answer(const std::string& text)> answer) {
  return {name,
          [=](const Folders& f, const std::string& text) {
            Engine& e = engineOf(f);
            settings.MaxViewers = 0;
            ASSERT_EQ(AddViewer(kViewerType, (f.tools + "/record").c_str(), "", 0), 1);
            RegisterViewer(0);
            e.server.set(served(text), answer(text));
            Engine::done = 99;
            Engine::error.clear();
            FollowAddress(e.server.url(path(text)).c_str());
            loadResult();
          },
          [](const Folders& f, const std::string&, const Started& got) {
            EXPECT_EQ(got.directory, f.hereReal);
            ASSERT_EQ(got.args.size(), 1u);
            const fs::path file = got.args[0], folder = file.parent_path();
            EXPECT_EQ(file.lexically_normal(), file);
            EXPECT_EQ(folder.parent_path(), fs::path(f.cache));
            EXPECT_TRUE(folder.filename().string().starts_with("KD-")) << folder;
            const std::string base = file.filename().string();
            EXPECT_TRUE(!base.empty() && base != "." && base != "..") << base;
            std::ifstream in(file, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), kViewerBody);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
            // The viewer is done with it: the next text's file is then the only one.
            fs::remove_all(folder);
          }};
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
      // A document of the viewer's type, named by the last part of its address or by the
      // file name the server suggests (each document at an address of its own, so that none
      // comes from the engine's cache).
      viewer(
          "ViewerForTheTypeOnAnAddressThatEndsInTheText",
          [](const std::string&) { return "/*"; },
          // The browser takes addresses of up to 255 characters and cuts a longer one where
          // it may, within an escape too; this one is cut before an escape of the text.
          [](const std::string& text) {
            const std::string path = "/view/" + escaped(text, "/");
            const size_t room = 255 - engineSlot()->server.url("").size();
            const size_t escape = path.rfind('%', room);
            return path.substr(0, escape == std::string::npos || escape + 3 <= room ? room : escape);
          },
          [](const std::string&) { return testsupport::Answer{kViewerType, kViewerBody}; }),
      viewer(
          "ViewerForTheTypeOnAFileNameTheServerSuggests",
          [](const std::string& text) { return "/named/" + std::to_string(std::hash<std::string>{}(text)); },
          [](const std::string& text) { return "/named/" + std::to_string(std::hash<std::string>{}(text)); },
          [](const std::string& text) {
            testsupport::Answer a{kViewerType, kViewerBody};
            a.disposition = "attachment; filename*=UTF-8''" + escaped(text);
            return a;
          }),
  };
  return rows;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> treeOf(const std::string& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.insert(fs::relative(e.path(), root).string());
  return names;
}

class HostileRun : public testing::Test {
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
    f.hereReal = fs::canonical(f.here).string();
    std::string outside = std::string(base && *base ? base : "/tmp") + "/hostile-engine-XXXXXX";
    ASSERT_NE(mkdtemp(outside.data()), nullptr);
    f.outside = fs::canonical(outside).string();
    f.cache = f.outside + "/cache";
    f.mail = f.outside + "/mail";
    for (const std::string* d : {&f.cache, &f.mail}) fs::create_directory(*d);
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
    engineGone();
    fs::current_path(before);
    unsetenv("HOSTILE_RECORD");
    unsetenv("HOSTILE_RECORDER");
    unsetenv("KORVID_EDITOR");
    fs::remove_all(folders.root);
    fs::remove_all(folders.outside);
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

Folders HostileRun::folders;
fs::path HostileRun::before;
std::set<std::string> HostileRun::baseline;

class HostileTexts : public HostileRun, public testing::WithParamInterface<size_t> {};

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

// The mail the browser prepares and sends itself through the mail server of the settings,
// with a hostile text in one of its parts: the mail arrives with exactly its headers, each
// on one line, and exactly its recipient; or, for an address that cannot be one, it is
// refused with a message that says so, and kept in the cache folder.
struct Mail {
  std::string to = "to@example.test", subject = "Hostile texts", replyTo = "me@example.test", words = "words";
};

// As the browser hands a prepared mail to the engine: its parts %-escaped.
int32_t send(const Mail& m) {
  const std::string text = "mailaddr=" + escaped(m.to) + "&mailsubj=" + escaped(m.subject) +
                           "&mailbody=" + escaped("Replyto=" + m.replyTo + "\n" + m.words);
  WXLoadRequest request{};
  request.text = reinterpret_cast<uintptr_t>(text.c_str());
  request.hasText = 1;
  Engine::done = 99;
  Engine::error.clear();
  if (wxViewLoadURL(browserState.viewWindow, ("mailto:" + m.to).c_str(), 1, &request) != 0) return 98;
  testsupport::pumpUntil([] { return Engine::done != 99; }, 30000);
  return Engine::done;
}

// A mail as the server took it: the names of its header lines in order (a line that is no
// header counts under its whole text), their values, and its body with line feeds alone.
struct Received {
  std::vector<std::string> names;
  std::map<std::string, std::string> values;
  std::string body;
};

Received received(const std::string& mail) {
  Received r;
  const size_t split = mail.find("\r\n\r\n");
  const std::string head = mail.substr(0, split == std::string::npos ? mail.size() : split + 2);
  for (size_t start = 0, end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = head.substr(start, end - start);
    const size_t colon = line.find(": ");
    const bool header = colon != std::string::npos && colon > 0 && line.find_first_of(" \t") >= colon;
    r.names.push_back(header ? line.substr(0, colon) : line);
    if (header) r.values[line.substr(0, colon)] = line.substr(colon + 2);
  }
  if (split == std::string::npos) return r;
  const std::string body = mail.substr(split + 4);
  for (size_t i = 0; i < body.size(); ++i) {
    const bool crlf = body.compare(i, 2, "\r\n") == 0;
    r.body += crlf ? '\n' : body[i];
    i += crlf;
  }
  return r;
}

// A text as it reads on one line (line breaks as blanks), without blanks around it, and as
// lines (each line break, also CR LF or LF CR, one line feed).
std::string onOneLine(const std::string& text) {
  std::string out = text;
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v"), last = text.find_last_not_of(" \t\r\n\f\v");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string asLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool brk = c == '\r' || c == '\n';
    out += brk ? '\n' : c;
    if (brk && i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
  }
  return out;
}

// A subject of other than ASCII goes as an encoded word of UTF-8.
std::string decodedSubject(const std::string& value) {
  const std::string open = "=?UTF-8?B?", close = "?=";
  if (!value.starts_with(open) || !value.ends_with(close)) return value;
  gsize n = 0;
  guchar* bytes = g_base64_decode(value.substr(open.size(), value.size() - open.size() - close.size()).c_str(), &n);
  std::string out(reinterpret_cast<char*>(bytes), n);
  g_free(bytes);
  return out;
}

class HostileMail : public HostileRun {};

TEST_F(HostileMail, AddsNoHeaderAndNoRecipient) {
  testsupport::MailServer smtp(folders.mail);
  ASSERT_GT(smtp.port, 0) << "the mail server did not start";
  engineOf(folders);
  setField(settings.MailServer, "127.0.0.1:" + std::to_string(smtp.port));
  wxViewSetMailServer(browserState.viewWindow, settings.MailServer);
  struct Part {
    const char* name;
    void (*put)(Mail*, const std::string& text);
    bool address;   // may be refused
  };
  const Part parts[] = {
      {"subject", [](Mail* m, const std::string& t) { m->subject = t; }, false},
      {"words", [](Mail* m, const std::string& t) { m->words = t; }, false},
      {"reply address", [](Mail* m, const std::string& t) { m->replyTo = t + "@example.test"; }, true},
      {"recipient", [](Mail* m, const std::string& t) { m->to = t + "@example.test"; }, true},
  };
  const std::vector<std::string> texts = testsupport::hostileTexts(folders.root);
  int taken = 0, recipientsTaken = 0;
  for (const Part& part : parts) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(part.name + (" " + testing::PrintToString(text)));
      Mail m;
      part.put(&m, text);
      const int32_t result = send(m);
      if (result != 0 && part.address) {
        // Refused: an address that is none, one that the mail cannot carry, or one that the
        // server refuses; the mail, once made, is kept.
        EXPECT_EQ(result, -1);
        const bool made = !Engine::error.starts_with("The address is not valid.");
        EXPECT_TRUE(!made || Engine::error.starts_with("The mail cannot be sent to this address.") ||
                    Engine::error.starts_with("The mail could not be sent: the server answered"))
            << Engine::error;
        const size_t open = Engine::error.rfind("\n<"), close = Engine::error.rfind('>');
        if (made) {
          ASSERT_TRUE(open != std::string::npos && close > open) << Engine::error;
          EXPECT_EQ(fs::path(Engine::error.substr(open + 2, close - open - 2)).parent_path(),
                    fs::path(folders.cache) / "Unsent mail");
        }
        EXPECT_EQ(smtp.mail(taken + 1), "<missing>");
        continue;
      }
      ASSERT_EQ(result, 0) << Engine::error;
      const Received r = received(smtp.mail(++taken));
      const bool replied = r.values.count("Reply-To") > 0;
      std::vector<std::string> names = {"X-Envelope-From", "X-Envelope-To", "Date", "From", "To"};
      if (replied) names.push_back("Reply-To");
      names.insert(names.end(), {"Subject", "Message-ID", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"});
      EXPECT_EQ(r.names, names);
      // The envelope has the address without the blanks around it.
      EXPECT_EQ(r.values.at("X-Envelope-To"), trimmed(m.to));
      EXPECT_EQ(r.values.at("To"), onOneLine(m.to));
      recipientsTaken += m.to != Mail{}.to;
      // A reply address the mail can carry is its sender; another one is dropped.
      EXPECT_EQ(r.values.at("X-Envelope-From"), replied ? m.replyTo : "<>");
      if (replied) {
        EXPECT_EQ(r.values.at("Reply-To"), m.replyTo);
      }
      EXPECT_TRUE(replied || m.replyTo != Mail{}.replyTo);
      EXPECT_EQ(r.values.at("From"), replied ? m.replyTo : m.to);
      EXPECT_EQ(decodedSubject(r.values.at("Subject")), onOneLine(m.subject));
      // SMTP ends the last line of a message.
      std::string body = asLines("Replyto=" + m.replyTo + "\n" + m.words);
      if (!body.ends_with('\n')) body += '\n';
      EXPECT_EQ(r.body, body);
    }
  }
  EXPECT_GT(recipientsTaken, 0);
  EXPECT_EQ(treeOf(folders.root), baseline);
}

}  // namespace
