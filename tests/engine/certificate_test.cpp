// Pages refused for their certificate: our page about the refusal, going back from it, and
// the exception it grants for one certificate and one host, against HTTPS servers with
// certificates made here.
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <ctime>

#include "engine/fixture.h"
#include "support/pump.h"

using namespace testsupport;

namespace {

constexpr time_t kDay = 24 * 60 * 60;
// The organisation holds markup, which the page must show as text.
constexpr const char* kOrganisation = "<i>Test & Co</i>";

struct Certificate {
  GTlsCertificate* tls = nullptr;
  std::string fingerprint;   // SHA-256 of the DER form as GnuTLS has it, "AB:CD:..."
  time_t from = 0, until = 0;
  ~Certificate() {
    if (tls) g_object_unref(tls);
  }
};

std::string pemText(gnutls_datum_t& d) {
  std::string out(reinterpret_cast<const char*>(d.data), d.size);
  gnutls_free(d.data);
  return out;
}

// A self-signed certificate for 127.0.0.1, valid from `from` days to `until` days from now.
bool makeCertificate(Certificate& c, int from, int until) {
  gnutls_x509_privkey_t key = nullptr;
  gnutls_x509_crt_t crt = nullptr;
  const time_t now = time(nullptr);
  c.from = now + from * kDay;
  c.until = now + until * kDay;
  static unsigned char serial = 0;
  const unsigned char serialBytes[] = {1, ++serial};
  const unsigned char loopback[] = {127, 0, 0, 1};
  const char* cn = "Korvid test server";
  gnutls_datum_t keyPem{}, crtPem{};
  unsigned char digest[32];
  size_t digestSize = sizeof digest;
  bool ok = gnutls_x509_privkey_init(&key) == 0 && gnutls_x509_crt_init(&crt) == 0 &&
            gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0) == 0 &&
            gnutls_x509_crt_set_version(crt, 3) == 0 && gnutls_x509_crt_set_serial(crt, serialBytes, 2) == 0 &&
            gnutls_x509_crt_set_activation_time(crt, c.from) == 0 &&
            gnutls_x509_crt_set_expiration_time(crt, c.until) == 0 &&
            gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn, strlen(cn)) == 0 &&
            gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_ORGANIZATION_NAME, 0, kOrganisation,
                                          strlen(kOrganisation)) == 0 &&
            gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, loopback, 4, GNUTLS_FSAN_SET) == 0 &&
            gnutls_x509_crt_set_key(crt, key) == 0 &&
            gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0) == 0 &&
            gnutls_x509_crt_get_fingerprint(crt, GNUTLS_DIG_SHA256, digest, &digestSize) == 0 &&
            gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &crtPem) == 0 &&
            gnutls_x509_privkey_export2_pkcs8(key, GNUTLS_X509_FMT_PEM, nullptr, GNUTLS_PKCS_PLAIN, &keyPem) == 0;
  if (ok) {
    const std::string pem = pemText(crtPem) + pemText(keyPem);
    c.tls = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr);
    char hex[4];
    for (size_t i = 0; i < digestSize; i++) {
      snprintf(hex, sizeof hex, "%02X", digest[i]);
      c.fingerprint += (i ? ":" : "") + std::string(hex);
    }
  }
  if (crt) gnutls_x509_crt_deinit(crt);
  if (key) gnutls_x509_privkey_deinit(key);
  return ok && c.tls;
}

std::string utc(time_t t) {
  char text[64];
  struct tm tm;
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", gmtime_r(&t, &tm));
  return text;
}

