/*
 * Keeps the newest input frames in a ring and has a separate program draw the editor from them.
 * append() feeds the ring; drawEditorPicture() saves it to a temporary file, passes that file and
 * the request on a shell command line, and waits for the program to end. A nonzero status becomes
 * a RenderError carrying the last line of its error output.
 */
#include "tools/render/editor_picture.h"

#include "platform/library.h"
#include "tools/render/render_error.h"
#include "tools/render/temporary_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tavren::render {

namespace fs = std::filesystem;

InputTail::InputTail(std::int64_t capacityFrames)
    : ring_(static_cast<std::size_t>(capacityFrames) * 2), capacity_(capacityFrames) {}

// With capacity 4, appending 6 frames leaves next_ at 2, kept_ at 4 and total_ at 6, so
// startFrame() is 2. A capacity of zero stores and counts nothing.
void InputTail::append(const float* left, const float* right, int frames) {
    if (capacity_ <= 0) return;
    for (int i = 0; i < frames; ++i) {
        const auto at = static_cast<std::size_t>(next_) * 2;
        ring_[at] = left[i];
        ring_[at + 1] = right[i];
        next_ = next_ + 1 == capacity_ ? 0 : next_ + 1;
    }
    total_ += frames;
    kept_ = std::min(capacity_, kept_ + frames);
}

void InputTail::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // In that case first is (2 - 4 + 4) % 4 = 2: slots 2 and 3 go out, then 0 and 1. Until the
    // ring wraps, first is 0 and the second write has no bytes. The max avoids a division by zero
    // when the capacity is 0.
    const std::int64_t first = (next_ - kept_ + capacity_) % std::max<std::int64_t>(capacity_, 1);
    // The kept frames run from first to the end of the ring, then from its start.
    const std::int64_t untilEnd = std::min(kept_, capacity_ - first);
    const auto bytes = [](std::int64_t frames) {
        return static_cast<std::streamsize>(frames * 2 * static_cast<std::int64_t>(sizeof(float)));
    };
    if (kept_ > 0) {
        out.write(reinterpret_cast<const char*>(ring_.data() + first * 2), bytes(untilEnd));
        out.write(reinterpret_cast<const char*>(ring_.data()), bytes(kept_ - untilEnd));
    }
    // A stream's failure state lasts, so this one test also catches a file that would not open.
    if (!out) throw RenderError("cannot write the editor's input to " + path);
}

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, which has to
// close, escape and reopen: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
    std::string q = "'";
    for (const char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Seventeen significant digits are enough for a double to be read back exactly.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", v);
    return text;
}

std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// Removes the files it names when the picture is done, drawn or not.
struct TemporaryFiles {
    std::vector<std::string> paths;
    ~TemporaryFiles() {
        std::error_code ignored;
        for (const std::string& p : paths)
            fs::remove(p, ignored);
    }
};

} // namespace

void drawEditorPicture(const PictureRequest& request, const InputTail& input) {
    const std::string tool =
        (fs::path(platform::programFolder()) / "tavrengrind-snapshot").string();
    std::error_code error;
    if (!fs::exists(tool, error))
        throw RenderError(
            "cannot draw the editor: tavrengrind-snapshot is not beside this program");

    const fs::path folder = fs::temp_directory_path(error);
    TemporaryFiles files;
    const std::string what = "the editor's picture " + request.pngPath;
    // Each path goes into files as soon as it exists, so a later throw still removes it.
    files.paths.push_back(createTemporaryFile(folder, "tavrengrind-picture-input", what));
    files.paths.push_back(createTemporaryFile(folder, "tavrengrind-picture-errors", what));
    input.write(files.paths[0]);

    std::string command = shellQuoted(tool) + " " + shellQuoted(request.pngPath) + " --zoom " +
                          number(request.zoom) + " --chunk " + shellQuoted(request.stateChunk) +
                          " --replay " + shellQuoted(files.paths[0]) + " --sample-rate " +
                          number(request.sampleRate) + " --tempo " + number(request.tempoBpm) +
                          " --block " + std::to_string(request.blockSize);
    // Dives are counted from the start of the saved input: with startFrame() at 400000, one at
    // 500000 is passed as 100000. Earlier ones have no input there and are left out.
    for (const std::int64_t frame : request.diveFrames)
        if (frame >= input.startFrame())
            command += " --dive-at " + std::to_string(frame - input.startFrame());
    if (request.tripped) command += " --tripped";
    command += " >/dev/null 2>" + shellQuoted(files.paths[1]);

    const int status = std::system(command.c_str());
    if (status != 0) {
        std::string why = lastLine(files.paths[1]);
        const std::string prefix = "tavrengrind-snapshot: ";
        if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
        throw RenderError("cannot draw the editor into " + request.pngPath +
                          (why.empty() ? std::string() : ": " + why));
    }
}

} // namespace tavren::render
