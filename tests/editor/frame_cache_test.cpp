// What the editor keeps between frames must not show: the knobs' bases drawn into the
// background, the text layouts and fonts kept from earlier frames, and the frames that draw
// only the views that changed give the same picture as drawing every part of every knob with
// each frame on a thread that has kept nothing.
#include "editor/editor_layout.h"
#include "editor/editor_paint.h"
#include "editor/editor_picture.h"
#include "editor/editor_state.h"
#include "image_check.h"
#include "plugin/plugin_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace tavren {
namespace {

// Composes editor frames from cached pieces and measures how far their pixels lie from references
// drawn whole. One PluginInstance and one EditorState go through a list of steps, so each frame
// also carries what the earlier steps changed, while the reference is built anew for each check. A
// frame with the knob bases in another layer than its reference may differ by up to this much in a
// channel; frames with the bases in the same place must be equal. The last test needs no
// reference: it draws each view alone and looks for pixels outside its cell.
constexpr int kTolerance = 2;

// The background survives from one compose to the next while the frame is rebuilt from it, so
// whoever keeps a Picture keeps the cache, and a new Picture starts without one.
struct Picture {
    gfx::Layer background;
    gfx::Layer frame;
};

// One frame over the background as the editor composes it; the background is drawn only when
// the picture has none of the size yet.
void compose(const PluginInstance& instance, EditorState& state, float uiScale, KnobBases bases,
             Picture& picture) {
    // Adding 0.5 before the cut rounds to the nearest pixel: 640.4 gives 640 and 640.6 gives 641.
    // The scales below come from the rounded size, not from uiScale, so the surface fills the
    // layer to its last pixel.
    const int w = static_cast<int>(uiScale * layout::kSurfaceWidth + 0.5f);
    const int h = static_cast<int>(uiScale * layout::kSurfaceHeight + 0.5f);
    const float sx = static_cast<float>(w) / layout::kSurfaceWidth;
    const float sy = static_cast<float>(h) / layout::kSurfaceHeight;
    // Only the size is checked here. A later change of state or of bases does not redraw the
    // background, so one Picture has to stay with one KnobBases value, and whatever can change
    // between frames has to come from paintFrame.
    if (picture.background.width() != w || picture.background.height() != h) {
        ASSERT_TRUE(picture.background.create(w, h));
        gfx::DrawContext dc(picture.background);
        dc.scale(sx, sy);
        paintBackground(dc, instance.editorHost(), state, bases);
    }
    if (picture.frame.width() != w || picture.frame.height() != h) {
        ASSERT_TRUE(picture.frame.create(w, h));
    }
    // Starting from a full copy removes the previous frame; without it the old read-outs and knob
    // positions would stay under the new ones. The copy comes after the size check, so both layers
    // have the same size.
    picture.frame.copyFrom(picture.background);
    gfx::DrawContext dc(picture.frame);
    dc.scale(sx, sy);
    // Takes the same bases as paintBackground, since the two calls have to agree on which of them
    // draws the knobs' bases.
    paintFrame(dc, instance.editorHost(), state, bases);
}

// The reference: every part in the frame, drawn on a fresh thread so that no font or text
// layout of an earlier frame is reused.
gfx::Layer reference(const PluginInstance& instance, const EditorState& look, float uiScale) {
    // Lives outside the thread so that the layers outlast it. The join comes before the frame is
    // read, so the two threads never use the picture at the same time.
    Picture picture;
    std::thread([&] {
        // A new state with the visible fields copied one by one. A field added to EditorState that
        // changes the picture must be copied here too, or the reference shows its default and the
        // comparison fails.
        EditorState state;
        state.hoverKnob = look.hoverKnob;
        state.dragKnob = look.dragKnob;
        state.hoverHeaderButton = look.hoverHeaderButton;
        state.hoverUpdate = look.hoverUpdate;
        state.hoverFeedback = look.hoverFeedback;
        state.hoverRecover = look.hoverRecover;
        state.diveHeld = look.diveHeld;
        state.valueEntry = look.valueEntry;
        compose(instance, state, uiScale, KnobBases::inFrame, picture);
    }).join();
    // The frame is a member of a local, which a return does not move by itself, hence the explicit
    // move.
    return std::move(picture.frame);
}

// The largest channel difference over all pixels, and where it is.
struct Difference {
    // At 0 the layers are equal and x and y mean nothing.
    int largest = 0;
    int x = 0;
    int y = 0;
};
// The size and stride of a are used for both layers, so b must have the same ones.
Difference compare(const gfx::Layer& a, const gfx::Layer& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto rowBytes = static_cast<std::size_t>(4 * a.width());
        const auto offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.stride());
        // Equal rows are passed over in one go, which keeps the many whole-frame comparisons
        // quick. Only the 4 bytes of each visible pixel count; padding up to the stride is left
        // out.
        if (std::memcmp(a.data() + offset, b.data() + offset, rowBytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y);
            const std::uint32_t q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                // Each 8-bit channel is compared by itself, as int because an unsigned difference
                // would wrap: 0x7D against 0x80 gives 3, not a huge number.
                const int delta = std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                           static_cast<int>((q >> shift) & 0xFF));
                // Strictly greater, so among equal differences the first pixel in row order is the
                // one reported.
                if (delta > d.largest) d = {delta, x, y};
            }
        }
    }
    return d;
}

