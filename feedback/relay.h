// The diagnostic relay: after a FEEDBACK press, a short report may go to the relay service named
// in the settings file, at most once every 12 hours per user, from a thread of its own so the
// editor never waits for the network. With no relay set nothing leaves the machine; on a
// developer machine the report also goes to the local dashboard.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavren {

struct CooldownCheck {
    bool allowed = true;
    std::int64_t secondsLeft = 0;
};

constexpr std::int64_t kRelayCooldownSeconds = 12 * 3600;

// The per-user "TavrenAudio" folder as the shell reports it; empty when unknown.
std::string tavrenFolder();

// Whether a send is allowed at now (seconds since 1970 UTC), from "feedback_cooldown.dat" in the
// per-user "TavrenAudio" folder. An allowed press writes now into the file at once, before any
// send is tried and also when no relay is set. No per-user folder: always allowed, nothing
// written.
CooldownCheck checkCooldown(std::time_t now);

// The settings file's Feedback / RelayUrl (at most 511 characters); empty when unset.
std::string readRelayUrl();

// 24 lower-case hexadecimal digits: a salted hash of this machine's identifier and system volume
// serial, the same on every call.
std::string machineId();
// The same hash over given inputs: the salt, the machine identifier (may be empty) and the
// volume serial (none when it could not be read).
std::string machineIdFrom(std::string_view salt, std::string_view machineGuid,
                          std::optional<std::uint32_t> volumeSerial);

// What one relay thread owns: copies of every text, so the instance may go meanwhile.
struct RelayJob {
    std::string plugin;
    std::string version;
    std::string host;
    std::string relayUrl;
    std::string machineId;
    std::string reportId;
    std::string shieldLog; // already made JSON-safe
    bool developerMode = false;
    bool sendAllowed = false;
    void* libraryRef = nullptr; // keeps the library loaded while the thread runs; may be null
};

// The report's JSON body, one line; the message cut to 900 bytes (never inside an escape pair).
std::string relayBody(const RelayJob& job);

// Takes the job and runs runRelayJob on a detached thread. When no thread can be started the job
// and its library reference are given back at once; false then.
bool startRelay(std::unique_ptr<RelayJob> job);

// The thread's body: the send to the relay when allowed and set, the send to the local
// dashboard in developer mode; then the job is destroyed and its library reference given back.
void runRelayJob(RelayJob* job);

// One POST of the body to the base URL's scheme, host and port at path (the base URL's own path
// is not used); only http and https URLs. The answer is not examined and nothing is retried.
void postReport(const RelayJob& job, const std::string& baseUrl, const char* path);

#if defined(TAVREN_FAULT_HOOKS)
// Test build only: every phase of the relay's POST may take phaseMs from now on, so that a test
// of a silent relay need not wait out the shipped time-outs; 0 restores them.
void setTestRelayPhase(int phaseMs);
#endif

} // namespace tavren
