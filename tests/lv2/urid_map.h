// A URID map and unmap of the tests' own, as any LV2 host keeps one.
#pragma once

#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace tavren::test {

// Hands out URIDs by position in one growing list: a URI seen before gets its old number back, a
// new one is appended, and unmapping indexes the same list. Both feature structs carry this
// object's address as their handle, so it must stay in place while they are in use.
struct UridMap {
    std::vector<std::string> uris;
    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                             auto& self = *static_cast<UridMap*>(handle);
                             for (std::size_t i = 0; i < self.uris.size(); ++i)
                                 if (self.uris[i] == uri) return static_cast<LV2_URID>(i + 1);
                             // The number is the index plus one, since LV2 reserves 0: the first
                             // URI maps to 1.
                             self.uris.emplace_back(uri);
                             return static_cast<LV2_URID>(self.uris.size());
                         }};
    LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle handle, LV2_URID urid) -> const char* {
                             auto& self = *static_cast<UridMap*>(handle);
                             return urid >= 1 && urid <= self.uris.size()
                                        ? self.uris[urid - 1].c_str()
                                        : nullptr;
                         }};
    LV2_URID id(const char* uri) { return feature.map(this, uri); }
};

} // namespace tavren::test
