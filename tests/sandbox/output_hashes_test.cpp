// Every output of play stays byte for byte what it was: a table of scenes
// (several effects, meshes, other frame rates, extreme settings, slices,
// --keep-parked, csv and ply caches of doubles and of floats, png and gif
// previews) is played by the built program as a child process, and the
// SHA-256 of every file it writes is compared with the fixture recorded by an
// earlier build. The summary (--json) and the outputs manifest are compared
// without what depends on the machine or the module's build: timings,
// absolute paths, the module's hash.
//
// To record the fixture again (only when an output is meant to change):
//   PLIX_RECORD_OUTPUT_HASHES=1 ctest -R OutputHashes
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plix/platform/child_process.h"
#include "plix/platform/sha256.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using plix::testing::readWholeFile;
using plix::testing::TempFolder;

// Two still objects with settings at their edges: recycling off with a late
// start, a birth rate above 30 per point (every spark born at once), launch
// speeds so large that some values are not finite, a parking place inside
// the flight.
const char *const extremeScene = R"(fps 25
frames 0 30

object Still
  points 50
  position 0 1 2 3
  rotation 0 90 45 10
  effect
  | PLIX_START
  | V0Min 2.000000
  | V0Max 9.000000
  | AgeMin 5.000000
  | AgeMax 8.000000
  | START_F 4.000000
  | Birth 40.000000
  | ReCycle 0.000000
  | SpreadMin 30.000000
  | SpreadMax 150.000000
  | PLIX_END
  effect
  | PLIX_START
  | Birth 5000.000000
  | AgeMin 100.000000
  | AgeMax 3.000000
  | Gravity -2.500000
  | AvoidX 0.000000
  | AvoidY 0.000000
  | AvoidZ 0.000000
  | PLIX_END

object Wild
  points 7
  position 0 0 0 0
  position 30 10 -4 1e6
  effect
  | PLIX_START
  | V0Min 1e300
  | V0Max 1e308
  | Gravity 1e308
  | Birth 3.000000
  | PLIX_END
)";

struct OutputCase {
    const char *name;
    const char *scene; // a file copied from examples/, inline text, or "" for the built-in scene
    std::vector<std::string> options;
};

const OutputCase cases[] = {
    {"builtin-ply-png", "", {"--frames", "0-40", "--cache", "ply", "--preview", "png"}},
    {"builtin-csv-parked-gif", "", {"--frames", "100-149", "--cache", "csv", "--keep-parked", "--preview", "gif"}},
    {"ring-comet-ply-parked-both", "ring-and-comet.scene", {"--cache", "ply", "--keep-parked", "--preview", "both"}},
    {"ring-comet-csv", "ring-and-comet.scene", {"--frames", "10-60", "--cache", "csv", "--preview", "none"}},
    {"extremes-ply-png", extremeScene, {"--cache", "ply", "--preview", "png"}},
    {"extremes-csv-parked", extremeScene, {"--cache", "csv", "--keep-parked", "--preview", "none"}},
    {"extremes-ply-parked-slice", extremeScene, {"--frames", "3-9", "--cache", "ply", "--keep-parked", "--preview", "none"}},
    {"ring-comet-float-ply-parked", "ring-and-comet.scene",
     {"--frames", "20-40", "--cache", "ply", "--cache-precision", "float", "--keep-parked", "--preview", "none"}},
    {"extremes-float-csv", extremeScene, {"--cache", "csv", "--cache-precision", "float", "--preview", "none"}},
};

fs::path sceneOf(const OutputCase &c, const TempFolder &folder) {
    const std::string scene = c.scene;
    if (scene.empty()) return {};
    if (scene.find('\n') != std::string::npos) return folder.write("case.scene", scene).filename();
    // Copied with its meshes, so that the paths the saved scene names are the same wherever the test runs.
    // A scene kept among the fixtures (as the examples were when the hashes
    // were recorded) is taken from there.
    const fs::path kept = fs::path(PLIX_OUTPUT_HASHES_FILE).parent_path() / scene;
    fs::copy_file(fs::exists(kept) ? kept : fs::path(PLIX_EXAMPLES_DIR) / scene, folder / scene);
    fs::copy(fs::path(PLIX_EXAMPLES_DIR) / "meshes", folder / "meshes", fs::copy_options::recursive);
    return scene;
}

