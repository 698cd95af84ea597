// The updater is read into memory once, its signature checked over those bytes, and the bytes
// copied into a memfd that is then sealed against writing, growing and shrinking. It starts with
// fexecve from that descriptor, so neither a swap of the file's name nor a rewrite of its content
// after the check can change what runs. The start is a double fork, as the shell service does it:
// the child the caller reaps ends at once and the program runs in a grandchild with its own
// session that init adopts, so the host never waits for it and never keeps a zombie.
#include "platform/trust.h"

#include "platform/posix/detached_start.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifndef TAVREN_UPDATER_PUBLIC_KEY
#error "TAVREN_UPDATER_PUBLIC_KEY (64 hex digits of an Ed25519 public key) is set by the build"
#endif

extern char** environ;

namespace tavren::platform {

namespace {

constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kKeyBytes = 32;
// No updater comes near this; a larger file is not read into the host's memory.
constexpr std::uint64_t kProgramLimitBytes = 256ull * 1024 * 1024;

bool publisherKey(std::array<unsigned char, kKeyBytes>& key) {
    constexpr std::string_view hex = TAVREN_UPDATER_PUBLIC_KEY;
    static_assert(hex.size() == kKeyBytes * 2, "the publisher key is 32 bytes in hex");
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        const int high = digit(hex[2 * i]);
        const int low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

// The whole regular file at path, read through one descriptor; false for anything else or
// a file above limit bytes.
bool readRegularFile(const std::string& path, std::uint64_t limit,
                     std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) <= limit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        // A file that changed its length while being read is not the file that was asked about.
        unsigned char extra = 0;
        ok = done == bytes.size() && ::read(fd, &extra, 1) == 0;
    }
    ::close(fd);
    return ok;
}

bool signatureValid(const std::vector<unsigned char>& program,
                    const std::vector<unsigned char>& signature) {
    std::array<unsigned char, kKeyBytes> key{};
    if (signature.size() != kSignatureBytes || !publisherKey(key)) return false;
    EVP_PKEY* publicKey =
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (publicKey == nullptr) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool valid = false;
    if (context != nullptr &&
        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, publicKey) == 1)
        valid = EVP_DigestVerify(context, signature.data(), signature.size(), program.data(),
                                 program.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(publicKey);
    return valid;
}

// A sealed in-memory copy of bytes; -1 on failure.
int sealedCopy(const std::vector<unsigned char>& bytes) {
    const int fd = ::memfd_create(kUpdaterFileName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    const int seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
    if (done != bytes.size() || ::fchmod(fd, 0500) != 0 || ::fcntl(fd, F_ADD_SEALS, seals) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void TrustedProgram::release() {
    if (held_ != kNone) ::close(static_cast<int>(held_));
    held_ = kNone;
    path_.clear();
}

bool checkPublisher(const std::string& path, TrustedProgram& program) {
    program.release();
    if (path.empty()) return false;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> signature;
    if (!readRegularFile(path, kProgramLimitBytes, bytes) ||
        !readRegularFile(path + kSignatureSuffix, kSignatureBytes, signature) ||
        !signatureValid(bytes, signature))
        return false;
    const int fd = sealedCopy(bytes);
    if (fd < 0) return false;
    program.path_ = path;
    program.held_ = fd;
    return true;
}

bool startTrusted(const TrustedProgram& program, const std::vector<std::string>& arguments, void*) {
    if (!program.valid()) return false;
    const int fd = static_cast<int>(program.held_);
    // Everything the grandchild needs is made before forking: between fork and exec only
    // async-signal-safe calls may run in a host with many threads.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(kUpdaterFileName));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    sigset_t noSignals;
    sigemptyset(&noSignals);

    struct Launch {
        int fd;
        char* const* argv;
        const sigset_t* noSignals;
    } launch{fd, argv.data(), &noSignals};
    return startInOwnSession(
        [](const void* context) {
            const auto& l = *static_cast<const Launch*>(context);
            // None of the host's descriptors, blocked signals or ignored signals reach the
            // updater.
            ::close_range(STDERR_FILENO + 1, ~0u, CLOSE_RANGE_CLOEXEC);
            ::sigprocmask(SIG_SETMASK, l.noSignals, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGCHLD, SIG_DFL);
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                ::dup2(devNull, STDIN_FILENO);
                if (devNull > STDERR_FILENO) ::close(devNull);
            }
            ::fexecve(l.fd, l.argv, environ);
        },
        &launch);
}

} // namespace tavren::platform
