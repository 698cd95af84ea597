// Fonts and text through PangoCairo. Fontconfig picks the face: a family the system lacks
// (the editor asks for "Segoe UI") comes back as the system's sans-serif.
#include "platform/posix/gfx_cairo.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace tavren::gfx {

using namespace cairo_detail;

namespace {

constexpr const char* kFallbackFamily = "sans-serif";

struct DescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using Description = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

Description describe(const std::string& family, float pixelSize, bool bold) {
    Description d(pango_font_description_new());
    pango_font_description_set_family(d.get(), family.c_str());
    pango_font_description_set_weight(d.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(d.get(), pixelSize * PANGO_SCALE);
    return d;
}

// Text metrics in user units must not depend on the scale a context draws at, so the same
// layout lines up at 100 and 80 percent: no hinted metrics, no rounded glyph positions.
void setUnhintedMetrics(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

// The family fontconfig actually chose for the description, empty when nothing loads.
std::string resolvedFamily(const PangoFontDescription* description) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    std::string family;
    if (PangoFont* font = pango_font_map_load_font(map, context, description)) {
        PangoFontDescription* used = pango_font_describe(font);
        if (const char* name = pango_font_description_get_family(used)) family = name;
        pango_font_description_free(used);
        g_object_unref(font);
    }
    g_object_unref(context);
    return family;
}

std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

double alignFactor(Align a) {
    return a == Align::centre ? 0.5 : a == Align::farEdge ? 1.0 : 0.0;
}

// Shaping a text is most of what drawing it costs, and the editor draws the same few dozen
// texts with every frame: layouts are kept per thread (where Pango's font map lives too) and
// reused while their text, font and format are the same. Pango lays a kept layout out anew by
// itself when the context's transform or font options change. The caches are emptied when
// full, so values that keep changing do not pile up.
constexpr std::size_t kMaxCachedFonts = 64;
constexpr std::size_t kMaxCachedLayouts = 512;

Font resolveFont(std::string_view family, float pixelSize, bool bold) {
    Font font;
    font.family = std::string(family);
    font.pixelSize = pixelSize;
    font.bold = bold;
    if (!std::isfinite(pixelSize) || pixelSize <= 0) return font;
    font.usedFamily = resolvedFamily(describe(font.family, pixelSize, bold).get());
    if (font.usedFamily.empty())
        font.usedFamily = resolvedFamily(describe(kFallbackFamily, pixelSize, bold).get());
    font.valid = !font.usedFamily.empty();
    return font;
}

// How a layout is set up: everything drawText and measureText configure on it.
struct LayoutKey {
    std::string text;
    std::string family;
    float pixelSize = 0;
    bool bold = false;
    int width = -1;  // Pango units, -1 for none
    int height = -1; // Pango units, -1 for none
    int alignment = 0;
    int ellipsize = 0;
    int wrap = -1; // -1: not wrapped
    auto tied() const {
        return std::tie(text, family, pixelSize, bold, width, height, alignment, ellipsize, wrap);
    }
    bool operator<(const LayoutKey& other) const { return tied() < other.tied(); }
};

class LayoutCache {
public:
    LayoutCache() = default;
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;
    ~LayoutCache() {
        clear();
        if (context_ != nullptr) g_object_unref(context_);
    }

    // The layout for the key on the context matched to cr; owned by the cache, valid until the
    // next call.
    PangoLayout* layout(cairo_t* cr, LayoutKey&& key) {
        if (context_ == nullptr) {
            context_ = pango_cairo_create_context(cr);
            setUnhintedMetrics(context_);
        }
        matchContext(cr);
        if (auto found = layouts_.find(key); found != layouts_.end()) return found->second;
        if (layouts_.size() >= kMaxCachedLayouts) clear();
        PangoLayout* made = pango_layout_new(context_);
        Description d = describe(key.family, key.pixelSize, key.bold);
        pango_layout_set_font_description(made, d.get());
        pango_layout_set_text(made, key.text.c_str(), static_cast<int>(key.text.size()));
        if (key.width >= 0) pango_layout_set_width(made, key.width);
        pango_layout_set_alignment(made, static_cast<PangoAlignment>(key.alignment));
        if (key.wrap >= 0) pango_layout_set_wrap(made, static_cast<PangoWrapMode>(key.wrap));
        pango_layout_set_ellipsize(made, static_cast<PangoEllipsizeMode>(key.ellipsize));
        if (key.height >= 0) pango_layout_set_height(made, key.height);
        layouts_.emplace(std::move(key), made);
        return made;
    }

private:
    // Matching the context to cr marks it changed, even with nothing changed, and Pango then
    // lays every layout out anew: match it only when cr's transform or target differ.
    void matchContext(cairo_t* cr) {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_surface_t* target = cairo_get_target(cr);
        const bool same = matched_ && target == target_ && matrix.xx == matrix_.xx &&
                          matrix.yx == matrix_.yx && matrix.xy == matrix_.xy &&
                          matrix.yy == matrix_.yy && matrix.x0 == matrix_.x0 &&
                          matrix.y0 == matrix_.y0;
        if (same) return;
        pango_cairo_update_context(cr, context_);
        matched_ = true;
        target_ = target;
        matrix_ = matrix;
    }

    void clear() {
        for (auto& [key, layout] : layouts_)
            g_object_unref(layout);
        layouts_.clear();
    }

    PangoContext* context_ = nullptr;
    bool matched_ = false;
    cairo_surface_t* target_ = nullptr; // compared only, never used
    cairo_matrix_t matrix_{};
    std::map<LayoutKey, PangoLayout*> layouts_;
};

LayoutCache& layoutCache() {
    thread_local LayoutCache cache;
    return cache;
}

LayoutKey keyFor(std::string_view text, const Font& font) {
    LayoutKey key;
    key.text = validUtf8(text);
    key.family = font.usedFamily;
    key.pixelSize = font.pixelSize;
    key.bold = font.bold;
    key.alignment = PANGO_ALIGN_LEFT;
    key.ellipsize = PANGO_ELLIPSIZE_NONE;
    return key;
}

} // namespace

Font loadFont(std::string_view family, float pixelSize, bool bold) {
    // Which family fontconfig picks does not change while the process runs, and asking it
    // costs a context and a font load each time.
    using Key = std::tuple<std::string, float, bool>;
    thread_local std::map<Key, Font> resolved;
    if (!std::isfinite(pixelSize)) return resolveFont(family, pixelSize, bold);
    Key key{std::string(family), pixelSize, bold};
    if (auto found = resolved.find(key); found != resolved.end()) return found->second;
    Font font = resolveFont(family, pixelSize, bold);
    if (resolved.size() >= kMaxCachedFonts) resolved.clear();
    resolved.emplace(std::move(key), font);
    return font;
}

namespace {

SizeF logicalSize(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {static_cast<float>(logical.width) / PANGO_SCALE,
            static_cast<float>(logical.height) / PANGO_SCALE};
}

} // namespace

void DrawContext::drawText(std::string_view text, const Font& font, const Brush& brush, RectF r,
                           const TextFormat& format) {
    if (!valid() || text.empty()) return;
    if (const int refused = arguments::textRefusal(font, r)) {
        status = refused;
        return;
    }
    cairo_t* cr = cairoOf(context_);
    cairo_save(cr);
    LayoutKey key = keyFor(text, font);
    // With a width Pango places each line itself (wrapping or cutting it); without one the
    // whole run is placed by its measured width.
    const bool boxed = r.width > 0 && (!format.noWrap || format.ellipsis);
    if (boxed) {
        key.width = static_cast<int>(r.width * PANGO_SCALE);
        key.alignment = format.horizontal == Align::centre    ? PANGO_ALIGN_CENTER
                        : format.horizontal == Align::farEdge ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT;
        if (format.noWrap) {
            key.ellipsize = PANGO_ELLIPSIZE_END;
        } else {
            key.wrap = PANGO_WRAP_WORD_CHAR;
            if (format.ellipsis && r.height > 0) {
                key.ellipsize = PANGO_ELLIPSIZE_END;
                key.height = static_cast<int>(r.height * PANGO_SCALE);
            }
        }
    }
    PangoLayout* layout = layoutCache().layout(cr, std::move(key));
    const SizeF size = logicalSize(layout);
    const double x = boxed ? r.x : r.x + (r.width - size.width) * alignFactor(format.horizontal);
    const double y = r.y + (r.height - size.height) * alignFactor(format.vertical);
    if (r.width > 0 && r.height > 0) {
        cairo_new_path(cr);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    if (setSource(cr, brush)) {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    } else {
        status = kInvalidArgument;
    }
    cairo_restore(cr);
}

SizeF DrawContext::measureText(std::string_view text, const Font& font, float maxWidth) {
    if (!valid() || text.empty() || !font.valid) return {};
    LayoutKey key = keyFor(text, font);
    if (std::isfinite(maxWidth) && maxWidth > 0) {
        key.width = static_cast<int>(maxWidth * PANGO_SCALE);
        key.wrap = PANGO_WRAP_WORD_CHAR;
    }
    PangoLayout* layout = layoutCache().layout(cairoOf(context_), std::move(key));
    return logicalSize(layout);
}

} // namespace tavren::gfx
