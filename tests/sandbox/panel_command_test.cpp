// `plix-sandbox panel`: the twelve controls as the module describes them,
// edits entered through the set callback, and the scene saved with the new
// block while every other block stays as it was.
#include <gtest/gtest.h>

#include "play_helpers.h"
#include "scene/scene_reader.h"

namespace plix::testing {
namespace {

// Three objects for the panel tests: First has one block setting three values, Second has two
// blocks (the first with words after its Gravity value), and Bare has no effect at all, so edits
// can be checked against blocks that must stay as they were.
constexpr const char *twoObjects =
    "object First\n  points 20\n  effect\n"
    "  | PLIX_START\n  | V0Min 1.000000\n  | V0Max 4.000000\n  | Birth 60.000000\n  | PLIX_END\n"
    "object Second\n  points 5\n  effect\n  | PLIX_START\n  | Gravity 2.5 trailing words kept\n  | PLIX_END\n"
    "  effect\n  | PLIX_START\n  | AgeMax 33\n  | PLIX_END\n"
    "object Bare\n  points 3\n";

// Reads the file back through the scene reader and returns one block's lines, PLIX_START and
// PLIX_END included; `effect` here is a zero-based index, while the panel's effect number starts
// at 1, so panel effect 2 is blockOf(..., 1).
std::vector<std::string> blockOf(const std::filesystem::path &file, const std::string &object, std::size_t effect) {
    const scene::Scene scene = scene::readSceneFile(file);
    return scene.findObject(object)->effects.at(effect).lines;
}

// Effect 2 of Second is the block holding only AgeMax 33, so every row but agmx shows a value the
// block does not set (v0 min 1, Age min 10, Gravity 9.8, Avoid_Pos -100, -100, 0), and LinkAge
// shows "(none)".
TEST(PanelCommand, ListsTheTwelveControlsWithTheirShownValues) {
    TempFolder folder;
    sandbox::PanelOptions options;
    options.scene = folder.write("two.scene", twoObjects);
    options.object = "Second";
    options.effect = 2;
    const CommandResult result = panel(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char *row : {"vmin  v0 min         float     1", "vmax  v0 max         float     4",
                            "spmn  Spread min     iSlider   0", "spmx  Spread max     iSlider   180",
                            "agmn  Age min        integer   10", "agmx  Age max        integer   33",
                            "grav  Gravity        float     9.8", "recy  Recycle?       iBoolean  1 (on)",
                            "rate  BirthRate p/s  integer   60", "sprk  Spark_frame    integer   0",
                            "avoi  Avoid_Pos      float3    -100, -100, 0", "lkag  LinkAge        iBoolean  (none)"})
        EXPECT_NE(result.out.find(row), std::string::npos) << row << "\n" << result.out;
}

TEST(PanelCommand, EditsGoThroughTheSetCallbackIntoTheSavedBlock) {
    TempFolder folder;
    const auto sceneFile = folder.write("two.scene", twoObjects);
    sandbox::PanelOptions options;
    options.scene = sceneFile;
    // No object or effect is named, so the edits land on First's only block; the ids mix short
    // forms with a full label ("BirthRate p/s"), vmin=5 goes above the stored V0Max 4, and agmn=-4
    // is taken as it is.
    options.sets = {"vmin=5", "avoi=1,2.5,-3", "recy=off", "BirthRate p/s=120", "agmn=-4", "lkag=1"};
    options.save = folder / "edited.scene";
    const CommandResult result = panel(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The stored pair is 5 and 4; the panel shows it sorted.
    EXPECT_NE(result.out.find("vmin  v0 min         float     4\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("vmax  v0 max         float     5\n"), std::string::npos) << result.out;

    // The edited block is written whole, 14 settings in a fixed order with six decimals each
    // between PLIX_START and PLIX_END; recy=off becomes ReCycle 0 and lkag=1 adds no line of its
    // own.
    EXPECT_EQ(blockOf(*options.save, "First", 0),
              (std::vector<std::string>{"PLIX_START", "V0Min 5.000000", "V0Max 4.000000", "AgeMin -4.000000",
                                        "AgeMax 60.000000", "Gravity 9.800000", "Regist 0.000000", "START_F 0.000000",
                                        "Birth 120.000000", "ReCycle 0.000000", "SpreadMin 0.000000",
                                        "SpreadMax 180.000000", "AvoidX 1.000000", "AvoidY 2.500000",
                                        "AvoidZ -3.000000", "PLIX_END"}));
    // The other blocks are kept verbatim, the scene file itself untouched.
    EXPECT_EQ(blockOf(*options.save, "Second", 0), blockOf(sceneFile, "Second", 0));
    EXPECT_EQ(blockOf(*options.save, "Second", 1), blockOf(sceneFile, "Second", 1));
    EXPECT_EQ(readWholeFile(sceneFile), twoObjects);
}

TEST(PanelCommand, AnObjectWithoutAnEffectGetsOneWithDefaults) {
    TempFolder folder;
    sandbox::PanelOptions options;
    options.scene = folder.write("two.scene", twoObjects);
    options.object = "Bare";
    options.sets = {"sprk=12"};
    // The save path is the scene itself, so the file is rewritten in place.
    options.save = options.scene;
    const CommandResult result = panel(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto block = blockOf(options.scene, "Bare", 0);
    // PLIX_START, 14 settings and PLIX_END make 16 lines; index 7 is START_F, where sprk=12 lands,
    // while V0Min holds the panel's 1.
    ASSERT_EQ(block.size(), 16u);
    EXPECT_EQ(block[7], "START_F 12.000000");
    EXPECT_EQ(block[1], "V0Min 1.000000");
}

TEST(PanelCommand, SavingKeepsTheUsersLayoutAndShowsWhatTheEffectDoes) {
    TempFolder folder;
    const std::string text = "# A shot of mine.\nfps 30   # thirty\n\nobject Emitter   # the emitter\n  points 60\n"
                             "  effect\n  | PLIX_START\n  | Birth 60\n  | PLIX_END\n\n# end of the shot\n";
    sandbox::PanelOptions options;
    options.scene = folder.write("mine.scene", text);
    // recy=2 is a whole number the panel accepts even though only 1 turns recycling on; the note's
    // position mine.scene:6 is the `effect` line that opens Emitter's block.
    options.sets = {"recy=2"};
    options.save = options.scene;
    const CommandResult result = panel(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The effect recycles only at 1, whatever a check box would show.
    EXPECT_NE(result.out.find("set recy (Recycle?) to 2 (off: the effect recycles only at 1)"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("mine.scene:6: note: only ReCycle 1 turns recycling on: ReCycle 2 leaves it off, so every "
                              "spark flies once (after the edits)"),
              std::string::npos)
        << result.err;
    // Everything before the first block line (the comment lines, the trailing "# thirty", the
    // blank line) and everything after PLIX_END must come back unchanged: only the block is
    // rewritten.
    const std::string saved = readWholeFile(*options.save);
    EXPECT_EQ(saved.substr(0, saved.find("  | PLIX_START")), text.substr(0, text.find("  | PLIX_START")));
    EXPECT_TRUE(saved.ends_with("  | PLIX_END\n\n# end of the shot\n")) << saved;
    EXPECT_NE(saved.find("  | ReCycle 2.000000\n"), std::string::npos) << saved;
}

// One rejected edit: the --set texts, the object to open (null for the default), the panel's
// 1-based effect number, a piece of the expected error text, and the exit code, 2 unless the case
// overrides it.
struct BadEdit {
    std::vector<std::string> sets;
    const char *object;
    int effect;
    const char *says;
    int exitCode = 2; // an edit the panel cannot take is a wrong command line
};

// Lets gtest name a failing parameter by its expected message instead of dumping the struct's
// bytes.
void PrintTo(const BadEdit &bad, std::ostream *out) { *out << bad.says; }

class PanelCommandErrors : public ::testing::TestWithParam<BadEdit> {};

TEST_P(PanelCommandErrors, StopWithAReasonAndSaveNothing) {
    const BadEdit &bad = GetParam();
    TempFolder folder;
    sandbox::PanelOptions options;
    options.scene = folder.write("two.scene", twoObjects);
    options.sets = bad.sets;
    if (bad.object) options.object = bad.object;
    options.effect = bad.effect;
    options.save = folder / "out.scene";
    const CommandResult result = panel(options);
    EXPECT_EQ(result.exitCode, bad.exitCode);
    EXPECT_NE(result.err.find(bad.says), std::string::npos) << result.err;
    // The save path starts empty, so any file there would mean a partial save; with grav=1 before
    // spmx=x, the good first edit must not be saved either.
    EXPECT_FALSE(std::filesystem::exists(*options.save));
}

// 1e400 is beyond a double and 99999999999 beyond a 32-bit int, so both are refused; the last two
// cases name a missing object and an effect First does not have, and exit with 1 rather than 2.
INSTANTIATE_TEST_SUITE_P(
    EachMistake, PanelCommandErrors,
    ::testing::Values(BadEdit{{"speed=3"}, nullptr, 1, "no control 'speed' (its controls: vmin, vmax, spmn"},
                      BadEdit{{"vmin"}, nullptr, 1, "--set takes ID=VALUE"},
                      BadEdit{{"vmin=fast"}, nullptr, 1, "'vmin' (v0 min) takes a finite number; got 'fast'"},
                      BadEdit{{"vmin=1e400"}, nullptr, 1, "takes a finite number; got '1e400'"},
                      BadEdit{{"rate=99999999999"}, nullptr, 1,
                              "takes a whole number from -2147483648 to 2147483647; got '99999999999'"},
                      BadEdit{{"rate=1.5"}, nullptr, 1, "takes a whole number"},
                      BadEdit{{"recy=maybe"}, nullptr, 1, "takes on, off or a whole number"},
                      BadEdit{{"avoi=1,2"}, nullptr, 1, "three finite numbers separated by commas"},
                      BadEdit{{"grav=1", "spmx=x"}, nullptr, 1, "'spmx'"},
                      BadEdit{{}, "Nobody", 1, "no object 'Nobody'", 1},
                      BadEdit{{}, "First", 2, "has 1 effect(s); there is no effect 2", 1}));

} // namespace
} // namespace plix::testing
