// Documents into files: the page shown, another address, a document of an unknown type
// saved under a free name, and a registered viewer started with its file.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

// Saves documents through the view and checks the files, their permissions and the messages that
// follow. A save that is accepted returns 0 at once and its outcome comes later through
// waitDone(): 0 for done, -1 for failed, 1 for stopped. A load of a type the engine does not show
// takes another path, through a download query that the fixture answers with downloadAnswer, or
// straight to a registered viewer. Tests of that path first make the fixture's folder the current
// one if a file could land there. What is left in the folder at the end matters as much as the
// saved file.
class EngineOutput : public EngineTest {};

TEST_F(EngineOutput, PageShownIsSavedByteForByteWithoutRefetch) {
  // The script alters the paragraph after loading, so a save made from the live document would
  // contain "changed". The two bytes of the accented letter show that the text is not converted
  // either.
  std::string page = "<html><head><title>T</title></head><body><p id=p>original \xc3\xa9</p>"
                     "<script>document.getElementById('p').textContent='changed'</script></body></html>";
  server->set("/page", Answer{"text/html; charset=utf-8", page});
  ASSERT_EQ(load(server->url("/page")), 0);
  ASSERT_EQ(server->hits("/page"), 1);
  notes.clear();
  // Saved over a private file: it stays private.
  std::string file = folder + "/saved.html";
  g_file_set_contents(file.c_str(), "old", -1, nullptr);
  chmod(file.c_str(), 0600);
  ASSERT_EQ(wxViewSaveURL(view, server->url("/page").c_str(), file.c_str(), 0, 0), 0);
  // The 0 from wxViewSaveURL means no more than that the save was accepted; this is its result.
  EXPECT_EQ(waitDone(), 0);
  EXPECT_EQ(readFile(file), page);
  // Still the one request of the load: the bytes came from what the engine already held.
  EXPECT_EQ(server->hits("/page"), 1);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EngineOutput, OtherAddressIsDownloadedOverTheChosenFile) {
  std::string body(200000, 'x');
  server->set("/other.bin", Answer{"application/octet-stream", body});
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  // The chosen name is a link to a private file: the file behind it is replaced, keeping
  // its permissions, and the link stays.
  std::string file = folder + "/other.bin", link = folder + "/chosen.bin";
  // The old content and mode 0600 are there to be told apart from those of a newly created file,
  // whose mode would come from the process's mask.
  g_file_set_contents(file.c_str(), "old", -1, nullptr);
  chmod(file.c_str(), 0600);
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  notes.clear();
  ASSERT_EQ(wxViewSaveURL(view, server->url("/other.bin").c_str(), link.c_str(), 0, 0), 0);
  EXPECT_EQ(waitDone(), 0);
  EXPECT_EQ(readFile(file), body);
  EXPECT_TRUE(g_file_test(link.c_str(), G_FILE_TEST_IS_SYMLINK));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(count(WXM_LOADDONE), 1);
  // A temporary file or folder left behind by the save would show up in this count; "." and ".."
  // are not listed.
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  int entries = 0;
  while (g_dir_read_name(dir)) entries++;
  g_dir_close(dir);
  EXPECT_EQ(entries, 3);   // the cache, the file and the link: nothing left over
}