// Writes a fixed signal, so that equal phases give equal pictures. A new phase moves the scope
// curves, the dive shift and the bit read-out; the peaks, the dive depth and the rate stay the
// same.
void fillFeed(AnalysisFeed& feed, float phase) {
    for (int i = 0; i < AnalysisFeed::kScopeLength; ++i) {
        const float s = 0.8f * std::sin(static_cast<float>(i) * 0.05f + phase);
        feed.scopePre[static_cast<std::size_t>(i)].store(s);
        // Rounded to steps of 0.25, so the second curve is a staircase beside the smooth one: 0.8
        // becomes round(3.2) / 4 = 0.75.
        feed.scopePost[static_cast<std::size_t>(i)].store(std::round(s * 4.0f) / 4.0f);
    }
    feed.scopeWriteIndex.store(137);
    feed.peakInL.store(0.6f);
    feed.peakOutR.store(0.7f);
    feed.diveDepthShown.store(0.55f);
    feed.diveShiftShown.store(-13.2f + phase);
    feed.effectiveRateShown.store(3675.0f);
    feed.quantBitsShown.store(4.3f + phase);
}

// The change is applied once, before the step's frames are painted, and stays in force for the
// following steps unless one of them undoes it.
struct Step {
    const char* what;
    std::function<void(PluginInstance&, EditorState&)> change;
};

// A sequence of frames as an open editor paints them, each compared with its reference.
class FrameCache : public ::testing::TestWithParam<float> {};

