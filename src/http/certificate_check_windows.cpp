/*
 * Gives the x509 wording for why Windows refuses a server certificate. The certificate is first
 * built into a chain and the chain's own status judged; when that shows no error, the SSL server
 * policy is checked against the host. Only a name mismatch makes namesOf read the certificate's
 * names, which then go into the text. An empty result means that neither step objected.
 */
#include "http/certificate_check_windows.h"

#include <iterator>

#include "http/certificate_names.h"
#include "http/ip_address.h"
#include "text/utf16.h"

namespace korvane::http {
namespace {

constexpr const char* kUnknownAuthority = "x509: certificate signed by unknown authority";
constexpr const char* kExpired = "x509: certificate has expired or is not yet valid: ";

CertificateNames namesOf(PCCERT_CONTEXT cert) {
  CertificateNames names;
  wchar_t common[256] = {};
  // The returned length counts the terminating null, so 1 means an absent or empty common name and
  // the field stays empty.
  if (CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), common,
                         static_cast<DWORD>(std::size(common))) > 1) {
    names.commonName = text::fromUtf16(common);
  }
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
  CERT_ALT_NAME_INFO* info = nullptr;
  DWORD size = 0;
  if (extension == nullptr) return names;
  names.hasSanExtension = true;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
    // hasSanExtension stays true with both lists empty, so hostMismatchText does not blame the
    // common name when the extension cannot be decoded.
    return names;
  }
  for (DWORD i = 0; i < info->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = info->rgAltEntry[i];
    if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME)
      names.dnsNames.push_back(text::fromUtf16(entry.pwszDNSName));
    if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS)
      names.addresses.push_back(ipAddressText(entry.IPAddress.pbData, entry.IPAddress.cbData));
  }
  // The decoder allocated info and all it points to as one block, so the names are copied out
  // before this single free.
  LocalFree(info);
  return names;
}

}  // namespace

std::string refusedCertificateText(PCCERT_CONTEXT cert, const std::wstring& host) {
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH),
                    const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO), const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = static_cast<DWORD>(std::size(usages));
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &chain)) {
    return kUnknownAuthority;
  }
  std::string text;
  const DWORD status = chain->TrustStatus.dwErrorStatus;
  // The status is compared whole, not bit by bit: a chain both out of date (0x1) and ending in an
  // untrusted root (0x20) has status 0x21 and gets the unknown-authority text.
  if (status == CERT_TRUST_IS_NOT_TIME_VALID) {
    text = kExpired;
  } else if (status == CERT_TRUST_IS_NOT_VALID_FOR_USAGE) {
    text = "x509: certificate specifies an incompatible key usage";
  } else if (status != CERT_TRUST_NO_ERROR) {
    text = kUnknownAuthority;
  } else {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS verdict{};
    verdict.cbSize = sizeof verdict;
    // A false return means the policy could not be checked at all; the judgement on the
    // certificate itself is in verdict.dwError.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict)) {
      text = kUnknownAuthority;
    } else if (verdict.dwError == static_cast<DWORD>(CERT_E_EXPIRED)) {
      text = kExpired;
    } else if (verdict.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) {
      text = hostMismatchText(namesOf(cert), text::fromUtf16(host));
    } else if (verdict.dwError != 0) {
      text = kUnknownAuthority;
    }
  }
  CertFreeCertificateChain(chain);
  return text;
}

}  // namespace korvane::http
