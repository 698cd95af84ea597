/*
 * Carries a badge click from the update check to the choice the user makes. onUpdateBadgeClick
 * runs the check, copies the client's findings into a panel state and shows the panel, or a
 * message box when the panel cannot open. On Windows the panel's choice is carried out before the
 * click returns; elsewhere pump does it once the panel has closed, and answer does it for a
 * message box that replied pending. owner_ and installedPath_ carry what those later calls need.
 */
#include "update/update_badge_click.h"

#include "update/update_check.h"
#include "update/update_endpoints.h"

namespace TavrenUpdateShield {

std::string fallbackMessageText(const std::string& productName,
                                const std::string& installedVersion) {
    return "TAVREN AUDIO SUITE // UPDATE CONTROL\n\n" + productName + " v" + installedVersion +
           "\n\n[YES] Launch TavrenUpdater (All 15 Plugins)\n[NO] Open Release Portal\n"
           "[CANCEL] Close";
}

// Must agree with the buttons described in fallbackMessageText. Cancel falls to the default and
// starts nothing.
int choiceForAnswer(tavren::window::MessageChoice answer) {
    switch (answer) {
    case tavren::window::MessageChoice::yes:
        return choiceRunUpdater;
    case tavren::window::MessageChoice::no:
        return choiceOpenPortal;
    default:
        return choiceNothing;
    }
}

BadgeClickPass UpdateBadgeFlow::onUpdateBadgeClick(TavrenUpdateClient& client,
                                                   tavren::window::Window* editor) {
    void* window = tavren::window::nativeHandle(editor);
    BadgeClickPass pass;
    pass.owner = window;
    // The early return leaves the pass with only its owner set: clientAlive stays false and state
    // stays Idle, whatever the client holds.
    if (panelOpen() || awaitingAnswer_) return pass;
    const std::shared_ptr<TavrenUpdateClient::LifeGuard> guard = client.lifeGuard();
    {
        std::lock_guard<std::mutex> lock(guard->mutex);
        pass.clientAlive = guard->alive;
    }
    if (pass.clientAlive) {
        pass.productName = client.productName();
        pass.installedBuild = client.installedBuild();
        checkForUpdate(&client, guard, pass.productName, pass.installedBuild, rawFileHost(),
                       kDefaultManifestPath);
    }
    pass.state = client.state();
    // Taken after the check, which blocks until it has finished, so the panel shows the new
    // result.
    const UpdatePanelState fields = panelStateFrom(client);
    owner_ = window;
    installedPath_ = fields.installedPath;
#ifdef _WIN32
    int choice = runUpdatePanel(window, fields);
#else
    // A successful open returns before the user has chosen; choiceNothing here only steers past
    // the fallback below.
    const int choice = panel_.open(window, fields) ? choiceNothing : choiceNoPanel;
#endif
    if (choice == choiceNoPanel) {
        const tavren::window::MessageChoice answered =
            tavren::window::showMessageBox(editor, "Tavren Audio Suite - Auto-Updater",
                                           tavren::gfx::widenBytes(fallbackMessageText(
                                               fields.productName, fields.installedVersion)),
                                           tavren::window::MessageButtons::yesNoCancel);
        // On Linux the answer comes later, through the editor's pump.
        if (answered == tavren::window::MessageChoice::pending) {
            awaitingAnswer_ = true;
            return pass;
        }
        carryOutUpdateChoice(choiceForAnswer(answered), window, installedPath_);
        return pass;
    }
#ifdef _WIN32
    carryOutUpdateChoice(choice, window, installedPath_);
#endif
    return pass;
}

void UpdateBadgeFlow::answer(tavren::window::MessageChoice answered) {
    if (!awaitingAnswer_) return;
    // Cleared before the choice is carried out, so a second answer finds nothing to do.
    awaitingAnswer_ = false;
    carryOutUpdateChoice(choiceForAnswer(answered), owner_, installedPath_);
}

void UpdateBadgeFlow::pump() {
#ifndef _WIN32
    // While the panel's own pump returns true there is no choice to read yet.
    if (!panel_.isOpen() || panel_.pump()) return;
    carryOutUpdateChoice(panel_.result(), owner_, installedPath_);
#endif
}

bool UpdateBadgeFlow::panelOpen() const {
#ifdef _WIN32
    // The panel runs inside runUpdatePanel here, so no session outlives the click.
    return false;
#else
    return panel_.isOpen();
#endif
}

} // namespace TavrenUpdateShield