TEST_P(FrameCache, FramesOverTheCachedBackgroundMatchFramesDrawnWhole) {
    const float uiScale = GetParam();
    auto instance = std::make_unique<PluginInstance>();
    EditorState state;
    // One picture for all steps: its background is drawn in the first step and serves to the last,
    // so a parameter that had leaked into it would show as a difference later on.
    Picture picture;
    const Step steps[] = {
        {"fresh instance", [](PluginInstance&, EditorState&) {}},
        {"the same again, from kept layouts", [](PluginInstance&, EditorState&) {}},
        {"audio running",
         [](PluginInstance& p, EditorState&) { fillFeed(p.engine().analysis, 0.0f); }},
        {"knobs at their ends and in the centred dead band",
         [](PluginInstance& p, EditorState&) {
             p.setParameter(DiveAmt, 1.0f);
             p.setParameter(Drive, 0.0f);
             p.setParameter(PreTone, 0.5f);
             // Just off the centre, while PreTone above sits exactly on it.
             p.setParameter(Output, 0.503f);
             p.setParameter(CutHz, 0.37f);
             p.setParameter(FltMode, 1.0f);
             p.setParameter(DrvMode, 0.34f);
         }},
        {"hover and drag",
         [](PluginInstance&, EditorState& s) {
             s.hoverKnob = 4;
             s.dragKnob = 4;
             s.hoverHeaderButton = 1;
         }},
        {"value entry armed with text",
         [](PluginInstance&, EditorState& s) {
             s.valueEntry.arm(Rate);
             // Two typed characters, so the entry shows 42 in place of the knob's value.
             s.valueEntry.keyChar('4', 0);
             s.valueEntry.keyChar('2', 0);
         }},
        {"new read-outs",
         [](PluginInstance& p, EditorState&) { fillFeed(p.engine().analysis, 0.7f); }},
        {"shield tripped", [](PluginInstance& p, EditorState&) { p.tripShield(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*instance, state);
        // Every step is painted twice: the second frame draws from what the first one kept.
        for (int repeat = 0; repeat < 2; ++repeat) {
            compose(*instance, state, uiScale, KnobBases::inBackground, picture);
            const gfx::Layer expected = reference(*instance, state, uiScale);
            const Difference d = compare(picture.frame, expected);
            EXPECT_LE(d.largest, kTolerance) << "at pixel (" << d.x << ", " << d.y << ")";
            if (d.largest > kTolerance) {
                test::keepImageOnFailure(picture.frame, "_cached");
                test::keepImageOnFailure(expected, "_whole");
                // EXPECT_LE does not end the test, so this return does, and the kept images belong
                // to the first step that differs.
                return;
            }
        }
    }
}

// A kept layout follows the transform: frames at the other zoom in between leave the text of
// this zoom as it was.
TEST_P(FrameCache, AFrameAtTheOtherZoomInBetweenChangesNothing) {
    const float uiScale = GetParam();
    // The exact comparison holds because the parameter is one of the literals in the instantiation
    // at the end: 1.0 pairs with 0.8 and 0.8 with 1.0.
    const float other = uiScale == 1.0f ? 0.8f : 1.0f;
    auto instance = std::make_unique<PluginInstance>();
    fillFeed(instance->engine().analysis, 0.3f);
    EditorState state;
    Picture here;
    // A second Picture leaves the background of the first untouched. What the two zooms share is
    // then only what the drawing code keeps on this thread, and that is what the third compose
    // puts to the test.
    Picture there;
    compose(*instance, state, uiScale, KnobBases::inBackground, here);
    compose(*instance, state, other, KnobBases::inBackground, there);
    compose(*instance, state, uiScale, KnobBases::inBackground, here);
    const gfx::Layer expected = reference(*instance, state, uiScale);
    const Difference d = compare(here.frame, expected);
    EXPECT_LE(d.largest, kTolerance) << "at pixel (" << d.x << ", " << d.y << ")";
    if (d.largest > kTolerance) {
        test::keepImageOnFailure(here.frame, "_cached");
        test::keepImageOnFailure(expected, "_whole");
    }
}

// The editor's own frames over a sequence of changes, each drawing only what changed, against
// frames drawn whole: the same pixels as a whole frame of the same placement, and within the
// tolerance of the reference.
TEST_P(FrameCache, FramesDrawingOnlyWhatChangedMatchFramesDrawnWhole) {
    const float uiScale = GetParam();
    const float other = uiScale == 1.0f ? 0.8f : 1.0f;
    auto instance = std::make_unique<PluginInstance>();
    EditorState state;
    EditorPicture picture;
    // The zoom steps below change this through a reference, so the size of a frame must be worked
    // out after the step's change has run.
    float zoom = uiScale;
    const auto drag = [](int row, float value) {
        // Captures by value, because the step runs long after drag has returned. The knob stays
        // hovered and dragged until another step says otherwise; drag(1, 0.83f) takes row 1 of
        // knobTable and sets that row's parameter to 0.83.
        return [row, value](PluginInstance& p, EditorState& s) {
            s.hoverKnob = row;
            s.dragKnob = row;
            p.setParameter(layout::knobTable[static_cast<std::size_t>(row)].param, value);
        };
    };
    const Step steps[] = {
        {"first frame", [](PluginInstance&, EditorState&) {}},
        {"nothing changed", [](PluginInstance&, EditorState&) {}},
        {"audio running",
         [](PluginInstance& p, EditorState&) { fillFeed(p.engine().analysis, 0.0f); }},
        {"analysis moving",
         [](PluginInstance& p, EditorState&) { fillFeed(p.engine().analysis, 0.4f); }},
        {"drive dragged", drag(1, 0.83f)},
        {"drive dragged on", drag(1, 0.12f)},
        {"curve dragged, the dive pad's curve follows", drag(10, 0.95f)},
        {"curve dragged to its start", drag(10, 0.0f)},
        {"sub keep dragged, beside its neighbours", drag(17, 1.0f)},
        {"drag released",
         [](PluginInstance&, EditorState& s) {
             // -1 stands for no knob, as the rows count from 0.
             s.dragKnob = -1;
             s.hoverKnob = -1;
         }},
        {"value entry under the overlay's place",
         [](PluginInstance&, EditorState& s) {
             s.valueEntry.arm(Jitter);
             s.valueEntry.keyChar('7', 0);
         }},
        {"shield overlay shows", [](PluginInstance& p, EditorState&) { p.tripShield(); }},
        {"a knob under the overlay moves",
         [](PluginInstance& p, EditorState&) { p.setParameter(AAlias, 0.77f); }},
        {"shield overlay hides", [](PluginInstance& p, EditorState&) { p.resetEngine(); }},
        {"entry box on DRY / WET reaching over SUB KEEP",
         [](PluginInstance&, EditorState& s) {
             s.valueEntry.arm(Mix);
             s.valueEntry.keyChar('9', 0);
         }},
        {"SUB KEEP moves under the neighbour's entry box",
         [](PluginInstance& p, EditorState&) { p.setParameter(SubKeep, 0.15f); }},
        {"entry disarmed", [](PluginInstance&, EditorState& s) { s.valueEntry.disarm(); }},
        {"dive held, the ball leaves",
         [](PluginInstance& p, EditorState& s) {
             s.diveHeld = true;
             p.engine().analysis.diveDepthShown.store(0.0f);
         }},
        {"header hovered",
         [](PluginInstance&, EditorState& s) {
             s.diveHeld = false;
             s.hoverHeaderButton = 2;
             s.hoverRecover = true;
         }},
        {"program change", [](PluginInstance& p, EditorState&) { p.setProgram(5); }},
        {"zoomed", [&](PluginInstance&, EditorState&) { zoom = other; }},
        {"a knob moves while zoomed", drag(4, 0.31f)},
        {"zoomed back", [&](PluginInstance&, EditorState&) { zoom = uiScale; }},
        {"analysis moving again",
         [](PluginInstance& p, EditorState&) { fillFeed(p.engine().analysis, 1.3f); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*instance, state);
        // Rounds the size as compose does, so that the frames compared below have equal
        // dimensions. The picture carries over from step to step, which is what lets a frame
        // redraw only a part.
        ASSERT_TRUE(composeEditorFrame(picture, instance->editorHost(), state,
                                       static_cast<int>(zoom * layout::kSurfaceWidth + 0.5f),
                                       static_cast<int>(zoom * layout::kSurfaceHeight + 0.5f)));
        // Made anew in each step, so its background is drawn with the current state and nothing is
        // left over from earlier frames.
        Picture whole;
        compose(*instance, state, zoom, KnobBases::inBackground, whole);
        const Difference same = compare(picture.frame, whole.frame);
        // No tolerance here: both frames have the bases in the background, so any difference means
        // that a changed area was not redrawn or was redrawn differently.
        EXPECT_EQ(same.largest, 0) << "at pixel (" << same.x << ", " << same.y << ")";
        const gfx::Layer expected = reference(*instance, state, zoom);
        const Difference d = compare(picture.frame, expected);
        EXPECT_LE(d.largest, kTolerance) << "at pixel (" << d.x << ", " << d.y << ")";
        if (same.largest > 0 || d.largest > kTolerance) {
            test::keepImageOnFailure(picture.frame, "_partial");
            test::keepImageOnFailure(whole.frame, "_whole");
            return;
        }
    }
}

// What a view draws stays inside its cell, whatever its inputs: a change of a view is then
// covered by redrawing its cell alone.
TEST_P(FrameCache, EveryViewDrawsInsideItsCell) {
    const float uiScale = GetParam();
    const int w = static_cast<int>(uiScale * layout::kSurfaceWidth + 0.5f);
    const int h = static_cast<int>(uiScale * layout::kSurfaceHeight + 0.5f);
    auto instance = std::make_unique<PluginInstance>();
    AnalysisFeed& feed = instance->engine().analysis;
    for (int i = 0; i < AnalysisFeed::kScopeLength; ++i) {
        // Values far beyond the 0.8 that fillFeed reaches, with signs alternating at different
        // periods, so that the curves swing as far as they can in both directions.
        feed.scopePre[static_cast<std::size_t>(i)].store(i % 2 == 0 ? 3.0f : -3.0f);
        feed.scopePost[static_cast<std::size_t>(i)].store(i % 3 == 0 ? -3.0f : 3.0f);
    }
    feed.peakInL.store(5.0f);
    feed.peakOutR.store(5.0f);
    feed.diveDepthShown.store(3.0f);
    // This and the two values below are chosen for their size, to try the read-outs with numbers
    // much longer than usual.
    feed.diveShiftShown.store(-123456.7f);
    feed.effectiveRateShown.store(1.0e30f);
    feed.quantBitsShown.store(-1.0e30f);
    instance->tripShield();
    instance->storeSession(); // RECOVER lit
    struct Extreme {
        const char* what;
        float value;
    };
    for (const Extreme e : {Extreme{"all at 0", 0.0f}, Extreme{"all at 1", 1.0f},
                            Extreme{"all in the middle", 0.5f}}) {
        SCOPED_TRACE(e.what);
        for (int i = 0; i < kParamCount; ++i)
            instance->setParameter(i, e.value);
        for (int view = 0; view < kFrameViewCount; ++view) {
            SCOPED_TRACE(view);
            // A new state for each view, so that the hover and the value entry of one knob do not
            // carry over to the next.
            EditorState state;
            state.hoverHeaderButton = 0;
            state.hoverUpdate = state.hoverFeedback = state.hoverRecover = true;
            state.diveHeld = true;
            // Knob views lie from firstKnobView up to but not including plungeView, in the order
            // of knobTable: view firstKnobView + 4 is row 4. Each gets its own entry box with a
            // long text, as the box can reach beyond the knob.
            if (view >= firstKnobView && view < plungeView) {
                const int row = view - firstKnobView;
                state.hoverKnob = state.dragKnob = row;
                state.valueEntry.arm(layout::knobTable[static_cast<std::size_t>(row)].param);
                for (const char c : std::string("-12345.678"))
                    state.valueEntry.keyChar(c, 0);
            }
            gfx::Layer alone;
            ASSERT_TRUE(alone.create(w, h));
            {
                // The context's scope ends before the pixels are read.
                gfx::DrawContext dc(alone);
                dc.scale(static_cast<float>(w) / layout::kSurfaceWidth,
                         static_cast<float>(h) / layout::kSurfaceHeight);
                // With the bases in the frame, the view draws them too, and they are held to the
                // cell like the rest.
                drawView(view, dc, instance->editorHost(), state, KnobBases::inFrame);
            }
            state.valueEntry.disarm();
            // The right and bottom edges are exclusive: a cell from 10 to 20 owns the pixels 10 to
            // 19.
            const gfx::RectI cell = viewPixels(view, w, h);
            int outside = 0;
            int firstX = -1;
            int firstY = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (alone.pixel(x, y) != 0 &&
                        (x < cell.left || x >= cell.right || y < cell.top || y >= cell.bottom)) {
                        // Counts every stray pixel but remembers only the first, for the message.
                        if (outside++ == 0) {
                            firstX = x;
                            firstY = y;
                        }
                    }
            EXPECT_EQ(outside, 0) << "first at (" << firstX << ", " << firstY << ")";
        }
    }
}

// Each test runs at both zooms. The tests that switch zoom choose their second one from this pair,
// so a value added here would be paired with 1.0.
INSTANTIATE_TEST_SUITE_P(Zoom, FrameCache, ::testing::Values(1.0f, 0.8f));

} // namespace
} // namespace tavren
