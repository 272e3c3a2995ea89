// Resources loading at once in the progress records, the engine's own cache folder,
// proxies, subframes that navigate by themselves, and failures of the connection.
#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

// Runs the engine's loads against small servers inside the test process and checks both what the
// view tells its owner and what the servers saw. Most tests prepare answers on the fixture's
// server, start a load, which returns 0 on success and -1 on failure, and then look through the
// collected notes or the servers' hit counts. The proxy tests load made-up host names that no name
// server knows, so a load that succeeds must have gone through the proxy. Options have to be set
// before the load they should affect.
class EngineNetwork : public EngineTest {};

TEST_F(EngineNetwork, ResourcesLoadingAtOnceFillTheThreadRecords) {
  std::string page = "<title>many</title><body>";
  for (int i = 0; i < 6; i++) {
    std::string path = "/res" + std::to_string(i) + ".js";
    server->set(path, Answer{"text/javascript", "//" + std::string(4000, ' '), 200, "", 5});
    page += "<script async src='" + path + "'></script>";
  }
  server->set("/many", Answer{"text/html", page + "</body>"});
  ASSERT_EQ(load(server->url("/many")), 0);
  // The largest number of records from 2 to 4 that were loading in one and the same progress note.
  // Adding up over several notes would also count scripts that loaded one after the other.
  int busiest = 0;
  bool completeSeen = false;
  for (auto& n : notes) {
    if (n.msg != WXM_PROGRESS) continue;
    int loading = 0;
    for (int i = 2; i < 5; i++) loading += n.progress[i].state == WXPS_LOADING;
    // Six scripts are more than the three records checked above can show at once, and the surplus
    // must not spill into records 5 to 9.
    for (int i = 5; i < 10; i++) EXPECT_EQ(n.progress[i].state, WXPS_NONE) << "record " << i;
    // Gathered over all notes, because a finished record may be taken by another script before the
    // last note.
    for (int i = 2; i < 5; i++) completeSeen |= n.progress[i].state == WXPS_COMPLETE;
    busiest = std::max(busiest, loading);
  }
  EXPECT_GE(busiest, 2);
  EXPECT_TRUE(completeSeen);
  EXPECT_EQ(last(WXM_PROGRESS)->progress[0].state, WXPS_COMPLETE);
}

TEST_F(EngineNetwork, WebsiteDataStaysInTheCacheFolder) {
  server->set("/cached", Answer{"text/html", "<title>c</title><script>localStorage.setItem('k','v')</script>"});
  ASSERT_EQ(load(server->url("/cached")), 0);
  EXPECT_TRUE(g_file_test((folder + "/cache/WebKitCache").c_str(), G_FILE_TEST_IS_DIR));
  // The folder may appear some time after the load has ended, so the test keeps the main loop
  // running for up to three seconds.
  EXPECT_TRUE(pumpUntil([&] { return g_file_test((folder + "/cache/WebKitData").c_str(), G_FILE_TEST_IS_DIR); },
                        3000));
}

TEST_F(EngineNetwork, GatewayCarriesTheLoadsWhenSet) {
  TestServer proxy;
  proxy.set("/page", Answer{"text/html", "<title>via proxy</title>"});
  WXNetworkOpts n{};
  // The record is set as a whole, so it is read first and one field changed; the others go back as
  // they were.
  ASSERT_EQ(wxViewQueryNetworkOpts(view, &n, sizeof n), 0);
  std::string gateway = proxy.url("").substr(strlen("http://"));
  g_strlcpy(n.gateway, gateway.c_str(), sizeof n.gateway);
  ASSERT_EQ(wxViewSetNetworkOpts(view, &n, sizeof n), 0);
  // The address alone does not switch the proxy on; the flag does.
  ASSERT_EQ(wxViewSetProxyFlags(view, WXPROXY_GATEWAY), 0);
  ASSERT_EQ(load("http://proxied.example.test/page"), 0);
  EXPECT_EQ(proxy.hits("/page"), 1);
  char title[256];
  wxViewQueryTitle(view, title, sizeof title);
  EXPECT_STREQ(title, "via proxy");
  // The gateway's address stays in the record. With the flag cleared the same load must fail, and
  // the proxy's count must stay at 1.
  ASSERT_EQ(wxViewSetProxyFlags(view, 0), 0);
  EXPECT_EQ(load("http://proxied.example.test/page"), -1);
  EXPECT_EQ(proxy.hits("/page"), 1);
}

