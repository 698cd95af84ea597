// The editor as a host window would show it after the render, drawn off-screen into a PNG.
//
// The editor reads the instance's engine (scope, meters, dive), which a host cannot reach
// through the plug-in's interface. tavrengrind-snapshot, which builds the instance in its own
// process, draws it instead: it is given the state, the host's tempo and the last stretch of the
// render's input with its dives, runs them through an instance of its own and draws that. The
// engine forgets in well under the kept stretch, so the picture shows what the render ended on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavren::render {

// The most recent frames of the plug-in's input, up to a fixed length.
class InputTail {
public:
    explicit InputTail(std::int64_t capacityFrames);

    void append(const float* left, const float* right, int frames);
    // The render's frame at which the kept stretch starts.
    std::int64_t startFrame() const { return total_ - kept_; }
    // Writes the kept frames, oldest first, as interleaved stereo 32-bit floats. Throws
    // RenderError.
    void write(const std::string& path) const;

private:
    std::vector<float> ring_; // interleaved
    std::int64_t capacity_;
    std::int64_t next_ = 0; // where the next frame goes
    std::int64_t kept_ = 0;
    std::int64_t total_ = 0;
};

// How many seconds of input the picture is made from.
constexpr double kPictureInputSeconds = 30.0;

struct PictureRequest {
    std::string pngPath;
    float zoom = 1.0f;
    bool tripped = false; // show the host shield's overlay, as after a fault in the audio path
    std::string stateChunk;
    double sampleRate = 44100.0;
    double tempoBpm = 120.0;
    int blockSize = 512;
    std::vector<std::int64_t> diveFrames; // frames of the render
};

// Runs tavrengrind-snapshot from the renderer's own folder. Throws RenderError when the
// picture cannot be made.
void drawEditorPicture(const PictureRequest& request, const InputTail& input);

} // namespace tavren::render
