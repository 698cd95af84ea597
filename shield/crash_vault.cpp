#include "shield/crash_vault.h"

#include "platform/paths.h"
#include "product/product_names.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tavren::shield {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

std::string vaultSessionPath(const std::string& productName) {
    const std::string roaming = platform::roamingFolder();
    if (roaming.empty()) return {};
    const std::string product = platform::joinPath(roaming, product::kVendorFolder);
    const std::string vault = platform::joinPath(product, "CrashVault");
    platform::createFolder(product);
    platform::createFolder(vault);
    return platform::joinPath(vault, productName + "_session.chnk");
}

bool writeSession(const std::string& productName, const std::string& text) {
    if (productName.empty() || text.empty()) return false;
    const std::string path = vaultSessionPath(productName);
    if (path.empty()) return false;
    // The vault exists for the moment the host goes down, which may be in the middle of this
    // write: the old session stays whole until the new one is whole on the disk.
    return platform::replaceFile(path, text);
}

std::string readSession(const std::string& productName) {
    const std::string path = vaultSessionPath(productName);
    if (path.empty()) return {};
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0)
        text.append(buffer, got);
    return text;
}

bool sessionFileAvailable(const std::string& path) {
    std::uint64_t size = 0;
    return platform::fileSize(path, size) && size > kMinimumSessionBytes;
}

} // namespace tavren::shield