class EngineCertificate : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(makeCertificate(good, -1, 30));
  }
  // The refused load ends failed, with our page instead of a message.
  void expectRefused(const std::string& url) {
    int result = load(url);
    // GLib now and then ends a connection to "localhost", which it tries at ::1 and at
    // 127.0.0.1, as cancelled before the certificate is looked at; with or without the
    // refusal page, that end tells nothing about the certificate, and the load is asked again.
    if (result == -1 && last(WXM_ERROR) && last(WXM_ERROR)->text.starts_with("Operation was cancelled"))
      result = load(url);
    ASSERT_EQ(result, -1);
    EXPECT_EQ(count(WXM_ERROR), 0) << (last(WXM_ERROR) ? last(WXM_ERROR)->text : "");
    char shown[256];
    ASSERT_EQ(wxViewQueryURL(view, shown, sizeof shown), 0);
    EXPECT_EQ(shown, url);
    EXPECT_EQ(script("return document.querySelectorAll('form[action^=\"korvid-certificate:\"]').length"), "2");
    EXPECT_EQ(wxViewQueryTLS(view), 0);
  }
  // The user's click on the page's button of that answer.
  void answer(const char* which) {
    std::string find = std::string("var b = document.querySelector('form[action=\"korvid-certificate:") + which +
                       "\"] button'); b.scrollIntoView(); var r = b.getBoundingClientRect();"
                       "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];";
    std::string at = script(find.c_str());
    int x = -1, y = -1;
    ASSERT_EQ(sscanf(at.c_str(), "[%d,%d]", &x, &y), 2) << at;
    notes.clear();
    click(x, y);
  }
  // The address of the navigation that the answer made pending, loaded as the browser does.
  int followPending(std::string* url) {
    if (!pumpUntil([&] { return count(WXM_FOLLOWPENDING) == 1; }, 5000)) return 97;
    char pending[256] = "";
    WXLoadRequest req{};
    if (wxViewQueryLinkURL(view, WXLINK_PENDING, pending, sizeof pending) != 0 ||
        wxViewQueryLinkRequest(view, WXLINK_PENDING, &req, sizeof req) != 0)
      return 96;
    *url = pending;
    return load(pending, 1, &req);
  }
  Certificate good;
};

