/*
 * Decides whether a press may send, derives the machine's identifier and carries the report to its
 * receivers on a separate thread. The cooldown result and the other values travel in a RelayJob,
 * which startRelay passes to the thread as a raw pointer; from then on runRelayJob owns it and
 * must delete it. For each receiver postReport builds the body through relayBody, which shortens
 * the message. The stored cooldown time is the state that lasts from one press to the next.
 */
#include "feedback/relay.h"

#include "platform/machine.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "product/product_names.h"

#include <cinttypes>
#include <cstdio>

#ifndef TAVREN_RELAY_SALT
#error "TAVREN_RELAY_SALT: the machine identifier's salt is a build-time setting"
#endif

namespace tavren {

std::string tavrenFolder() {
    const std::string roaming = platform::shellRoamingFolder();
    return roaming.empty() ? std::string() : platform::joinPath(roaming, product::kVendorFolder);
}

namespace {

constexpr std::string_view kSalt = TAVREN_RELAY_SALT;
// The closing '|' parts the salt from the machine identifier, which machineIdFrom appends directly
// after it.
static_assert(kSalt.size() == 32 && kSalt.back() == '|', "the salt is 32 characters ending in '|'");

constexpr std::size_t kMessageBytes = 900;
constexpr const char* kDashboardUrl = "http://127.0.0.1:7865";

// Shifts and multiplications by odd constants spread each input bit over the word. Each step can
// be undone, so two different inputs never give the same result.
std::uint64_t splitMix64(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The message cut to its first 900 bytes. A cut right after the backslash of an escape pair
// would leave the JSON string open on a lone backslash: the cut moves back by that byte.
std::string relayMessage(const std::string& shieldLog) {
    std::string message = "In-Plugin Diagnostic Snapshot | Shield: " + shieldLog;
    if (message.size() <= kMessageBytes) return message;
    message.resize(kMessageBytes);
    // Parity tells whether the cut split a pair: two trailing backslashes are one complete escape
    // and stay, while with three the last one has lost its partner and goes.
    std::size_t backslashes = 0;
    while (backslashes < message.size() && message[message.size() - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 1) message.pop_back();
    return message;
}

} // namespace

CooldownCheck checkCooldown(std::time_t now) {
    const std::string folder = tavrenFolder();
    if (folder.empty()) return {};
    platform::createFolder(folder);
    const std::string path = platform::joinPath(folder, "feedback_cooldown.dat");
    long long last = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        // A file without a readable number counts as no earlier press.
        if (std::fscanf(file, "%lld", &last) != 1) last = 0;
        std::fclose(file);
    }
    const auto current = static_cast<long long>(now);
    // A stored time later than now means the clock was set back; allowing the press then avoids a
    // wait of unknown length. Exactly 43200 seconds after the last press is already enough. The
    // press is allowed even if the new time can't be written.
    if (last <= 0 || current < last || current - last >= kRelayCooldownSeconds) {
        if (std::FILE* file = std::fopen(path.c_str(), "w")) {
            std::fprintf(file, "%lld\n", current);
            std::fclose(file);
        }
        return {};
    }
    // With last = 1000 and now = 4600 this leaves 1000 + 43200 - 4600 = 39600 seconds, or 11
    // hours. The tests above keep the result between 1 and 43200.
    return {false, last + kRelayCooldownSeconds - current};
}

std::string machineIdFrom(std::string_view salt, std::string_view machineGuid,
                          std::optional<std::uint32_t> volumeSerial) {
    std::string s(salt);
    s += machineGuid;
    // A missing serial adds nothing at all, so it hashes differently from a serial of zero, which
    // adds "|00000000".
    if (volumeSerial) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "|%08" PRIX32, *volumeSerial);
        s += serial;
    }
    std::uint64_t a = 0xcbf29ce484222325ull;
    std::uint64_t b = 0x9e3779b97f4a7c15ull;
    for (const char c : s) {
        // The step through unsigned char keeps bytes above 0x7F from being sign-extended, which
        // would make the identifier depend on whether the platform's char is signed.
        const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(c));
        a = (a ^ byte) * 0x100000001b3ull;
        b ^= byte + 0x9e3779b97f4a7c15ull + (b << 6) + (b >> 2);
    }
    a = splitMix64(a);
    b = splitMix64(b);
    // All 16 digits of a and the low 8 of b make 24, and with the closing zero they fit the
    // buffer. Changing any step changes every machine's identifier.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%016" PRIx64 "%08" PRIx32, a,
                  static_cast<std::uint32_t>(b));
    return digits;
}

std::string machineId() {
    std::uint32_t serial = 0;
    const bool haveSerial = platform::systemVolumeSerial(serial);
    return machineIdFrom(kSalt, platform::machineGuid(),
                         haveSerial ? std::optional<std::uint32_t>(serial) : std::nullopt);
}

std::string relayBody(const RelayJob& job) {
    // Plain concatenation: every value is either fixed text or already JSON-safe.
    return "{\"id\":\"" + job.reportId + "\",\"machine_id\":\"" + job.machineId +
           "\",\"plugin\":\"" + job.plugin + "\",\"version\":\"" + job.version +
           "\",\"category\":\"BUG REPORT\",\"host\":\"" + job.host + "\",\"message\":\"" +
           relayMessage(job.shieldLog) + "\"}";
}

bool startRelay(std::unique_ptr<RelayJob> job) {
    if (!job) return false;
    // The thread entry takes only a raw pointer, so ownership leaves the unique_ptr before the
    // start. After a successful start the job may already be deleted and must not be touched here.
    RelayJob* owned = job.release();
    if (platform::startDetachedThread(
            [](void* argument) { runRelayJob(static_cast<RelayJob*>(argument)); }, owned))
        return true;
    // The reference lives inside the job, so it is copied out before the delete.
    void* reference = owned->libraryRef;
    delete owned;
    platform::releaseOwnLibrary(reference);
    return false;
}

void runRelayJob(RelayJob* job) {
    // Nothing may leave this thread: an exception escaping it would end the host.
    try {
        if (job->sendAllowed && !job->relayUrl.empty())
            postReport(*job, job->relayUrl, "/v1/feedback");
        // The dashboard send depends on neither the cooldown nor the relay setting. It shares the
        // try block, so an exception from the relay send skips it.
        if (job->developerMode) postReport(*job, kDashboardUrl, "/api/submit");
    } catch (...) {
    }
    // The job is destroyed while the library is still held, because its destructor is code of that
    // library. Giving up the reference may unload the code running here, so release and thread
    // exit are one call and come last.
    void* reference = job->libraryRef;
    delete job;
    if (reference != nullptr) platform::releaseOwnLibraryAndExitThread(reference);
}

} // namespace tavren