TEST_F(EngineOutput, SaveIntoFolderThatCannotBeWrittenIsRefused) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  std::string locked = folder + "/locked";
  // Mode 0500 lets the owner list and enter the folder but not create files in it.
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  std::string file = locked + "/page.html";
  std::string missing = folder + "/no/such/folder/page.html";
  if (access(locked.c_str(), W_OK) != 0) {   // root may write anywhere
    EXPECT_EQ(wxViewSaveURL(view, fileUrl("page.html").c_str(), file.c_str(), 0, 0), -1);
  }
  // A target that cannot be written is refused by the call itself, not by a later message, so the
  // caller can tell the user at once.
  EXPECT_EQ(wxViewSaveURL(view, fileUrl("page.html").c_str(), missing.c_str(), 0, 0), -1);
  EXPECT_EQ(wxViewSaveURL(view, "", file.c_str(), 0, 0), -1);
  // Gives a save that was started in spite of the refusal time to show itself.
  pumpFor(100);
  EXPECT_FALSE(g_file_test(missing.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(EngineOutput, FailedDownloadEndsWithMinusOneAndNoFile) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  // One address the server was given no answer for, and one where the connection itself fails.
  // Both have to end in the same way.
  const std::string urls[] = {server->url("/gone.bin"), "http://127.0.0.1:" + std::to_string(closedPort()) + "/x"};
  for (auto& url : urls) {
    SCOPED_TRACE(url);
    std::string file = folder + "/gone.bin";
    notes.clear();
    // Unlike a bad target, a bad address is accepted here, and the failure comes with the end of
    // the save.
    ASSERT_EQ(wxViewSaveURL(view, url.c_str(), file.c_str(), 0, 0), 0);
    EXPECT_EQ(waitDone(), -1);
    EXPECT_EQ(count(WXM_ERROR), 1);
    EXPECT_FALSE(g_file_test(file.c_str(), G_FILE_TEST_EXISTS));
  }
}

// What the folder holds besides the engine's cache.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
  // A folder that cannot be opened gives an empty list. The stall test relies on this when it
  // passes paths that may be plain files.
  while (const char* name = d ? g_dir_read_name(d) : nullptr)
    if (strcmp(name, "cache")) names.push_back(name);
  if (d) g_dir_close(d);
  return names;
}

// Makes dir the current folder of the whole process for as long as the object lives, since
// downloads that ask first are saved there. Failures are reported with ADD_FAILURE because the
// ASSERT macros return from the function, which a constructor or destructor does not allow.
class CurrentFolder {
 public:
  // The old folder is read before chdir; g_get_current_dir returns a new string that the
  // destructor frees.
  explicit CurrentFolder(const std::string& dir) : old_(g_get_current_dir()) {
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << dir;
  }
  ~CurrentFolder() {
    if (chdir(old_) != 0) ADD_FAILURE() << old_;
    g_free(old_);
  }

 private:
  char* old_;
};

TEST_F(EngineOutput, UnknownTypeAsksAndSavesUnderAFreeName) {
  std::string body(50000, 'F');
  server->set("/thing.foo", Answer{"application/x-foo", body});
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  CurrentFolder here(folder);
  // The name thing.foo is taken by this file and thing-1.foo by the link, so the download has to
  // end up in thing-2.foo.
  g_file_set_contents((folder + "/thing.foo").c_str(), "precious", -1, nullptr);
  // A link that leads nowhere takes its name too.
  ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/thing-1.foo").c_str()), 0);
  // Set before the load, because the question comes while load() is still waiting.
  downloadAnswer = 1;
  ASSERT_EQ(load(server->url("/thing.foo")), 0);
  ASSERT_EQ(count(WXM_DOWNLOADQUERY), 1);
  EXPECT_NE(last(WXM_DOWNLOADQUERY)->text.find("application/x-foo"), std::string::npos);
  EXPECT_EQ(readFile(folder + "/thing.foo"), "precious");
  // Writing through the link would have created the file it points to; replacing it would have
  // made it a plain file.
  EXPECT_TRUE(g_file_test((folder + "/thing-1.foo").c_str(), G_FILE_TEST_IS_SYMLINK));
  EXPECT_EQ(readFile(folder + "/thing-2.foo"), body);
  // At least one progress note must give all 50000 bytes as both done and total.
  bool bytes = false;
  for (auto& n : notes)
    if (n.msg == WXM_PROGRESS && n.progress[0].done == body.size() && n.progress[0].total == body.size())
      bytes = true;
  EXPECT_TRUE(bytes);
  // The page shown stays, at once: WebKit still names the download's address for a while.
  char url[256];
  wxViewQueryURL(view, url, sizeof url);
  EXPECT_EQ(std::string(url), fileUrl("page.html"));
}

