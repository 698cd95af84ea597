/*
 * Collects a feedback report at the press of a button and later acts on the producer's answer.
 * captureFeedback gathers the facts, writes the files, copies the summary, starts the relay and
 * composes the message, recording each outcome in a FeedbackPress. showFeedbackMessage then shows
 * that message, and answerFeedback completes the same press, so the object has to last until the
 * answer. A step that fails does not stop the ones after it; its outcome is passed on to the
 * message.
 */
#include "feedback/feedback_capture.h"

#include "feedback/bitmap_file.h"
#include "feedback/state_json.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "product/product_names.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace tavren {

namespace {

constexpr std::size_t kLogTailBytes = 1200;
constexpr const char* kDashboardPage = "http://127.0.0.1:7865/";
#ifdef _WIN32
constexpr const char* kPython = "python";
#else
constexpr const char* kPython = "python3";
#endif

std::string formatLocal(std::time_t now, const char* format) {
    std::tm local{};
    // A time that cannot be converted gives an empty text, not an error.
    if (!platform::localTime(now, local)) return {};
    char buffer[64] = {};
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

// The workspace has to be both named and present on disk.
bool developerMode() {
    const std::string workspace = platform::developerWorkspace();
    return !workspace.empty() && platform::pathExists(workspace);
}

// Text mode: the system's own line ends (CR LF on Windows). False when not written whole.
bool writeText(const std::string& path, const std::string& text, std::ios::openmode mode) {
    std::ofstream file(path, mode);
    if (!file) return false;
    file << text;
    // Closing before the check brings errors from the final flush into the result.
    file.close();
    return static_cast<bool>(file);
}

// Fills in the cooldown and the empty-address flag that captureFeedback needs for its status line,
// so it must run before the message is built.
void startRelayFor(const FeedbackInputs& inputs, FeedbackPress& press, const std::string& log) {
    press.cooldown = checkCooldown(inputs.now);
    const std::string relayUrl = readRelayUrl();
    press.relayUrlEmpty = relayUrl.empty();
    auto job = std::make_unique<RelayJob>();
    job->machineId = machineId();
    job->libraryRef = platform::holdOwnLibrary();
    job->plugin = inputs.reporter.pluginName;
    job->version = inputs.reporter.pluginVersion;
    job->host = inputs.hostLabel;
    job->relayUrl = relayUrl;
    job->reportId = press.facts.id;
    job->shieldLog = log;
    job->developerMode = press.developerMode;
    // The job is started even during a cooldown; it carries the verdict along.
    job->sendAllowed = press.cooldown.allowed;
    // Ownership of the job passes to the relay, so nothing here may touch it afterwards.
    startRelay(std::move(job));
}

} // namespace

// An empty result means there is no place for files. captureFeedback then skips the folders,
// report, screenshot and log row, but still copies the summary and starts the relay.
std::string feedbackFolder() {
    if (developerMode())
        return platform::joinPath(platform::developerWorkspace(), "feedback_inbox");
    const std::string roaming = platform::shellRoamingFolder();
    if (roaming.empty()) return {};
    return platform::joinPath(platform::joinPath(roaming, product::kVendorFolder), "Feedback");
}

std::string shieldLogTail() {
    const std::string roaming = platform::roamingFolder();
    // An unknown folder gives plain "None"; a log that is absent or empty gives the longer text
    // below.
    if (roaming.empty()) return "None";
    const std::string path = platform::joinPath(
        platform::joinPath(platform::joinPath(roaming, product::kVendorFolder), "CrashReports"),
        "host_shield_log.txt");
    std::ifstream in(path, std::ios::binary);
    if (!in) return "None (Zero Faults)";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) return "None (Zero Faults)";
    // Only the end is kept, where appended entries are newest: of 5000 bytes the first 3800 go.
    if (text.size() > kLogTailBytes) text.erase(0, text.size() - kLogTailBytes);
    return text;
}

