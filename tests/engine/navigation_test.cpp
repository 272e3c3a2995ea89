// Main-frame navigation belongs to the browser: clicks are reported, page-started
// navigations wait as pending until the browser loads them.
#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

class EngineNavigation : public EngineTest {
 protected:
  std::string currentUrl() {
    char url[256] = "";
    wxViewQueryURL(view, url, sizeof url);
    return url;
  }
  // A page that never ends loading: its body announces more than it sends and the
  // connection stays open. What is sent is long enough for WebKit to parse it without more.
  void setStalled(const std::string& path, const std::string& page) {
    const std::string sent = page + std::string(4096, ' ');
    server->set(path, Answer{"text/html", sent + std::string(20000, ' ') + "</body>", 200, "", 0,
                             static_cast<long>(sent.size())});
  }
};

// A form whose action is "/late-post", sent by post with a button at the page's top left.
const std::string kLateForm =
    "<title>stalled</title><body style='margin:0'><form method=post action='/late-post'>"
    "<input type=hidden name=who value='ann lee'><input type=hidden name=n value='1&2'>"
    "<button style='position:absolute;left:0;top:0;width:200px;height:80px'>Go</button></form>";

TEST_F(EngineNavigation, LinkClickIsReportedAndNotFollowed) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  notes.clear();
  click(60, 35);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_CLICKED) == 2; }, 3000));
  // The press first, as every click; then the link to follow.
  EXPECT_EQ(notes[std::find_if(notes.begin(), notes.end(), [](const Note& n) { return n.msg == WXM_CLICKED; }) -
                  notes.begin()].click.kind, WXCLICK_NOFOLLOW);
  const WXClick c = last(WXM_CLICKED)->click;
  EXPECT_EQ(c.kind, WXCLICK_LINK);
  EXPECT_EQ(c.x, 60);
  EXPECT_EQ(c.y, 600 - 1 - 35);
  pumpFor(300);
  EXPECT_EQ(currentUrl(), fileUrl("page.html"));
  EXPECT_EQ(count(WXM_LOADDONE), 0);

  WXLinkRef link{};
  ASSERT_EQ(wxViewQueryLinkAt(view, c.x, c.y, &link), 0);
  char url[256];
  ASSERT_EQ(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
  EXPECT_EQ(std::string(url), fileUrl("second.html"));
  EXPECT_EQ(wxViewQueryLinkURLLen(view, &link), static_cast<int32_t>(strlen(url)));
  // A link has no request record: the browser loads its address.
  EXPECT_EQ(wxViewQueryLinkRequestLen(view, &link), 0);
  WXLoadRequest req{};
  EXPECT_EQ(wxViewQueryLinkRequest(view, &link, &req, sizeof req), -1);
  EXPECT_EQ(load(url), 0);
  EXPECT_EQ(currentUrl(), fileUrl("second.html"));
}

// Every click in the page tells where it was and the link under it, if any, so that the
// page's popup knows the link of the last click; only a link followed comes as kind 1.
TEST_F(EngineNavigation, EveryClickIsReportedWithTheLinkUnderIt) {
  server->set("/framed-link", Answer{"text/html", "<body style='margin:0'>"
                                                 "<p style='position:absolute;top:100px'>plain</p>"
                                                 "<iframe style='position:absolute;left:300px;top:0;border:0' "
                                                 "srcdoc=\"<body style='margin:0'><a href='/inner' style='display:block;"
                                                 "width:200px;height:40px'>Inner</a></body>\"></iframe></body>"});
  ASSERT_EQ(load(server->url("/framed-link")), 0);
  ASSERT_TRUE(pumpUntil([&] { return script("return frames[0].document.readyState;") == "\"complete\""; }, 3000));
  static pm::WndProc previous = nullptr;
  previous = pm::subclassWindow(pm::queryWindow(view, pm::QW_TOP),
                                [](pm::HWND h, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) -> pm::MRESULT {
                                  if (msg == pm::WM_CONTEXTMENU) notes.push_back(Note{msg, 0});
                                  return previous(h, msg, mp1, mp2);
                                });
  const struct {
    double x, y;
    int button;
    std::string link;
  } cases[] = {
      {20, 110, 1, ""},                        // off any link
      {320, 20, 2, server->url("/inner")},     // a link of a frame, middle button
      {20, 110, 3, ""},                        // the right button after the middle one
      {330, 25, 3, server->url("/inner")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " button " + std::to_string(c.button));
    notes.clear();
    click(c.x, c.y, c.button);
    ASSERT_TRUE(pumpUntil([&] { return count(WXM_CLICKED) > 0; }, 3000));
    pumpFor(200);
    ASSERT_EQ(count(WXM_CLICKED), 1);
    const WXClick k = last(WXM_CLICKED)->click;
    EXPECT_EQ(k.kind, WXCLICK_NOFOLLOW);
    EXPECT_EQ(k.x, static_cast<int>(c.x));
    EXPECT_EQ(k.y, 600 - 1 - static_cast<int>(c.y));
    WXLinkRef link{};
    char url[256] = "";
    if (wxViewQueryLinkAt(view, k.x, k.y, &link) == 0) wxViewQueryLinkURL(view, &link, url, sizeof url);
    EXPECT_EQ(std::string(url), c.link);
    EXPECT_EQ(link.link == -1, c.link.empty());
    // The right button's report comes before the page's menu is asked for.
    if (c.button == 3) {
      auto at = [&](uint32_t msg) {
        return std::find_if(notes.begin(), notes.end(), [msg](const Note& n) { return n.msg == msg; }) - notes.begin();
      };
      ASSERT_EQ(count(pm::WM_CONTEXTMENU), 1);
      EXPECT_LT(at(WXM_CLICKED), at(pm::WM_CONTEXTMENU));
    }
  }
  EXPECT_EQ(server->hits("/inner"), 0);
}

