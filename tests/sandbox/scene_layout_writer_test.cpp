// Saving an edited scene back into the text it was read from: what the user
// wrote outside the effect blocks stays as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scene/scene_layout_writer.h"
#include "scene/scene_reader.h"
#include "temp_folder.h"

namespace plix::scene {
namespace {

// One test case holds the scene text, the replacement lines for each effect, and the exact text
// expected back.
struct LayoutCase {
    const char *what;
    std::string source;
    std::vector<std::vector<std::string>> blocks; // the new lines of each effect, in file order
    std::string expected;
};

// This lets gtest name a failing case by its description rather than dumping its bytes.
std::ostream &operator<<(std::ostream &out, const LayoutCase &c) { return out << c.what; }

// These are bare block lines. The writer adds the indent and the "| " prefix seen in the expected
// text, copying the indent from the source.
const std::vector<std::string> edited{"PLIX_START", "V0Min 2", "V0Max 3", "PLIX_END"};

// The cases cover several layouts: a block of the same length, so only the changed values differ;
// a longer block, whose extra lines go after its last existing line while "# inside" stays; and a
// shorter block, whose AgeMin and AgeMax lines are removed. They also cover a bare effect line,
// which gets the block before the blank line, and an empty line, written as "|" with no trailing
// space.
const LayoutCase layoutCases[] = {
    {"comments, blank lines and spacing stay",
     "# my shot\nfps 30   # thirty\n\nobject A\n    points 10\n    effect\n    | PLIX_START\n    | V0Min 1\n"
     "    | V0Max 4\n    | PLIX_END\n\n# the end\n",
     {edited},
     "# my shot\nfps 30   # thirty\n\nobject A\n    points 10\n    effect\n    | PLIX_START\n    | V0Min 2\n"
     "    | V0Max 3\n    | PLIX_END\n\n# the end\n"},
    {"a longer block goes on after its last line, a comment inside stays",
     "object A\n  points 10\n  effect\n  | PLIX_START\n  # inside\n  | PLIX_END\nobject B\n  points 1\n",
     {edited},
     "object A\n  points 10\n  effect\n  | PLIX_START\n  # inside\n  | V0Min 2\n  | V0Max 3\n  | PLIX_END\n"
     "object B\n  points 1\n"},
    {"a shorter block drops its surplus lines",
     "object A\n  points 10\n  effect\n  | PLIX_START\n  | V0Min 1\n  | V0Max 4\n  | AgeMin 3\n  | AgeMax 9\n"
     "  | PLIX_END\n",
     {edited},
     "object A\n  points 10\n  effect\n  | PLIX_START\n  | V0Min 2\n  | V0Max 3\n  | PLIX_END\n"},
    {"an effect without lines gets them after its line",
     "object A\n  points 10\n  effect   # defaults\n\nobject B\n  points 1\n",
     {{"PLIX_START", "PLIX_END"}},
     "object A\n  points 10\n  effect   # defaults\n  | PLIX_START\n  | PLIX_END\n\nobject B\n  points 1\n"},
    {"line endings and a byte-order mark are kept",
     "\xEF\xBB\xBFobject A\r\n  points 10\r\n  effect\r\n  | PLIX_START\r\n  | V0Min 1\r\n",
     {{"PLIX_START", "V0Min 2", ""}},
     "\xEF\xBB\xBFobject A\r\n  points 10\r\n  effect\r\n  | PLIX_START\r\n  | V0Min 2\r\n  |\r\n"},
    {"a file without a final line break stays without one",
     "object A\n  points 10\n  effect\n  | PLIX_START",
     {{"PLIX_START", "PLIX_END"}},
     "object A\n  points 10\n  effect\n  | PLIX_START\n  | PLIX_END"},
};

class SceneLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SceneLayout, OnlyTheBlocksChange) {
    const LayoutCase &c = GetParam();
    Scene scene = readSceneText(c.source, "s.scene", ".");
    // `next` counts effects across all objects in file order. at() throws if a case lists fewer
    // blocks than the scene has effects.
    std::size_t next = 0;
    for (SceneObject &object : scene.objects)
        for (EffectBlock &effect : object.effects) effect.lines = c.blocks.at(next++);
    EXPECT_EQ(rewriteSceneText(c.source, scene, ".", "."), c.expected);
    // What is written reads back with the new blocks.
    const Scene back = readSceneText(c.expected, "s.scene", ".");
    EXPECT_EQ(back.objects.front().effects.front().lines, c.blocks.front());
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneLayout, ::testing::ValuesIn(layoutCases));

TEST(SceneLayout, ANewEffectFollowsItsObjectsLastStatement) {
    const std::string source = "object A\n  points 10\n  position 0 1 2 3\n\n# next\nobject B\n  points 1\n";
    Scene scene = readSceneText(source, "s.scene", ".");
    // The new effect goes after "position", the object's last statement, and before the blank line
    // and comment that lead into object B.
    scene.objects[0].effects.push_back({{"PLIX_START", "PLIX_END"}, 0, {}});
    EXPECT_EQ(rewriteSceneText(source, scene, ".", "."),
              "object A\n  points 10\n  position 0 1 2 3\n  effect\n  | PLIX_START\n  | PLIX_END\n\n# next\n"
              "object B\n  points 1\n");
}

TEST(SceneLayout, AMeshLineIsRewrittenOnlyForAnotherFolder) {
    plix::testing::TempFolder folder;
    std::filesystem::create_directories(folder / "meshes");
    folder.write("meshes/dot.obj", "v 0 0 0\n");
    const std::string source = "object A\n  mesh   meshes/dot.obj   # one point\n  effect\n";
    const Scene scene = readSceneText(source, "s.scene", folder.path());
    std::filesystem::create_directories(folder / "sub");
    // With the same source and target folder, the mesh line comes back byte for byte, keeping its
    // spacing and comment.
    EXPECT_EQ(rewriteSceneText(source, scene, folder.path(), folder.path()), source);
    // Writing for "sub" makes the path relative to it, and the line is rewritten plainly, losing
    // the extra spaces and the comment.
    EXPECT_EQ(rewriteSceneText(source, scene, folder.path(), folder / "sub"),
              "object A\n  mesh ../meshes/dot.obj\n  effect\n");
}

} // namespace
} // namespace plix::scene
