// The update check: the release manifest from the first source that gives one, this product's
// entry in it, and the outcome in the client's state and manifest fields. It runs on the calling
// thread and blocks it, at most for two manifest requests' time-outs.
#pragma once

#include "update/update_client.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TavrenUpdateShield {

// [ui-thread] productName and installedBuild are copies the caller took under the client's
// mutex; defaultHost and defaultPath name the default manifest location. The client is touched
// only while guard says it is alive.
void checkForUpdate(TavrenUpdateClient* client,
                    const std::shared_ptr<TavrenUpdateClient::LifeGuard>& guard,
                    const std::string& productName, std::uint32_t installedBuild,
                    const std::string& defaultHost, const std::string& defaultPath);

// Publishes what text says about productName; any text that reaches it ends the check, so it
// always reports success.
bool evaluateManifest(TavrenUpdateClient* client,
                      const std::shared_ptr<TavrenUpdateClient::LifeGuard>& guard,
                      const std::string& text, const std::string& productName,
                      std::uint32_t installedBuild);

} // namespace TavrenUpdateShield
