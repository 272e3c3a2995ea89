// Mail that the browser prepared, sent over SMTP through libcurl on a thread of its own.
// The load ends with the server's verdict; a mail that does not go is kept in a file so
// that nothing the user wrote is lost.
#include <curl/curl.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <mutex>
#include <string>
#include <vector>

#include "engine/view.h"
#include "platform/queue.h"

namespace engine {
namespace {

struct Outgoing {
  HWND hwnd;
  uint32_t load;
  std::string url;                    // smtp://host:port or smtps://host:port
  std::string from;                   // envelope sender, may be empty
  std::vector<std::string> recipients;
  std::string message;                // the whole message, lines ending in CR LF
  std::string keepFolder;
  size_t sent = 0;
  std::string lastAnswer;             // the server's last refusal
};

// An address fit for the envelope and the headers as it is: a mailbox whose local part is
// made of the characters SMTP takes unquoted, and a domain of letters, digits, "-" and ".".
// A blank, a control or an angle bracket could add a header or a command; a comment in
// brackets, a quote or a backslash would make the server read another address than the
// header names.
bool plainAddress(const std::string& a) {
  const size_t at = a.rfind('@');
  if (a.size() > 254 || at == std::string::npos || at == 0 || at + 1 == a.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char c = a[i];
    const bool taken = g_ascii_isalnum(c) || c >= 0x80 || c == '.' || c == '-' ||
                       (i < at && c && strchr("!#$%&'*+/=?^_`{|}~", c));
    if (!taken && i != at) return false;
  }
  return true;
}

// A header value on one line.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

bool isAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// A subject with other than ASCII characters as an encoded word of UTF-8.
std::string subjectHeader(const std::string& subject) {
  std::string line = oneLine(subject);
  if (isAscii(line) || !g_utf8_validate(line.c_str(), -1, nullptr)) return line;
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(line.data()), line.size());
  std::string out = std::string("=?UTF-8?B?") + b64 + "?=";
  g_free(b64);
  return out;
}

// The body with each line break (LF, CR LF, LF CR or CR alone) as one CR LF.
std::string crlfLines(const std::string& body, size_t* longest) {
  std::string out;
  size_t line = 0;
  *longest = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\r' || c == '\n') {
      if (i + 1 < body.size() && (body[i + 1] == '\r' || body[i + 1] == '\n') && body[i + 1] != c) ++i;
      out += "\r\n";
      line = 0;
    } else {
      out += c;
      *longest = std::max(*longest, ++line);
    }
  }
  return out;
}

std::string base64Lines(const std::string& text) {
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string all = b64, out;
  g_free(b64);
  for (size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\r\n";
  return out;
}

// The address that "Replyto=" at the start of the body names.
std::string replyToOf(const std::string& body) {
  const std::string key = "Replyto=";
  if (body.compare(0, key.size(), key) != 0) return "";
  size_t end = body.find_first_of("\r\n", key.size());
  return body.substr(key.size(), end == std::string::npos ? std::string::npos : end - key.size());
}

std::string messageOf(const PreparedMail& mail, const std::string& from, const std::string& replyTo) {
  GDateTime* now = g_date_time_new_now_local();
  gchar* date = g_date_time_format(now, "%a, %d %b %Y %H:%M:%S %z");
  g_date_time_unref(now);
  gchar* uuid = g_uuid_string_random();
  std::string m = std::string("Date: ") + date + "\r\n";
  m += "From: " + (from.empty() ? oneLine(mail.to) : from) + "\r\n";
  m += "To: " + oneLine(mail.to) + "\r\n";
  if (!replyTo.empty()) m += "Reply-To: " + replyTo + "\r\n";
  m += "Subject: " + subjectHeader(mail.subject) + "\r\n";
  m += std::string("Message-ID: <") + uuid + "@korvid>\r\n";
  m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n";
  g_free(date);
  g_free(uuid);
  size_t longest = 0;
  std::string body = crlfLines(mail.body, &longest);
  // SMTP carries lines of at most 998 characters; a longer one goes encoded.
  if (longest > 998) m += "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body);
  else m += "Content-Transfer-Encoding: 8bit\r\n\r\n" + body;
  return m;
}

std::string serverUrl(const std::string& server) {
  if (server.find("://") != std::string::npos) return server;
  return "smtp://" + server;
}

size_t readCb(char* buffer, size_t size, size_t count, void* data) {
  auto* out = static_cast<Outgoing*>(data);
  size_t n = std::min(size * count, out->message.size() - out->sent);
  memcpy(buffer, out->message.data() + out->sent, n);
  out->sent += n;
  return n;
}

// Keeps the server's last refusal (a reply of class 4 or 5), its answer to what failed.
int debugCb(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty() && (line[0] == '4' || line[0] == '5')) static_cast<Outgoing*>(user)->lastAnswer = line;
  return 0;
}

