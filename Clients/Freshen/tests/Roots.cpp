// freshen_roots add|remove CERT.der: adds a certificate to the machine's trusted roots or
// removes it again, for the signature tests. A process of its own, because a process
// reads the trusted roots once: the tests' own additions would not reach their checks.
#include <windows.h>
#include <wincrypt.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring action = argv[1];
  HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  BYTE der[16384];
  DWORD size = 0;
  const BOOL read = ReadFile(file, der, sizeof der, &size, nullptr);
  CloseHandle(file);
  if (!read || size == 0 || size == sizeof der) return 3;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return 4;
  BOOL ok = FALSE;
  if (action == L"add") {
    ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  } else if (action == L"remove") {
    PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, der, size);
    if (!wanted) return 3;
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
    ok = found ? CertDeleteCertificateFromStore(found) : TRUE;  // not there: nothing to do
    // Wine keeps the roots in the registry and does not carry a deletion there: remove the
    // certificate's key, named by its SHA-1 thumbprint, too.
    BYTE sha1[20];
    DWORD length = sizeof sha1;
    if (CertGetCertificateContextProperty(wanted, CERT_SHA1_HASH_PROP_ID, sha1, &length)) {
      std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
      for (DWORD i = 0; i < length; ++i) {
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        key += kHex[sha1[i] >> 4];
        key += kHex[sha1[i] & 15];
      }
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    }
    CertFreeCertificateContext(wanted);
  }
  CertCloseStore(store, 0);
  return ok ? 0 : 1;
}
