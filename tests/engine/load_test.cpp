// Loading pages: progress, the end of a load, stop, failures, busy and title.
#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

class EngineLoad : public EngineTest {};

TEST_F(EngineLoad, FilePageReportsProgressAndEndsOnce) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  EXPECT_EQ(count(WXM_LOADDONE), 1);
  ASSERT_GE(count(WXM_PROGRESS), 2);
  EXPECT_EQ(notes.front().msg, WXM_ANIMCOUNT);
  EXPECT_EQ(notes.front().value, 8);
  EXPECT_EQ(count(WXM_ANIMFRAME), 8);
  for (auto& n : notes) {
    if (n.msg == WXM_ANIMFRAME) {
      EXPECT_TRUE(n.cx == 45 && n.cy == 45) << n.cx << "x" << n.cy;
    }
  }
  const Note* first = nullptr;
  for (auto& n : notes)
    if (n.msg == WXM_PROGRESS && !first) first = &n;
  EXPECT_EQ(first->progress[0].state, WXPS_CONNECTING);
  EXPECT_EQ(last(WXM_PROGRESS)->progress[0].state, WXPS_COMPLETE);
  char text[256];
  ASSERT_EQ(wxViewQueryTitle(view, text, sizeof text), 0);
  EXPECT_STREQ(text, "Engine test page");
  ASSERT_EQ(wxViewQueryURL(view, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), fileUrl("page.html"));
  EXPECT_EQ(wxViewQueryBusy(view), 0);
  // The animation comes with the first load only.
  ASSERT_EQ(load(fileUrl("second.html")), 0);
  EXPECT_EQ(count(WXM_ANIMCOUNT), 0);
}

TEST_F(EngineLoad, SlowPageIsBusyAndStopGivesOne) {
  server->set("/slow", Answer{"text/html", "<title>slow</title>" + std::string(40000, ' '), 200, "", 40});
  notes.clear();
  ASSERT_EQ(wxViewLoadURL(view, server->url("/slow").c_str(), 0, nullptr), 0);
  EXPECT_EQ(wxViewQueryBusy(view), 1);
  ASSERT_TRUE(pumpUntil([&] {
    const Note* p = last(WXM_PROGRESS);
    return p && p->progress[0].state == WXPS_LOADING;
  }, 5000));
  EXPECT_EQ(wxViewQueryBusy(view), 1);
  EXPECT_EQ(count(WXM_LOADDONE), 0);
  ASSERT_EQ(wxViewStop(view), 0);
  EXPECT_EQ(waitDone(), 1);
  EXPECT_EQ(wxViewQueryBusy(view), 0);
  pumpFor(300);
  EXPECT_EQ(count(WXM_LOADDONE), 1);
}

// A load started while another is under way, or right after a stop, ends the old one with
// 1 and is then itself shown and ended once with 0; nothing of it comes back as pending.
TEST_F(EngineLoad, NewLoadReplacesTheOneUnderWay) {
  server->set("/slow4", Answer{"text/html", "<title>slow</title>" + std::string(40000, ' '), 200, "", 40});
  server->set("/next", Answer{"text/html", "<title>next</title>"});
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst ? "after a stop" : "during the load");
    notes.clear();
    ASSERT_EQ(wxViewLoadURL(view, server->url("/slow4").c_str(), 0, nullptr), 0);
    // The old page is shown in part: its load has committed.
    ASSERT_TRUE(pumpUntil([&] {
      const Note* p = last(WXM_PROGRESS);
      return p && p->progress[0].state == WXPS_LOADING && p->progress[0].done > 100;
    }, 5000));
    pumpFor(300);
    if (stopFirst) {
      ASSERT_EQ(wxViewStop(view), 0);
    }
    const int hits = server->hits("/next");
    ASSERT_EQ(wxViewLoadURL(view, server->url("/next").c_str(), 0, nullptr), 0);
    ASSERT_TRUE(pumpUntil([&] { return count(WXM_LOADDONE) == 2; }, 10000));
    pumpFor(300);
    std::vector<intptr_t> done;
    for (const Note& n : notes)
      if (n.msg == WXM_LOADDONE) done.push_back(n.value);
    EXPECT_EQ(done, (std::vector<intptr_t>{1, 0}));
    EXPECT_EQ(count(WXM_FOLLOWPENDING), 0);
    EXPECT_EQ(server->hits("/next"), hits + 1);
    char text[256];
    ASSERT_EQ(wxViewQueryURL(view, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), server->url("/next"));
    EXPECT_EQ(wxViewQueryBusy(view), 0);
  }
}