TEST_F(EngineNetwork, SubframeLinksNavigateByThemselves) {
  server->set("/inner", Answer{"text/html", "<body style='margin:0'><a href='/inner2' style='display:block;"
                                            "width:300px;height:100px'>inner link</a></body>"});
  server->set("/inner2", Answer{"text/html", "<title>inner two</title>"});
  server->set("/outer", Answer{"text/html", "<title>outer</title><body style='margin:0'>"
                                            "<iframe src='/inner' style='border:0;width:400px;height:200px'>"
                                            "</iframe></body>"});
  ASSERT_EQ(load(server->url("/outer")), 0);
  ASSERT_TRUE(pumpUntil([&] { return server->hits("/inner") == 1; }, 3000));
  // The request for the frame has reached the server, but its answer still has to be parsed and
  // laid out before a click can meet the link.
  pumpFor(200);
  notes.clear();
  // Margins and border are zero in both documents, so the link covers 300 by 100 pixels from the
  // view's corner and (50, 50) lies inside it.
  click(50, 50);
  EXPECT_TRUE(pumpUntil([&] { return server->hits("/inner2") == 1; }, 3000));
  // The press is told, with the frame's link; there is nothing for the browser to follow.
  ASSERT_EQ(count(WXM_CLICKED), 1);
  EXPECT_EQ(last(WXM_CLICKED)->click.kind, WXCLICK_NOFOLLOW);
  EXPECT_EQ(count(WXM_FOLLOWPENDING), 0);
  char url[256];
  wxViewQueryURL(view, url, sizeof url);
  // The view's address is that of the outer page, although the frame now shows another document.
  EXPECT_EQ(std::string(url), server->url("/outer"));
}

// A SOCKS 5 server without authentication that records the host asked for and connects
// every request to the test server.
struct Socks {
  // Each connection is served on a worker thread, four at most. The handler blocks in reads and in
  // poll, which would stop the engine if it ran on the thread that pumps the main loop.
  GSocketService* service = g_threaded_socket_service_new(4);
  int port = 0;
  int target = 0;
  GMutex lock;
  std::string asked;

