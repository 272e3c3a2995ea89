// The page shown: text search, display options, visited links, the options records and
// the pointer moving over links.
#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

// Checks how the view treats a page already shown: searching it, changing its options, colouring
// its links and reporting the pointer. The tests call the view's functions and then ask the page
// itself through script(), which returns the result as JSON text, so strings come back in quotes.
// The find tests share one more piece of state, the position of the last match, which each step
// hands back to the engine. Changes that reach the page with a delay are awaited with pumpUntil().
class EnginePage : public EngineTest {};

// The text of the match selected, in the page or in its first frame.
constexpr const char* kSelected =
    "var s = getSelection(); if (!s.rangeCount && frames.length) s = frames[0].getSelection();"
    "return s.rangeCount ? s.toString() + '@' + s.anchorNode.parentNode.textContent : '';";

// Steps of the find dialog: each result with the match then selected, or the status.
class EngineFind : public EngineTest {
 protected:
  // From the top without a position, else on from the last match found.
  std::string step(const char* text, bool backward, bool fromTop = false) {
    WXTextPos pos{};
    // On failure last_ keeps its value, so the next step goes on from the last match found and not
    // from nowhere.
    if (wxViewFind(view, backward, fromTop ? nullptr : &last_, &pos, text) != 0)
      return "end " + std::to_string(wxViewQueryStatus(view));
    last_ = pos;
    std::string json = script(kSelected);
    // Cuts the quotes off the JSON string: from position 1, two characters fewer than the whole.
    return json.size() >= 2 ? json.substr(1, json.size() - 2) : json;
  }
  WXTextPos last_{};
};

TEST_F(EngineFind, WalksTheMatchesBothWaysAndReportsTheEnd) {
  ASSERT_EQ(load(fileUrl("find.html")), 0);
  // The three matches differ in case, which the search ignores.
  EXPECT_EQ(step("needle", false, true), "Needle@Needle one");
  EXPECT_EQ(step("needle", false), "needle@a needle two");
  EXPECT_EQ(step("needle", false), "NEEDLE@and NEEDLE three");
  // Status 9 means that the search ran out of matches in this direction; a text that is not in the
  // page at all gives 0 further down.
  EXPECT_EQ(step("needle", false), "end 9");
  // Reaching the end leaves the last match selected, and the step back from here gives the one
  // before it.
  EXPECT_EQ(script(kSelected), "\"NEEDLE@and NEEDLE three\"");
  EXPECT_EQ(step("needle", true), "needle@a needle two");
  EXPECT_EQ(step("needle", false), "NEEDLE@and NEEDLE three");
  EXPECT_EQ(step("needle", false), "end 9");
  // Backward from the bottom; a turn on the way goes back from the match shown.
  EXPECT_EQ(step("needle", true, true), "NEEDLE@and NEEDLE three");
  // A successful search also clears the status 9 left by the step before.
  EXPECT_EQ(wxViewQueryStatus(view), 0);
  EXPECT_EQ(step("needle", true), "needle@a needle two");
  EXPECT_EQ(step("needle", false), "NEEDLE@and NEEDLE three");
  EXPECT_EQ(step("needle", true), "needle@a needle two");
  EXPECT_EQ(step("needle", true), "Needle@Needle one");
  EXPECT_EQ(step("needle", true), "end 9");
  // Asking again at the end does not move the place: the next step forward gives the second match,
  // not the first.
  EXPECT_EQ(step("needle", true), "end 9");
  EXPECT_EQ(step("needle", false), "needle@a needle two");
  // Another text goes on from the match shown.
  EXPECT_EQ(step("needle", false, true), "Needle@Needle one");
  EXPECT_EQ(step("three", false), "three@and NEEDLE three");
  // Text the page does not hold ends at once, and is no end of the document.
  EXPECT_EQ(step("zebra", false, true), "end 0");
  EXPECT_EQ(step("zebra", true, true), "end 0");
  WXTextPos pos{};
  // An empty text is refused outright.
  EXPECT_EQ(wxViewFind(view, 0, nullptr, &pos, ""), -1);
  // A new page starts afresh.
  EXPECT_EQ(step("needle", false, true), "Needle@Needle one");
  ASSERT_EQ(load(fileUrl("find.html")), 0);
  // This step still passes the position of the first match on the old page. If it counted, the
  // second match would come next, so a load must make old positions void.
  EXPECT_EQ(step("needle", false), "Needle@Needle one");
}

