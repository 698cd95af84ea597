// The FEEDBACK button's diagnostic snapshot: a JSON report and a row in the feedback log, in the
// user's feedback folder.
#pragma once

#include "platform/gfx.h"

#include <string>

namespace tavren {

// The instance's diagnostics identity.
struct FeedbackReporter {
    std::string pluginName;
    std::string pluginVersion;
};

// The folder the reports go to: the developer workspace's "feedback_inbox" when that workspace
// exists, else "TavrenAudio/Feedback" in the per-user roaming folder. Empty when neither is known.
std::string feedbackFolder();

// The last 1200 bytes of the host shield's fault log, "None (Zero Faults)" when it is missing
// or empty, "None" when there is no roaming folder.
std::string shieldLogTail();

// [ui-thread] Writes reports/<id>.json (id: plugin name, "_" and the local time) and appends a
// row to FEEDBACK_LOG.md. frame is the editor's last picture (may be null); state the text of
// buildStateJson. Returns the path of the JSON report, empty when it could not be written.
std::string captureFeedback(void* owner, const FeedbackReporter& reporter, const gfx::Layer* frame,
                            const std::string& state, const char* hostLabel);

} // namespace tavren