// What of a summary or manifest depends on the machine or the module's build.
std::string withoutMachineParts(const fs::path &file) {
    nlohmann::json json = nlohmann::json::parse(readWholeFile(file));
    const std::string name = file.filename().string();
    if (name == "plix-outputs.json") {
        json.erase("identity");
        json.erase("module_sha256");
    } else {
        json.erase("module");
        json.erase("seconds");
        json.erase("module_ms_per_frame");
        json["scene"].erase("file");
        for (nlohmann::json &frame : json["frames"]) frame.erase("module_ms");
    }
    return json.dump(1);
}

// "case path sha256" for every file of the output folder and the summary.
std::vector<std::string> playAndHash(const OutputCase &c) {
    TempFolder folder;
    std::vector<std::string> arguments{"play"};
    const fs::path scene = sceneOf(c, folder);
    if (!scene.empty()) arguments.push_back(scene.string());
    for (const std::string &option : c.options) arguments.push_back(option);
    for (const char *option : {"--out", "out", "--json", "summary.json", "--no-progress", "--module"})
        arguments.push_back(option);
    arguments.push_back(PLIX_MODULE_PATH);

    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    plix::platform::ChildOptions options;
    options.timeout = std::chrono::seconds(240);
    const auto run = plix::platform::runChild(PLIX_SANDBOX_PROGRAM, arguments, options);
    fs::current_path(before);
    EXPECT_EQ(run.outcome, plix::platform::ChildOutcome::Exited) << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;

    std::vector<std::string> lines;
    std::vector<fs::path> files{folder / "summary.json"};
    for (const auto &entry : fs::recursive_directory_iterator(folder / "out"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    for (const fs::path &file : files) {
        const std::string relative = fs::relative(file, folder.path()).generic_string();
        const std::string hash = file.extension() == ".json"
                                     ? plix::platform::sha256Hex(withoutMachineParts(file))
                                     : plix::platform::sha256OfFile(file).value_or("unreadable");
        lines.push_back(std::string(c.name) + " " + relative + " " + hash);
    }
    return lines;
}

std::vector<std::string> fixtureLines() {
    std::ifstream in(PLIX_OUTPUT_HASHES_FILE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

TEST(OutputHashes, EveryOutputOfEveryCaseIsByteIdenticalToTheRecordedOne) {
    std::vector<std::string> played;
    for (const OutputCase &c : cases) {
        std::vector<std::string> lines = playAndHash(c);
        played.insert(played.end(), lines.begin(), lines.end());
    }
    std::sort(played.begin(), played.end());
    if (std::getenv("PLIX_RECORD_OUTPUT_HASHES")) {
        std::ofstream out(PLIX_OUTPUT_HASHES_FILE);
        out << "# SHA-256 of every output of tests/sandbox/output_hashes_test.cpp's cases (case, file, hash).\n";
        for (const std::string &line : played) out << line << "\n";
        GTEST_SKIP() << "recorded " << played.size() << " hashes into " << PLIX_OUTPUT_HASHES_FILE;
    }
    std::vector<std::string> recorded = fixtureLines();
    std::sort(recorded.begin(), recorded.end());
    std::vector<std::string> missing, unexpected;
    std::set_difference(recorded.begin(), recorded.end(), played.begin(), played.end(), std::back_inserter(missing));
    std::set_difference(played.begin(), played.end(), recorded.begin(), recorded.end(), std::back_inserter(unexpected));
    std::ostringstream report;
    for (const std::string &line : missing) report << "  recorded: " << line << "\n";
    for (const std::string &line : unexpected) report << "  played:   " << line << "\n";
    EXPECT_TRUE(missing.empty() && unexpected.empty()) << "outputs differ from the recorded ones:\n" << report.str();
    EXPECT_GT(recorded.size(), 300u) << "the fixture holds too few hashes";
}

} // namespace