// Text in frames is found after the page's own, both ways; a page of thousands of matches
// is walked one step at a time.
TEST_F(EngineFind, FindsTextInFramesAndOnLargePages) {
  server->set("/framed", Answer{"text/html", "<p>needle of the page</p>"
                                             "<iframe srcdoc='<p>first needle of the frame</p>"
                                             "<p>second needle of the frame</p>'></iframe>"});
  ASSERT_EQ(load(server->url("/framed")), 0);
  // The frame has a document of its own that may finish after the page, and a search before then
  // could miss its text.
  ASSERT_TRUE(pumpUntil([&] { return script("return frames[0].document.readyState;") == "\"complete\""; }, 3000));
  EXPECT_EQ(step("needle", false, true), "needle@needle of the page");
  // The selection has to leave the page when the match moves into the frame, otherwise kSelected
  // would go on returning the page's match.
  EXPECT_EQ(step("needle", false), "needle@first needle of the frame");
  EXPECT_EQ(step("needle", false), "needle@second needle of the frame");
  EXPECT_EQ(step("needle", false), "end 9");
  // Backward from the bottom begins in the frame, as its text comes after the page's.
  EXPECT_EQ(step("second", true, true), "second@second needle of the frame");
  EXPECT_EQ(step("first", false, true), "first@first needle of the frame");

  std::string big = "<title>big</title>";
  for (int i = 0; i < 5000; i++) big += "<span>needle " + std::to_string(i) + "</span> ";
  server->set("/big", Answer{"text/html", big});
  ASSERT_EQ(load(server->url("/big")), 0);
  EXPECT_EQ(step("needle", false, true), "needle@needle 0");
  // The first step found needle 0 and these 49 lead to needle 49, so the next one must give needle
  // 50. A step that skipped or repeated a match would shift the number.
  for (int i = 1; i < 50; i++) step("needle", false);
  EXPECT_EQ(step("needle", false), "needle@needle 50");
  EXPECT_EQ(step("needle", true, true), "needle@needle 4999");
  EXPECT_EQ(step("needle", true), "needle@needle 4998");
}

TEST_F(EnginePage, OptionRecordsKeepWhatWebKitDoesNotUse) {
  WXDisplayOpts d{};
  ASSERT_EQ(wxViewQueryDisplayOpts(view, &d, sizeof d), 0);
  EXPECT_STREQ(d.face, "Helvetica");
  // Mostly different numbers, so that fields mixed up on the way would show.
  d.preview = 7, d.gifPrecise = 8, d.gifSmeared = 9, d.preferInternal = 0, d.ignoreImageErrors = 11;
  ASSERT_EQ(wxViewSetDisplayOpts(view, &d, sizeof d), 0);
  WXDisplayOpts back{};
  ASSERT_EQ(wxViewQueryDisplayOpts(view, &back, sizeof back), 0);
  // Compares the whole record, so a field that the engine ignores but fails to keep is noticed
  // too.
  EXPECT_EQ(memcmp(&d, &back, sizeof d), 0);

  WXCacheOpts c{};
  ASSERT_EQ(wxViewQueryCacheOpts(view, &c, sizeof c), 0);
  c.keepImages = 0, c.pages = 77, c.images = 99;
  ASSERT_EQ(wxViewSetCacheOpts(view, &c, sizeof c), 0);
  WXCacheOpts cback{};
  ASSERT_EQ(wxViewQueryCacheOpts(view, &cback, sizeof cback), 0);
  EXPECT_EQ(memcmp(&c, &cback, sizeof c), 0);

  // Starts from zeros and not from a query, so the proxy flags are 0 until they are set by their
  // own call below.
  WXNetworkOpts n{};
  g_strlcpy(n.email, "me@example.test", sizeof n.email);
  g_strlcpy(n.newsServer, "news.example.test", sizeof n.newsServer);
  g_strlcpy(n.gateway, "proxy.example.test:8080", sizeof n.gateway);
  g_strlcpy(n.socks, "socks.example.test:1080", sizeof n.socks);
  ASSERT_EQ(wxViewSetNetworkOpts(view, &n, sizeof n), 0);
  WXNetworkOpts nback{};
  ASSERT_EQ(wxViewQueryNetworkOpts(view, &nback, sizeof nback), 0);
  EXPECT_EQ(memcmp(&n, &nback, sizeof n), 0);
  ASSERT_EQ(wxViewSetProxyFlags(view, WXPROXY_SOCKS), 0);
  ASSERT_EQ(wxViewQueryNetworkOpts(view, &nback, sizeof nback), 0);
  // The flags set by the separate call appear in the record as well; both ways lead to the same
  // value.
  EXPECT_EQ(nback.proxyFlags, static_cast<uint32_t>(WXPROXY_SOCKS));

  // Wrong sizes are refused, among them the other network layout.
  EXPECT_EQ(wxViewSetDisplayOpts(view, &d, 79), -1);
  EXPECT_EQ(wxViewQueryCacheOpts(view, &c, 271), -1);
  char big[5124] = {};
  EXPECT_EQ(wxViewSetNetworkOpts(view, big, sizeof big), -1);
  EXPECT_EQ(wxViewQueryNetworkOpts(view, big, sizeof big), -1);
}

