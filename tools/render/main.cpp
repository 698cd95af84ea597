// tavrengrind-render: runs audio through the built plug-in offline, loading it the way a host
// does, and reports how much faster than real time that went.
#include "platform/terminal.h"
#include "product/host_limits.h"
#include "tools/host/hosted_plugin.h"
#include "tools/render/audio_file.h"
#include "tools/render/demo_signal.h"
#include "tools/render/editor_picture.h"
#include "tools/render/options.h"
#include "tools/render/output_path.h"
#include "tools/render/plugin_state.h"
#include "tools/render/render_error.h"
#include "tools/render/render_loop.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tavren::render {

namespace {

// Shorter renders are over before a progress bar would tell anyone anything.
constexpr double kProgressAfterSeconds = 4.0;

// An empty inputPath stands for the demo, so there is nothing to refuse then. Both options are
// optionals, so a value that merely equals the default is refused as well once it was typed. This
// runs before the plug-in is loaded.
void refuseDemoOptionsForFiles(const RenderOptions& options) {
    if (options.inputPath.empty()) return;
    if (options.sampleRate)
        throw UsageError("--sample-rate is for the generated demo; a file plays at its own rate");
    if (options.seconds) throw UsageError("--seconds is for the generated demo");
}

// Audio time divided by wall time: 30 s rendered in 0.25 s reads "120x real time". A clock that
// measured nothing would divide by zero, hence the early text.
std::string describeRatio(double audioSeconds, double wallSeconds) {
    if (wallSeconds <= 0.0) return "too fast to time";
    char text[64];
    std::snprintf(text, sizeof(text), "%.0fx real time", audioSeconds / wallSeconds);
    return text;
}

// The order of the steps matters: options, plug-in, plan, state, output path, and only then the
// writer. A failure in any of the earlier steps is thrown before the writer is constructed, and
// main() turns it into an exit status.
int run(int argc, const char* const* argv) {
    const RenderOptions options = parseOptions(argc, argv);
    // Answered before the plug-in is loaded, so --help works without a library. parseOptions has
    // still read every word, so a mistake elsewhere on the line is reported instead of the help.
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    refuseDemoOptionsForFiles(options);

    host::HostedPlugin plugin(options.pluginPath.empty() ? host::defaultPluginPath()
                                                         : options.pluginPath);
    if (!plugin.loaded()) throw RenderError(plugin.error());

    // An input file named along with a listing is never opened. The state goes in first, so the
    // printed parameters show what --program, --chunk and --set led to; both lists may be asked
    // for at once.
    if (options.listPrograms || options.listParams) {
        prepareHost(plugin, options.sampleRate.value_or(product::kDefaultSampleRateHz),
                    options.blockSize);
        applyState(plugin, options, stderr);
        if (options.listPrograms) printPrograms(plugin, stdout);
        if (options.listParams) printParameters(plugin, stdout);
        plugin.close();
        return 0;
    }

    // Everything that can fail is checked before the output file exists.
    std::unique_ptr<AudioFileReader> reader;
    RenderPlan plan;
    plan.blockSize = options.blockSize;
    if (!options.inputPath.empty()) {
        // A non-null reader is also what makes the source lambda below read the file instead of
        // generating the demo.
        reader = std::make_unique<AudioFileReader>(options.inputPath);
        plan.sampleRate = reader->sampleRate();
        plan.frames = reader->frames();
        if (!product::sampleRateAccepted(plan.sampleRate))
            throw RenderError(options.inputPath + ": the plug-in runs at 8000 to 384000 Hz, the " +
                              "file has " + std::to_string(static_cast<long>(plan.sampleRate)) +
                              " Hz");
        plan.tempoBpm = options.tempoBpm.value_or(product::kDefaultTempoBpm);
    } else {
        plan.sampleRate = options.sampleRate.value_or(product::kDefaultSampleRateHz);
        // Seconds become a whole number of frames: 1.5 s at 44100 Hz is 66150.
        plan.frames = std::llround(options.seconds.value_or(demoSeconds()) * plan.sampleRate);
        plan.tempoBpm = options.tempoBpm.value_or(kDemoTempoBpm);
    }
    const double audioSeconds = static_cast<double>(plan.frames) / plan.sampleRate;
    for (const double seconds : options.diveSeconds) {
        // --dive-at has no upper limit when parsed, so the comparison is made in double before
        // llround, whose result is unspecified for values too large for its type. Rounding can
        // also reach the end: with 44100 frames, 44099.7 becomes 44100 and is refused like any
        // later time.
        const double at = seconds * plan.sampleRate;
        const std::int64_t frame =
            at < static_cast<double>(plan.frames) ? std::llround(at) : plan.frames;
        if (frame >= plan.frames) {
            char text[128];
            std::snprintf(text, sizeof(text), "--dive-at %g: the audio ends at %.3f s", seconds,
                          audioSeconds);
            throw RenderError(text);
        }
        plan.diveFrames.push_back(frame);
    }

    prepareHost(plugin, plan.sampleRate, plan.blockSize);
    applyState(plugin, options, stderr);

    OutputNaming naming{options.outputPath, options.inputPath, std::nullopt, {}};
    // Has to follow applyState: the number is read back from the plug-in, so a program typed by
    // name and one typed by number give the same file name.
    if (options.program) {
        naming.program = static_cast<int>(plugin.dispatch(vst::effGetProgram));
        naming.programName = plugin.text(vst::effGetProgramNameIndexed, *naming.program);
    }
    const std::string outputPath = outputPathFor(naming);
    const OutputFormat format = outputFormatFor(outputPath);

    if (!options.snapshotPath.empty()) {
        // An empty parent path means the current folder and needs no check. The error_code
        // overload makes a failed lookup count as "no folder" instead of throwing.
        const std::filesystem::path folder =
            std::filesystem::path(options.snapshotPath).parent_path();
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error))
            throw RenderError("cannot write " + options.snapshotPath + ": there is no folder " +
                              folder.string());
    }

    // A snapshot alone renders the audio only for what the editor then shows.
    const bool writeAudio =
        options.snapshotPath.empty() || !options.outputPath.empty() || !options.inputPath.empty();
    // When only a snapshot is wanted the writer gets an empty path, yet it still goes through
    // render() and commit(), so both cases share one sequence.
    AudioFileWriter writer(writeAudio ? outputPath : std::string(), format, plan.sampleRate,
                           plan.frames, options.inputPath);
    // The picture is drawn from the state as the render starts and the end of its input.
    const bool drawPicture = !options.snapshotPath.empty();
    // Taken here because the plug-in is already closed by the time the picture is drawn.
    const std::string stateChunk = drawPicture ? plugin.chunk() : std::string();
    InputTail inputTail(drawPicture ? std::llround(kPictureInputSeconds * plan.sampleRate) : 0);
    ProgressBar progress(plan.frames,
                         platform::errorStreamIsTerminal() && audioSeconds > kProgressAfterSeconds);
    DemoSignal demo(plan.sampleRate);
    // Captures by reference, so it must not be kept beyond this function. The tail receives only
    // the frames actually read, which may be fewer than asked for; the demo always fills the whole
    // request and never signals an end itself.
    const AudioSource source = [&](float* left, float* right, int frames) {
        int got = frames;
        if (reader)
            got = reader->read(left, right, frames);
        else
            demo.fill(left, right, frames);
        inputTail.append(left, right, got);
        return got;
    };
    const RenderStats stats = render(plugin, plan, source, writer, progress);
    // Reached only when render() returned normally; an exception skips it.
    writer.commit();
    plugin.close();
    if (drawPicture) {
        const PictureRequest picture{options.snapshotPath, options.zoom,    options.tripped,
                                     stateChunk,           plan.sampleRate, plan.tempoBpm,
                                     plan.blockSize,       plan.diveFrames};
        drawEditorPicture(picture, inputTail);
        std::printf("Drew the editor into %s\n", options.snapshotPath.c_str());
    }

    // Uses the frames the loop reports, not the planned count, for the length and both ratios.
    const double renderedSeconds = static_cast<double>(stats.frames) / plan.sampleRate;
    std::printf("Rendered %.2f s at %.0f Hz in %.3f s: %s (the plug-in alone: %s)\n",
                renderedSeconds, plan.sampleRate, stats.wallSeconds,
                describeRatio(renderedSeconds, stats.wallSeconds).c_str(),
                describeRatio(renderedSeconds, stats.pluginSeconds).c_str());
    if (writeAudio) std::printf("Wrote %s%s\n", outputPath.c_str(), writer.rf64() ? " (RF64)" : "");
    return 0;
}

} // namespace

} // namespace tavren::render

// The exit status is 0 on success, 2 with a pointer to --help for a UsageError, and 1 for other
// standard exceptions.
int main(int argc, char** argv) {
    using namespace tavren::render;
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavrengrind-render: %s (--help lists the options)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrengrind-render: %s\n", e.what());
        return 1;
    }
}