// A window the page opens on a click reaches the browser as a link to follow, as a link to
// a new window does; one it opens by itself stays closed.
TEST_F(EngineNavigation, WindowOpenedOnAClickIsALinkToFollow) {
  server->set("/opener", Answer{"text/html", "<body style='margin:0'><script>window.open('/popup');</script>"
                                             "<button onclick=\"window.open('/opened')\" style='position:absolute;"
                                             "left:0;top:0;width:200px;height:80px'>Open</button></body>"});
  ASSERT_EQ(load(server->url("/opener")), 0);
  pumpFor(200);
  EXPECT_EQ(count(WXM_CLICKED), 0);
  notes.clear();
  click(50, 40);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_CLICKED) == 2; }, 3000));
  const WXClick c = last(WXM_CLICKED)->click;
  EXPECT_EQ(c.kind, WXCLICK_LINK);
  WXLinkRef link{};
  ASSERT_EQ(wxViewQueryLinkAt(view, c.x, c.y, &link), 0);
  char url[256];
  ASSERT_EQ(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
  EXPECT_EQ(std::string(url), server->url("/opened"));
  EXPECT_EQ(server->hits("/opened"), 0);
  EXPECT_EQ(server->hits("/popup"), 0);
  EXPECT_EQ(currentUrl(), server->url("/opener"));
}

TEST_F(EngineNavigation, LinkAtAnyPointAndNowhere) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  WXLinkRef link{};
  EXPECT_EQ(wxViewQueryLinkAt(view, 100, 600 - 1 - 40, &link), 0);
  char url[256];
  ASSERT_EQ(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
  EXPECT_EQ(std::string(url), fileUrl("second.html"));
  EXPECT_NE(wxViewQueryLinkAt(view, 500, 300, &link), 0);
  EXPECT_EQ(link.link, -1);
  EXPECT_NE(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
  // A link of a page no longer shown names nothing.
  ASSERT_EQ(wxViewQueryLinkAt(view, 100, 600 - 1 - 40, &link), 0);
  ASSERT_EQ(load(fileUrl("second.html")), 0);
  EXPECT_NE(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
}

TEST_F(EngineNavigation, FormPostIsPendingThenSentOnceByTheBrowser) {
  server->set("/form", Answer{"text/html",
                              "<body style='margin:0'><form method=post action='/post'>"
                              "<input type=hidden name=who value='bob smith'>"
                              "<button style='position:absolute;left:0;top:0;width:200px;height:80px'>Go</button>"
                              "</form></body>"});
  server->set("/post", Answer{"text/html", "<title>posted</title>"});
  ASSERT_EQ(load(server->url("/form")), 0);
  notes.clear();
  click(50, 40);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 3000));
  EXPECT_EQ(last(WXM_FOLLOWPENDING)->value, -1);
  pumpFor(300);
  EXPECT_EQ(server->hits("/post"), 0);
  int32_t n = wxViewQueryLinkURLLen(view, WXLINK_PENDING);
  ASSERT_GT(n, 0);
  char url[256];
  ASSERT_EQ(wxViewQueryLinkURL(view, WXLINK_PENDING, url, sizeof url), 0);
  EXPECT_EQ(std::string(url), server->url("/post"));
  ASSERT_EQ(wxViewQueryLinkRequestLen(view, WXLINK_PENDING), 296);
  WXLoadRequest req{};
  ASSERT_EQ(wxViewQueryLinkRequest(view, WXLINK_PENDING, &req, sizeof req), 0);
  EXPECT_EQ(load(url, 1, &req), 0);
  EXPECT_EQ(server->hits("/post"), 1);
  EXPECT_EQ(server->lastMethod("/post"), "POST");
  EXPECT_EQ(server->lastBody("/post"), "who=bob+smith");
  char title[256];
  wxViewQueryTitle(view, title, sizeof title);
  EXPECT_STREQ(title, "posted");
}