TEST_F(EnginePage, DisplayOptionsChangeFaceSizeAndImages) {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 1, 0, 0, 0, 1, 8,
      6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89, 0, 0, 0, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0,
      0xF0, 0x1F, 0, 0x05, 0, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
      0x60, 0x82};
  server->set("/dot.png", Answer{"image/png", std::string(reinterpret_cast<const char*>(png), sizeof png)});
  // The same picture under a second address. Each half of the test has its own page and image, so
  // a cached copy from the first half cannot hide a missing request in the second.
  server->set("/dot2.png", Answer{"image/png", std::string(reinterpret_cast<const char*>(png), sizeof png)});
  // The first span takes the face from the options, the other two are fixed to monospace and
  // serif. All have the same text and size, so equal widths mean the same face was used.
  const std::string text = "<body><span id=s>The quick brown fox</span>"
                           "<span id=m style='font-family:monospace;font-size:var(--z)'>The quick brown fox</span>"
                           "<span id=r style='font-family:serif;font-size:var(--z)'>The quick brown fox</span>"
                           "<img id=i src='IMAGE'></body>";
  // Works on a copy of the text and puts the image's address in place of the five letters IMAGE.
  // The size goes into --z, which keeps the two reference spans as large as the body text.
  auto page = [&](const char* image, const char* size) {
    std::string t = text;
    t.replace(t.find("IMAGE"), 5, image);
    return "<style>:root{--z:" + std::string(size) + "}</style>" + t;
  };
  server->set("/text", Answer{"text/html", page("/dot.png", "24px")});
  server->set("/text2", Answer{"text/html", page("/dot2.png", "12px")});
  WXDisplayOpts d{};
  ASSERT_EQ(wxViewQueryDisplayOpts(view, &d, sizeof d), 0);
  g_strlcpy(d.face, "Courier", sizeof d.face);
  // Size 3 must come out as 24px and size 0, in the second half, as 12px; the pages pass the same
  // values for the reference spans.
  d.size = 3;
  d.loadImages = 0;
  ASSERT_EQ(wxViewSetDisplayOpts(view, &d, sizeof d), 0);
  ASSERT_EQ(load(server->url("/text")), 0);
  EXPECT_EQ(server->hits("/dot.png"), 0);
  // An image that was not loaded has no natural width; once loaded it is 1.
  EXPECT_EQ(script("return document.getElementById('i').naturalWidth;"), "0");
  EXPECT_EQ(script("return getComputedStyle(document.body).fontSize;"), "\"24px\"");
  EXPECT_EQ(script("return document.getElementById('s').offsetWidth == document.getElementById('m').offsetWidth;"),
            "true");
  d.loadImages = 1;
  // This name has to lead to the serif face, as Courier led to the monospace one.
  g_strlcpy(d.face, "Times Roman", sizeof d.face);
  d.size = 0;
  ASSERT_EQ(wxViewSetDisplayOpts(view, &d, sizeof d), 0);
  ASSERT_EQ(load(server->url("/text2")), 0);
  EXPECT_EQ(server->hits("/dot2.png"), 1);
  EXPECT_EQ(script("return document.getElementById('i').naturalWidth;"), "1");
  EXPECT_EQ(script("return getComputedStyle(document.body).fontSize;"), "\"12px\"");
  // The second comparison must be false. It shows that the faces really differ in width, without
  // which the equal widths would prove nothing.
  EXPECT_EQ(script("var w = id => document.getElementById(id).offsetWidth; return [w('s') == w('r'), w('s') == w('m')];"),
            "[true,false]");
}

