// `plix-sandbox play` end to end through the real plix6.p: the cache against
// the module's own evaluate results, the scene saved back, the preview
// images, and what a failing run leaves behind.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <map>

#include "player/frame_range.h"
#include "play_helpers.h"
#include "plix/standin/standin.h"
#include "scene/scene_reader.h"

#ifdef PLIX_HAVE_PREVIEW
#include <gd.h>

#include "preview/preview_recorder.h"
#endif

namespace plix::testing {
namespace {

// A complete block of 14 settings in the order the module saves them, so its Birth line sits at
// index 8 of the block's lines; Avoid -7, 5, 1 is where this effect parks its sparks.
constexpr const char *moverBlock =
    "  | PLIX_START\n  | V0Min 1.000000\n  | V0Max 3.000000\n  | AgeMin 3.000000\n  | AgeMax 9.000000\n"
    "  | Gravity 9.800000\n  | Regist 0.000000\n  | START_F 2.000000\n  | Birth 300.000000\n  | ReCycle 1.000000\n"
    "  | SpreadMin 0.000000\n  | SpreadMax 90.000000\n  | AvoidX -7.000000\n  | AvoidY 5.000000\n"
    "  | AvoidZ 1.000000\n  | PLIX_END\n";

// Two objects at 25 frames per second: a moving, turning one whose effect
// parks its sparks at (-7, 5, 1), and a still tetrahedron mesh whose effect
// has the default settings.
std::filesystem::path writeSmallScene(const TempFolder &folder) {
    // Four vertices and one face; Still takes its point count, 4, from this mesh, and the file is
    // written first so the scene's relative name finds it beside the scene.
    folder.write("tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    // Still's `effect` has no block lines, so whatever block is saved for it comes from the
    // module.
    return folder.write("small.scene", std::string("fps 25\nframes 0 19\n"
                                                   "object Mover\n  points 40\n"
                                                   "  position 0 0 0 0\n  position 19 4 1 -2\n"
                                                   "  rotation 0 0 0 0\n  rotation 19 180 30 10\n  effect\n") +
                                           moverBlock + "object Still\n  mesh tetra.obj\n  effect\n");
}

// One cache row as readCsv splits it: the header's columns without `time`, which the reader skips.
struct CsvRow {
    int frame;
    std::string object;
    int effect;
    int spark;
    double x, y, z;
    double vx, vy, vz;
    float age;
    int parked;
};

// from_chars reports failure only through its result, which is ignored, so text that does not
// parse reads as a zero of that type.
template <class Number>
Number parse(const std::string &text) {
    Number value{};
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Parses a cache written with --keep-parked, whose header ends with `parked`; a row that splits
// into other than 13 fields throws, so a comma inside a value or a missing column stops the test.
std::vector<CsvRow> readCsv(const std::filesystem::path &file) {
    std::istringstream in(readWholeFile(file));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frame,time,object,effect,id,x,y,z,vx,vy,vz,age,parked");
    std::vector<CsvRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        if (f.size() != 13) throw std::runtime_error("bad cache row: " + line);
        rows.push_back({parse<int>(f[0]), f[2], parse<int>(f[3]), parse<int>(f[4]), parse<double>(f[5]),
                        parse<double>(f[6]), parse<double>(f[7]), parse<double>(f[8]), parse<double>(f[9]),
                        parse<double>(f[10]), parse<float>(f[11]), parse<int>(f[12])});
    }
    return rows;
}

// The same scene driven directly through the stand-in host, as a host would:
// frame -> (effect, spark) -> position and published age.
struct Reference {
    // Keyed by frame, then by effect in the order driveDirectly creates them (objects in scene
    // order, blocks within each), then by spark index.
    std::map<int, std::vector<std::vector<geometry::Vec3>>> positions;
    std::map<int, std::vector<std::vector<float>>> ages;
};

// Mirrors the play command by hand on its own thread: every instance is created and loaded before
// the first frame, then each frame sets the time to frame / fps (frame 10 at 25 fps is 0.4 s) and
// evaluates every spark of every instance in creation order. An ASSERT inside the lambda only
// returns from the lambda.
Reference driveDirectly(const std::filesystem::path &sceneFile) {
    Reference ref;
    onFreshThread([&] {
        const scene::Scene scene = scene::readSceneFile(sceneFile);
        standin::StandinHost host;
        standin::ModuleFile module;
        ASSERT_TRUE(module.open(PLIX_MODULE_PATH)) << module.errorText();
        standin::HandlerServer effect(module, host);
        ASSERT_EQ(effect.activate(), 0);
        std::vector<std::pair<void *, int>> instances;
        for (std::size_t o = 0; o < scene.objects.size(); ++o) {
            const scene::SceneObject &object = scene.objects[o];
            // Item ids start at 100 and follow the object's index; host is declared after scene,
            // so it is destroyed first and the closures referring to object and scene never
            // outlive them.
            host.addObject({standin::itemId(100 + o), object.pointCount,
                            [&object, &scene](double t) { return object.positionAt(t, scene.fps); },
                            [&object, &scene](double t) { return object.axesAt(t, scene.fps); }});
            for (const scene::EffectBlock &block : object.effects) {
                void *instance = effect.create(standin::itemId(100 + o));
                std::string text;
                // The block's stored lines are joined with newlines and handed to the instance as
                // its saved state.
                for (const std::string &line : block.lines) text += line + "\n";
                standin::TextLoadState load(text);
                effect.load(instance, load.state());
                instances.emplace_back(instance, object.pointCount);
            }
        }
        // Taken once after every instance exists; systems[e] is read beside instances[e], so both
        // lists must follow creation order.
        const auto systems = host.particles().systems();
        for (int frame = scene.firstFrame; frame <= scene.lastFrame; ++frame)
            for (std::size_t e = 0; e < instances.size(); ++e) {
                effect.newTime(instances[e].first, frame, frame / scene.fps);
                ref.positions[frame].push_back(effect.evaluateAll(instances[e].first, instances[e].second));
                ref.ages[frame].push_back(systems[e]->ages);
            }
        // Each instance is destroyed while the module and host that made it still exist.
        for (const auto &instance : instances) effect.destroy(instance.first);
    });
    return ref;
}

#ifdef PLIX_HAVE_PREVIEW
// Image descriptors in a GIF stream: its frame count.
int gifFrameCount(const std::string &gif) {
    // Walks the GIF format's blocks; any position past the end reads as the trailer byte 0x3B, so
    // a cut-off stream ends the walk instead of reading beyond the string.
    auto byte = [&](std::size_t at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : 0x3B; };
    // A run of data sub-blocks is a length byte followed by that many bytes, repeated until a zero
    // length byte; returns the position just after that zero.
    auto skipSubBlocks = [&](std::size_t at) {
        while (at < gif.size() && byte(at) != 0) at += byte(at) + 1u;
        return at + 1;
    };
    // The 6-byte signature and 7-byte logical screen descriptor come first; bit 0x80 of the
    // descriptor's packed byte at offset 10 announces a global colour table of 3 * 2^(n+1) bytes,
    // n being its low three bits, so n = 7 gives 768 bytes.
    std::size_t at = 13;
    if (byte(10) & 0x80) at += 3u * (1u << ((byte(10) & 7) + 1));
    int frames = 0;
    while (at < gif.size() && byte(at) != 0x3B) {
        // 0x21 opens an extension: skip its introducer and label, then its sub-blocks.
        if (byte(at) == 0x21) {
            at = skipSubBlocks(at + 2);
        } else if (byte(at) == 0x2C) {
            ++frames;
            const unsigned packed = byte(at + 9);
            at += 10;
            if (packed & 0x80) at += 3u * (1u << ((packed & 7) + 1));
            at = skipSubBlocks(at + 1);
        } else {
            ADD_FAILURE() << "unexpected GIF block " << byte(at);
            break;
        }
    }
    return frames;
}

// Decodes the bytes with libgd to read width and height; {0, 0} stands for bytes that do not
// decode, which no expected size matches. The const_cast meets gd's non-const void * parameter.
std::pair<int, int> decodedSize(const std::string &bytes, bool png) {
    void *data = const_cast<char *>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    gdImagePtr image = png ? gdImageCreateFromPngPtr(size, data) : gdImageCreateFromGifPtr(size, data);
    if (image == nullptr) return {0, 0};
    const std::pair<int, int> dimensions{gdImageSX(image), gdImageSY(image)};
    gdImageDestroy(image);
    return dimensions;
}
#endif

TEST(PlayCommand, CacheHoldsWhatTheModuleHandsOutAndTheSceneComesBack) {
    TempFolder folder;
    const auto sceneFile = writeSmallScene(folder);
    sandbox::PlayOptions options;
    options.scene = sceneFile;
    options.out = folder / "out";
    options.cache = cache::CacheFormat::csv;
    options.keepParked = true;
    const CommandResult result = play(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("played 20 frames (0-19) of 2 effects: 44 sparks"), std::string::npos) << result.out;

    // Every spark of every frame, against a host driving the module directly.
    const Reference ref = driveDirectly(sceneFile);
    const std::vector<CsvRow> rows = readCsv(folder / "out" / "cache.csv");
    // With --keep-parked every spark is written every frame, so the cache holds 20 frames of 44
    // sparks: Mover's 40 points plus the tetrahedron's 4.
    ASSERT_EQ(rows.size(), 20u * 44u);
    int parkedSeen = 0, flyingSeen = 0;
    for (const CsvRow &row : rows) {
        // Effect index 0 is Mover's block and 1 is Still's, as driveDirectly created them;
        // positions are compared exactly, so the CSV must hold each double's full value.
        const int e = row.object == "Mover" ? 0 : 1;
        ASSERT_EQ(row.effect, 1);
        const geometry::Vec3 &p = ref.positions.at(row.frame).at(e).at(row.spark);
        EXPECT_EQ(row.x, p.x);
        EXPECT_EQ(row.y, p.y);
        EXPECT_EQ(row.z, p.z);
        // A spark counts as parked when its position equals its effect's parking place exactly:
        // Mover's Avoid (-7, 5, 1), and (-100, -100, 0) for Still's default block.
        const bool atParking = e == 0 ? (p == geometry::Vec3{-7, 5, 1}) : (p == geometry::Vec3{-100, -100, 0});
        EXPECT_EQ(row.parked, atParking ? 1 : 0);
        if (atParking) { // nothing carried over from earlier frames
            EXPECT_EQ(row.age, 0.0f);
            EXPECT_EQ(row.vx, 0.0);
            EXPECT_EQ(row.vy, 0.0);
            EXPECT_EQ(row.vz, 0.0);
        } else {
            EXPECT_EQ(row.age, ref.ages.at(row.frame).at(e).at(row.spark));
        }
        (row.parked ? parkedSeen : flyingSeen)++;
    }
    // Both states must occur, or the parked and flying checks above would prove nothing.
    EXPECT_GT(parkedSeen, 0);
    EXPECT_GT(flyingSeen, 0);

    // The scene saved back holds the module's blocks and plays the same.
    const auto saved = folder / "out" / "small.scene";
    const scene::Scene again = scene::readSceneFile(saved);
    ASSERT_EQ(again.objects.size(), 2u);
    for (const auto &object : again.objects) {
        ASSERT_EQ(object.effects.size(), 1u);
        // Each saved block is complete, 14 settings between PLIX_START and PLIX_END, so index 8 is
        // the Birth line and index 1 the V0Min line.
        ASSERT_EQ(object.effects[0].lines.size(), 16u);
        EXPECT_EQ(object.effects[0].lines.front(), "PLIX_START");
        EXPECT_EQ(object.effects[0].lines.back(), "PLIX_END");
    }
    EXPECT_EQ(again.objects[0].effects[0].lines[8], "Birth 300.000000");
    EXPECT_EQ(again.objects[1].effects[0].lines[1], "V0Min 1.000000") << "the default block, written by the module";
    EXPECT_EQ(again.objects[1].pointCount, 4) << "the mesh is found from the output folder";
    // The saved scene is played again into a fresh folder with the same options (still csv and
    // --keep-parked); its cache and its own saved copy must match the first run's byte for byte.
    options.scene = saved;
    options.out = folder / "again";
    options.preview = sandbox::PreviewKind::none;
    ASSERT_EQ(play(options).exitCode, 0);
    EXPECT_TRUE(readWholeFile(folder / "again" / "cache.csv") == readWholeFile(folder / "out" / "cache.csv"));
    EXPECT_EQ(readWholeFile(folder / "again" / "small.scene"), readWholeFile(saved));
}

// --cache-precision float: the same sparks as the double cache, positions and
// velocities each the float nearest the double, the rest (id, age, parked,
// header comments) unchanged; the CSV's values read back as those floats.
TEST(PlayCommand, FloatCacheHoldsTheDoubleCacheRoundedToFloats) {
    TempFolder folder;
    const auto sceneFile = writeSmallScene(folder);
    // For each mode, three runs of frames 3-9: a double PLY cache, a float PLY cache and a float
    // CSV cache, compared record by record.
    for (const bool keepParked : {false, true}) {
        const auto playInto = [&](const std::string &out, cache::CacheFormat format, cache::CachePrecision precision) {
            sandbox::PlayOptions options;
            options.scene = sceneFile;
            options.out = folder / out;
            options.frames = sandbox::FrameRange{3, 9};
            options.cache = format;
            options.cachePrecision = precision;
            options.keepParked = keepParked;
            options.preview = sandbox::PreviewKind::none;
            const CommandResult result = play(options);
            ASSERT_EQ(result.exitCode, 0) << result.err;
        };
        const std::string tag = keepParked ? "-parked" : "";
        playInto("double" + tag, cache::CacheFormat::ply, cache::CachePrecision::doubles);
        playInto("float" + tag, cache::CacheFormat::ply, cache::CachePrecision::floats);
        playInto("csv" + tag, cache::CacheFormat::csv, cache::CachePrecision::floats);
        std::size_t compared = 0;
        std::vector<float> floats; // x y z vx vy vz of every record, in the CSV's order
        for (int frame = 3; frame <= 9; ++frame)
            for (const std::string effect : {"Mover.1", "Still.1"}) {
                // Only frames 3 to 9 are read, all single digits, so this prefix gives the
                // six-digit name: frame 7 is frame_000007.ply.
                const std::string name = std::string("frame_00000") + std::to_string(frame) + ".ply";
                const PlyFile exact = readPlyFile(folder / ("double" + tag) / "cache" / effect / name);
                const PlyFile rounded = readPlyFile(folder / ("float" + tag) / "cache" / effect / name);
                ASSERT_EQ(exact.count, rounded.count) << effect << " " << name;
                // Six values shrink from 8 bytes to 4, so each float record is 6 × 4 = 24 bytes
                // shorter.
                ASSERT_EQ(rounded.recordSize, exact.recordSize - 24);
                for (const char *p : {"x", "y", "z", "vx", "vy", "vz"}) EXPECT_EQ(rounded.find(p)->type, "float");
                for (std::size_t r = 0; r < exact.count; ++r) {
                    for (const char *p : {"x", "y", "z", "vx", "vy", "vz"}) {
                        floats.push_back(rounded.value<float>(r, *rounded.find(p)));
                        // static_cast<float> rounds the double to the nearest float under the
                        // default rounding mode, which is what the float cache must hold.
                        ASSERT_EQ(floats.back(), static_cast<float>(exact.value<double>(r, *exact.find(p))))
                            << effect << " " << name << " record " << r << " " << p;
                    }
                    EXPECT_EQ(rounded.value<std::int32_t>(r, *rounded.find("id")), exact.value<std::int32_t>(r, *exact.find("id")));
                    EXPECT_EQ(rounded.value<float>(r, *rounded.find("age")), exact.value<float>(r, *exact.find("age")));
                    if (keepParked) {
                        EXPECT_EQ(rounded.value<std::uint8_t>(r, *rounded.find("parked")),
                                  exact.value<std::uint8_t>(r, *exact.find("parked")));
                    }
                    ++compared;
                }
                std::vector<std::string> comments;
                for (const std::string &line : exact.lines)
                    if (line.rfind("comment", 0) == 0) comments.push_back(line);
                std::vector<std::string> roundedComments;
                for (const std::string &line : rounded.lines)
                    if (line.rfind("comment", 0) == 0) roundedComments.push_back(line);
                // The header comments must be equal line for line, so lowering the precision
                // changes nothing but the numbers' type.
                EXPECT_EQ(comments, roundedComments);
            }
        EXPECT_GT(compared, 20u);
        // The CSV holds the shortest text of each float: it reads back as that float.
        std::istringstream lines(readWholeFile(folder / ("csv" + tag) / "cache_000003-000009.csv"));
        std::string line;
        std::getline(lines, line);
        std::size_t rows = 0;
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::stringstream cellStream(line);
            for (std::string cell; std::getline(cellStream, cell, ',');) cells.push_back(cell);
            ASSERT_GE(cells.size(), 12u);
            for (std::size_t c = 5; c < 11; ++c) {
                // Row r's six values sit at floats[6r] to floats[6r + 5]; x of the third row (rows
                // = 2) is floats[12]. This relies on the CSV listing frames, then Mover before
                // Still, then records, in the order the PLY loops pushed them.
                const std::size_t at = 6 * rows + (c - 5);
                ASSERT_LT(at, floats.size()) << "more CSV rows than PLY records";
                EXPECT_EQ(parse<float>(cells[c]), floats[at]) << line;
                // Counts the mantissa's significant digits, dropping leading zeros ("0.00123"
                // gives "123"); a float round-trips in at most 9 significant digits while a double
                // may need 17, so more than 9 means double text.
                const std::string mantissa = cells[c].substr(0, cells[c].find('e'));
                std::string digits;
                for (char d : mantissa)
                    if (std::isdigit(static_cast<unsigned char>(d)) && !(digits.empty() && d == '0')) digits += d;
                EXPECT_LE(digits.size(), 9u) << "a float's shortest text, not a double's: " << cells[c];
            }
            ++rows;
        }
        EXPECT_EQ(rows, compared) << "the CSV holds the same sparks";
    }
}

#ifdef PLIX_HAVE_PREVIEW
TEST(PlayCommand, PreviewImagesDecodeWithTheirSizeAndFrames) {
    TempFolder folder;
    sandbox::PlayOptions options;
    options.scene = writeSmallScene(folder);
    options.out = folder / "out";
    options.frames = sandbox::FrameRange{3, 9};
    options.preview = sandbox::PreviewKind::both;
    ASSERT_EQ(play(options).exitCode, 0);
    // 7 frames: a contact sheet of 4 columns and 2 rows of 320 x 240 cells,
    // and its key (ages, scale, effects) below them.
    // A slice of the scene: its range is in the names.
    EXPECT_EQ(decodedSize(readWholeFile(folder / "out" / "preview_000003-000009.png"), true), (std::pair{1280, 514}));
    const std::string gif = readWholeFile(folder / "out" / "preview_000003-000009.gif");
    EXPECT_EQ(decodedSize(gif, false), (std::pair{480, 360}));
    EXPECT_EQ(gifFrameCount(gif), 7);
    EXPECT_EQ(decodedSize(readWholeFile(folder / "out" / "counts_000003-000009.png"), true), (std::pair{640, 240}));
    // A slice writes only range-named files, so the whole-scene name must not appear.
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "preview.png"));
}

