#include "feedback/feedback_capture.h"

#include "feedback/state_json.h"
#include "platform/paths.h"
#include "product/product_names.h"

#include <ctime>
#include <fstream>
#include <iterator>

namespace tavren {

namespace {

constexpr std::size_t kLogTailBytes = 1200;

std::string formatLocal(std::time_t now, const char* format) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buffer[64] = {};
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

} // namespace

std::string feedbackFolder() {
    const std::string workspace = platform::developerWorkspace();
    if (!workspace.empty() && platform::pathExists(workspace))
        return platform::joinPath(workspace, "feedback_inbox");
    const std::string roaming = platform::shellRoamingFolder();
    if (roaming.empty()) return {};
    return platform::joinPath(platform::joinPath(roaming, product::kVendorFolder), "Feedback");
}

std::string shieldLogTail() {
    const std::string roaming = platform::roamingFolder();
    if (roaming.empty()) return "None";
    const std::string path = platform::joinPath(
        platform::joinPath(platform::joinPath(roaming, product::kVendorFolder), "CrashReports"),
        "host_shield_log.txt");
    std::ifstream in(path, std::ios::binary);
    if (!in) return "None (Zero Faults)";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) return "None (Zero Faults)";
    if (text.size() > kLogTailBytes) text.erase(0, text.size() - kLogTailBytes);
    return text;
}

std::string captureFeedback(void* /*owner*/, const FeedbackReporter& reporter,
                            const gfx::Layer* /*frame*/, const std::string& state,
                            const char* hostLabel) {
    const std::time_t now = std::time(nullptr);
    const std::string id = reporter.pluginName + "_" + formatLocal(now, "%Y%m%d_%H%M%S");
    const std::string timestamp = formatLocal(now, "%Y-%m-%d %H:%M:%S");
    const std::string folder = feedbackFolder();
    if (folder.empty()) return {};
    const std::string roaming = platform::shellRoamingFolder();
    if (!roaming.empty())
        platform::createFolder(platform::joinPath(roaming, product::kVendorFolder));
    platform::createFolder(folder);
    const std::string reports = platform::joinPath(folder, "reports");
    platform::createFolder(reports);
    platform::createFolder(platform::joinPath(folder, "screenshots"));

    // The picture of the frame is not written yet: the report says so.
    const std::string screenshot = "None";
    const std::string log = jsonSafe(shieldLogTail());

    const std::string reportPath = platform::joinPath(reports, id + ".json");
    std::ofstream report(reportPath);
    if (report) {
        report << "{\n"
               << "  \"id\": \"" << id << "\",\n"
               << "  \"timestamp\": \"" << timestamp << "\",\n"
               << "  \"plugin\": \"" << reporter.pluginName << "\",\n"
               << "  \"version\": \"" << reporter.pluginVersion << "\",\n"
               << "  \"category\": \"BUG REPORT\",\n"
               << "  \"host\": \"" << hostLabel << "\",\n"
               << "  \"message\": \"Diagnostics snapshot captured from in-plugin FEEDBACK "
                  "button\",\n"
               << "  \"screenshot\": \"" << screenshot << "\",\n"
               << "  \"host_shield_log\": \"" << log << "\",\n"
               << "  \"state\": " << (state.empty() ? std::string("{}") : state) << "\n"
               << "}\n";
        report.close();
    }
    const bool written = static_cast<bool>(report);

    std::ofstream feedbackLog(platform::joinPath(folder, "FEEDBACK_LOG.md"), std::ios::app);
    if (feedbackLog) {
        const std::string picture =
            screenshot == "None" ? screenshot : "[" + screenshot + "](" + screenshot + ")";
        feedbackLog << "| " << timestamp << " | **" << reporter.pluginName << "** v"
                    << reporter.pluginVersion
                    << " | `BUG REPORT` | Diagnostics snapshot captured | " << picture
                    << " | [View JSON](reports/" << id << ".json) |\n";
    }
    return written ? reportPath : std::string();
}

} // namespace tavren