// The message in a file of its own, readable by the user alone; its name, or "" when it
// could not be written.
std::string keepMail(const Outgoing& out) {
  if (g_mkdir_with_parents(out.keepFolder.c_str(), 0700) != 0) return "";
  GDateTime* now = g_date_time_new_now_local();
  gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
  g_date_time_unref(now);
  std::string base = out.keepFolder + "/mail-" + stamp;
  g_free(stamp);
  for (int n = 0; n < 100; ++n) {
    std::string name = base + (n ? "-" + std::to_string(n) : "") + ".eml";
    int fd = g_open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return "";
    }
    bool ok = write(fd, out.message.data(), out.message.size()) == ssize_t(out.message.size());
    ok = close(fd) == 0 && ok;
    if (ok) return name;
    g_unlink(name.c_str());
    return "";
  }
  return "";
}

std::string failureText(const Outgoing& out, CURLcode rc, const char* error) {
  std::string why;
  if (!out.lastAnswer.empty()) why = "the server answered \"" + out.lastAnswer + "\"";
  else why = error[0] ? error : curl_easy_strerror(rc);
  std::string text = "The mail could not be sent: " + why + ".";
  std::string kept = keepMail(out);
  if (kept.empty()) return text + "\nIt could not be kept in a file either.";
  return named(text + "\nIt is kept in the file", kept);
}

gpointer sendThread(gpointer data) {
  auto* out = static_cast<Outgoing*>(data);
  CURL* curl = curl_easy_init();
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* rcpt = nullptr;
  for (const std::string& r : out->recipients) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
  CURLcode rc = CURLE_FAILED_INIT;
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, out->url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + out->from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readCb);
    curl_easy_setopt(curl, CURLOPT_READDATA, out);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugCb);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, out);
    rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
  }
  curl_slist_free_all(rcpt);
  auto* note = new EndNote{out->load, rc == CURLE_OK ? 0 : -1, ""};
  if (rc != CURLE_OK) note->error = failureText(*out, rc, error);
  if (!pm::postMsg(out->hwnd, WXM_MAILDONE, 0, reinterpret_cast<pm::MPARAM>(note))) delete note;
  delete out;
  return nullptr;
}

}  // namespace

void mailDone(View* v, const EndNote& note) {
  if (note.load == v->loadSerial && v->loading) endLoad(v, note.result, note.error);
  else if (!note.error.empty()) notifyOwner(v, WXM_ERROR, keepMessage(v, note.error));
}

void sendMailBySmtp(View* v, const PreparedMail& mail) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto* out = new Outgoing{v->hwnd, v->loadSerial, serverUrl(v->mailServer)};
  std::string replyTo = replyToOf(mail.body);
  if (!plainAddress(replyTo)) replyTo.clear();
  std::string own(v->network.email, strnlen(v->network.email, sizeof v->network.email));
  out->from = !replyTo.empty() ? replyTo : plainAddress(own) ? own : "";
  gchar** parts = g_strsplit(mail.to.c_str(), ",", -1);
  for (gchar** p = parts; *p; ++p) {
    std::string r = g_strstrip(*p);
    if (!r.empty()) out->recipients.push_back(r);
  }
  g_strfreev(parts);
  out->keepFolder = cacheFolder(v) + "/Unsent mail";
  out->message = messageOf(mail, out->from, replyTo);
  bool addressed = !out->recipients.empty();
  for (const std::string& r : out->recipients) addressed = addressed && plainAddress(r);
  if (!addressed) {
    std::string kept = keepMail(*out);
    std::string text = named("The mail cannot be sent to this address.", mail.to);
    endLoadLater(v, -1, kept.empty() ? text : text + "\n" + named("It is kept in the file", kept));
    delete out;
    return;
  }
  g_thread_unref(g_thread_new("korvid-mail", sendThread, out));
}

}  // namespace engine
