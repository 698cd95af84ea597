#include "tools/render/audio_file.h"

#include "tools/render/render_error.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tavren::render {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// libsndfile's messages end in a full stop, which reads oddly after a colon.
std::string libraryMessage(SNDFILE* file) {
    std::string text = sf_strerror(file);
    while (!text.empty() && (text.back() == '.' || text.back() == '\n'))
        text.pop_back();
    return text;
}

} // namespace

OutputFormat outputFormatFor(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".wav") return OutputFormat::Wav;
    if (ext == ".flac") return OutputFormat::Flac;
    throw RenderError("cannot write " + path + ": the output must be a .wav or .flac file");
}

AudioFileReader::AudioFileReader(const std::string& path) : path_(path) {
    std::error_code error;
    if (!fs::exists(path, error)) throw RenderError("cannot read " + path + ": no such file");
    if (fs::is_directory(path, error))
        throw RenderError("cannot read " + path + ": it is a folder");
    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) throw RenderError("cannot read " + path + ": " + libraryMessage(nullptr));
    if (info.channels < 1 || info.channels > 2) {
        sf_close(file_);
        file_ = nullptr;
        throw RenderError("cannot read " + path + ": it has " + std::to_string(info.channels) +
                          " channels; mono and stereo files are supported");
    }
    sampleRate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames;
}

AudioFileReader::~AudioFileReader() {
    if (file_ != nullptr) sf_close(file_);
}

int AudioFileReader::read(float* left, float* right, int frames) {
    interleaved_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_float(file_, interleaved_.data(), frames);
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
        throw RenderError("reading " + path_ + " failed: " + libraryMessage(file_));
    const int n = static_cast<int>(got);
    const auto c = static_cast<std::size_t>(channels_);
    for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * c;
        left[i] = interleaved_[at];
        right[i] = interleaved_[at + c - 1];
    }
    return n;
}

AudioFileWriter::AudioFileWriter(const std::string& path, OutputFormat format, double sampleRate)
    : path_(path), partialPath_(path + ".part") {
    if (path.empty()) return;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error))
        throw RenderError("cannot write " + path + ": there is no folder " + folder.string());
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate + 0.5);
    info.channels = 2;
    // WAV keeps the float samples as they are, peaks above full scale included; FLAC stores
    // integers, so it gets 24 bits and clips instead of wrapping.
    info.format = format == OutputFormat::Wav ? (SF_FORMAT_WAV | SF_FORMAT_FLOAT)
                                              : (SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    file_ = sf_open(partialPath_.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr)
        throw RenderError("cannot write " + path + ": " + libraryMessage(nullptr));
    if (format == OutputFormat::Flac) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter() {
    if (file_ != nullptr) sf_close(file_);
    if (!committed_ && !path_.empty()) {
        std::error_code ignored;
        fs::remove(partialPath_, ignored);
    }
}

void AudioFileWriter::write(const float* left, const float* right, int frames) {
    if (path_.empty()) return;
    interleaved_.resize(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        interleaved_[2 * static_cast<std::size_t>(i)] = left[i];
        interleaved_[2 * static_cast<std::size_t>(i) + 1] = right[i];
    }
    if (sf_writef_float(file_, interleaved_.data(), frames) != frames)
        throw RenderError("writing " + path_ + " failed: " + libraryMessage(file_));
}

void AudioFileWriter::commit() {
    if (path_.empty()) return;
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) throw RenderError("writing " + path_ + " failed: " + sf_error_number(closed));
    std::error_code error;
    fs::rename(partialPath_, path_, error);
    if (error) throw RenderError("cannot write " + path_ + ": " + error.message());
    committed_ = true;
}

} // namespace tavren::render
