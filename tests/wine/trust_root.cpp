// trust-root.exe CA.pem: adds the certificate authority to the Windows store of trusted roots of the
// current user, as a company adds its own; with --remove, takes it out again. Run under wine by the
// tests of the Windows plug-in, in their own wine prefix.
#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool remove = argc == 3 && std::string(argv[1]) == "--remove";
  if (argc != 2 && !remove) {
    std::fprintf(stderr, "usage: trust-root [--remove] CA.pem\n");
    return 2;
  }
  std::ifstream in(argv[argc - 1], std::ios::binary);
  std::stringstream pem;
  pem << in.rdbuf();
  const std::string text = pem.str();
  DWORD size = 0;
  if (text.empty() || !CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()),
                                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    std::fprintf(stderr, "trust-root: no certificate in %s\n", argv[argc - 1]);
    return 1;
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                       &size, nullptr, nullptr);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (store == nullptr) {
    std::fprintf(stderr, "trust-root: cannot open the store (%lu)\n", GetLastError());
    return 1;
  }
  PCCERT_CONTEXT added = nullptr;
  if (!CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                        CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
    std::fprintf(stderr, "trust-root: cannot add the certificate (%lu)\n", GetLastError());
    return 1;
  }
  if (remove) CertDeleteCertificateFromStore(CertDuplicateCertificateContext(added));
  CertFreeCertificateContext(added);
  CertCloseStore(store, 0);
  return 0;
}
