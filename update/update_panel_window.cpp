/*
 * Puts the shared panel record on screen in a platform tool window. Each opening starts from a
 * copy of the caller's fields with the answer cleared, and the window's draw and input callbacks
 * reach that copy through one context pointer. Input leaves the choice in the record, where it is
 * read after the window closes. On Windows one call blocks until then; elsewhere a session object
 * is opened and pumped.
 */
#include "update/update_panel_window.h"

#include "platform/shell.h"
#include "platform/tool_window.h"
#include "update/update_endpoints.h"
#include "update/updater_handover.h"

namespace TavrenUpdateShield {

namespace gfx = tavren::gfx;
namespace window = tavren::window;

float panelScale(void* owner, float requested) {
    const gfx::RectI area = window::monitorWorkArea(owner);
    // An explicit request takes the place of the DPI, so the display is queried only without one.
    const std::vector<int> dpis =
        requested > 0.01f ? std::vector<int>{} : window::displayDpiSources(owner);
    return panelScaleFor(area.width(), area.height(), requested, dpis);
}

namespace {

void drawPanel(void* context, gfx::Layer& layer) {
    const auto& panel = *static_cast<const UpdatePanelState*>(context);
    gfx::DrawContext dc(layer);
    dc.scale(panel.scale, panel.scale);
    drawUpdatePanel(dc, panel);
}

window::ToolReply panelInput(void* context, const window::Event& event) {
    auto& panel = *static_cast<UpdatePanelState*>(context);
    window::ToolReply reply;
    // Pointer pixels go back to design units before any hit test: at scale 1.5, pixel 300 tests as
    // 200.
    const int x = panelDesignCoordinate(event.x, panel.scale);
    const int y = panelDesignCoordinate(event.y, panel.scale);
    switch (event.kind) {
    case window::EventKind::mouseMove:
        reply.redraw = panelPointerMove(panel, x, y);
        break;
    case window::EventKind::mouseDown: {
        const PanelAction action = panelLeftDown(panel, x, y);
        reply.close = action == PanelAction::closed;
        reply.drag = action == PanelAction::drag;
        break;
    }
    case window::EventKind::keyDown:
        reply.close = panelKeyDown(panel, event.keyCode) == PanelAction::closed;
        break;
    // Overwrites whatever result stood there, so closing the window from outside reads as cancel.
    case window::EventKind::destroy: // a close request
        panel.result = choiceNothing;
        panel.done = true;
        reply.close = true;
        break;
    default:
        break;
    }
    return reply;
}

window::ToolWindow panelWindow(UpdatePanelState& panel) {
    window::ToolWindow tool;
    tool.className = "TavrenUpdatePanelModalCls";
    tool.title = "Tavren Audio Suite Update Control";
    tool.width = panelPixelWidth(panel.scale);
    tool.height = panelPixelHeight(panel.scale);
    // 12 design units, truncated to whole pixels: 18 at scale 1.5, 15 at 1.3.
    tool.cornerDiameter = static_cast<int>(panel.scale * 12.0f);
    tool.draw = drawPanel;
    tool.input = panelInput;
    // The window keeps this address, not a copy, so the record must neither move nor die while the
    // window is open.
    tool.context = &panel;
    return tool;
}

UpdatePanelState freshPanel(void* owner, const UpdatePanelState& fields) {
    UpdatePanelState panel = fields;
    panel.hover = hoverNothing;
    panel.result = choiceNothing;
    panel.done = false;
    panel.scale = panelScale(owner, 0.0f);
    return panel;
}

} // namespace

#ifdef _WIN32
int runUpdatePanel(void* owner, const UpdatePanelState& fields) {
    UpdatePanelState panel = freshPanel(owner, fields);
    if (!window::runToolWindow(owner, panelWindow(panel))) return choiceNoPanel;
    return panel.result;
}
#else
UpdatePanelSession::~UpdatePanelSession() {
    window::closeToolWindow(session_);
}

bool UpdatePanelSession::open(void* owner, const UpdatePanelState& fields) {
    // The earlier window must go first, because its context is panel_, which the next line
    // overwrites.
    window::closeToolWindow(session_);
    panel_ = freshPanel(owner, fields);
    session_ = window::openToolWindow(owner, panelWindow(panel_));
    return session_ != nullptr;
}

bool UpdatePanelSession::pump() {
    if (session_ == nullptr) return false;
    if (window::pumpToolWindow(session_)) return true;
    // Clearing session_ makes later pumps return false at once and keeps the destructor from
    // closing this session again; panel_ still holds the choice.
    window::closeToolWindow(session_);
    session_ = nullptr;
    return false;
}
#endif

// choiceNoPanel starts nothing here, so a caller wanting the message-box fallback must test for it
// beforehand.
void carryOutUpdateChoice(int choice, void* owner, const std::string& installedPath) {
    if (choice == choiceRunUpdater)
        handOverToUpdater(owner, installedPath);
    else if (choice == choiceOpenPortal)
        tavren::platform::openWithShell(releasePortalUrl());
}

} // namespace TavrenUpdateShield
