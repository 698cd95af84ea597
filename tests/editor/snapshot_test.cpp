// The off-screen snapshot: the PNG file it writes, from the function and from the tool.
#include "editor/editor_snapshot.h"
#include "editor/palette.h"
#include "plugin/plugin_instance.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tavren {
namespace {

// Writes the editor's picture as a PNG in a temporary folder and reads it back, first through the
// function and then by running the tool as a separate process. No reference image is stored: the
// function's file is compared with a second rendering of the same state. The tool's part is built
// only when its path is defined as a macro.
struct SizeCase {
    float scale;
    int width;
    int height;
};

TEST(EditorSnapshot, WritesTheComposedFrameAtTheZoomedSize) {
    test::TempFolder folder;
    for (const SizeCase c : {SizeCase{1.0f, 1140, 680}, SizeCase{0.8f, 912, 544}}) {
        SCOPED_TRACE(c.scale);
        auto instance = std::make_unique<PluginInstance>();
        EditorState state;
        const std::string path = folder.file("editor.png");
        ASSERT_TRUE(writeEditorSnapshot(instance->editorHost(), state, c.scale, path));

        gfx::Layer read;
        ASSERT_TRUE(gfx::readPng(read, path));
        EXPECT_EQ(read.width(), c.width);
        EXPECT_EQ(read.height(), c.height);

        EditorPicture picture;
        ASSERT_TRUE(renderEditorFrame(instance->editorHost(), state, c.scale, picture));
        const gfx::Layer& frame = picture.frame;
        // Every seventh pixel in both directions is compared, and exactly, so rendering must be
        // repeatable and the file lossless.
        int differing = 0;
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 7)
                if (read.pixel(x, y) != frame.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST(EditorSnapshot, AnUnwritablePathFails) {
    auto instance = std::make_unique<PluginInstance>();
    EditorState state;
    // The subfolder "missing" is never created, so the file cannot be opened for writing.
    test::TempFolder folder;
    EXPECT_FALSE(writeEditorSnapshot(instance->editorHost(), state, 1.0f,
                                     folder.file("missing/editor.png")));
}

#ifdef TAVREN_SNAPSHOT_TOOL
int runTool(const std::string& arguments) {
    // Fontconfig's caches outlive the tool's main; a sanitized build's leak check would turn
    // them into a failing exit status.
    const std::string command = "LSAN_OPTIONS=detect_leaks=0 " + std::string(TAVREN_SNAPSHOT_TOOL) +
                                " " + arguments + " >/dev/null 2>&1";
    // The result is zero only when the tool ran and succeeded; a shell that cannot find it also
    // gives a nonzero value.
    return std::system(command.c_str());
}

TEST(SnapshotTool, RendersTrippedZoomedAndAfterAudio) {
    test::TempFolder folder;
    const std::string path = folder.file("tool.png");
    ASSERT_EQ(runTool("'" + path + "' --zoom 0.8 --tripped --program 3 --audio 0.2"), 0);
    gfx::Layer read;
    ASSERT_TRUE(gfx::readPng(read, path));
    EXPECT_EQ(read.width(), 912);
    EXPECT_EQ(read.height(), 544);
    // The overlay box's dark red fill, at layout (385, 372).
    const std::uint32_t overlay =
        read.pixel(static_cast<int>(385 * 0.8f), static_cast<int>(372 * 0.8f));
    // The sample is taken at pixel (308, 297), as 372 * 0.8 = 297.6 is cut down.
    const int r = static_cast<int>((overlay >> 16) & 0xFF);
    const int b = static_cast<int>(overlay & 0xFF);
    EXPECT_GT(r, b + 8) << std::hex << overlay;

    // Both failures come after a successful run, so a tool that cannot start is not mistaken for
    // one that refuses its arguments.
    EXPECT_NE(runTool("'" + path + "' --program 30"), 0);
    EXPECT_NE(runTool("--zoom 0.8"), 0);
}
#endif

} // namespace
} // namespace tavren
