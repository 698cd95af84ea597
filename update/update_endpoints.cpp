/*
 * Builds the URLs and file paths that the update code uses. The URLs combine host names fixed at
 * build time with the paths in the header; the file paths hang below the per-user folder or the
 * developer workspace. An unknown folder gives an empty path, which readFirstLine turns into empty
 * text, so callers can pass paths on without checking them. The builders do not test whether a
 * file exists.
 */
#include "update/update_endpoints.h"

#include "platform/paths.h"
#include "platform/trust.h"
#include "product/product_names.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#ifndef TAVREN_RAW_FILE_HOST
#error "TAVREN_RAW_FILE_HOST is set by the build"
#endif

namespace TavrenUpdateShield {

#if defined(TAVREN_FAULT_HOOKS)
namespace {
std::mutex testOriginMutex;
std::string testOrigin;
} // namespace

void setTestDefaultOrigin(const std::string& origin) {
    std::lock_guard<std::mutex> lock(testOriginMutex);
    testOrigin = origin;
}
#endif

std::string rawFileHost() {
    return TAVREN_RAW_FILE_HOST;
}

std::string pagesHost() {
    return TAVREN_PAGES_HOST;
}

std::string repositoryHost() {
    return TAVREN_REPOSITORY_HOST;
}

std::string defaultOrigin(const std::string& host) {
#if defined(TAVREN_FAULT_HOOKS)
    {
        // The lock lets a test change the origin while a check on another thread reads it; the
        // returned string is a copy.
        std::lock_guard<std::mutex> lock(testOriginMutex);
        if (!testOrigin.empty()) return testOrigin;
    }
#endif
    return "https://" + host;
}

std::string defaultUpdaterUrl() {
    return defaultOrigin(rawFileHost()) + kDefaultUpdaterFolder +
           tavren::platform::kUpdaterFileName;
}

// Built without defaultOrigin, so a test origin does not redirect this page or the repository
// page.
std::string releasePortalUrl() {
    return "https://" + pagesHost() + kReleasePortalPath;
}

std::string repositoryPageUrl() {
    return "https://" + repositoryHost() + kRepositoryPagePath;
}

namespace {

std::string userFile(const char* name) {
    using namespace tavren::platform;
    const std::string roaming = shellRoamingFolder();
    if (roaming.empty()) return {};
    return joinPath(joinPath(roaming, tavren::product::kVendorFolder), name);
}

// Splits relative at each '/' and joins the parts one by one, leaving the separator to joinPath.
// "releases/public_url.txt" is joined first as "releases", then as "public_url.txt".
std::string workspaceFile(const char* relative) {
    using namespace tavren::platform;
    const std::string workspace = developerWorkspace();
    if (workspace.empty()) return {};
    std::string path = workspace;
    for (const char* part = relative; *part != '\0';) {
        const char* slash = std::strchr(part, '/');
        const std::size_t length =
            slash != nullptr ? static_cast<std::size_t>(slash - part) : std::strlen(part);
        path = joinPath(path, std::string(part, length));
        // The slash is skipped only if there was one; adding 1 after the last part would step past
        // the terminating null.
        part += length + (slash != nullptr ? 1 : 0);
    }
    return path;
}

} // namespace

std::string settingsFilePath() {
    return userFile("settings.ini");
}

std::string releaseUrlFilePath() {
    return userFile("release_url.txt");
}

std::string overrideManifestPath() {
    return workspaceFile("version_manifest.json");
}

std::string overrideReleaseUrlPath() {
    return workspaceFile("releases/public_url.txt");
}

std::string readFirstLine(const std::string& path) {
    if (path.empty()) return {};
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return {};
    // fgets keeps one byte for the terminator, so a longer line is cut at 511 characters.
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return {};
    std::string text(line);
    // A line of nothing but spaces becomes empty, which resolveReleaseUrl treats as no URL.
    // Leading spaces stay.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace TavrenUpdateShield
