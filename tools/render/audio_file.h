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

// Writes a stereo file into a temporary file beside the destination; commit() moves it into
// place. A writer destroyed without a commit removes what it wrote.
class AudioFileWriter {
public:
    // Throws RenderError when the file cannot be created. An empty path writes nowhere: the
    // audio of a render made only for the editor's picture is dropped.
    AudioFileWriter(const std::string& path, OutputFormat format, double sampleRate);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Throws RenderError when the data cannot be written (a full disk, say).
    void write(const float* left, const float* right, int frames);
    void commit();

private:
    std::string path_;
    std::string partialPath_;
    sf_private_tag* file_ = nullptr;
    bool committed_ = false;
    std::vector<float> interleaved_;
};

} // namespace tavren::render
