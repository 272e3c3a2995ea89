// A page refused for its certificate: the page of our own that shows what is wrong with
// the certificate, and the user's answer from it, going back or accepting that one
// certificate for that one host until the program ends.
#include <sys/random.h>

#include <cstring>

#include "engine/view.h"
#include "platform/queue.h"

namespace engine {
namespace {

// The scheme of the page's two answers. They reach the engine as the page's navigations
// and are never loaded.
constexpr const char* kAnswerScheme = "korvid-certificate:";

struct Problem {
  GTlsCertificateFlags flag;
  const char* text;
};
constexpr Problem kProblems[] = {
    {G_TLS_CERTIFICATE_UNKNOWN_CA, "The certificate's issuer is unknown: no authority this computer trusts has signed it."},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, "The certificate was made for another host name."},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, "The certificate is not valid yet."},
    {G_TLS_CERTIFICATE_EXPIRED, "The certificate has expired."},
    {G_TLS_CERTIFICATE_REVOKED, "The certificate has been revoked by its issuer."},
    {G_TLS_CERTIFICATE_INSECURE, "The certificate is signed with an insecure algorithm."},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, "The certificate could not be checked."},
};

std::string escapedHtml(const std::string& text) {
  char* e = g_markup_escape_text(text.c_str(), -1);
  std::string out = e;
  g_free(e);
  return out;
}

// A fresh secret of 128 bits in hexadecimal; empty when the system has no randomness to give.
std::string freshToken() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

std::string certificateName(GTlsCertificate* certificate, bool issuer) {
  char* name = issuer ? g_tls_certificate_get_issuer_name(certificate) : g_tls_certificate_get_subject_name(certificate);
  std::string out = name && *name ? name : "(none)";
  g_free(name);
  return out;
}

std::string certificateDate(GTlsCertificate* certificate, bool end) {
  GDateTime* when = end ? g_tls_certificate_get_not_valid_after(certificate)
                        : g_tls_certificate_get_not_valid_before(certificate);
  if (!when) return "(unknown)";
  char* text = g_date_time_format(when, "%Y-%m-%d %H:%M:%S UTC");
  std::string out = text ? text : "(unknown)";
  g_free(text);
  g_date_time_unref(when);
  return out;
}

// The hash over the certificate's DER form, in pairs of capital hex digits.
std::string certificateFingerprint(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (!der) return "(unknown)";
  char* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len);
  g_byte_array_unref(der);
  std::string out;
  for (size_t i = 0; hex && hex[i] && hex[i + 1]; i += 2) {
    if (!out.empty()) out += ':';
    out += {g_ascii_toupper(hex[i]), g_ascii_toupper(hex[i + 1])};
  }
  g_free(hex);
  return out;
}

std::string answerForm(const char* answer, const std::string& token, const std::string& label, bool first) {
  return std::string("<form action=\"") + kAnswerScheme + answer + "\"><input type=hidden name=token value=\"" +
         token + "\"><button" + (first ? " autofocus" : "") + ">" + label + "</button></form>";
}

std::string refusalPage(const Refusal& r) {
  const std::string host = escapedHtml(r.host);
  std::string reasons;
  for (const Problem& p : kProblems)
    if (r.errors & p.flag) reasons += std::string("<li>") + p.text + "</li>";
  if (reasons.empty()) reasons = std::string("<li>") + kProblems[std::size(kProblems) - 1].text + "</li>";
  auto row = [](const char* name, const std::string& value) {
    return std::string("<tr><th>") + name + "</th><td>" + escapedHtml(value) + "</td></tr>";
  };
  return "<!DOCTYPE html><html><head><meta charset=utf-8><title>Certificate problem: " + host +
         "</title><style>"
         "body{font-family:sans-serif;margin:2em auto;max-width:44em;padding:0 1em;color:#222;background:#fff}"
         "h1{font-size:1.4em;border-bottom:3px solid #a00;padding-bottom:.3em}"
         "#address{word-break:break-all;font-family:monospace}"
         "#reasons li{color:#a00;font-weight:bold;margin:.2em 0}"
         "table{border-collapse:collapse;margin:1em 0}th,td{text-align:left;vertical-align:top;padding:.25em .6em}"
         "th{white-space:nowrap;color:#555;font-weight:normal}td{word-break:break-all}"
         "#fingerprint{font-family:monospace}form{display:inline-block;margin:0 1em 0 0}"
         "button{font-size:1em;padding:.3em 1em}"
         "</style></head><body><h1>The certificate of " + host + " is not accepted</h1>"
         "<p>The page <span id=address>" + escapedHtml(r.uri) +
         "</span> was not loaded: its server's identity cannot be confirmed.</p><ul id=reasons>" + reasons +
         "</ul><table id=certificate>" + row("Subject", certificateName(r.certificate, false)) +
         row("Issuer", certificateName(r.certificate, true)) + row("Valid from", certificateDate(r.certificate, false)) +
         row("Valid until", certificateDate(r.certificate, true)) +
         "<tr><th>SHA-256 fingerprint</th><td id=fingerprint>" + certificateFingerprint(r.certificate) +
         "</td></tr></table><p>Accept this certificate only when you know it to be the right one, for example by "
         "its fingerprint. The exception holds for " + host +
         " and this certificate alone, and only until Korvid ends.</p>" +
         answerForm("back", r.token, "Go back", true) +
         answerForm("accept", r.token, "Accept this certificate for " + host, false) + "</body></html>";
}

