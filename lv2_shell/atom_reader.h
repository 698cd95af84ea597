// Atoms read byte by byte out of a buffer a host handed over: hosts are asked for 64-bit aligned
// atom buffers, but one that hands over a misaligned or short one must not make the plug-in or
// its editor read out of step or past the end.
#pragma once

#include <lv2/atom/atom.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavren::lv2 {

struct AtomReader {
    const std::uint8_t* bytes;
    std::size_t size;

    template <class T>
    bool read(std::size_t offset, T& value) const {
        if (offset > size || size - offset < sizeof(T)) return false;
        std::memcpy(&value, bytes + offset, sizeof(T));
        return true;
    }
};

// Atoms and events follow each other at 64-bit boundaries.
constexpr std::size_t paddedAtomSize(std::size_t size) {
    return (size + 7u) & ~std::size_t{7};
}

// Calls visit(key, valueOffset, valueAtom) for each property of the object whose body (after
// the object's atom header) starts at offset and is size bytes long; stops at the first property
// that does not fit.
template <class Visit>
void forEachProperty(const AtomReader& in, std::size_t offset, std::size_t size, Visit&& visit) {
    const std::size_t end = offset + size;
    if (end > in.size) return;
    for (std::size_t p = offset + sizeof(LV2_Atom_Object_Body);
         p + sizeof(LV2_Atom_Property_Body) <= end;) {
        LV2_Atom_Property_Body property{};
        if (!in.read(p, property)) break;
        const std::size_t value = p + sizeof(property);
        if (property.value.size > end - value) break;
        visit(property.key, value, property.value);
        p = value + paddedAtomSize(property.value.size);
    }
}

} // namespace tavren::lv2
