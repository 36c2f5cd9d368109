// The watch of the server's certificate where libcurl runs on the OpenSSL linked into the program: a
// hook on each TLS context libcurl makes records the certificate the server presents and the first
// verdict of OpenSSL's check of its chain, and refuses a certificate not issued for the host by its
// alternative names, before the handshake ends and so before any byte of the request is sent.
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>

#include "http/certificate_names.h"
#include "http/ip_address.h"
#include "http/peer_check.h"
#include "time/local_time.h"

namespace korvane::http {

struct PeerFacts {
  bool started = false;  // a TLS context was made for a connection
  std::string host;      // of the connection being set up, as its URL names it
  bool seen = false;
  CertificateNames leaf;
  int leafTime = 0;  // the leaf's dates against the clock: -1 not yet valid, 1 expired, 0 valid
  std::string leafNotBefore, leafNotAfter;
  int firstError = X509_V_OK;  // OpenSSL's first verdict against the chain
  int errorTime = 0;           // the dates of the certificate of that verdict, as leafTime
  std::string errorNotBefore, errorNotAfter;
  bool hostRefused = false;
  std::string firstRecord;  // the header of the first record the server sent (5 bytes)
};

namespace {

// The index under which a TLS context made for a transfer holds its facts.
int factsIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// "2026-12-18T07:00:00Z", as the certificate's dates are shown.
std::string utcText(const ASN1_TIME* when) {
  std::tm fields{};
  if (when == nullptr || ASN1_TIME_to_tm(when, &fields) != 1) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

// -1 before the certificate's first day, 1 after its last, 0 within.
int timeState(const X509* cert) {
  if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0) return -1;
  if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0) return 1;
  return 0;
}

CertificateNames namesOf(X509* cert) {
  CertificateNames names;
  int critical = 0;
  auto* alternatives =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, &critical, nullptr));
  if (alternatives != nullptr) {
    names.hasSanExtension = true;
    for (int i = 0; i < sk_GENERAL_NAME_num(alternatives); ++i) {
      const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
      if (name->type == GEN_DNS) {
        const ASN1_IA5STRING* dns = name->d.dNSName;
        names.dnsNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                                    static_cast<std::size_t>(ASN1_STRING_length(dns)));
      } else if (name->type == GEN_IPADD) {
        names.addresses.push_back(
            ipAddressText(ASN1_STRING_get0_data(name->d.iPAddress),
                          static_cast<std::size_t>(ASN1_STRING_length(name->d.iPAddress))));
      }
    }
    GENERAL_NAMES_free(alternatives);
  }
  const X509_NAME* subject = X509_get_subject_name(cert);
  const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (at >= 0) {
    const ASN1_STRING* cn = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
    names.commonName.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(cn)),
                            static_cast<std::size_t>(ASN1_STRING_length(cn)));
  }
  return names;
}

int onVerify(int ok, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* facts = ssl != nullptr
                    ? static_cast<PeerFacts*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), factsIndex()))
                    : nullptr;
  if (facts == nullptr) return ok;
  if (!facts->seen) {
    if (X509* leaf = X509_STORE_CTX_get0_cert(store)) {
      facts->seen = true;
      facts->leaf = namesOf(leaf);
      facts->leafTime = timeState(leaf);
      facts->leafNotBefore = utcText(X509_get0_notBefore(leaf));
      facts->leafNotAfter = utcText(X509_get0_notAfter(leaf));
    }
  }
  if (!ok) {
    if (facts->firstError == X509_V_OK) {
      facts->firstError = X509_STORE_CTX_get_error(store);
      if (X509* cert = X509_STORE_CTX_get_current_cert(store)) {
        facts->errorTime = timeState(cert);
        facts->errorNotBefore = utcText(X509_get0_notBefore(cert));
        facts->errorNotAfter = utcText(X509_get0_notAfter(cert));
      }
    }
    return 0;
  }
  // The chain holds; the leaf, checked last, must be for the host by its alternative names.
  // (Without the host, which libcurl always gives, its own check of the names stands alone.)
  if (X509_STORE_CTX_get_error_depth(store) == 0 && facts->seen && !facts->host.empty() &&
      !certificateFits(facts->leaf, facts->host)) {
    facts->hostRefused = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
    return 0;
  }
  return ok;
}