TEST_F(EngineCertificate, RefusalPageNamesEveryProblemAndTheCertificate) {
  Certificate expired, early;
  ASSERT_TRUE(makeCertificate(expired, -30, -1));
  ASSERT_TRUE(makeCertificate(early, 1, 30));
  const struct Case {
    const char* name;
    Certificate* certificate;
    bool otherHost;
    std::vector<const char*> reasons;
  } cases[] = {
      {"self-signed", &good, false, {"issuer is unknown"}},
      {"other host name", &good, true, {"issuer is unknown", "another host name"}},
      {"expired", &expired, false, {"issuer is unknown", "has expired"}},
      {"not yet valid", &early, false, {"issuer is unknown", "not valid yet"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer https(c.certificate->tls);
    https.set("/", Answer{"text/html", "<title>secret</title>"});
    const std::string url = c.otherHost ? "https://localhost:" + std::to_string(https.port()) + "/" : https.url("/");
    expectRefused(url);
    EXPECT_EQ(https.hits("/"), 0);
    EXPECT_EQ(script("return document.querySelectorAll('#reasons li').length"), std::to_string(c.reasons.size()));
    for (const char* reason : c.reasons)
      EXPECT_EQ(script(("return [...document.querySelectorAll('#reasons li')].some(e => e.textContent.includes('" +
                         std::string(reason) + "'))").c_str()),
                "true")
          << reason;
    EXPECT_EQ(script("return document.getElementById('fingerprint').textContent"), "\"" + c.certificate->fingerprint + "\"");
    const std::string dates = "return [...document.querySelectorAll('#certificate td')].map(e => e.textContent)"
                              ".slice(2, 4).join('|')";
    EXPECT_EQ(script(dates.c_str()), "\"" + utc(c.certificate->from) + "|" + utc(c.certificate->until) + "\"");
    // Subject and issuer, the same for a certificate that signed itself, shown as text.
    EXPECT_EQ(script("var d = [...document.querySelectorAll('#certificate td')].map(e => e.textContent);"
                     "return d[0] === d[1] && d[0].includes('Test & Co') && d[0].includes('Korvid test server')"
                     " && d[0].includes('<') && !document.querySelector('#certificate i')"),
              "true");
  }
}

TEST_F(EngineCertificate, AcceptingLoadsThePageForThatCertificateAndHostAlone) {
  TestServer https(good.tls);
  https.set("/", Answer{"text/html", "<title>secret</title>"});
  expectRefused(https.url("/"));
  answer("accept");
  std::string url;
  ASSERT_EQ(followPending(&url), 0);
  EXPECT_EQ(url, https.url("/"));
  EXPECT_EQ(https.hits("/"), 1);
  char title[256];
  wxViewQueryTitle(view, title, sizeof title);
  EXPECT_STREQ(title, "secret");
  EXPECT_EQ(wxViewQueryTLS(view), 1);
  // The same certificate under another name of the host, and another certificate at the
  // same host, are refused as before.
  TestServer sameCertificate(good.tls);
  sameCertificate.set("/", Answer{"text/html", "<title>same</title>"});
  expectRefused("https://localhost:" + std::to_string(sameCertificate.port()) + "/");
  Certificate other;
  ASSERT_TRUE(makeCertificate(other, -1, 30));
  TestServer otherCertificate(other.tls);
  otherCertificate.set("/", Answer{"text/html", "<title>other</title>"});
  expectRefused(otherCertificate.url("/"));
  EXPECT_EQ(sameCertificate.hits("/") + otherCertificate.hits("/"), 0);
  // The accepted one still loads, and a page over plain HTTP is no TLS page.
  ASSERT_EQ(load(https.url("/")), 0);
  EXPECT_EQ(wxViewQueryTLS(view), 1);
  server->set("/plain", Answer{"text/html", "<title>plain</title>"});
  ASSERT_EQ(load(server->url("/plain")), 0);
  EXPECT_EQ(wxViewQueryTLS(view), 0);
}

TEST_F(EngineCertificate, GoingBackShowsThePageBefore) {
  server->set("/before", Answer{"text/html", "<title>before</title>"});
  ASSERT_EQ(load(server->url("/before")), 0);
  TestServer https(good.tls);
  https.set("/", Answer{"text/html", "<title>secret</title>"});
  // Refused twice in a row, the second time as a reload of the refusal page: going back
  // still leads to the page before both.
  expectRefused(https.url("/"));
  ASSERT_EQ(load(https.url("/"), 1), -1);
  EXPECT_EQ(count(WXM_ERROR), 0);
  answer("back");
  std::string url;
  ASSERT_EQ(followPending(&url), 0);
  EXPECT_EQ(url, server->url("/before"));
  char title[256];
  wxViewQueryTitle(view, title, sizeof title);
  EXPECT_STREQ(title, "before");
  EXPECT_EQ(https.hits("/"), 0);
  expectRefused(https.url("/"));
}

// Answers that do not carry the secret of the refusal page shown accept nothing, whatever
// they name.
TEST_F(EngineCertificate, ForgedAnswersAcceptNothing) {
  TestServer https(good.tls);
  https.set("/", Answer{"text/html", "<title>secret</title>"});
  const struct Case {
    const char* name;
    const char* script;   // changes the Accept form before the click
  } cases[] = {
      {"another token", "document.querySelector('form[action$=accept] input').value = '0'.repeat(32); return 0;"},
      {"another host", "var i = document.createElement('input'); i.type = 'hidden'; i.name = 'host';"
                       "i.value = 'localhost'; document.querySelector('form[action$=accept]').append(i); return 0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(https.url("/"));
    script(c.script);
    answer("accept");
    pumpFor(500);
    EXPECT_EQ(count(WXM_FOLLOWPENDING), 0);
    expectRefused(https.url("/"));
  }
  // The right token from another page: the refusal it belonged to has gone with its page.
  std::string token = script("return document.querySelector('form[action$=accept] input').value");
  server->set("/copy", Answer{"text/html", "<body style='margin:0'><form action='korvid-certificate:accept'>"
                                           "<input type=hidden name=token value=" + token + ">"
                                           "<button style='position:absolute;left:0;top:0;width:200px;height:80px'>"
                                           "Go</button></form></body>"});
  ASSERT_EQ(load(server->url("/copy")), 0);
  notes.clear();
  click(50, 40);
  pumpFor(500);
  EXPECT_EQ(count(WXM_FOLLOWPENDING), 0);
  expectRefused(https.url("/"));
}

}  // namespace