// A link within the page shown scrolls to its place and fetches nothing, here on the result
// of a form post, which a fetch would send again.
TEST_F(EngineNavigation, FragmentLinkMovesWithinThePageAndSendsNothing) {
  server->set("/form2", Answer{"text/html",
                               "<body style='margin:0'><form method=post action='/post2'>"
                               "<input type=hidden name=n value=1>"
                               "<button style='position:absolute;left:0;top:0;width:200px;height:80px'>Go</button>"
                               "</form></body>"});
  server->set("/post2", Answer{"text/html", "<title>posted</title><body style='margin:0'>"
                                            "<a href='#sec' style='position:absolute;left:0;top:0;width:200px;"
                                            "height:40px'>Down</a><div style='height:4000px'></div>"
                                            "<p id=sec>Section</p><p id=other>Other</p></body>"});
  ASSERT_EQ(load(server->url("/form2")), 0);
  notes.clear();
  click(50, 40);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 3000));
  WXLoadRequest req{};
  ASSERT_EQ(wxViewQueryLinkRequestLen(view, WXLINK_PENDING), 296);
  ASSERT_EQ(wxViewQueryLinkRequest(view, WXLINK_PENDING, &req, sizeof req), 0);
  ASSERT_EQ(load(server->url("/post2"), 1, &req), 0);
  ASSERT_EQ(server->hits("/post2"), 1);
  auto scrollY = [&] {
    WXLoadRequest pos{};
    return wxViewQueryDocPos(view, &pos) == 0 ? pos.scrollY : -1;
  };
  // Twice, as the browser follows a click: a link carries no request record of its own.
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    script("scrollTo(0, 0); return 0;");
    notes.clear();
    click(50, 20);
    ASSERT_TRUE(pumpUntil([&] { return count(WXM_CLICKED) > 0 && last(WXM_CLICKED)->click.kind == WXCLICK_LINK; }, 3000));
    const WXClick c = last(WXM_CLICKED)->click;
    WXLinkRef link{};
    ASSERT_EQ(wxViewQueryLinkAt(view, c.x, c.y, &link), 0);
    char url[256];
    ASSERT_EQ(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
    EXPECT_EQ(std::string(url), server->url("/post2#sec"));
    EXPECT_EQ(wxViewQueryLinkRequestLen(view, &link), 0);
    EXPECT_EQ(load(url), 0);
    EXPECT_GT(scrollY(), 3000);
    EXPECT_EQ(server->hits("/post2"), 1);
  }
  // Whatever the reload flag says.
  script("scrollTo(0, 0); return 0;");
  EXPECT_EQ(load(server->url("/post2#other"), 1), 0);
  EXPECT_GT(scrollY(), 3000);
  EXPECT_EQ(currentUrl(), server->url("/post2#other"));
  EXPECT_EQ(server->hits("/post2"), 1);
  // The page shown itself reloads, as the browser's Reload asks.
  EXPECT_EQ(load(currentUrl(), 1), 0);
  EXPECT_EQ(server->hits("/post2"), 2);
}

TEST_F(EngineNavigation, ScriptNavigationIsPending) {
  server->set("/jump", Answer{"text/html", "<title>jump</title><script>setTimeout(function(){"
                                           "location.href='/target';}, 50);</script>"});
  server->set("/target", Answer{"text/html", "<title>target</title>"});
  ASSERT_EQ(load(server->url("/jump")), 0);
  notes.clear();
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 3000));
  pumpFor(200);
  EXPECT_EQ(currentUrl(), server->url("/jump"));
  EXPECT_EQ(count(WXM_LOADDONE), 0);
  char url[256];
  ASSERT_EQ(wxViewQueryLinkURL(view, WXLINK_PENDING, url, sizeof url), 0);
  EXPECT_EQ(std::string(url), server->url("/target"));
  WXLoadRequest req{};
  ASSERT_EQ(wxViewQueryLinkRequest(view, WXLINK_PENDING, &req, sizeof req), 0);
  EXPECT_EQ(load(url, 1, &req), 0);
  EXPECT_EQ(currentUrl(), server->url("/target"));
}

