// PNG files of layers. Writing is done here with stored (uncompressed) deflate blocks: the files
// are test images and screenshots, and this keeps the result independent of which encoder the
// system's imaging stack has. Reading goes through GDI+, which decodes any PNG.
#include "platform/win32/gfx_gdiplus.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace tavren::gfx {

using namespace gdiplus_detail;
using namespace Gdiplus::DllExports;

namespace {

// Saves layers as PNG files and loads them back. Writing happens in memory first: writePng turns
// premultiplied pixels into RGBA rows, storedZlib wraps them in a zlib stream, putChunk frames
// each part with its length and checksum, and only then do the bytes go to disk. Reading leaves
// the decoding to GDI+ and copies the converted rows into a newly created layer. Both directions
// report failure by returning false.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            // Eight shifts, low bit first, give one byte value's remainder. For n = 128, seven
            // plain shifts leave 1 and the eighth yields 0xEDB88320.
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = crcTable()[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG fields and the zlib checksum are stored high byte first: 258 becomes 00 00 01 02.
void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& body) {
    putBig32(out, static_cast<std::uint32_t>(body.size()));
    // An index, not a pointer, since the inserts may reallocate out. The checksum covers type and
    // body but not the length, hence the 4 extra bytes.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBig32(out, crc32(out.data() + typeAt, body.size() + 4));
}

// The zlib stream of raw: a header, stored blocks of at most 65535 bytes, the Adler-32 sum.
std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    // Runs at least once, so empty input still gets its final block. 70000 bytes become blocks of
    // 65535 and 4465, with only the second flagged last.
    do {
        const std::size_t size = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + size == raw.size();
        out.push_back(last ? 1 : 0);
        // Block lengths go low byte first, then inverted as a check: 4465 gives 71 11 8E EE.
        out.push_back(static_cast<std::uint8_t>(size));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        out.push_back(static_cast<std::uint8_t>(~size));
        out.push_back(static_cast<std::uint8_t>(~size >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        // Reducing at each byte keeps both sums below 65521, so they fit the two halves of one
        // 32-bit value.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(out, (b << 16) | a);
    return out;
}

// Divides with rounding: c = 64 at a = 128 gives 16384 / 128 = 128. The result fits a byte because
// a premultiplied c never exceeds a.
std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a);
}

} // namespace

bool writePng(const Layer& layer, const std::string& path) {
    if (layer.empty()) return false;
    const auto w = static_cast<std::uint32_t>(layer.width());
    const auto h = static_cast<std::uint32_t>(layer.height());
    std::vector<std::uint8_t> raw;
    // Layer::create caps both sides at 32767, which makes this at most 4294737923 and just within
    // 32 bits.
    raw.reserve((w * 4 + 1) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = layer.pixel(static_cast<int>(x), static_cast<int>(y));
            const std::uint32_t a = p >> 24;
            raw.push_back(unpremultiply((p >> 16) & 0xFF, a));
            raw.push_back(unpremultiply((p >> 8) & 0xFF, a));
            raw.push_back(unpremultiply(p & 0xFF, a));
            raw.push_back(static_cast<std::uint8_t>(a));
        }
    }
    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBig32(header, w);
    putBig32(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no interlace
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", storedZlib(raw));
    putChunk(file, "IEND", {});

    // Binary mode matters: text mode would write an extra 0x0D before each 0x0A byte.
    FILE* out = _wfopen(wide(path).c_str(), L"wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing flushes buffered bytes and can fail too. It comes first in the test so that the file
    // is closed even after a short write.
    return std::fclose(out) == 0 && written;
}

bool readPng(Layer& layer, const std::string& path) {
    if (!started()) return false;
    Gdiplus::GpBitmap* png = nullptr;
    // A file that cannot be opened or decoded leaves the layer as it was; from create onwards its
    // old contents are gone.
    if (GdipCreateBitmapFromFile(wide(path).c_str(), &png) != Gdiplus::Ok) return false;
    UINT w = 0, h = 0;
    bool ok = GdipGetImageWidth(png, &w) == Gdiplus::Ok &&
              GdipGetImageHeight(png, &h) == Gdiplus::Ok &&
              layer.create(static_cast<int>(w), static_cast<int>(h));
    if (ok) {
        // Locking converts whatever the file decodes to into the layer's own format.
        const Gdiplus::GpRect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
        Gdiplus::BitmapData locked{};
        ok = GdipBitmapLockBits(png, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB,
                                &locked) == Gdiplus::Ok;
        if (ok) {
            // Copied row by row because GDI+ picks its own stride, which may differ from the
            // layer's.
            for (UINT y = 0; y < h; ++y)
                std::memcpy(layer.data() + static_cast<std::ptrdiff_t>(y) * layer.stride(),
                            static_cast<const std::uint8_t*>(locked.Scan0) +
                                static_cast<std::ptrdiff_t>(y) * locked.Stride,
                            static_cast<std::size_t>(w) * 4);
            GdipBitmapUnlockBits(png, &locked);
        } else {
            // Leaves the layer empty, not blank at the file's size.
            layer.release();
        }
    }
    GdipDisposeImage(png);
    return ok;
}

} // namespace tavren::gfx
