// The tests' HTTP server on libsoup.
#include "support/server.h"

#include <string_view>

namespace testsupport {
namespace {

// Serves the tests' requests through libsoup: one handler takes every path, records its count,
// method and body, then picks the answer set for it. Plain, redirected and compressed answers are
// finished inside the handler. An answer in pieces is paused and passed to a Trickle, which a 100
// ms timer feeds and frees, while a cut answer is written by hand on the connection. No thread is
// started here, so the main loop must run for a request to be answered.
struct Trickle {
  SoupServerMessage* msg;
  std::string body;
  size_t sent = 0, piece = 0;
  bool gone = false;
};

// The timer owns t and frees it here alone, after the last piece or on the first tick after the
// client has gone.
gboolean trickleCb(gpointer data) {
  auto* t = static_cast<Trickle*>(data);
  if (!t->gone) {
    size_t n = std::min(t->piece, t->body.size() - t->sent);
    soup_message_body_append(soup_server_message_get_response_body(t->msg), SOUP_MEMORY_COPY,
                             t->body.data() + t->sent, n);
    t->sent += n;
    if (t->sent >= t->body.size()) soup_message_body_complete(soup_server_message_get_response_body(t->msg));
    soup_server_message_unpause(t->msg);
    if (t->sent < t->body.size()) return G_SOURCE_CONTINUE;
  }
  // The handler is disconnected first: a later "disconnected" would hand goneCb a deleted t, and
  // the message may not outlive the unref.
  g_signal_handlers_disconnect_by_data(t->msg, t);
  g_object_unref(t->msg);
  delete t;
  return G_SOURCE_REMOVE;
}

// Only sets the flag, because the timer still holds the pointer and will use it on its next tick.
void goneCb(SoupServerMessage*, gpointer data) { static_cast<Trickle*>(data)->gone = true; }

}  // namespace

TestServer::TestServer(GTlsCertificate* certificate) {
  server_ = soup_server_new("tls-certificate", certificate, nullptr);
  soup_server_add_handler(server_, nullptr, handle, this, nullptr);
  GInetAddress* lo = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system choose a free port, which is then read back from the listening address
  // to build base_.
  GSocketAddress* sa = g_inet_socket_address_new(lo, 0);
  soup_server_listen(server_, sa, certificate ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0), nullptr);
  GSList* uris = soup_server_get_uris(server_);
  port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  base_ = std::string(certificate ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  g_object_unref(sa);
  g_object_unref(lo);
}

TestServer::~TestServer() {
  // These connections were taken from libsoup, so disconnecting the server would not close them.
  for (GIOStream* io : held_) {
    g_io_stream_close(io, nullptr, nullptr);
    g_object_unref(io);
  }
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

int TestServer::hits(const std::string& path) const {
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

std::string TestServer::lastMethod(const std::string& path) const {
  auto it = last_.find(path);
  return it == last_.end() ? "" : it->second.first;
}

std::string TestServer::lastBody(const std::string& path) const {
  auto it = last_.find(path);
  return it == last_.end() ? "" : it->second.second;
}

void TestServer::handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
  auto* s = static_cast<TestServer*>(self);
  s->hits_[path]++;
  SoupMessageBody* request = soup_server_message_get_request_body(msg);
  // Recorded before the lookup, so a path that ends in the 404 still has its hits, method and
  // body.
  s->last_[path] = {soup_server_message_get_method(msg),
                    request && request->data ? std::string(request->data, request->length) : ""};
  auto it = s->answers_.find(path);
  // Runs only when no exact entry was found; the first match in the map's order wins. With "/a*"
  // and "/a/b*" set, "/a/b/c" gets the answer of "/a*", as '*' sorts before '/'.
  for (auto a = s->answers_.begin(); it == s->answers_.end() && a != s->answers_.end(); ++a)
    if (a->first.ends_with('*') && std::string_view(path).starts_with(std::string_view(a->first).substr(0, a->first.size() - 1)))
      it = a;
  if (it == s->answers_.end()) {
    soup_server_message_set_status(msg, 404, nullptr);
    soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_COPY, "<h1>Not here</h1>", 17);
    return;
  }
  const Answer& a = it->second;
  if (!a.location.empty()) {
    soup_server_message_set_redirect(msg, a.status, a.location.c_str());
    return;
  }
  // Zero counts as cut too: the headers go out and no body. Redirects and cut answers return
  // before the disposition header is added.
  if (a.sendOnly >= 0) {
    s->sendCut(msg, a);
    return;
  }
  soup_server_message_set_status(msg, a.status, nullptr);
  if (!a.disposition.empty())
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "Content-Disposition",
                                a.disposition.c_str());
  if (a.gzip) {
    GConverter* gz = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1));
    // The spare 1024 bytes leave room for the gzip framing when a short body does not shrink, so
    // one convert call can take it whole.
    std::string out(a.body.size() + 1024, '\0');
    gsize read = 0, written = 0;
    g_converter_convert(gz, a.body.data(), a.body.size(), out.data(), out.size(), G_CONVERTER_INPUT_AT_END, &read,
                        &written, nullptr);
    g_object_unref(gz);
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "Content-Encoding", "gzip");
    soup_server_message_set_response(msg, a.mime.c_str(), SOUP_MEMORY_COPY, out.data(), written);
    return;
  }
  if (a.pieces <= 0) {
    soup_server_message_set_response(msg, a.mime.c_str(), SOUP_MEMORY_COPY, a.body.data(), a.body.size());
    return;
  }
  SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
  soup_message_headers_set_content_type(h, a.mime.c_str(), nullptr);
  soup_message_headers_set_content_length(h, static_cast<goffset>(a.body.size()));
  soup_server_message_pause(msg);
  // The piece size is rounded up so that no remainder needs an extra piece: 10 bytes in 3 pieces
  // gives (10 + 2) / 3 = 4, sent as 4, 4 and 2.
  auto* t = new Trickle{SOUP_SERVER_MESSAGE(g_object_ref(msg)), a.body, 0,
                        (a.body.size() + a.pieces - 1) / a.pieces};
  g_signal_connect(msg, "disconnected", G_CALLBACK(goneCb), t);
  g_timeout_add(100, trickleCb, t);
}

// The connection is taken from libsoup, which would not send less than it announced.
void TestServer::sendCut(SoupServerMessage* msg, const Answer& a) {
  GIOStream* io = soup_server_message_steal_connection(msg);
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + soup_status_get_phrase(a.status) +
                     "\r\nContent-Type: " + a.mime + "\r\nContent-Length: " + std::to_string(a.body.size()) +
                     "\r\nConnection: close\r\n\r\n" +
                     a.body.substr(0, static_cast<size_t>(a.sendOnly));
  g_output_stream_write_all(g_io_stream_get_output_stream(io), head.data(), head.size(), nullptr, nullptr, nullptr);
  g_output_stream_flush(g_io_stream_get_output_stream(io), nullptr, nullptr);
  if (a.hangUp) {
    g_io_stream_close(io, nullptr, nullptr);
    g_object_unref(io);
  } else {
    held_.push_back(io);
  }
}

}  // namespace testsupport