// A navigation the page starts while its own load is still under way waits through the
// stop that the browser makes for it, as the browser does: it reads the pending address and
// record, sees the view busy and stops it, and on the stop's end loads the address with the
// record. The form then goes once, with its data.
TEST_F(EngineNavigation, PendingFormOfAPageStillLoadingSurvivesTheStop) {
  const struct {
    const char* name;
    std::string page;
    bool click;
  } cases[] = {
      {"/stalled-script", kLateForm + "<script>document.forms[0].submit()</script>", false},
      {"/stalled-click", kLateForm, true},
  };
  server->set("/late-post", Answer{"text/html", "<title>posted</title>"});
  int posts = server->hits("/late-post");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    setStalled(c.name, c.page);
    notes.clear();
    ASSERT_EQ(wxViewLoadURL(view, server->url(c.name).c_str(), 0, nullptr), 0);
    if (c.click) {
      // A script sent before the page's document has replaced the one before can fail or
      // wait out its time: the page's own title shows first.
      WebKitWebView* web = engine::viewOf(view)->web;
      ASSERT_TRUE(pumpUntil([&] {
        const char* title = webkit_web_view_get_title(web);
        return title && std::string(title) == "stalled";
      }, 10000));
      ASSERT_TRUE(pumpUntil([&] { return script("return document.forms.length;") == "1"; }, 10000));
      pumpFor(200);
      click(50, 40);
    }
    ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 5000));
    char url[256] = "";
    ASSERT_GT(wxViewQueryLinkURLLen(view, WXLINK_PENDING), 0);
    ASSERT_EQ(wxViewQueryLinkURL(view, WXLINK_PENDING, url, sizeof url), 0);
    EXPECT_EQ(std::string(url), server->url("/late-post"));
    ASSERT_EQ(wxViewQueryLinkRequestLen(view, WXLINK_PENDING), 296);
    WXLoadRequest req{};
    ASSERT_EQ(wxViewQueryLinkRequest(view, WXLINK_PENDING, &req, sizeof req), 0);
    ASSERT_EQ(wxViewQueryBusy(view), 1);
    notes.clear();
    ASSERT_EQ(wxViewStop(view), 0);
    ASSERT_EQ(waitDone(), 1);
    EXPECT_EQ(wxViewQueryBusy(view), 0);
    EXPECT_EQ(server->hits("/late-post"), posts);
    EXPECT_EQ(load(url, 1, &req), 0);
    EXPECT_EQ(count(WXM_LOADDONE), 1);
    EXPECT_EQ(wxViewQueryBusy(view), 0);
    EXPECT_EQ(server->hits("/late-post"), ++posts);
    EXPECT_EQ(server->lastMethod("/late-post"), "POST");
    EXPECT_EQ(server->lastBody("/late-post"), "who=ann+lee&n=1%262");
    EXPECT_EQ(currentUrl(), server->url("/late-post"));
    pumpFor(300);
    EXPECT_EQ(server->hits("/late-post"), posts);
  }
}

// A stop before the browser has taken the record of the navigation the page started stops
// the page, and that navigation goes with it.
TEST_F(EngineNavigation, StopWithoutThePendingRecordStopsThePage) {
  server->set("/late-post", Answer{"text/html", "<title>posted</title>"});
  setStalled("/stalled-halt", kLateForm + "<script>document.forms[0].submit()</script>");
  const int posts = server->hits("/late-post");
  notes.clear();
  ASSERT_EQ(wxViewLoadURL(view, server->url("/stalled-halt").c_str(), 0, nullptr), 0);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 5000));
  notes.clear();
  ASSERT_EQ(wxViewStop(view), 0);
  EXPECT_EQ(waitDone(), 1);
  EXPECT_EQ(wxViewQueryBusy(view), 0);
  EXPECT_TRUE(pumpUntil([&] { return !webkit_web_view_is_loading(engine::viewOf(view)->web); }, 3000));
  EXPECT_EQ(wxViewQueryLinkURLLen(view, WXLINK_PENDING), 0);
  EXPECT_EQ(wxViewQueryLinkRequestLen(view, WXLINK_PENDING), 0);
  pumpFor(300);
  EXPECT_EQ(server->hits("/late-post"), posts);
  EXPECT_EQ(count(WXM_LOADDONE), 1);
}