// A body that ends before its announced length is no document: the download fails, with
// its message, and leaves no file, whether saved as or into the current folder.
TEST_F(EngineOutput, DownloadCutShortFailsAndLeavesNoFile) {
  server->set("/cut.bin", Answer{"application/octet-stream", std::string(20000, 'c'), 200, "", 0, 8000, true});
  server->set("/cut.foo", Answer{"application/x-foo", std::string(20000, 'c'), 200, "", 0, 8000, true});
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  CurrentFolder here(folder);
  notes.clear();
  ASSERT_EQ(wxViewSaveURL(view, server->url("/cut.bin").c_str(), (folder + "/cut.bin").c_str(), 0, 0), 0);
  EXPECT_EQ(waitDone(), -1);
  ASSERT_EQ(count(WXM_ERROR), 1);
  EXPECT_NE(last(WXM_ERROR)->text.find(server->url("/cut.bin")), std::string::npos) << last(WXM_ERROR)->text;
  // Neither the target nor a temporary file may stay behind.
  EXPECT_EQ(entries(folder), std::vector<std::string>{});
  // Now the other path: a load that turns into a download once the query is accepted. Here the
  // failure is the result of the load.
  downloadAnswer = 1;
  EXPECT_EQ(load(server->url("/cut.foo")), -1);
  ASSERT_EQ(count(WXM_ERROR), 1);
  EXPECT_NE(last(WXM_ERROR)->text.find(server->url("/cut.foo")), std::string::npos) << last(WXM_ERROR)->text;
  EXPECT_EQ(entries(folder), std::vector<std::string>{});
  // A compressed body arrives at another length than the one announced, here a shorter.
  std::string noise;
  // Random bytes do not compress, so gzip makes the body a little longer than 20000 bytes. The
  // finished file is then shorter than the announced length, and a plain comparison of the two
  // would take a complete download for one cut short.
  for (int i = 0; i < 20000; i++) noise += static_cast<char>(g_random_int());
  Answer coded{"application/octet-stream", noise};
  coded.gzip = true;
  server->set("/coded.bin", coded);
  notes.clear();
  ASSERT_EQ(wxViewSaveURL(view, server->url("/coded.bin").c_str(), (folder + "/coded.bin").c_str(), 0, 0), 0);
  EXPECT_EQ(waitDone(), 0);
  EXPECT_EQ(readFile(folder + "/coded.bin"), noise);
}

// Stop ends a save of another address that stalls, with 1, and removes what it wrote; so
// does a view that goes away meanwhile.
TEST_F(EngineOutput, StopEndsAStalledSaveAndRemovesItsFiles) {
  server->set("/stall.bin", Answer{"application/octet-stream", std::string(50000, 's'), 200, "", 0, 20000});
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  // True once some file one level below the folder, outside the cache, has bytes in it. Waiting
  // for this makes sure that Stop meets a save that has already written something to remove.
  auto partWritten = [&] {
    for (auto& name : entries(folder))
      for (auto& part : entries(folder + "/" + name)) {
        struct stat st;
        if (stat((folder + "/" + name + "/" + part).c_str(), &st) == 0 && st.st_size > 0) return true;
      }
    return false;
  };
  notes.clear();
  ASSERT_EQ(wxViewSaveURL(view, server->url("/stall.bin").c_str(), (folder + "/stall.bin").c_str(), 0, 0), 0);
  ASSERT_TRUE(pumpUntil(partWritten, 5000));
  EXPECT_EQ(count(WXM_LOADDONE), 0);
  EXPECT_EQ(wxViewStop(view), 0);
  // A stop is not an error: the result is 1 and no message is sent.
  EXPECT_EQ(waitDone(), 1);
  EXPECT_EQ(count(WXM_ERROR), 0);
  // With nothing left to stop, the call still succeeds and must not report a second end; the wait
  // below would let one arrive.
  EXPECT_EQ(wxViewStop(view), 0);
  pumpFor(300);
  EXPECT_EQ(count(WXM_LOADDONE), 1);
  EXPECT_EQ(entries(folder), std::vector<std::string>{});

  // A second view of its own, so that destroying it leaves the fixture's view alone.
  pm::HWND other = pm::createWindow(owner, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, 0, 400, 300, owner, pm::HWND_TOP, 9);
  ASSERT_EQ(wxViewSaveURL(other, server->url("/stall.bin").c_str(), (folder + "/stall.bin").c_str(), 0, 0), 0);
  ASSERT_TRUE(pumpUntil(partWritten, 5000));
  EXPECT_TRUE(pm::destroyWindow(other));
  // The clean-up may finish after the window is gone, hence the wait.
  EXPECT_TRUE(pumpUntil([&] { return entries(folder).empty(); }, 3000));
}