// Keeps the header of the first record received, whatever it holds: a server that answers in plain
// HTTP is told from one that speaks no TLS at all by it.
void onMessage(int writing, int, int type, const void* bytes, std::size_t length, SSL* ssl, void*) {
  if (writing || type != SSL3_RT_HEADER) return;
  auto* facts = static_cast<PeerFacts*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), factsIndex()));
  if (facts != nullptr && facts->firstRecord.empty())
    facts->firstRecord.assign(static_cast<const char*>(bytes), length);
}

// Called by libcurl for every TLS context it makes, before the connection's handshake.
CURLcode onContext(CURL* handle, void* context, void* user) {
  auto* facts = static_cast<PeerFacts*>(user);
  *facts = PeerFacts{};
  facts->started = true;
  char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) {
    if (CURLU* u = curl_url()) {
      char* host = nullptr;
      if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
          curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        facts->host = host;
        curl_free(host);
      }
      curl_url_cleanup(u);
    }
  }
  auto* ctx = static_cast<SSL_CTX*>(context);
  if (factsIndex() < 0 || SSL_CTX_set_ex_data(ctx, factsIndex(), facts) != 1) return CURLE_SSL_CONNECT_ERROR;
  SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), &onVerify);
  SSL_CTX_set_msg_callback(ctx, &onMessage);
  return CURLE_OK;
}

std::string datesText(int state, const std::string& notBefore, const std::string& notAfter) {
  return "x509: certificate has expired or is not yet valid: current time " + time::rfc3339LocalNow() +
         (state < 0 ? " is before " + notBefore : " is after " + notAfter);
}

bool unknownAuthority(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return true;
    default:
      return false;
  }
}

}  // namespace

PeerCheck::PeerCheck() : facts_(std::make_unique<PeerFacts>()) {}
PeerCheck::~PeerCheck() = default;

void PeerCheck::watch(CURL*, CheckedOptions& options) {
  options.set(CURLOPT_SSL_CTX_FUNCTION, "CURLOPT_SSL_CTX_FUNCTION", &onContext);
  options.set(CURLOPT_SSL_CTX_DATA, "CURLOPT_SSL_CTX_DATA", static_cast<void*>(facts_.get()));
}

bool PeerCheck::tlsStarted() const {
  return facts_->started;
}

std::optional<std::string> PeerCheck::refusal() const {
  const PeerFacts& f = *facts_;
  if (f.firstRecord.rfind("HTTP/", 0) == 0) return "http: server gave HTTP response to HTTPS client";
  if (!f.seen || (f.firstError == X509_V_OK && !f.hostRefused)) return std::nullopt;
  // In the order the service's other clients check: the leaf's dates, its names, then the chain.
  if (f.leafTime != 0) return datesText(f.leafTime, f.leafNotBefore, f.leafNotAfter);
  if (!f.host.empty() && !certificateFits(f.leaf, f.host)) return hostMismatchText(f.leaf, f.host);
  if (unknownAuthority(f.firstError)) return "x509: certificate signed by unknown authority";
  if (f.firstError == X509_V_ERR_CERT_HAS_EXPIRED || f.firstError == X509_V_ERR_CERT_NOT_YET_VALID) {
    return datesText(f.errorTime, f.errorNotBefore, f.errorNotAfter);
  }
  if (f.firstError == X509_V_ERR_INVALID_PURPOSE)
    return "x509: certificate specifies an incompatible key usage";
  return std::nullopt;
}

}  // namespace korvane::http