// A record whose navigation has gone meanwhile (replaced by a link followed or by the page's
// own navigation, or gone with the page's process) still ends its load: a form sent by post
// fails with a message and sends nothing, one sent by get is loaded by its address, which
// carries its data.
TEST_F(EngineNavigation, ARecordWhoseNavigationHasGoneStillEnds) {
  server->set("/gone-target", Answer{"text/html", "<title>target</title>"});
  server->set("/elsewhere", Answer{"text/html", "<title>elsewhere</title>"});
  enum How { LinkFollowed, PageNavigates, ProcessGone };
  const struct {
    std::string method;
    How how;
  } cases[] = {{"post", LinkFollowed}, {"post", PageNavigates}, {"post", ProcessGone}, {"get", LinkFollowed}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.how));
    server->set("/gone-form", Answer{"text/html", "<body style='margin:0'><form method=" + c.method +
                                                      " action='/gone-target'><input type=hidden name=who value=ann>"
                                                      "</form><a href='/elsewhere' style='position:absolute;left:0;"
                                                      "top:100px;width:200px;height:80px;display:block'>Away</a>"});
    ASSERT_EQ(load(server->url("/gone-form")), 0);
    const int sent = server->hits("/gone-target");
    notes.clear();
    script("document.forms[0].submit(); return 0;");
    ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 3000));
    char url[256] = "";
    ASSERT_EQ(wxViewQueryLinkURL(view, WXLINK_PENDING, url, sizeof url), 0);
    WXLoadRequest req{};
    ASSERT_EQ(wxViewQueryLinkRequest(view, WXLINK_PENDING, &req, sizeof req), 0);
    if (c.how == LinkFollowed) {
      click(50, 140);
      ASSERT_TRUE(pumpUntil([&] { return count(WXM_CLICKED) == 2; }, 3000));
    } else if (c.how == PageNavigates) {
      script("location.href = '/elsewhere'; return 0;");
      ASSERT_TRUE(pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 2; }, 3000));
    } else {
      webkit_web_view_terminate_web_process(engine::viewOf(view)->web);
    }
    pumpFor(200);
    const bool post = c.method == "post";
    EXPECT_EQ(load(url, 1, &req), post ? -1 : 0);
    EXPECT_EQ(wxViewQueryBusy(view), 0);
    if (post) {
      EXPECT_EQ(count(WXM_ERROR), 1);
      if (const Note* error = last(WXM_ERROR)) {
        EXPECT_NE(error->text.find(url), std::string::npos) << error->text;
      }
      EXPECT_EQ(server->hits("/gone-target"), sent);
    } else {
      EXPECT_EQ(server->hits("/gone-target"), sent + 1);
      EXPECT_EQ(currentUrl(), server->url("/gone-target?who=ann"));
    }
    pumpFor(200);
    EXPECT_EQ(count(WXM_LOADDONE), 1);
  }
}

TEST_F(EngineNavigation, DocumentAreaGetsContextMenuScrollAndHelp) {
  static std::vector<uint32_t> seen;
  static pm::WndProc previous = nullptr;
  seen.clear();
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  pm::HWND doc = pm::queryWindow(view, pm::QW_TOP);
  ASSERT_NE(doc, 0u);
  previous = pm::subclassWindow(doc, [](pm::HWND h, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) -> pm::MRESULT {
    if (msg == pm::WM_CONTEXTMENU || msg == pm::WM_VSCROLL || msg == pm::WM_HELP || msg == pm::WM_PAINT)
      seen.push_back(msg);
    return previous(h, msg, mp1, mp2);
  });
  click(300, 300, 3);
  GtkWidget* web = GTK_WIDGET(engine::viewOf(view)->web);
  GdkEvent* ev = gdk_event_new(GDK_SCROLL);
  ev->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(web)));
  ev->scroll.direction = GDK_SCROLL_DOWN;
  ev->scroll.x = ev->scroll.y = 300;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  gtk_widget_grab_focus(web);
  ev = gdk_event_new(GDK_KEY_PRESS);
  ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(web)));
  ev->key.keyval = GDK_KEY_F1;
  gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  auto has = [&](uint32_t m) { return std::find(seen.begin(), seen.end(), m) != seen.end(); };
  EXPECT_TRUE(pumpUntil([&] { return has(pm::WM_CONTEXTMENU) && has(pm::WM_VSCROLL) && has(pm::WM_HELP) &&
                                     has(pm::WM_PAINT); }, 3000));
}

}  // namespace