TEST_F(EngineLoad, SlowPageCompletes) {
  server->set("/slow2", Answer{"text/html", "<title>slow two</title>" + std::string(3000, ' '), 200, "", 4});
  ASSERT_EQ(load(server->url("/slow2")), 0);
  char title[256];
  wxViewQueryTitle(view, title, sizeof title);
  EXPECT_STREQ(title, "slow two");
  EXPECT_EQ(count(WXM_ERROR), 0);
}

TEST_F(EngineLoad, FailuresGiveOneErrorAndMinusOne) {
  std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  // A refusal whose body WebKit cannot show is still a refusal, not a document to save.
  server->set("/gone.foo", Answer{"application/x-foo", "gone", 410});
  // A refusal with nothing to show.
  server->set("/empty404", Answer{"text/html", "", 404});
  const std::pair<std::string, const char*> cases[] = {
      {server->url("/empty404"), "404 Not Found"},
      {server->url("/gone.foo"), "410 Gone"},
      {refused, "127.0.0.1"},
      {"no address at all", "not valid"},
      {"http://127.0.0.1:1/", "127.0.0.1:1"},
      {"news:comp.os.os2", "News reading is not available"},
      {fileUrl("does-not-exist.html"), "does-not-exist"},
  };
  for (auto& [url, words] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(load(url), -1);
    pumpFor(100);
    ASSERT_EQ(count(WXM_ERROR), 1);
    EXPECT_NE(last(WXM_ERROR)->text.find(words), std::string::npos) << last(WXM_ERROR)->text;
    EXPECT_EQ(count(WXM_LOADDONE), 1);
    EXPECT_EQ(count(WXM_DOWNLOADQUERY), 0);
  }
}

// The title a load ends with, however the page comes by it: WebKit may send it after the
// end, or never, and a page without one keeps none of the page before.
TEST_F(EngineLoad, EndCarriesThePagesOwnTitle) {
  const std::pair<std::string, std::string> cases[] = {
      {"<title>element</title><p>text</p>", "element"},
      {"<p>no title</p>", ""},
      {"<title>first</title><script>document.title = 'scripted';</script>", "scripted"},
      {"<body onload=\"document.title = 'at load'\"><p>text</p></body>", "at load"},
      {"<title>  spaced \n  out </title>", "spaced out"},
      {"<p>none again</p>", ""},
  };
  int n = 0;
  for (auto& [body, title] : cases) {
    SCOPED_TRACE(body);
    const std::string path = "/titled" + std::to_string(n++);
    server->set(path, Answer{"text/html", body});
    ASSERT_EQ(load(server->url(path)), 0);
    EXPECT_EQ(count(WXM_LOADDONE), 1);
    char text[256];
    ASSERT_EQ(wxViewQueryTitle(view, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), title);
  }
}

// A server's error page that WebKit shows is a page: the load ends with 0 on it, and the
// browser takes its address and title.
TEST_F(EngineLoad, ErrorPageThatShowsIsAPage) {
  server->set("/broken", Answer{"text/html", "<title>Server trouble</title><h1>Try later</h1>", 500});
  const std::pair<std::string, const char*> cases[] = {{server->url("/missing"), ""},
                                                       {server->url("/broken"), "Server trouble"}};
  for (auto& [url, title] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(load(url), 0);
    EXPECT_EQ(count(WXM_ERROR), 0);
    char text[256];
    ASSERT_EQ(wxViewQueryURL(view, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), url);
    ASSERT_EQ(wxViewQueryTitle(view, text, sizeof text), 0);
    EXPECT_STREQ(text, title);
    EXPECT_NE(script("return document.body.textContent;"), "\"\"");
  }
}

TEST_F(EngineLoad, LongAddressIsCut) {
  std::string path = "/" + std::string(300, 'a');
  server->set(path.substr(0, 255 - server->url("").size()), Answer{"text/html", "<title>cut</title>"});
  EXPECT_EQ(load(server->url(path)), 0);
  char url[256];
  wxViewQueryURL(view, url, sizeof url);
  EXPECT_EQ(strlen(url), 255u);
}