TEST_F(EnginePage, VisitedLinksTakeTheVisitedColour) {
  // The second link has a fragment, but /b is marked without one: the part after # must not count
  // when links are compared with visited addresses.
  server->set("/list", Answer{"text/html", "<body><a id=a href='/a'>A</a> <a id=b href='/b#part'>B</a></body>"});
  WXDisplayOpts d{};
  ASSERT_EQ(wxViewQueryDisplayOpts(view, &d, sizeof d), 0);
  d.linkColor = WXCOLOR_BLUE;
  d.visitedColor = WXCOLOR_RED;
  ASSERT_EQ(wxViewSetDisplayOpts(view, &d, sizeof d), 0);
  // Marked before the page is loaded, so the colour has to be right from the start.
  ASSERT_EQ(wxViewSetVisited(view, server->url("/b").c_str(), 1), 0);
  ASSERT_EQ(load(server->url("/list")), 0);
  const char* colours = "return getComputedStyle(document.getElementById('a')).color + '|' + "
                        "getComputedStyle(document.getElementById('b')).color;";
  EXPECT_EQ(script(colours), "\"rgb(0, 0, 255)|rgb(255, 0, 0)\"");
  // A URL marked while the page is shown takes the colour at once.
  ASSERT_EQ(wxViewSetVisited(view, server->url("/a").c_str(), 1), 0);
  // The change reaches the shown page through the web process, so the colours are asked for
  // repeatedly for up to two seconds.
  EXPECT_TRUE(pumpUntil([&] { return script(colours) == "\"rgb(255, 0, 0)|rgb(255, 0, 0)\""; }, 2000));
}

TEST_F(EnginePage, PointerOverALinkIsReported) {
  ASSERT_EQ(load(fileUrl("page.html")), 0);
  GtkWidget* web = GTK_WIDGET(engine::viewOf(view)->web);
  GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
  // The event owns a reference to its window, and gdk_event_free drops it. Without the extra
  // reference here the widget would lose its own.
  ev->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(web)));
  ev->motion.x = 70;
  ev->motion.y = 30;
  // A real motion event names the pointer it came from, and code that handles events may ask for
  // it.
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  notes.clear();
  // Handed straight to GTK, so the test does not depend on where the real pointer is.
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  ASSERT_TRUE(pumpUntil([&] { return count(WXM_POINTERMOVED) > 0; }, 3000));
  pm::MPARAM pos = last(WXM_POINTERMOVED)->value;
  EXPECT_EQ(pm::short1FromMp(pos), 70);
  // GTK counts y from the top, the view's owner from the bottom. In a view 600 high, 30 from the
  // top becomes 600 - 1 - 30 = 569.
  EXPECT_EQ(pm::short2FromMp(pos), 600 - 1 - 30);
  WXLinkRef link{};
  // The reported position goes back in unchanged, so the message and the query must count from the
  // same corner.
  ASSERT_EQ(wxViewQueryLinkAt(view, pm::short1FromMp(pos), pm::short2FromMp(pos), &link), 0);
  char url[256];
  ASSERT_EQ(wxViewQueryLinkURL(view, &link, url, sizeof url), 0);
  EXPECT_EQ(std::string(url), fileUrl("second.html"));
}

TEST_F(EnginePage, VersionIsWebKits) {
  uint16_t v = wxQueryVersion();
  // The major version is in the high byte and the minor in the low one: 2.44 would be 2 * 256 + 44
  // = 556.
  EXPECT_EQ(v >> 8, static_cast<int>(webkit_get_major_version()));
  EXPECT_EQ(v & 0xFF, static_cast<int>(webkit_get_minor_version()));
}

}  // namespace

// A script's arguments reach it, and the call keeps no reference of them: the caller's
// own one is the last.
TEST_F(EnginePage, ScriptArgumentsReachThePageAndAreReleased) {
  ASSERT_EQ(load(fileUrl("find.html")), 0);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  // Each key becomes a variable in the script, here n with the value 41.
  g_variant_builder_add(&b, "{sv}", "n", g_variant_new_int32(41));
  // The builder returns a floating reference, and g_variant_ref adds a second one without sinking
  // it. The call can take over the floating one, and the other stays with the test to look at the
  // value afterwards.
  GVariant* args = g_variant_ref(g_variant_builder_end(&b));
  auto json = engine::runScript(engine::viewOf(view), "return n + 1;", args);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, "42");
  // Left floating, the reference handed over would never be dropped.
  EXPECT_FALSE(g_variant_is_floating(args));
  g_variant_unref(args);
}
