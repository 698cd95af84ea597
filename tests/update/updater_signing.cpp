/*
 * Signs a string with Ed25519 through OpenSSL's EVP calls: a key is made or read first, then one
 * call signs the whole content, and a failure at either stage gives an empty string.
 */
#include "tests/update/updater_signing.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace tavren::test {

std::string signEd25519(const std::string& content, const std::string& keyPath) {
    EVP_PKEY* key = nullptr;
    if (keyPath.empty()) {
        EVP_PKEY_CTX* generator = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (generator != nullptr && EVP_PKEY_keygen_init(generator) == 1)
            EVP_PKEY_keygen(generator, &key);
        EVP_PKEY_CTX_free(generator);
    } else if (std::FILE* file = std::fopen(keyPath.c_str(), "r")) {
        key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
    }
    // A failed generation, a file that does not open and an unreadable PEM all leave key null and
    // end here.
    if (key == nullptr) return {};
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so the digest argument is null.
    const bool signed_ =
        context != nullptr && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(content.data()), content.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return signed_ && length == 64 ? signature : std::string();
}

} // namespace tavren::test
