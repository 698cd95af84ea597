// The FEEDBACK button's diagnostic snapshot: a JSON report, a screenshot and a row in the
// feedback log in the user's feedback folder, a Markdown summary on the clipboard, the relay's
// send, and a message box that says what of it happened and offers to open the reports folder.
#pragma once

#include "feedback/feedback_texts.h"
#include "feedback/relay.h"
#include "platform/gfx.h"
#include "platform/window.h"

#include <ctime>
#include <string>

namespace tavren {

// The instance's diagnostics identity.
struct FeedbackReporter {
    std::string pluginName;
    std::string pluginVersion;
};

// Everything a press takes from the instance and its editor, filled in by the caller.
struct FeedbackInputs {
    FeedbackReporter reporter;
    std::string stateJson; // buildStateJson of the instance
    std::string hostLabel;
    std::time_t now = 0;               // the moment of the press
    const gfx::Layer* frame = nullptr; // the editor's last frame; null or empty when never painted
    window::Window* owner = nullptr;   // for the clipboard, the message box and the focus
};

// One press: what it found and wrote, and the question it asked.
struct FeedbackPress {
    FeedbackFacts facts;
    CaptureOutcome outcome;
    bool developerMode = false;
    std::string feedbackFolder; // empty when no folder is known
    std::string summary;
    CooldownCheck cooldown;
    bool relayUrlEmpty = true;
    std::string message;
    bool awaitingAnswer = false; // the message box's answer comes later (answerFeedback)
};

constexpr const char* kFeedbackTitle = "Tavren Feedback Shield";

// The folder the reports go to: the developer workspace's "feedback_inbox" when that workspace
// exists, else "TavrenAudio/Feedback" in the per-user roaming folder. Empty when neither is known.
std::string feedbackFolder();

// The last 1200 bytes of the host shield's fault log, "None (Zero Faults)" when it is missing
// or empty, "None" when there is no roaming folder.
std::string shieldLogTail();

// [ui-thread] Writes the report, the screenshot and the log row, copies the summary, hands the
// report to the relay and composes the message that says what of it happened.
FeedbackPress captureFeedback(const FeedbackInputs& inputs);

// [ui-thread] Shows the press's message box. Where the box answers at once (Windows) the answer
// is acted on before returning; otherwise the press awaits its answer (answerFeedback).
void showFeedbackMessage(FeedbackPress& press, window::Window* owner);

// [ui-thread] The message box's answer: Yes opens the reports folder (and in developer mode the
// dashboard); any answer gives the focus back to the host's window. A press not awaiting an
// answer is left alone.
void answerFeedback(FeedbackPress& press, window::MessageChoice choice, window::Window* owner);

} // namespace tavren
