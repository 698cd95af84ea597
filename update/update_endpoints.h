// Where release information and the updater program come from: the three hosts chosen when the
// plug-in is built, the fixed paths on them, and the files that can name another location.
#pragma once

#include <string>

namespace TavrenUpdateShield {

constexpr const char* kDefaultManifestPath = "/ferrowe/tavren-release/main/version_manifest.json";
// The default updater download is this folder followed by the updater's file name.
constexpr const char* kDefaultUpdaterFolder = "/ferrowe/tavren-release/main/precompiled/";
constexpr const char* kReleasePortalPath = "/tavren-release/";
constexpr const char* kRepositoryPagePath = "/ferrowe/tavren-release";

// The build-time host names.
std::string rawFileHost();
std::string pagesHost();
std::string repositoryHost();

// "https://" and host, the start of every default location. (The test build can point it at a
// local server.)
std::string defaultOrigin(const std::string& host);

// The default download of the updater program (on the raw-file host).
std::string defaultUpdaterUrl();

std::string releasePortalUrl();
std::string repositoryPageUrl();

// The per-user files; empty when the per-user folder is not known.
std::string settingsFilePath();
std::string releaseUrlFilePath();

// The developer workspace's files; empty when the workspace has no place on this system.
std::string overrideManifestPath();
std::string overrideReleaseUrlPath();

// The first line of a release URL file (at most 511 characters, without the carriage returns,
// line feeds and spaces at its end); empty when the file cannot be read or its first line is
// empty.
std::string readFirstLine(const std::string& path);

#if defined(TAVREN_FAULT_HOOKS)
// Test build only: origin ("scheme://host:port") used in place of every default location's
// "https://" and host; empty text restores them.
void setTestDefaultOrigin(const std::string& origin);
#endif

} // namespace TavrenUpdateShield
