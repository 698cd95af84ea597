/*
 * Turns the command line into a RenderOptions and supplies the help text. parseOptions takes word
 * after word from an ArgumentReader, which lets "--option value" and "--option=value" look the
 * same to it, and numbers pass through parseNumber, mostly by way of numberIn, which adds a range.
 * The first bad word throws UsageError, so no half-read options are returned. A repeated option
 * overwrites its earlier value, except that --set and --dive-at accumulate and a second input file
 * is refused. Conflicts between options and unknown program or parameter names are left to the
 * callers.
 */
#include "tools/render/options.h"

#include "product/host_limits.h"
#include "tools/render/render_error.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavren::render {

namespace {

// The plug-in falls back to its defaults outside the host limits; a renderer that passed such a
// value on would quietly render something other than what was asked for.
using product::kMaxSampleRateHz;
using product::kMaxTempoBpm;
using product::kMinSampleRateHz;
using product::kMinTempoBpm;
constexpr double kMaxDemoSeconds = 3600.0;
// Also keeps the later conversion of --block from double to int in range.
constexpr int kMaxBlockSize = 65536;

// For " a b " the first kept index is 1 and the last 3, so 3 characters remain. Once a first one
// is found a last one must exist, so only text that is all blank needs the early return.
std::string trim(const std::string& text) {
    const char* space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Call take() only while done() is false, then value() or refuseValue() for that same word, since
// the next take() discards an attached value nobody asked for. The argv array is not copied and
// must outlive the reader.
class ArgumentReader {
public:
    ArgumentReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    bool done() const { return next_ >= argc_; }

    // The next word; an "--option=value" word is split and its value kept for value().
    std::string take() {
        std::string word = argv_[next_++];
        pending_.reset();
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            // The first "=" splits, so "--set=Mix=50%" gives "--set" and "Mix=50%". Short options
            // are not split: "-o=x" stays whole and ends up as an unknown option.
            const std::size_t equals = word.find('=');
            if (equals != std::string::npos) {
                pending_ = word.substr(equals + 1);
                word.resize(equals);
            }
        }
        return word;
    }

    std::string value(const std::string& option) {
        // An attached value wins even when empty, so "--output=" yields "" and does not swallow
        // the next word. Without one, the next word is taken whatever it starts with, which lets
        // negative numbers through to the caller's own check.
        if (pending_) {
            std::string v = *pending_;
            pending_.reset();
            return v;
        }
        if (done()) throw UsageError(option + " needs a value");
        return argv_[next_++];
    }

    // An "--flag=value" for an option that takes none.
    void refuseValue(const std::string& option) const {
        if (pending_) throw UsageError(option + " takes no value");
    }

private:
    int argc_;
    const char* const* argv_;
    // Starts at 1 because argv[0] is the program's own name.
    int next_ = 1;
    // Being optional, it tells "--output=" (an empty value) from "--output" (no value attached).
    std::optional<std::string> pending_;
};

// Both ends of the range are allowed. The comparisons can rely on a finite number, because
// parseNumber lets no NaN through. The unit appears only in the message and brings its own leading
// space, as in "1..65536 frames".
double numberIn(const std::string& option, const std::string& text, double lo, double hi,
                const char* unit) {
    const std::optional<double> v = parseNumber(text);
    if (!v) throw UsageError(option + " " + text + ": not a number");
    if (*v < lo || *v > hi) {
        char range[96];
        std::snprintf(range, sizeof(range), "%g..%g%s", lo, hi, unit);
        throw UsageError(option + " " + text + ": must lie in " + range);
    }
    return *v;
}

// "Mix = 50%" becomes "Mix" and "50%". An empty value, as in "Mix=", passes here and is refused by
// resolveSetting once the plug-in is loaded.
ParameterSetting splitSetting(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--set " + text + ": expected Name=VALUE");
    return {trim(text.substr(0, equals)), trim(text.substr(equals + 1))};
}

} // namespace

