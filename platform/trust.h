// Whether a helper program fetched from the network may be started, and starting it. The only
// program the plug-in ever starts on its own account is the suite's updater, and what may start
// is decided by a cryptographic check of the file's content against the publisher, nothing else.
//
// Linux: a detached Ed25519 signature in the file beside the program (its name plus ".sig",
// exactly 64 bytes) over the program's exact bytes, against the publisher's public key chosen when
// the plug-in is built. The file is read once; the bytes that passed are copied into a sealed
// in-memory file and started from there, so a file swapped or rewritten after the check never
// runs.
// Windows: the file's Authenticode signature through the system's trust verification, and the
// signing certificate's subject against the publisher chosen when the plug-in is built. The file
// stays open without write or delete sharing from the check until it has been started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavren::platform {

#ifdef _WIN32
constexpr const char* kUpdaterFileName = "TavrenUpdater.exe";
constexpr const char* kSignatureSuffix = ""; // the signature is inside the program file
#else
constexpr const char* kUpdaterFileName = "TavrenUpdater";
constexpr const char* kSignatureSuffix = ".sig";
#endif

// A program that passed checkPublisher, held in the form that is started.
class TrustedProgram {
public:
    TrustedProgram() = default;
    ~TrustedProgram();
    TrustedProgram(TrustedProgram&& other) noexcept;
    TrustedProgram& operator=(TrustedProgram&& other) noexcept;
    TrustedProgram(const TrustedProgram&) = delete;
    TrustedProgram& operator=(const TrustedProgram&) = delete;

    bool valid() const { return held_ != kNone; }
    // The file the program was read from.
    const std::string& path() const { return path_; }

private:
    friend bool checkPublisher(const std::string& path, TrustedProgram& program);
    friend bool startTrusted(const TrustedProgram& program,
                             const std::vector<std::string>& arguments, void* owner);
    static constexpr std::intptr_t kNone = -1;
    void release();

    std::string path_;
    std::intptr_t held_ = kNone; // Linux: the sealed in-memory file; Windows: the open file
};

// [ui-thread] True when the regular file at path carries the publisher's valid signature;
// program then holds it, ready to start. Anything else (no file, a folder, no or a bad signature,
// another signer) is false and leaves program empty.
bool checkPublisher(const std::string& path, TrustedProgram& program);

// [ui-thread] Starts the checked program with the arguments, each reaching it as one argument,
// detached from the host and never waited for. Windows asks for elevation first and starts it
// without elevation when that fails or is declined; Linux never elevates (the plug-in folders are
// the user's own, and an updater that needs more asks for it itself). owner: the window any
// system prompt belongs to (may be null). False when it could not be started.
bool startTrusted(const TrustedProgram& program, const std::vector<std::string>& arguments,
                  void* owner);

} // namespace tavren::platform