FeedbackPress captureFeedback(const FeedbackInputs& inputs) {
    FeedbackPress press;
    FeedbackFacts& facts = press.facts;
    facts.pluginName = inputs.reporter.pluginName;
    facts.pluginVersion = inputs.reporter.pluginVersion;
    facts.hostLabel = inputs.hostLabel;
    // This id names the report and the screenshot and also goes to the relay and the message,
    // which ties them together.
    facts.id = inputs.reporter.pluginName + "_" + formatLocal(inputs.now, "%Y%m%d_%H%M%S");
    facts.timestamp = formatLocal(inputs.now, "%Y-%m-%d %H:%M:%S");
    // Stands unless the screenshot is saved.
    facts.screenshotCell = "None";
    press.developerMode = developerMode();
    press.feedbackFolder = feedbackFolder();

    const std::string roaming = platform::shellRoamingFolder();
    if (!roaming.empty())
        platform::createFolder(platform::joinPath(roaming, product::kVendorFolder));
    std::string reports;
    if (!press.feedbackFolder.empty()) {
        // Parent folders are created before the folders inside them.
        platform::createFolder(press.feedbackFolder);
        reports = platform::joinPath(press.feedbackFolder, "reports");
        platform::createFolder(reports);
        const std::string screenshots = platform::joinPath(press.feedbackFolder, "screenshots");
        platform::createFolder(screenshots);
        facts.reportPath = platform::joinPath(reports, facts.id + ".json");
        // The screenshot is saved ahead of the report and the log row, because both are built from
        // facts, which must already hold the final screenshot cell.
        if (inputs.frame != nullptr &&
            saveBitmapFile(*inputs.frame, platform::joinPath(screenshots, facts.id + ".bmp"))) {
            // The path is relative to the feedback folder, where the log file lies.
            facts.screenshotCell = "screenshots/" + facts.id + ".bmp";
            press.outcome.screenshotSaved = true;
        }
    }

    const std::string log = shieldLogTail();
    // The report and the relay job get the JSON-safe form, the summary the log as it was read.
    const std::string safeLog = jsonSafe(log);
    if (!press.feedbackFolder.empty()) {
        press.outcome.reportSaved =
            writeText(facts.reportPath, reportJson(facts, safeLog, inputs.stateJson),
                      std::ios::out | std::ios::trunc);
        // The log is opened for appending and gains a row per press, whereas the report is written
        // from scratch.
        press.outcome.logRowSaved =
            writeText(platform::joinPath(press.feedbackFolder, "FEEDBACK_LOG.md"), logRow(facts),
                      std::ios::out | std::ios::app);
    }

    press.summary = summaryText(facts, log, inputs.stateJson);
    press.outcome.summaryCopied = window::copyTextToClipboard(inputs.owner, press.summary);

    startRelayFor(inputs, press, safeLog);

    // Built last, since it needs the outcome of the files and the clipboard and the relay fields
    // set just above.
    press.message = messageText(
        press.developerMode, press.outcome, relayStatusLine(press.cooldown, press.relayUrlEmpty),
        facts.id,
        savedToText(press.developerMode, facts.reportPath, facts.id, platform::homeFolder()));
    return press;
}

void showFeedbackMessage(FeedbackPress& press, window::Window* owner) {
    // Set before the box is opened: answerFeedback does nothing without it, and that includes the
    // direct No below.
    press.awaitingAnswer = true;
    window::MessageBoxOptions box;
    box.title = kFeedbackTitle;
    // Borrows the buffer of press.message, which must not change before the box is opened.
    box.text = press.message.c_str();
    box.buttons = window::MessageButtons::yesNo;
    // A box that cannot open (no editor window, or another pop-up of it is up) is a No: the
    // files are written and nothing is opened that the producer did not ask for.
    if (!window::openMessageBox(owner, box)) answerFeedback(press, false, owner);
}

void answerFeedback(FeedbackPress& press, bool yes, window::Window* owner) {
    // Clearing the flag lets each shown message be answered once; a second call returns here.
    if (!press.awaitingAnswer) return;
    press.awaitingAnswer = false;
    if (yes && !press.feedbackFolder.empty()) {
        platform::openWithShell(platform::joinPath(press.feedbackFolder, "reports"));
        // Uses the mode recorded at the press, so the answer matches the message that was shown.
        if (press.developerMode) {
            const std::string script =
                platform::joinPath(platform::joinPath(platform::developerWorkspace(), "scripts"),
                                   "feedback_dashboard.py");
            platform::startHidden(kPython, {script});
            platform::openWithShell(kDashboardPage);
        }
    }
    // The focus goes back to the owner after Yes and No alike.
    window::focusTopLevel(owner);
}

} // namespace tavren