// --view-from frames the pictures and the cache's recorded view as another
// scene frames itself; the sparks are the run's own, drawn as without it.
TEST(PlayCommand, ViewFromFramesAsTheOtherSceneAndChangesNoSpark) {
    TempFolder folder;
    const std::string scene = "frames 0 29\nobject A\n  points 40\n  effect\n  | PLIX_START\n  | AgeMax 20\n";
    const auto shortLives = folder.write("short.scene", scene);
    // long.scene appends settings that lengthen lives and raise the top launch speed to the same
    // block, so its recorded view differs from the short scene's.
    const auto longLives = folder.write("long.scene", scene + "  | AgeMin 40\n  | AgeMax 90\n  | V0Max 9\n");
    const auto playInto = [&](const std::filesystem::path &file, const char *out, bool viewFromLong) {
        sandbox::PlayOptions options;
        options.scene = file;
        options.out = folder / out;
        options.cache = cache::CacheFormat::ply;
        options.preview = sandbox::PreviewKind::png;
        if (viewFromLong) options.viewFrom = longLives;
        const CommandResult result = play(options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    };
    playInto(longLives, "long", false);
    playInto(shortLives, "short", false);
    playInto(shortLives, "framed", true);
    // Returns the single "comment view ..." line of a PLY header; everything from end_header on is
    // the sparks, compared separately.
    const auto viewLine = [](const std::string &ply) {
        const std::size_t at = ply.find("comment view ");
        return ply.substr(at, ply.find('\n', at) - at);
    };
    const std::string own = readWholeFile(folder / "short" / "cache" / "frame_000020.ply");
    const std::string framed = readWholeFile(folder / "framed" / "cache" / "frame_000020.ply");
    EXPECT_EQ(viewLine(framed), viewLine(readWholeFile(folder / "long" / "cache" / "frame_000020.ply")));
    EXPECT_NE(viewLine(framed), viewLine(own));
    EXPECT_EQ(framed.substr(framed.find("end_header")), own.substr(own.find("end_header"))) << "the same sparks";
    EXPECT_NE(readWholeFile(folder / "framed" / "preview.png"), readWholeFile(folder / "short" / "preview.png"));
}

// play --set edits every effect through its panel before the first frame:
// the run plays, notes and saves the edited settings, and they are part of
// what its folder holds, so it never mixes with a run without them.
TEST(PlayCommand, SetEditsEveryEffectBeforeTheFirstFrame) {
    TempFolder folder;
    sandbox::PlayOptions options;
    // Two effects on one object, both without block lines; --set names one control by id (rate)
    // and one by label (Gravity), and each edit reaches both effects.
    options.scene = folder.write("two.scene", "frames 0 9\nobject A\n  points 30\n  effect\n  effect\n");
    options.out = folder / "out";
    options.preview = sandbox::PreviewKind::none;
    options.json = folder / "summary.json";
    options.sets = {"rate=0", "Gravity=2.5"};
    CommandResult result = play(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("set rate (BirthRate p/s) to 0 on every effect\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("two.scene:4: note: on object 'A': Birth 0: the effect emits no spark"), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find(" 0 in flight at frame 9,"), std::string::npos) << result.out;
    // Both effects saved with the edits.
    const std::string saved = readWholeFile(folder / "out" / "two.scene");
    // Each edited line must be found twice, once per block: the second search starts one character
    // past the first hit.
    for (const char *line : {"| Birth 0.000000\n", "| Gravity 2.500000\n"}) {
        const std::size_t first = saved.find(line);
        EXPECT_NE(first, std::string::npos) << saved;
        EXPECT_NE(saved.find(line, first + 1), std::string::npos) << saved;
    }
    // Without the edits the run is another's: refused in that folder.
    options.sets.clear();
    options.json.reset();
    result = play(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("other scene content"), std::string::npos) << result.err;
    options.sets = {"nope=1"};
    EXPECT_EQ(play(options).exitCode, 2);
}

// The count chart draws each effect's line where its sparks are: a birth rate
// that empties the sky after a while shows as a line that falls to zero.
TEST(PlayCommand, TheCountChartFollowsTheSparksInFlight) {
    TempFolder folder;
    const std::string steady = "frames 0 89\nobject A\n  points 60\n  effect\n";
    sandbox::PlayOptions options;
    options.scene = folder.write("steady.scene", steady);
    options.out = folder / "steady";
    options.preview = sandbox::PreviewKind::png;
    ASSERT_EQ(play(options).exitCode, 0);
    // The default block on 60 points against one with recycling off and ages of at most 20; both
    // charts have the same size, so their bytes must differ in what is drawn.
    options.scene = folder.write("once.scene", steady + "  | PLIX_START\n  | ReCycle 0\n  | AgeMax 20\n");
    options.out = folder / "once";
    ASSERT_EQ(play(options).exitCode, 0);
    const std::string a = readWholeFile(folder / "steady" / "counts.png"), b = readWholeFile(folder / "once" / "counts.png");
    EXPECT_EQ(decodedSize(a, true), (std::pair{640, 240}));
    EXPECT_NE(a, b) << "the two scenes' counts differ, so must their charts";
}

// The GIF keeps the scene's rate: every frame, shown for whole hundredths of
// a second that add up to the scene's time; above 50 per second (viewers
// show a frame for 2 hundredths at least) every n-th frame for n frames.
TEST(PlayCommand, AnimationPlaysAtTheScenesRate) {
    struct Case {
        double fps;
        int frames, shown, hundredths;
    };
    // Worked cases: 30 fps for 150 frames gives 500 hundredths; at 24 fps a frame lasts 100/24 ≈
    // 4.17, so delays vary between whole values to sum to exactly 200; 60 fps shows every 2nd
    // frame, 30 frames in 100 hundredths; 1000 fps over 100 frames shows every 20th, 5 frames of 2
    // each.
    for (const Case c : {Case{30, 150, 150, 500}, Case{25, 10, 10, 40}, Case{24, 48, 48, 200}, Case{60, 60, 30, 100},
                         Case{1000, 100, 5, 10}}) {
        SCOPED_TRACE("fps " + std::to_string(c.fps));
        const preview::PreviewRecorder recorder(0, c.frames - 1, c.fps, {});
        ASSERT_EQ(static_cast<int>(recorder.gifFrames().size()), c.shown);
        int total = 0;
        for (std::size_t i = 0; i < recorder.gifFrames().size(); ++i) {
            EXPECT_GE(recorder.gifDelay(i), 2);
            total += recorder.gifDelay(i);
        }
        EXPECT_EQ(total, c.hundredths);
    }
}

// A long range would make a GIF of hours that costs a kilobyte a frame: it
// is sampled evenly down to at most 1,000 frames, played faster, and the run
// says so.
TEST(PlayCommand, ALongRangeGivesAGifOfAThousandFramesAtMost) {
    TempFolder folder;
    sandbox::PlayOptions options;
    options.out = folder / "out";
    // 4,500 frames of one point: one frame in 4 would still give 1,125, above 1,000, while one in
    // 5 gives 900.
    options.scene = folder.write("long.scene", "frames 0 4499\nobject A\n  points 1\n  effect\n");
    options.preview = sandbox::PreviewKind::gif;
    const CommandResult result = play(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(gifFrameCount(readWholeFile(folder / "out" / "preview.gif")), 900);
    EXPECT_NE(result.err.find("note: preview.gif shows one frame in 5 (900 frames of 4,500), 5 times as fast as the "
                              "scene plays"),
              std::string::npos)
        << result.err;
    // Exactly 1,000 frames keep the full rate: the limit includes 1,000 itself.
    const preview::PreviewRecorder recorder(0, 999, 30, {});
    EXPECT_EQ(recorder.gifFrames().size(), 1000u) << "up to 1,000 frames, every frame is shown";
    EXPECT_EQ(recorder.gifSpeedUp(), 1);
}
#endif

TEST(PlayCommand, FailedRunsWriteNothingAndKeepEarlierOutputs) {
    TempFolder folder;
    const auto out = folder / "out";
    std::filesystem::create_directories(out);
    // An earlier run's file under the name the small scene is saved as; each failed run below must
    // leave it as it is.
    folder.write("out/small.scene", "earlier output");

    sandbox::PlayOptions options;
    options.out = out;
    // The rotation line has three numbers, while FRAME, HEADING, PITCH and BANK need four.
    options.scene = folder.write("bad.scene", "object A\n  points 10\n  rotation 0 0 0\n");
    CommandResult result = play(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("bad.scene:3: expected 'rotation FRAME HEADING PITCH BANK'"), std::string::npos)
        << result.err;

    options.scene = writeSmallScene(folder);
    // The scene is valid now, so the failures come from the module: first a path with no file,
    // then a file that exists but is not a module.
    options.module = folder / "missing.p";
    result = play(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("missing.p"), std::string::npos) << result.err;

    options.module = folder / "tetra.obj"; // a file, but no module
    result = play(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot load the module"), std::string::npos) << result.err;

    // Only the earlier file may remain, unchanged: none of the three runs leaves a cache, a
    // picture or a saved scene.
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(out)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"small.scene"});
    EXPECT_EQ(readWholeFile(out / "small.scene"), "earlier output");
}

TEST(PlayCommand, BuiltInSceneNeedsNoFile) {
    TempFolder folder;
    sandbox::PlayOptions options;
    options.out = folder / "out";
    // No scene is given, so the built-in scene plays; its 3000 points and its saved copy
    // default.scene are checked.
    options.frames = sandbox::FrameRange{40, 41};
    options.preview = sandbox::PreviewKind::none;
    const CommandResult result = play(options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("played 2 frames (40-41) of 1 effect: 3000 sparks"), std::string::npos) << result.out;
    EXPECT_EQ(scene::readSceneFile(folder / "out" / "default.scene").objects.at(0).pointCount, 3000);
}

// One --frames text, whether it parses, and the range it gives; first and last are ignored when
// valid is false.
struct RangeCase {
    const char *text;
    bool valid;
    int first, last;
};

// Quotes the text so the empty case shows as "" in gtest's output.
void PrintTo(const RangeCase &c, std::ostream *out) { *out << '"' << c.text << '"'; }

class FrameRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FrameRanges, ReadAsTheFarmWritesThem) {
    const RangeCase &c = GetParam();
    const auto range = sandbox::parseFrameRange(c.text);
    ASSERT_EQ(range.has_value(), c.valid) << c.text;
    if (range) {
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
    }
}

// Both bounds may be negative ("-10--2" is -10 to -2) and a single number is a one-frame range; a
// reversed range such as 9-3, trailing text, ".." and a bound beyond int are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameRanges,
    ::testing::Values(RangeCase{"0-149", true, 0, 149}, RangeCase{"7", true, 7, 7}, RangeCase{"-10--2", true, -10, -2},
                      RangeCase{"-5-3", true, -5, 3}, RangeCase{"9-3", false, 0, 0}, RangeCase{"", false, 0, 0},
                      RangeCase{"1-", false, 0, 0}, RangeCase{"a-b", false, 0, 0}, RangeCase{"1-2x", false, 0, 0},
                      RangeCase{"1..5", false, 0, 0}, RangeCase{"99999999999-1", false, 0, 0}));

} // namespace
} // namespace plix::testing
