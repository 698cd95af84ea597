// Loads the plug-in like a host and prints what a host sees: identity, parameters, programs and
// the saved state; with --brief the identity alone.
#include "dsp/params.h"
#include "tools/host/hosted_plugin.h"

#include <cstdio>
#include <string>

using tavren::host::HostedPlugin;

namespace {

constexpr const char* kUsage = R"(Usage: tavrengrind-info [--brief] [PLUGIN]

Loads the plug-in through its entry point, as a host does, and prints what a host sees: name,
vendor, product, version, unique ID, inputs and outputs, then every parameter with its value,
the programs and the saved state chunk.

  PLUGIN       the plug-in library (default: the one built with this tool, or $TAVREN_PLUGIN)
  --brief      the identity and the counts alone
  -h, --help   this text
)";

} // namespace

// Reads all arguments before anything is loaded, so a usage error returns 2 without touching the
// plug-in; a failed load returns 1. Arguments count in order: --help wins over a bad option only
// when it comes first.
int main(int argc, char** argv) {
    bool brief = false;
    std::string path = tavren::host::defaultPluginPath();
    // path already holds the default, so this flag is what tells a second PLUGIN argument from the
    // first.
    bool pathGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A lone "-" is too short to count as an option and is taken as the path.
        if (arg == "--brief") {
            brief = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tavrengrind-info: unknown option %s (--help lists them)\n",
                         arg.c_str());
            return 2;
        } else if (pathGiven) {
            std::fprintf(stderr, "tavrengrind-info: one plug-in at a time, got %s as well\n",
                         arg.c_str());
            return 2;
        } else {
            path = arg;
            pathGiven = true;
        }
    }
    HostedPlugin plugin(path);
    // Has to come before effect() is used, since e is read below without another check.
    if (!plugin.loaded()) {
        std::fprintf(stderr, "tavrengrind-info: %s\n", plugin.error().c_str());
        return 1;
    }
    const vst::AEffect* e = plugin.effect();
    std::printf("Plug-in   %s\n", path.c_str());
    std::printf("Name      %s\n", plugin.text(vst::effGetEffectName).c_str());
    std::printf("Vendor    %s\n", plugin.text(vst::effGetVendorString).c_str());
    std::printf("Product   %s\n", plugin.text(vst::effGetProductString).c_str());
    std::printf("Version   %ld\n", static_cast<long>(plugin.dispatch(vst::effGetVendorVersion)));
    // The ID packs four characters with the first in the highest byte: 0x41424344 prints as ABCD.
    // The mask keeps one byte of each shifted value.
    std::printf("Unique ID %c%c%c%c, %d in, %d out, flags 0x%X\n", (e->uniqueID >> 24) & 0xFF,
                (e->uniqueID >> 16) & 0xFF, (e->uniqueID >> 8) & 0xFF, e->uniqueID & 0xFF,
                e->numInputs, e->numOutputs, static_cast<unsigned>(e->flags));
    // The counts come straight from the effect structure, so the brief form asks for no parameter
    // text, program name or chunk.
    if (brief) {
        std::printf("          %d parameters, %d programs\n", e->numParams, e->numPrograms);
        return 0;
    }

    std::printf("\n%d parameters:\n", e->numParams);
    // The widths are minimums: a longer text pushes the columns along but is not cut. The
    // temporary strings live until printf returns, which keeps their c_str() pointers valid.
    for (int i = 0; i < e->numParams; ++i)
        std::printf("  %2d  %-8s %-12s %-3s (%.6f)\n", i,
                    plugin.text(vst::effGetParamName, i).c_str(),
                    plugin.text(vst::effGetParamDisplay, i).c_str(),
                    plugin.text(vst::effGetParamLabel, i).c_str(),
                    static_cast<double>(plugin.getParameter(i)));

    std::printf("\n%d programs:\n", e->numPrograms);
    // Names are asked for by index, so this loop selects no program.
    for (int i = 0; i < e->numPrograms; ++i)
        std::printf("  %2d  %s\n", i, plugin.text(vst::effGetProgramNameIndexed, i).c_str());

    const std::string state = plugin.chunk();
    // The size counts the whole chunk, while %s prints up to the first zero byte.
    std::printf("\nState chunk (%zu bytes):\n%s\n", state.size(), state.c_str());
    return 0;
}
