/*
 * Turns sound files into separate left and right float buffers and back through libsndfile,
 * reporting failures as RenderError. The reader checks the path and the channel count in its
 * constructor, so read() only hands out successive blocks. The writer settles its container before
 * the first sample, interleaves each block into a temporary file, and gives that file its final
 * name in commit(), which comes once, after the last write().
 */
#include "tools/render/audio_file.h"

#include "tools/render/render_error.h"
#include "tools/render/temporary_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tavren::render {

namespace fs = std::filesystem;

namespace {

// The dot is part of the result: Take.WAV gives ".wav", and a name without an extension gives an
// empty string.
std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// libsndfile's messages end in a full stop, which reads oddly after a colon.
std::string libraryMessage(SNDFILE* file) {
    // With a null handle libsndfile tells why the last sf_open failed, which is how both
    // constructors use this.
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
    // A pipe or a device would block the open until something writes to it, and has no
    // length to plan the render by; status() looks without opening.
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) throw RenderError("cannot read " + path + ": it is a folder");
    if (!fs::is_regular_file(status))
        throw RenderError("cannot read " + path +
                          ": not a regular file (a pipe or a device); give a WAV, FLAC or AIFF "
                          "file");
    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) throw RenderError("cannot read " + path + ": " + libraryMessage(nullptr));
    if (info.channels < 1 || info.channels > 2) {
        // The destructor does not run for a constructor that throws, so the handle has to be
        // closed here.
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
    // A short count alone is the normal end of the file, down to 0 once nothing is left; the
    // handle's error state tells a failure apart from it.
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
        throw RenderError("reading " + path_ + " failed: " + libraryMessage(file_));
    const int n = static_cast<int>(got);
    const auto c = static_cast<std::size_t>(channels_);
    for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * c;
        left[i] = interleaved_[at];
        // Mono has c = 1, so this is the sample left just took; in stereo, frame 3 starts at 6 and
        // right takes 7.
        right[i] = interleaved_[at + c - 1];
    }
    return n;
}

std::uint64_t wavFileBytes(std::int64_t frames) {
    // RIFF, fmt, fact, PAD and data chunk headers, as libsndfile writes them for float.
    constexpr std::uint64_t kHeaderBytes = 88;
    // Two channels of four bytes make 8 bytes a frame: 1000 frames give 88 + 8000 = 8088. With the
    // default limit, 536870900 frames still fit a plain WAV and one more makes it RF64.
    return kHeaderBytes + static_cast<std::uint64_t>(frames) * 2 * sizeof(float);
}

namespace {

// Compares the files themselves, so a link or another spelling of the path matches too. A path
// that does not exist yet gives false, as does an empty b, which names no file to protect.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return !b.empty() && fs::equivalent(a, b, error);
}

} // namespace

AudioFileWriter::AudioFileWriter(const std::string& path, OutputFormat format, double sampleRate,
                                 std::int64_t frames, const std::string& keepIntact)
    : path_(path) {
    // file_ and partialPath_ stay unset, so the destructor has nothing to close or remove.
    if (path.empty()) return;
    if (sameFile(path, keepIntact))
        throw RenderError("the output " + path + " would overwrite the input");
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error))
        throw RenderError("cannot write " + path + ": there is no folder " + folder.string());
    // Sharing the destination's folder keeps the rename in commit() within one folder, where it
    // need not copy data.
    partialPath_ = createTemporaryFile(folder.empty() ? fs::path(".") : folder,
                                       fs::path(path).filename().string(), path);
    if (sameFile(partialPath_, keepIntact)) {
        partialPath_.clear(); // not ours to remove
        throw RenderError("cannot write " + path + ": its temporary file would be the input");
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate + 0.5);
    info.channels = 2;
    // WAV keeps the float samples as they are, peaks above full scale included; FLAC stores
    // integers, so it gets 24 bits and clips instead of wrapping.
    rf64_ = format == OutputFormat::Wav && wavFileBytes(frames) > kRf64AboveBytes;
    info.format = format == OutputFormat::Flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_24)
                  : rf64_                      ? (SF_FORMAT_RF64 | SF_FORMAT_FLOAT)
                                               : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    file_ = sf_open(partialPath_.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        const std::string why = libraryMessage(nullptr);
        // No destructor follows this throw either, so the temporary file is removed by hand.
        fs::remove(partialPath_, error);
        throw RenderError("cannot write " + path + ": " + why);
    }
    if (format == OutputFormat::Flac) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk carries the time of writing: without it, the same render gives the same
    // bytes, which is what comparing two renders needs.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

// Also cleans up after a commit() that threw: committed_ is set last, so a failed close or rename
// still ends in removal.
AudioFileWriter::~AudioFileWriter() {
    if (file_ != nullptr) sf_close(file_);
    if (!committed_ && !partialPath_.empty()) {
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
    // Closing completes the header and can fail too. file_ is cleared before the check, or the
    // destructor would close the handle twice; the error text comes from the returned code because
    // the handle is gone.
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) throw RenderError("writing " + path_ + " failed: " + sf_error_number(closed));
    std::error_code error;
    fs::rename(partialPath_, path_, error);
    if (error) throw RenderError("cannot write " + path_ + ": " + error.message());
    committed_ = true;
}

} // namespace tavren::render
