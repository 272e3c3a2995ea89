// A small HTTP server on 127.0.0.1 for the tests that load pages: fixed answers by path (or
// by the start of a path), slow answers sent in pieces, answers cut short, and a count of
// the requests each path received; over HTTPS with the certificate given.
#pragma once
#include <libsoup/soup.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct Answer {
  std::string mime = "text/html";
  std::string body;
  int status = 200;
  std::string location;    // a redirect when set
  int pieces = 0;          // sent in this many pieces, one every 100 ms
  // Cut short: the whole body's length is announced but only this many bytes are sent;
  // then the connection is closed (hangUp) or held open until the server goes.
  long sendOnly = -1;
  bool hangUp = false;
  bool gzip = false;       // sent compressed, with its coding named
  std::string disposition; // a Content-Disposition header when set
};

class TestServer {
 public:
  // certificate: HTTPS with it (and its key), else plain HTTP.
  explicit TestServer(GTlsCertificate* certificate = nullptr);
  int port() const { return port_; }
  ~TestServer();
  std::string url(const std::string& path) const { return base_ + path; }
  // A path that ends in "*" answers every path that begins with what is before it, unless
  // the path has an answer of its own.
  void set(const std::string& path, Answer a) { answers_[path] = std::move(a); }
  int hits(const std::string& path) const;
  std::string lastMethod(const std::string& path) const;
  std::string lastBody(const std::string& path) const;

 private:
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);
  void sendCut(SoupServerMessage* msg, const Answer& a);
  SoupServer* server_ = nullptr;
  std::vector<GIOStream*> held_;   // connections of answers that stall
  std::string base_;
  int port_ = 0;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::pair<std::string, std::string>> last_;
};

}  // namespace testsupport
