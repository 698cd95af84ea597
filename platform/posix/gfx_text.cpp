// Fonts and text through PangoCairo. Fontconfig picks the face: a family the system lacks
// (the editor asks for "Segoe UI") comes back as the system's sans-serif.
#include "platform/posix/gfx_cairo.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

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

} // namespace

Font loadFont(std::string_view family, float pixelSize, bool bold) {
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

namespace {

// A layout of the text in the font on the context, not yet wrapped or placed.
PangoLayout* makeLayout(cairo_t* cr, void*& pangoContext, const std::string& text,
                        const Font& font) {
    if (pangoContext == nullptr) {
        auto* context = pango_cairo_create_context(cr);
        setUnhintedMetrics(context);
        pangoContext = context;
    }
    auto* context = static_cast<PangoContext*>(pangoContext);
    pango_cairo_update_context(cr, context);
    PangoLayout* layout = pango_layout_new(context);
    Description d = describe(font.usedFamily, font.pixelSize, font.bold);
    pango_layout_set_font_description(layout, d.get());
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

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
    if (!font.valid) {
        status = kFontMissing;
        return;
    }
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height)) {
        status = kInvalidArgument;
        return;
    }
    cairo_t* cr = cairoOf(cairo_);
    cairo_save(cr);
    PangoLayout* layout = makeLayout(cr, pango_, validUtf8(text), font);
    // With a width Pango places each line itself (wrapping or cutting it); without one the
    // whole run is placed by its measured width.
    const bool boxed = r.width > 0 && (!format.noWrap || format.ellipsis);
    if (boxed) {
        pango_layout_set_width(layout, static_cast<int>(r.width * PANGO_SCALE));
        pango_layout_set_alignment(layout, format.horizontal == Align::centre ? PANGO_ALIGN_CENTER
                                           : format.horizontal == Align::farEdge
                                               ? PANGO_ALIGN_RIGHT
                                               : PANGO_ALIGN_LEFT);
        if (format.noWrap) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        } else {
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            if (format.ellipsis && r.height > 0) {
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                pango_layout_set_height(layout, static_cast<int>(r.height * PANGO_SCALE));
            }
        }
    }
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
    g_object_unref(layout);
    cairo_restore(cr);
}

SizeF DrawContext::measureText(std::string_view text, const Font& font, float maxWidth) {
    if (!valid() || text.empty() || !font.valid) return {};
    cairo_t* cr = cairoOf(cairo_);
    PangoLayout* layout = makeLayout(cr, pango_, validUtf8(text), font);
    if (std::isfinite(maxWidth) && maxWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    const SizeF size = logicalSize(layout);
    g_object_unref(layout);
    return size;
}

} // namespace tavren::gfx
