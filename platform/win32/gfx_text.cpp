// Fonts and text through GDI+. A family the system lacks (the editor asks for "Segoe UI", which
// some systems do not have) becomes the system's generic sans-serif.
#include "platform/win32/gfx_gdiplus.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace tavren::gfx {

using namespace gdiplus_detail;
using namespace Gdiplus::DllExports;

namespace {

std::string narrow(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

// Families and fonts are looked up by name, which enumerates the system's fonts; what is found
// stays for the life of the process (a handful of objects: the editor uses one family at a few
// sizes). They are never deleted, because GDI+ may already be gone when static objects are.
// Drawing runs on the user-interface thread, off-screen renders on others: one lock.
constexpr std::size_t kMaxCachedFonts = 64;

std::mutex& cacheLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// The family of that name, or null when the system has none; caller holds the lock.
Gdiplus::GpFontFamily* familyNamed(const std::string& name) {
    static auto* families = new std::map<std::string, Gdiplus::GpFontFamily*>;
    if (auto found = families->find(name); found != families->end()) return found->second;
    Gdiplus::GpFontFamily* family = nullptr;
    if (GdipCreateFontFamilyFromName(wide(name).c_str(), nullptr, &family) != Gdiplus::Ok)
        family = nullptr;
    families->emplace(name, family);
    return family;
}

Gdiplus::GpFontFamily* sansSerif() {
    static Gdiplus::GpFontFamily* family = [] {
        Gdiplus::GpFontFamily* f = nullptr;
        return GdipGetGenericFontFamilySansSerif(&f) == Gdiplus::Ok ? f : nullptr;
    }();
    return family;
}

INT styleOf(bool bold) {
    return bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
}

// The GDI+ font for a loaded font; null when it cannot be made. Caller holds the lock.
Gdiplus::GpFont* fontFor(const Font& font) {
    using Key = std::tuple<std::string, float, bool>;
    static auto* fonts = new std::map<Key, Gdiplus::GpFont*>;
    Key key{font.usedFamily, font.pixelSize, font.bold};
    if (auto found = fonts->find(key); found != fonts->end()) return found->second;
    Gdiplus::GpFontFamily* family = familyNamed(font.usedFamily);
    if (family == nullptr) family = sansSerif();
    Gdiplus::GpFont* made = nullptr;
    if (family == nullptr || GdipCreateFont(family, font.pixelSize, styleOf(font.bold),
                                            Gdiplus::UnitPixel, &made) != Gdiplus::Ok)
        return nullptr;
    if (fonts->size() >= kMaxCachedFonts) {
        for (auto& [k, f] : *fonts)
            GdipDeleteFont(f);
        fonts->clear();
    }
    fonts->emplace(std::move(key), made);
    return made;
}

std::string familyName(Gdiplus::GpFontFamily* family) {
    WCHAR name[LF_FACESIZE] = {};
    if (GdipGetFamilyName(family, name, LANG_NEUTRAL) != Gdiplus::Ok) return {};
    return narrow(name);
}

// The family that draws for the request: the named one if a font of it can be made, else the
// generic sans-serif; empty when neither works.
std::string usedFamilyFor(const std::string& family, float pixelSize, bool bold) {
    for (Gdiplus::GpFontFamily* candidate : {familyNamed(family), sansSerif()}) {
        if (candidate == nullptr) continue;
        Gdiplus::GpFont* probe = nullptr;
        if (GdipCreateFont(candidate, pixelSize, styleOf(bold), Gdiplus::UnitPixel, &probe) !=
            Gdiplus::Ok)
            continue;
        GdipDeleteFont(probe);
        if (std::string name = familyName(candidate); !name.empty()) return name;
    }
    return {};
}

struct FormatDeleter {
    void operator()(Gdiplus::GpStringFormat* f) const { GdipDeleteStringFormat(f); }
};
using FormatHandle = std::unique_ptr<Gdiplus::GpStringFormat, FormatDeleter>;

FormatHandle makeFormat(Align horizontal, Align vertical, bool noWrap, bool ellipsis) {
    Gdiplus::GpStringFormat* f = nullptr;
    if (GdipCreateStringFormat(0, LANG_NEUTRAL, &f) != Gdiplus::Ok) return nullptr;
    GdipSetStringFormatAlign(f, static_cast<Gdiplus::StringAlignment>(horizontal));
    GdipSetStringFormatLineAlign(f, static_cast<Gdiplus::StringAlignment>(vertical));
    if (noWrap) GdipSetStringFormatFlags(f, Gdiplus::StringFormatFlagsNoWrap);
    GdipSetStringFormatTrimming(f, ellipsis ? Gdiplus::StringTrimmingEllipsisCharacter
                                            : Gdiplus::StringTrimmingNone);
    return FormatHandle(f);
}

float alignFactor(Align a) {
    return a == Align::centre ? 0.5f : a == Align::farEdge ? 1.0f : 0.0f;
}

SizeF measure(Gdiplus::GpGraphics* g, const std::wstring& text, Gdiplus::GpFont* font,
              float maxWidth, int& status) {
    FormatHandle format = makeFormat(Align::nearEdge, Align::nearEdge, false, false);
    if (!format) {
        status = kFontMissing;
        return {};
    }
    const Gdiplus::RectF layout(0, 0, maxWidth, 0);
    Gdiplus::RectF bounds;
    const auto s = GdipMeasureString(g, text.c_str(), static_cast<INT>(text.size()), font, &layout,
                                     format.get(), &bounds, nullptr, nullptr);
    if (s != Gdiplus::Ok) {
        status = static_cast<int>(s);
        return {};
    }
    return {bounds.Width, bounds.Height};
}

} // namespace

Font loadFont(std::string_view family, float pixelSize, bool bold) {
    Font font;
    font.family = std::string(family);
    font.pixelSize = pixelSize;
    font.bold = bold;
    if (!std::isfinite(pixelSize) || pixelSize <= 0 || !started()) return font;
    std::lock_guard hold(cacheLock());
    font.usedFamily = usedFamilyFor(font.family, pixelSize, bold);
    font.valid = !font.usedFamily.empty();
    return font;
}

void DrawContext::drawText(std::string_view text, const Font& font, const Brush& brush, RectF r,
                           const TextFormat& format) {
    if (!valid() || text.empty()) return;
    if (const int refused = arguments::textRefusal(font, r)) {
        status = refused;
        return;
    }
    Gdiplus::GpGraphics* g = contextOf(context_)->graphics;
    const std::wstring wideText = wide(text);
    std::lock_guard hold(cacheLock());
    Gdiplus::GpFont* gpFont = fontFor(font);
    if (gpFont == nullptr) {
        status = kFontMissing;
        return;
    }
    BrushHandle b = makeBrush(brush, &status);
    if (!b) return;
    // GDI+ takes a zero width or height as "no limit" and then cannot align along it: that
    // axis is placed here from the measured size, GDI+ aligns the others itself. A line kept
    // whole without an ellipsis is placed the same way and cut by the clip alone, since GDI+
    // would drop the characters that do not fit.
    const bool cutByClip = format.noWrap && !format.ellipsis;
    const bool wideBox = r.width > 0 && !cutByClip;
    const bool tallBox = r.height > 0;
    Gdiplus::RectF layout(r.x, r.y, wideBox ? r.width : 0, tallBox ? r.height : 0);
    if (!wideBox || !tallBox) {
        const float wrapWidth = wideBox && !format.noWrap ? r.width : 0;
        const SizeF size = measure(g, wideText, gpFont, wrapWidth, status);
        if (!wideBox) layout.X = r.x + (r.width - size.width) * alignFactor(format.horizontal);
        if (!tallBox) layout.Y = r.y + (r.height - size.height) * alignFactor(format.vertical);
    }
    FormatHandle f =
        makeFormat(wideBox ? format.horizontal : Align::nearEdge,
                   tallBox ? format.vertical : Align::nearEdge, format.noWrap, format.ellipsis);
    if (!f) {
        status = kFontMissing;
        return;
    }
    Gdiplus::GraphicsState before = 0;
    const bool clipped = r.width > 0 && r.height > 0;
    if (clipped) {
        GdipSaveGraphics(g, &before);
        GdipSetClipRect(g, r.x, r.y, r.width, r.height, Gdiplus::CombineModeIntersect);
    }
    const auto s = GdipDrawString(g, wideText.c_str(), static_cast<INT>(wideText.size()), gpFont,
                                  &layout, f.get(), b.get());
    if (s != Gdiplus::Ok) status = static_cast<int>(s);
    if (clipped) GdipRestoreGraphics(g, before);
}

SizeF DrawContext::measureText(std::string_view text, const Font& font, float maxWidth) {
    if (!valid() || text.empty() || !font.valid) return {};
    const std::wstring wideText = wide(text);
    std::lock_guard hold(cacheLock());
    Gdiplus::GpFont* gpFont = fontFor(font);
    if (gpFont == nullptr) return {};
    const float limit = std::isfinite(maxWidth) && maxWidth > 0 ? maxWidth : 0;
    return measure(contextOf(context_)->graphics, wideText, gpFont, limit, status);
}

} // namespace tavren::gfx
