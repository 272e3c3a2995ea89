// The tag check after real loads, with its marks, and the source view starting an editor
// that the test names, with the temporary file it leaves nothing of.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "launcher/launcher.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/pump.h"
#include "webview/browser.h"
#include "webview/download.h"
#include "webview/tagcheck.h"

namespace webtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Answer;
using testsupport::pumpFor;
using testsupport::pumpUntil;

class TagCheck : public BrowserTest {
 protected:
  struct Marks {
    int32_t appletOrObject, frameset, script;
    bool operator==(const Marks&) const = default;
  };
  static Marks marks() {
    return {browserState.foundAppletOrObject, browserState.foundFrameset, browserState.foundScript};
  }
  // Loads the page and, when a scan starts, waits for its marks and for its end.
  void expectScan(const std::string& path, const Marks& expected) {
    const int before = seen().tagScansStarted;
    ASSERT_EQ(load(server->url(path)), 0);
    if (seen().tagScansStarted > before) {
      EXPECT_TRUE(pumpUntil([&] { return marks() == expected; }, 8000)) << path;
      EXPECT_TRUE(pumpUntil([&] { return temporaryFiles() == 0 && !strcmp(browserState.statusText, browserState.currentUrl); }, 3000));
    }
    pumpFor(100);
    EXPECT_EQ(marks(), expected) << path;
  }
  size_t temporaryFiles() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder + "/cache")) n += e.path().filename().string().rfind("KD-", 0) == 0;
    return n;
  }
};

TEST_F(TagCheck, FramesScriptsAndObjectsAreMarked) {
  settings.LookNonConfirm = 1;
  server->set("/frames.html", Answer{"text/html",
                                     "<html><head><title>Frames</title><script>var a = 1;</script></head>"
                                     "<frameset cols='50%,50%'><frame src='/a.html'><frame src='/b.html'>"
                                     "</frameset></html>"});
  server->set("/object.html", Answer{"text/html", "<title>Object</title><p>x<object data='x.bin'></object>"});
  server->set("/lower.html", Answer{"text/html", "<title>Lower</title><script>var b;</script><p>x"});
  server->set("/plain", Answer{"text/html", "<title>Plain</title><script>var c;</script>"});
  expectScan("/frames.html", Marks{0, 1, 1});
  EXPECT_EQ(seen().tagScansStarted, 1);
  expectScan("/object.html", Marks{1, 0, 0});
  expectScan("/lower.html", Marks{0, 0, 1});
  // An address without ".htm" on a host with a dot is not scanned; the marks are cleared.
  expectScan("/plain", Marks{0, 0, 0});
  EXPECT_EQ(seen().tagScansStarted, 3);
  EXPECT_EQ(temporaryFiles(), 0u);

  settings.LookNonConfirm = 0;
  expectScan("/frames.html", Marks{0, 0, 0});
  EXPECT_EQ(seen().tagScansStarted, 3);
}

class SourceView : public BrowserTest {
 protected:
  void TearDown() override {
    unsetenv("KORVID_EDITOR");
    BrowserTest::TearDown();
  }
  // Saves the page shown as command 3070 does and starts the view; the temporary name.
  std::string startView() {
    browserState.documentEvent.reset();
    auto* name = new TempFile{};
    EXPECT_EQ(TempFileName(name), 1);
    const std::string file = name->name;
    EXPECT_EQ(SaveUrlToFile(browserState.currentUrl, name->name), 1);
    EXPECT_GT(pm::beginThread(SourceViewThread, name, 8192), 0);
    return file;
  }
  // The file goes once the next engine load or save has ended after the editor started.
  bool fileGoes(const std::string& file) {
    return pumpUntil([&] {
      browserState.documentEvent.post();
      return !fs::exists(file);
    }, 8000);
  }
};

TEST_F(SourceView, TheEditorGetsTheSavedPageAndTheFileGoes) {
  const std::string editor = folder + "/editor.sh";
  // The copy appears whole, so that the test never reads it half-written.
  writeFile(editor, "#!/bin/sh\ncp \"$1\" '" + folder + "/seen.part' && mv '" + folder + "/seen.part' '" + folder +
                        "/seen.html'\n");
  chmod(editor.c_str(), 0755);
  setenv("KORVID_EDITOR", editor.c_str(), 1);
  server->set("/source.html", Answer{"text/html", "<title>Source</title><p>the source</p>"});
  ASSERT_EQ(load(server->url("/source.html")), 0);
  const std::string file = startView();
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(folder + "/seen.html"); }, 8000));
  EXPECT_EQ(readFile(folder + "/seen.html"), "<title>Source</title><p>the source</p>");
  EXPECT_EQ(file.rfind(folder + "/cache/KD-", 0), 0u) << file;
  EXPECT_TRUE(fileGoes(file));
}

TEST_F(SourceView, AnEditorThatCannotStartIsNamedAndTheFileGoesAllTheSame) {
  setenv("KORVID_EDITOR", (folder + "/no-such-editor").c_str(), 1);
  server->set("/source.html", Answer{"text/html", "<title>Source</title><p>the source</p>"});
  ASSERT_EQ(load(server->url("/source.html")), 0);
  testsupport::Boxes boxes;
  const std::string file = startView();
  ASSERT_TRUE(pumpUntil([&] { return !boxes.seen.empty(); }, 8000));
  EXPECT_EQ(boxes.seen, (std::vector<testsupport::Boxes::Box>{
                            {"Korvid - Information", "Could not start HTML code viewer\n<E.EXE>"}}));
  EXPECT_TRUE(fileGoes(file));
}

}  // namespace
}  // namespace webtest
