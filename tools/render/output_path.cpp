/*
 * Decides which file a render is written to. A requested path that is not a folder is returned
 * untouched. Otherwise defaultFileName builds a name from the input's stem and the program, and
 * outputPathFor joins it to the requested folder or the input's own. The file system is consulted
 * only to recognise an existing folder.
 */
#include "tools/render/output_path.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tavren::render {

namespace fs = std::filesystem;

std::string fileSlug(const std::string& text) {
    std::string slug;
    bool gap = false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0) {
            // The hyphen waits for the next letter or digit, so none appears at either end: " A
            // b!" gives "a-b".
            if (gap && !slug.empty()) slug += '-';
            slug += static_cast<char>(std::tolower(u));
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug;
}

namespace {

std::string defaultFileName(const OutputNaming& naming) {
    std::string tag = naming.inputPath.empty() ? "tavrengrind-demo" : "tavrengrind";
    if (naming.program) {
        char number[16];
        std::snprintf(number, sizeof(number), "%02d", *naming.program);
        const std::string slug = fileSlug(naming.programName);
        tag = std::string(number) + (slug.empty() ? "" : "-" + slug);
    }
    if (naming.inputPath.empty()) return tag + ".wav";
    const fs::path input(naming.inputPath);
    std::string ext = input.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only a FLAC input keeps its format; "Loop.AIFF" becomes "Loop-tavrengrind.wav".
    return input.stem().string() + "-" + tag + (ext == ".flac" ? ".flac" : ".wav");
}

bool namesFolder(const std::string& path) {
    // back() needs a non-empty path, which outputPathFor checks first.
    if (path.back() == '/' || path.back() == static_cast<char>(fs::path::preferred_separator))
        return true;
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

std::string outputPathFor(const OutputNaming& naming) {
    if (!naming.requested.empty() && !namesFolder(naming.requested)) return naming.requested;
    const std::string name = defaultFileName(naming);
    if (!naming.requested.empty()) return (fs::path(naming.requested) / name).string();
    if (naming.inputPath.empty()) return name;
    return (fs::path(naming.inputPath).parent_path() / name).string();
}

} // namespace tavren::render