// WebKit's address of a page is escaped; one too long for the browser's buffer is cut
// before an escape that would not fit whole, and before the escapes of a character that
// would not: an e acute is "%C3%A9", so each place of byte 255 within it is tried.
TEST_F(EngineLoad, LongEscapedAddressIsCutBetweenEscapedCharacters) {
  server->set("/long", Answer{"text/html", "<title>long</title>"});
  std::string accents;
  for (int i = 0; i < 60; i++) accents += "\xc3\xa9";
  for (size_t into = 0; into < 6; into++) {
    SCOPED_TRACE(into);
    // Byte 255 falls "into" bytes after the start of an escaped character.
    std::string start = server->url("/long?q=");
    start += std::string((255 - start.size() - into) % 6, 'a');
    ASSERT_EQ(load(start + accents), 0);
    std::string escaped = start;
    for (int i = 0; i < 60; i++) escaped += "%C3%A9";
    char url[256];
    ASSERT_EQ(wxViewQueryURL(view, url, sizeof url), 0);
    EXPECT_EQ(std::string(url), escaped.substr(0, 255 - into));
  }
}

// Texts too long for the browser's buffers are cut between characters, never inside one.
TEST_F(EngineLoad, LongTextsAreCutBetweenCharacters) {
  std::string e(5000 * 2, '\0');
  for (size_t i = 0; i < e.size(); i += 2) e[i] = '\xc3', e[i + 1] = '\xa9';   // e acute
  server->set("/accents", Answer{"text/html; charset=utf-8", "<title>" + e + "</title>"});
  ASSERT_EQ(load(server->url("/accents")), 0);
  char title[256];
  ASSERT_EQ(wxViewQueryTitle(view, title, sizeof title), 0);
  EXPECT_TRUE(g_utf8_validate(title, -1, nullptr));
  EXPECT_EQ(std::string(title), e.substr(0, 254));
  // A message naming a program of a long name, which byte 511 would split.
  std::string program = folder + "/";
  if ((511 - strlen("The viewer program cannot be started.\n<") - program.size()) % 2 == 0) program += "a";
  WXViewerRec viewer{};
  g_strlcpy(viewer.mime, "application/x-korvid-accents", sizeof viewer.mime);
  g_strlcpy(viewer.program, (program + e.substr(0, 800)).c_str(), sizeof viewer.program);
  ASSERT_EQ(wxViewAddViewer(view, &viewer, sizeof viewer), 0);
  server->set("/accents.doc", Answer{"application/x-korvid-accents", "data"});
  EXPECT_EQ(load(server->url("/accents.doc")), -1);
  ASSERT_EQ(count(WXM_ERROR), 1);
  EXPECT_GE(last(WXM_ERROR)->text.size(), 510u);
  EXPECT_TRUE(g_utf8_validate(last(WXM_ERROR)->text.c_str(), -1, nullptr));
  // An address of more than 255 bytes is loaded cut before its last whole character, here
  // one that byte 255 would split.
  std::string prefix = server->url("/");
  if ((255 - prefix.size()) % 2 == 0) prefix += "a";
  server->set("/" + prefix.substr(server->url("/").size()) + e.substr(0, 254 - prefix.size()),
              Answer{"text/html", "<title>cut</title>"});
  EXPECT_EQ(load(prefix + e.substr(0, 400)), 0);
  wxViewQueryTitle(view, title, sizeof title);
  EXPECT_STREQ(title, "cut");
}

TEST_F(EngineLoad, AddressesInAnotherFormThanWebKitsLoad) {
  server->set("/", Answer{"text/html", "<title>root</title>"});
  const std::string cases[] = {server->url(""), fileUrl("with space.html"),
                               "HTTP://127.0.0.1:" + server->url("").substr(strlen("http://127.0.0.1:")) + "/"};
  for (auto& url : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(load(url), 0);
    EXPECT_EQ(count(WXM_FOLLOWPENDING), 0);
    EXPECT_EQ(count(WXM_ERROR), 0);
  }
}

