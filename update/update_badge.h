// The small labelled box in the editor's header that shows the installed version, or that an
// update is available.
#pragma once

#include "platform/gfx.h"
#include "update/update_client.h"

#include <string>

namespace TavrenUpdateShield {

// How the badge looks in a state: its label and colours.
struct UpdateBadgeLook {
    std::string label;
    tavren::gfx::Argb dot;
    tavren::gfx::Argb border;
    tavren::gfx::Argb fill;
    tavren::gfx::Argb text;
    float borderWidth;
};

UpdateBadgeLook updateBadgeLook(UpdateState state, const std::string& installedVersion,
                                bool hovered);

void drawUpdateBadge(tavren::gfx::DrawContext& dc, float x, float y, float width, float height,
                     const TavrenUpdateClient& client, bool hovered);

} // namespace TavrenUpdateShield