TEST_F(EngineOutput, RefusedDownloadSavesNothing) {
  server->set("/refused.foo", Answer{"application/x-foo", "data"});
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  CurrentFolder here(folder);
  downloadAnswer = 0;
  // Saying no to the query ends the load with 1, as a stop does for a save, though with a message.
  EXPECT_EQ(load(server->url("/refused.foo")), 1);
  EXPECT_EQ(count(WXM_ERROR), 1);
  EXPECT_FALSE(g_file_test((folder + "/refused.foo").c_str(), G_FILE_TEST_EXISTS));
  // The browser asks for the page shown at the load's end: still the page before.
  char url[256];
  wxViewQueryURL(view, url, sizeof url);
  EXPECT_EQ(std::string(url), fileUrl("page.html"));
}

TEST_F(EngineOutput, RegisteredViewerIsStartedWithTheFile) {
  std::string program = folder + "/viewer.sh";
  std::string seen = folder + "/seen";
  // The script copies to a temporary name and renames it afterwards, so once "seen" exists its
  // content is complete. Without the rename the test could read a half-written file.
  std::string text = "#!/bin/sh\ncp \"$1\" '" + seen + ".tmp' && mv '" + seen + ".tmp' '" + seen + "'\n";
  g_file_set_contents(program.c_str(), text.c_str(), -1, nullptr);
  chmod(program.c_str(), 0755);
  WXViewerRec viewer{};
  g_strlcpy(viewer.mime, "application/x-korvid-test", sizeof viewer.mime);
  g_strlcpy(viewer.program, program.c_str(), sizeof viewer.program);
  ASSERT_EQ(wxViewAddViewer(view, &viewer, sizeof viewer), 0);
  // A record one byte short is refused.
  EXPECT_EQ(wxViewAddViewer(view, &viewer, sizeof viewer - 1), -1);
  WXExtensionRec ext{};
  g_strlcpy(ext.extension, "kvt", sizeof ext.extension);
  g_strlcpy(ext.mime, "application/x-korvid-test", sizeof ext.mime);
  ASSERT_EQ(wxViewAddExtension(view, &ext, sizeof ext), 0);
  // The server names a general type here, so the viewer can be found just by the extension kvt;
  // /typed has no extension and is found by its type.
  server->set("/doc.kvt", Answer{"application/octet-stream", "viewer data"});
  server->set("/typed", Answer{"application/x-korvid-test", "typed data"});
  const std::pair<const char*, const char*> cases[] = {{"/typed", "typed data"}, {"/doc.kvt", "viewer data"}};
  for (auto& [path, content] : cases) {
    SCOPED_TRACE(path);
    // Removes the copy of the round before, which would otherwise end the wait below at once and
    // be compared with the wrong text.
    unlink(seen.c_str());
    EXPECT_EQ(load(server->url(path)), 0);
    EXPECT_EQ(count(WXM_DOWNLOADQUERY), 0);
    // The viewer is a process of its own and may still be running when the load has ended.
    EXPECT_TRUE(pumpUntil([&] { return g_file_test(seen.c_str(), G_FILE_TEST_EXISTS); }, 5000));
    EXPECT_EQ(readFile(seen), content);
  }
}

TEST_F(EngineOutput, PageCannotWriteFilesByItself) {
  server->set("/evil.bin", Answer{"application/octet-stream", "evil"});
  // The page tries two ways without any click by the user: a link with a download name, clicked by
  // script, and a change of address 50 ms later.
  server->set("/sneaky", Answer{"text/html", "<title>sneaky</title><body><script>"
                                             "var a = document.createElement('a'); a.href = '/evil.bin';"
                                             "a.download = 'evil.bin'; document.body.appendChild(a); a.click();"
                                             "setTimeout(function(){ location.href = '/evil.bin'; }, 50);"
                                             "</script></body>"});
  CurrentFolder here(folder);
  // If a query did come it would be accepted, so the attempt would leave a file as well as a note.
  downloadAnswer = 1;
  ASSERT_EQ(load(server->url("/sneaky")), 0);
  // Well beyond the page's 50 ms timer, so the second attempt has been made before the folder is
  // read.
  pumpFor(600);
  EXPECT_EQ(count(WXM_DOWNLOADQUERY), 0);
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(dir)) names.push_back(name);
  g_dir_close(dir);
  EXPECT_EQ(names, std::vector<std::string>{"cache"});
}

}  // namespace