TEST_F(EngineLoad, RedirectEndsOnTheNewAddress) {
  server->set("/old", Answer{"text/html", "", 302, "/new"});
  server->set("/new", Answer{"text/html", "<title>new</title>"});
  ASSERT_EQ(load(server->url("/old")), 0);
  char url[256];
  wxViewQueryURL(view, url, sizeof url);
  EXPECT_EQ(std::string(url), server->url("/new"));
  EXPECT_EQ(count(WXM_FOLLOWPENDING), 0);
}

TEST_F(EngineLoad, ScrollPositionRoundTripsThroughTheRequest) {
  WXLoadRequest req{};
  req.scrollY = 500;
  ASSERT_EQ(load(fileUrl("page.html"), 0, &req), 0);
  WXLoadRequest pos{};
  ASSERT_EQ(wxViewQueryDocPos(view, &pos), 0);
  EXPECT_EQ(pos.scrollY, 500);
  EXPECT_EQ(pos.scrollX, 0);
}

TEST_F(EngineLoad, ReloadFetchesAgainAndAFragmentOnlyMoves) {
  server->set("/counted", Answer{"text/html", "<title>counted</title><div style='height:4000px'></div>"
                                              "<p id=end>end</p>"});
  ASSERT_EQ(load(server->url("/counted")), 0);
  EXPECT_EQ(load(server->url("/counted"), 1), 0);
  EXPECT_EQ(server->hits("/counted"), 2);
  EXPECT_EQ(load(server->url("/counted#end")), 0);
  EXPECT_EQ(server->hits("/counted"), 2);
  WXLoadRequest pos{};
  ASSERT_EQ(wxViewQueryDocPos(view, &pos), 0);
  EXPECT_GT(pos.scrollY, 3000);
}

TEST_F(EngineLoad, ViewGoesAwayInTheMiddleOfThings) {
  server->set("/slow3", Answer{"text/html", "<title>slow</title>" + std::string(40000, ' '), 200, "", 40});
  server->set("/big.foo", Answer{"application/x-foo", std::string(400000, 'b'), 200, "", 20});
  server->set("/pending", Answer{"text/html", "<script>location.href='/elsewhere'</script>"});
  const std::string urls[] = {server->url("/slow3"), server->url("/big.foo"), server->url("/pending")};
  for (auto& url : urls) {
    SCOPED_TRACE(url);
    downloadAnswer = 1;
    pm::HWND v = pm::createWindow(owner, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, 0, 400, 300, owner, pm::HWND_TOP, 9);
    ASSERT_EQ(wxViewLoadURL(v, url.c_str(), 0, nullptr), 0);
    pumpFor(400);
    EXPECT_TRUE(pm::destroyWindow(v));
    pumpFor(300);
    EXPECT_EQ(wxViewQueryBusy(v), 0);
    EXPECT_EQ(wxViewLoadURL(v, url.c_str(), 0, nullptr), -1);
  }
}

TEST_F(EngineLoad, StopWhileIdleEndsNothing) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  notes.clear();
  EXPECT_EQ(wxViewStop(view), 0);
  pumpFor(200);
  EXPECT_EQ(count(WXM_LOADDONE), 0);
}

TEST_F(EngineLoad, DrawsWithoutCompositingUnlessAsked) {
  ASSERT_EQ(load(fileUrl("second.html")), 0);
  WebKitSettings* st = webkit_web_view_get_settings(engine::viewOf(view)->web);
  const char* gpu = getenv("KORVID_GPU");
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(st),
            gpu && !strcmp(gpu, "1") ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                     : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

TEST_F(EngineLoad, ViewIsMadeFromItsCreationData) {
  const std::pair<WXInitData, uint16_t> cases[] = {
      {{8, 5, 1}, 5}, {{8, 0, 0}, 1}, {{8, 12, 0}, 8}, {{6, 5, 0}, 1}};
  for (auto& [init, threads] : cases) {
    WXInitData data = init;
    pm::HWND v = pm::createWindow(owner, WXVIEW_CLASS, "", 0, 0, 0, 100, 100, owner, pm::HWND_TOP, 7, &data);
    ASSERT_NE(v, 0u);
    EXPECT_EQ(engine::viewOf(v)->threads, threads);
    pm::HWND doc = pm::queryWindow(v, pm::QW_TOP);
    EXPECT_NE(doc, 0u);
    EXPECT_EQ(pm::queryClassName(doc), "WXDocWC");
    pm::destroyWindow(v);
  }
}

}  // namespace
