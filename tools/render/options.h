// The renderer's command line, read into plain values. Nothing here knows the plug-in: names of
// programs and parameters are resolved once it is loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavren::render {

// One --set Name=VALUE, as typed.
struct ParameterSetting {
    std::string name;
    std::string value;
};

struct RenderOptions {
    std::string inputPath;  // empty: the generated demo
    std::string outputPath; // empty: derived from the input, a folder: a file named inside it
    std::string pluginPath; // empty: the build's plug-in, or TAVREN_PLUGIN
    std::optional<std::string> program;
    std::optional<std::string> chunk; // the text itself, or "@file"
    std::vector<ParameterSetting> settings;
    std::optional<double> tempoBpm;
    std::optional<double> sampleRate;
    std::optional<double> seconds;
    int blockSize = 512;
    std::vector<double> diveSeconds;
    std::string snapshotPath; // a PNG of the editor after the render; empty: none
    float zoom = 1.0f;        // the editor's scale for the snapshot: 1 or 0.8
    bool tripped = false;     // the snapshot shows the host shield tripped
    bool listPrograms = false;
    bool listParams = false;
    bool help = false;
};

// Throws UsageError for an unknown option, a missing argument or a malformed number.
RenderOptions parseOptions(int argc, const char* const* argv);

// The text of --help.
std::string usageText();

// Parses a whole decimal number, a period as the separator in every locale; none for anything
// else (trailing text, infinities, NaN).
std::optional<double> parseNumber(const std::string& text);

} // namespace tavren::render
