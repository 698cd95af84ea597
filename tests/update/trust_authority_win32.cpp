// Makes the Windows prefix the tests run in trust the test authority, as a machine's
// administrator would: the authority's certificate goes into the machine's root store.
#include <windows.h>
// after windows.h, whose types it uses
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

bool trustTestAuthorityInPrefix(const std::string& unixPath) {
    // Wine's drive Z: is the Linux file system's root.
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> der{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
    if (der.empty()) return false;
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store == nullptr) return false;
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
        static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}