std::string hostOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  return host;
}

// WebKit finishes the refused load right after this signal; the page follows once it has.
gboolean tlsErrorsCb(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                     gpointer data) {
  View* v = viewOfData(data);
  if (!v || !v->loading || v->diverted || !uri || !certificate) return FALSE;
  dropRefusal(v);
  Refusal& r = v->refusal;
  r.uri = uri;
  r.host = hostOf(uri);
  r.token = freshToken();
  if (r.host.empty() || r.token.empty()) {
    // Without a host or a secret no answer could be trusted: the load fails as WebKit says.
    dropRefusal(v);
    return FALSE;
  }
  r.certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
  r.errors = errors;
  r.back = v->shownPage;
  r.load = v->loadSerial;
  r.state = Refusal::Asked;
  pm::postMsg(v->hwnd, WXM_SHOWREFUSAL, v->loadSerial);
  return TRUE;
}

}  // namespace

void connectCertificateSignals(View* v) {
  g_signal_connect(v->web, "load-failed-with-tls-errors", G_CALLBACK(tlsErrorsCb), dataOf(v->hwnd));
}

void showRefusal(View* v, uint32_t load) {
  Refusal& r = v->refusal;
  if (r.state != Refusal::Asked || r.load != load || !v->loading || load != v->loadSerial) return;
  r.state = Refusal::Showing;
  const std::string page = refusalPage(r);
  webkit_web_view_load_alternate_html(v->web, page.c_str(), r.uri.c_str(), nullptr);
}

void dropRefusal(View* v) {
  g_clear_object(&v->refusal.certificate);
  v->refusal = Refusal{};
}

bool answersRefusal(const std::string& uri) {
  return g_ascii_strncasecmp(uri.c_str(), kAnswerScheme, strlen(kAnswerScheme)) == 0;
}

void answerRefusal(View* v, const std::string& uri) {
  Refusal& r = v->refusal;
  const char* shown = webkit_web_view_get_uri(v->web);
  // Only the refusal page shown knows the secret it was made with; the certificate and host
  // accepted are the ones kept here, never any the answer might name.
  if (r.state != Refusal::Shown || !shown || r.uri != shown) return;
  const std::string query = "?token=" + r.token;
  if (uri == std::string(kAnswerScheme) + "accept" + query) {
    webkit_web_context_allow_tls_certificate_for_host(v->context, r.certificate, r.host.c_str());
    keepPending(v, nullptr, r.uri, 0);
  } else if (uri == std::string(kAnswerScheme) + "back" + query) {
    keepPending(v, nullptr, r.back.empty() ? "about:blank" : r.back, 0);
  }
}

}  // namespace engine

using namespace engine;

extern "C" int32_t wxViewQueryTLS(HWND view) {
  View* v = viewOf(view);
  if (!v) return -1;
  // The refusal page is ours, whatever address it stands at.
  if (!v->web || v->refusal.state != Refusal::None) return 0;
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors{};
  return webkit_web_view_get_tls_info(v->web, &certificate, &errors) ? 1 : 0;
}