std::optional<double> parseNumber(const std::string& text) {
    std::string t = trim(text);
    // std::from_chars does not accept a leading plus sign, so one is removed first.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty() || t[0] == '+') return std::nullopt;
    double v = 0.0;
    const char* end = t.data() + t.size();
    const auto [stop, error] = std::from_chars(t.data(), end, v);
    // Each test catches something different: the error code "1e999", the stop position trailing
    // text as in "12x", and isfinite the words "inf" and "nan", which from_chars reads as numbers.
    if (error != std::errc() || stop != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

RenderOptions parseOptions(int argc, const char* const* argv) {
    RenderOptions options;
    ArgumentReader args(argc, argv);
    // A flag of its own, because an empty argument also lands in the input branch and would leave
    // inputPath looking unset.
    bool inputGiven = false;
    while (!args.done()) {
        const std::string word = args.take();
        if (word == "-h" || word == "--help") {
            args.refuseValue(word);
            options.help = true;
        } else if (word == "-o" || word == "--output") {
            options.outputPath = args.value(word);
            // Later code reads an empty outputPath as "not given", so an explicit empty name has
            // to be stopped here.
            if (options.outputPath.empty()) throw UsageError(word + " needs a file name");
        } else if (word == "--plugin") {
            options.pluginPath = args.value(word);
        } else if (word == "--program") {
            options.program = trim(args.value(word));
        } else if (word == "--set") {
            options.settings.push_back(splitSetting(args.value(word)));
        } else if (word == "--chunk") {
            options.chunk = args.value(word);
        } else if (word == "--tempo") {
            options.tempoBpm = numberIn(word, args.value(word), kMinTempoBpm, kMaxTempoBpm, " BPM");
        } else if (word == "--sample-rate") {
            options.sampleRate =
                numberIn(word, args.value(word), kMinSampleRateHz, kMaxSampleRateHz, " Hz");
        } else if (word == "--seconds") {
            const std::string text = args.value(word);
            const double s = numberIn(word, text, 0.0, kMaxDemoSeconds, " s");
            // numberIn accepts its lower end, so zero needs this extra check.
            if (s <= 0.0) throw UsageError(word + " " + text + ": must be above 0");
            options.seconds = s;
        } else if (word == "--block") {
            const std::string text = args.value(word);
            const double n = numberIn(word, text, 1.0, kMaxBlockSize, " frames");
            // The value decides, not the spelling: "512.0" and "5.12e2" pass, "512.5" does not.
            if (n != std::floor(n)) throw UsageError(word + " " + text + ": not a whole number");
            options.blockSize = static_cast<int>(n);
        } else if (word == "--dive-at") {
            const std::string text = args.value(word);
            const std::optional<double> s = parseNumber(text);
            if (!s) throw UsageError(word + " " + text + ": not a number");
            // Only the lower bound can be checked here; run() compares with the end of the audio
            // once its length is known.
            if (*s < 0.0) throw UsageError(word + " " + text + ": must not be negative");
            options.diveSeconds.push_back(*s);
        } else if (word == "--snapshot") {
            options.snapshotPath = args.value(word);
            if (options.snapshotPath.empty()) throw UsageError(word + " needs a file name");
        } else if (word == "--zoom") {
            const std::string text = args.value(word);
            const std::optional<double> z = parseNumber(text);
            // Exact comparison works because from_chars rounds to the nearest double, as the
            // literal does, so "0.80" equals 0.8 too.
            if (!z || (*z != 1.0 && *z != 0.8))
                throw UsageError(word + " " + text + ": the editor shows at 1 or 0.8");
            options.zoom = static_cast<float>(*z);
        } else if (word == "--tripped") {
            args.refuseValue(word);
            options.tripped = true;
        } else if (word == "--list-programs") {
            args.refuseValue(word);
            options.listPrograms = true;
        } else if (word == "--list-params") {
            args.refuseValue(word);
            options.listParams = true;
        } else if (word.size() > 1 && word[0] == '-') {
            throw UsageError("unknown option " + word);
        } else {
            // A lone "-" is too short to count as an option and arrives here as a file name.
            if (inputGiven) throw UsageError("only one input file, got " + word + " as well");
            options.inputPath = word;
            inputGiven = true;
        }
    }
    return options;
}

// Limits and defaults are spelled out by hand, for example 512 for --block, which RenderOptions
// sets separately. A change to one needs the same change in the other.
std::string usageText() {
    return R"(Usage: tavrengrind-render [options] [INPUT]

Runs an audio file (WAV, FLAC or AIFF, mono or stereo) through TavrenGrind the way a host
does and writes the result as WAV (32-bit float) or FLAC (24-bit), chosen by the output's
extension. Without INPUT it renders a built-in drum-and-bass loop at 174 BPM.

  -o, --output FILE      where to write; a folder (ending in /) gets a file named after the
                         program or the input; default: next to INPUT, or tavrengrind-demo.wav
  --program N|NAME       factory program by number or name (case does not matter)
  --set Name=VALUE       a parameter; a bare number is in its base unit (Hz, ms, st, dB, %,
                         bit: CutHz=2.5 is 2.5 Hz), or add a unit with or without a space:
                         CutHz=2.5kHz, Rate=8k, DiveSpd=1.2s, DiveSt=-7st, Output=-3dB, Mix=50%,
                         Bits=6.5bit; a value outside the range is clamped, with a warning;
                         choices by name: DrvMode=FOLD, FltMode=FORMANT, Bypass=BYPASS;
                         DiveSpd=1/4 (a note length) also sets DiveSyn=SYNC; VALUEn is a raw
                         0..1 value (Mix=0.25n)
  --chunk TEXT|@FILE     a saved state line (TAVRENGRIND_V1:...), given or read from FILE
  --tempo BPM            the host tempo (20..350; default 174 for the demo, 120 otherwise)
  --dive-at SECONDS      a MIDI note-on that starts a dive at that time (repeatable)
  --sample-rate HZ       sample rate of the demo (default 44100); a file plays at its own
  --seconds S            length of the demo (default 8 bars, about 11 s)
  --block N              frames per processing call (default 512)
  --snapshot FILE.png    also draw the editor as it stands after the render, off-screen (by
                         tavrengrind-snapshot, from this program's folder); with --snapshot
                         and no -o no audio file is written
  --zoom 1|0.8           the editor's size for --snapshot (default 1)
  --tripped              --snapshot shows the host shield tripped (audio auto-bypassed)
  --list-programs        print the 30 programs and stop
  --list-params          print the parameters after --program/--chunk/--set, and stop
  --plugin PATH          the plug-in library to load (default: the one built with this tool)
  -h, --help             this text

--program is applied first, then --chunk, then every --set in order.
)";
}

} // namespace tavren::render
