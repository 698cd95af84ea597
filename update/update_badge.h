// The small labelled box in the editor's header that shows the installed version, or that an
// update is available.
#pragma once

#include "platform/gfx.h"
#include "update/update_client.h"

namespace TavrenUpdateShield {

void drawUpdateBadge(tavren::gfx::DrawContext& dc, float x, float y, float width, float height,
                     const TavrenUpdateClient& client, bool hovered);

} // namespace TavrenUpdateShield
