// Audio files through libsndfile: reading any format it knows (WAV, FLAC, AIFF, ...) as a
// stereo pair, and writing WAV or FLAC so that a failed render leaves no file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace tavren::render {

enum class OutputFormat { Wav, Flac };

// The format for an output path by its extension. Throws RenderError for any other extension.
OutputFormat outputFormatFor(const std::string& path);

class AudioFileReader {
public:
    // Throws RenderError when the file is missing, unreadable or has more than two channels.
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    double sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }

    // Reads up to frames frames, a mono file into both channels; returns how many were read.
    int read(float* left, float* right, int frames);

private:
    std::string path_;
    sf_private_tag* file_ = nullptr;
    double sampleRate_ = 0.0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    std::vector<float> interleaved_;
};

// Above this many bytes a WAV file's 32-bit size fields wrap, so such a render is written as
// RF64, the 64-bit form of WAV. A test build lowers it to see the switch on a small file.
#ifndef TAVREN_RF64_ABOVE_BYTES
#define TAVREN_RF64_ABOVE_BYTES 0xFFFFFFFFull
#endif
constexpr std::uint64_t kRf64AboveBytes = TAVREN_RF64_ABOVE_BYTES;

// The size of a stereo 32-bit float WAV of frames frames, with the header the writer gives it.
std::uint64_t wavFileBytes(std::int64_t frames);

// Writes a stereo file into a fresh temporary file beside the destination; commit() moves it
// into place. A writer destroyed without a commit removes what it wrote.
class AudioFileWriter {
public:
    // Throws RenderError when the file cannot be created, or when the destination or the
    // temporary file is the file at keepIntact (the input, which must survive any render). An
    // empty path writes nowhere: the audio of a render made only for the editor's picture is
    // dropped. frames is the length to come, which decides between WAV and RF64.
    AudioFileWriter(const std::string& path, OutputFormat format, double sampleRate,
                    std::int64_t frames, const std::string& keepIntact);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Throws RenderError when the data cannot be written (a full disk, say).
    void write(const float* left, const float* right, int frames);
    void commit();

    // Whether the file is written as RF64.
    bool rf64() const { return rf64_; }

private:
    std::string path_;
    std::string partialPath_;
    sf_private_tag* file_ = nullptr;
    bool rf64_ = false;
    bool committed_ = false;
    std::vector<float> interleaved_;
};

} // namespace tavren::render