  Socks(int targetPort) : target(targetPort) {
    g_mutex_init(&lock);
    GInetAddress* lo = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port; the address handed back in bound tells which one.
    GSocketAddress* sa = g_inet_socket_address_new(lo, 0);
    GSocketAddress* bound = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(service), sa, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                  nullptr, &bound, nullptr);
    port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_signal_connect(service, "run", G_CALLBACK(runCb), this);
    g_object_unref(bound);
    g_object_unref(sa);
    g_object_unref(lo);
  }
  ~Socks() {
    g_socket_service_stop(service);
    g_socket_listener_close(G_SOCKET_LISTENER(service));
    g_object_unref(service);
    g_mutex_clear(&lock);
  }
  // Returns a copy made under the lock, since a worker thread may be writing the name.
  std::string host() {
    g_mutex_lock(&lock);
    std::string h = asked;
    g_mutex_unlock(&lock);
    return h;
  }

  static bool readAll(GSocket* s, guint8* buf, gsize n) {
    return g_socket_receive(s, reinterpret_cast<gchar*>(buf), n, nullptr, nullptr) == static_cast<gssize>(n);
  }
  static gboolean runCb(GThreadedSocketService*, GSocketConnection* client, GObject*, gpointer self) {
    auto* socks = static_cast<Socks*>(self);
    GSocket* c = g_socket_connection_get_socket(client);
    guint8 b[300];
    // The greeting is a version byte, a count and that many method bytes. The count is at most
    // 255, so with the two bytes before it the greeting fits into b.
    if (!readAll(c, b, 2) || !readAll(c, b + 2, b[1])) return TRUE;
    g_socket_send(c, "\x05\x00", 2, nullptr, nullptr);
    // Version, command, a reserved byte, the address type and the first byte of the address, which
    // for a host name is its length.
    if (!readAll(c, b, 5)) return TRUE;
    std::string host;
    if (b[3] == 3) {
      guint8 len = b[4];
      // The rest is the name and two bytes of port. With the longest name, 255 bytes, this ends at
      // 5 + 257 = 262, within the 300 of b.
      if (!readAll(c, b + 5, len + 2u)) return TRUE;
      host.assign(reinterpret_cast<char*>(b + 5), len);
    } else if (!readAll(c, b + 5, 5)) {
      return TRUE;
    }
    g_mutex_lock(&socks->lock);
    socks->asked = host;
    g_mutex_unlock(&socks->lock);
    GSocketClient* connector = g_socket_client_new();
    // The host asked for is not looked up; it is a made-up name, and the test server stands in for
    // it.
    GSocketConnection* up = g_socket_client_connect_to_host(connector, "127.0.0.1", socks->target, nullptr, nullptr);
    g_object_unref(connector);
    if (!up) return TRUE;
    // The reply contains zero bytes, so its length is given and not measured.
    g_socket_send(c, "\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10, nullptr, nullptr);
    GSocket* u = g_socket_connection_get_socket(up);
    GPollFD fds[2] = {{g_socket_get_fd(c), G_IO_IN, 0}, {g_socket_get_fd(u), G_IO_IN, 0}};
    // Passes bytes both ways until one side closes, a transfer fails or nothing arrives for five
    // seconds.
    for (bool open = true; open && g_poll(fds, 2, 5000) > 0;) {
      for (int i = 0; i < 2 && open; i++) {
        if (!fds[i].revents) continue;
        gchar data[4096];
        gssize n = g_socket_receive(i == 0 ? c : u, data, sizeof data, nullptr, nullptr);
        open = n > 0 && g_socket_send(i == 0 ? u : c, data, n, nullptr, nullptr) == n;
      }
    }
    g_object_unref(up);
    return TRUE;
  }
};

TEST_F(EngineNetwork, SocksServerCarriesTheLoadsWhenSet) {
  server->set("/socks", Answer{"text/html", "<title>via socks</title>"});
  int port = std::stoi(server->url("").substr(strlen("http://127.0.0.1:")));
  Socks socks(port);
  WXNetworkOpts n{};
  ASSERT_EQ(wxViewQueryNetworkOpts(view, &n, sizeof n), 0);
  g_strlcpy(n.socks, ("127.0.0.1:" + std::to_string(socks.port)).c_str(), sizeof n.socks);
  ASSERT_EQ(wxViewSetNetworkOpts(view, &n, sizeof n), 0);
  ASSERT_EQ(wxViewSetProxyFlags(view, WXPROXY_SOCKS), 0);
  ASSERT_EQ(load("http://socks.example.test/socks"), 0);
  EXPECT_EQ(server->hits("/socks"), 1);
  // The name must reach the proxy unresolved.
  EXPECT_EQ(socks.host(), "socks.example.test");
}

// A server that accepts a connection and drops it without an answer.
gboolean dropCb(GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return TRUE;
}

TEST_F(EngineNetwork, DroppedConnectionAndUnknownHostFail) {
  // This service is not threaded: dropCb runs from the main loop, while the test waits for its
  // load.
  GSocketService* service = g_socket_service_new();
  GInetAddress* lo = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* sa = g_inet_socket_address_new(lo, 0);
  GSocketAddress* bound = nullptr;
  ASSERT_TRUE(g_socket_listener_add_address(G_SOCKET_LISTENER(service), sa, G_SOCKET_TYPE_STREAM,
                                            G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr));
  g_signal_connect(service, "incoming", G_CALLBACK(dropCb), nullptr);
  int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  // Names under .invalid are reserved and do not resolve. Both list entries must be std::string
  // for the list's type to be deduced.
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(port) + "/", std::string("http://nowhere.invalid/")}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(load(url), -1);
    // One message for each failure, in the second round too.
    EXPECT_EQ(count(WXM_ERROR), 1);
  }
  g_socket_service_stop(service);
  g_object_unref(bound);
  g_object_unref(sa);
  g_object_unref(lo);
  g_object_unref(service);
}

}  // namespace
