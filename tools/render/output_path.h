// Where a render goes when the command line names a folder or nothing at all.
#pragma once

#include <optional>
#include <string>

namespace tavren::render {

// "Slow Tape-Stop Crush" -> "slow-tape-stop-crush": lower case, every other run of characters
// one hyphen.
std::string fileSlug(const std::string& text);

struct OutputNaming {
    std::string requested;      // -o as given; may be empty or a folder
    std::string inputPath;      // empty for the demo
    std::optional<int> program; // a program chosen on the command line
    std::string programName;
};

// The requested path when it names a file. Otherwise a name made of the input's name and the
// chosen program ("loop-05-2-bit-neuro-fold.wav", "00-tavren-heavy-rock-dive.wav" for the
// demo) or a plain tag ("loop-tavrengrind.wav", "tavrengrind-demo.wav"), with .flac for a FLAC
// input, inside the requested folder (an existing one, or one written with a trailing
// separator), else beside the input, else in the current folder.
std::string outputPathFor(const OutputNaming& naming);

} // namespace tavren::render
