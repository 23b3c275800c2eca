// The stand-in host's cost next to the module's, in one run:
//  - host_frame/sandbox/N and host_frame/bare/N: the same frame of an object
//    of N points whose sparks are in flight (birth rate = points, lives of
//    60 to 90 frames, frames 40 to 59), played through plix-sandbox's host
//    (what play times as "in the module") and through the bare benchmark
//    host (bench/cheap_host.*);
//  - play_ply/1000000: play --cache ply of that scene at 10^6 points, the 20
//    frames into a folder, timed per frame against the bare frame: the whole
//    run (loading the module, creating the effect, the framing's sample
//    frames, the frames) and the frames alone (each frame's three module
//    frames and its file, the last file written), what a longer run adds a
//    frame;
//  - sandbox_play/default_scene: the built-in scene frame after frame;
//  - host_memory/N: resident bytes per spark of the module's own records
//    (what creating the effect adds) and of the host's (what playing a frame
//    then adds: the particle system's buffers, the frame's sparks), without
//    and with the velocity's two probe frames (the cache's frames).
// The table of ratios is printed at the end. Run:
//   build-test/bench/plix_sandbox_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/cheap_host.h"
#include "player/default_scene.h"
#include "player/play_run.h"
#include "player/scene_effects.h"
#include "plix/host/service_abi.h"
#include "scene/scene_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int firstFrame = 40, lastFrame = 59;
constexpr unsigned int idBirthRate = PLIX_ID4('r', 'a', 't', 'e');
constexpr unsigned int idAgeMin = PLIX_ID4('a', 'g', 'm', 'n');
constexpr unsigned int idAgeMax = PLIX_ID4('a', 'g', 'm', 'x');

const char *modulePath() {
    const char *other = std::getenv("PLIX_BENCH_MODULE");
    return other ? other : PLIX_MODULE_PATH;
}

// A folder of this run's own, removed at exit.
const fs::path &workFolder() {
    static const struct Folder {
        fs::path path = fs::temp_directory_path() / ("plix-sandbox-bench-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

// The one object at the bare host's place, (1.5, 2, -0.5), with its axes.
std::string inFlightScene(int points) {
    const std::string n = std::to_string(points);
    return "fps 30\nframes " + std::to_string(firstFrame) + " " + std::to_string(lastFrame) + "\n" +
           "object Cloud\n  points " + n + "\n  position 0 1.5 2 -0.5\n  effect\n  | PLIX_START\n" +
           "  | AgeMin 60.000000\n  | AgeMax 90.000000\n  | Birth " + n + ".000000\n  | PLIX_END\n";
}

plix::sandbox::SceneEffects &sandboxOf(int points) {
    static std::map<int, std::unique_ptr<plix::sandbox::SceneEffects>> scenes;
    auto &effects = scenes[points];
    if (!effects)
        effects = std::make_unique<plix::sandbox::SceneEffects>(
            plix::scene::readSceneText(inFlightScene(points), "in-flight.scene", "."), modulePath());
    return *effects;
}

// The bare host loads its own copy of the module: the loader would hand
// both hosts one image, whose service references the last activation sets.
plix::bench::CheapHost &bareHost() {
    static plix::bench::CheapHost *host = [] {
        const fs::path copy = workFolder() / "bare-host-plix6.p";
        fs::copy_file(modulePath(), copy, fs::copy_options::overwrite_existing);
        return new plix::bench::CheapHost(copy.c_str());
    }();
    return *host;
}

void *bareInstanceOf(int points) {
    static std::map<int, void *> instances;
    void *&instance = instances[points];
    if (!instance) {
        instance = bareHost().create(points);
        const int ageMin = 60, ageMax = 90;
        bareHost().setSetting(instance, idBirthRate, &points);
        bareHost().setSetting(instance, idAgeMin, &ageMin);
        bareHost().setSetting(instance, idAgeMax, &ageMax);
    }
    return instance;
}

int nextFrame(int frame) { return frame >= lastFrame ? firstFrame : frame + 1; }

void sandboxFrame(benchmark::State &state, int points) {
    plix::sandbox::SceneEffects &effects = sandboxOf(points);
    plix::geometry::FrameSparks sparks;
    int frame = firstFrame;
    effects.playFrame(frame, sparks); // sizes the host's buffers
    for (auto _ : state) {
        frame = nextFrame(frame);
        effects.playFrame(frame, sparks);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * points);
}

void bareFrame(benchmark::State &state, int points) {
    void *instance = bareInstanceOf(points);
    int frame = firstFrame;
    bareHost().frame(instance, frame, frame / 30.0, points);
    for (auto _ : state) {
        frame = nextFrame(frame);
        bareHost().frame(instance, frame, frame / 30.0, points);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * points);
}

// One whole play with the PLY cache (no preview): plan, outputs, 20 frames, finish.
void playWithPlyCache(benchmark::State &state, int points) {
    const fs::path scene = workFolder() / "in-flight.scene";
    {
        std::FILE *file = std::fopen(scene.c_str(), "wb");
        const std::string text = inFlightScene(points);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    for (auto _ : state) {
        plix::sandbox::PlayRequest request;
        request.source = plix::sandbox::readSceneSource(scene);
        request.modulePath = modulePath();
        request.out = workFolder() / "ply-out";
        request.cache = plix::cache::CacheFormat::ply;
        request.force = true;
        plix::sandbox::PlayReporter reporter;
        reporter.sceneNotes = [](const auto &) {};
        plix::sandbox::PlayRun run(std::move(request), std::move(reporter));
        run.prepareOutputs();
        const auto started = std::chrono::steady_clock::now();
        run.playFrames();
        run.finish();
        state.counters["frames_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["frames"] = lastFrame - firstFrame + 1;
}

// Bytes the process's heap holds now, in use (the module allocates through
// the same heap): what a step allocates, whether its pages are touched yet
// or not. Resident sizes of whole runs: scripts/play_memory.sh.
double heapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void hostMemory(benchmark::State &state, int points) {
    for (auto _ : state) {
        const double before = heapBytes();
        plix::sandbox::SceneEffects effects(plix::scene::readSceneText(inFlightScene(points), "in-flight.scene", "."),
                                            modulePath());
        const double created = heapBytes(); // the module allocates nothing per frame
        plix::geometry::FrameSparks sparks;
        effects.playFrame(firstFrame, sparks);
        const double played = heapBytes();
        plix::geometry::FrameVelocities velocities;
        effects.playFrame(firstFrame + 1, sparks, &velocities);
        const double measured = heapBytes();
        state.counters["module_B"] = (created - before) / points;
        state.counters["host_B"] = (played - created) / points;
        state.counters["host_velocity_B"] = (measured - created) / points;
    }
}

void sandboxDefaultScene(benchmark::State &state) {
    const plix::scene::Scene scene = plix::scene::readSceneText(
        plix::sandbox::defaultSceneText(), plix::sandbox::defaultSceneName, PLIX_EXAMPLES_DIR);
    plix::sandbox::SceneEffects effects(scene, modulePath());
    int sparks = 0;
    for (const auto &effect : effects.effects()) sparks += effect.pointCount;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(effects.playFrame(frame));
        frame = frame >= 149 ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * sparks);
}

// Console output as usual, then the ratios from this run's real times
// (medians when repeated).
class HostRatioReporter : public benchmark::ConsoleReporter {
public:
    HostRatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const std::string name = run.run_name.function_name; // without /real_time, /iterations:1
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double seconds = run.GetAdjustedRealTime() / unit, cpu = run.GetAdjustedCPUTime() / unit;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    medians_[name] = seconds;
                    medians_["cpu:" + name] = cpu;
                    if (auto frames = run.counters.find("frames_seconds"); frames != run.counters.end())
                        medians_["frames:" + name] = frames->second;
                }
            } else {
                sums_[name] += seconds;
                sums_["cpu:" + name] += cpu;
                ++counts_[name];
                ++counts_["cpu:" + name];
                if (auto frames = run.counters.find("frames_seconds"); frames != run.counters.end()) {
                    sums_["frames:" + name] += frames->second;
                    ++counts_["frames:" + name];
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nOne frame, sparks in flight (ms, this run; CPU time is steadier on a shared machine):\n");
        std::printf("| points | sandbox host real | bare host real | sandbox / bare real | sandbox host CPU | "
                    "bare host CPU | sandbox / bare CPU |\n|---|---|---|---|---|---|---|\n");
        for (const char *count : {"100000", "1000000", "10000000"}) {
            const std::string sandbox = std::string("host_frame/sandbox/") + count;
            const std::string bare = std::string("host_frame/bare/") + count;
            const double s = timeOf(sandbox), b = timeOf(bare), sc = timeOf("cpu:" + sandbox), bc = timeOf("cpu:" + bare);
            if (s > 0.0 && b > 0.0 && sc > 0.0 && bc > 0.0)
                std::printf("| %s | %.2f | %.2f | %.3f | %.2f | %.2f | %.3f |\n", count, 1e3 * s, 1e3 * b, s / b, 1e3 * sc,
                            1e3 * bc, sc / bc);
        }
        const int frames = lastFrame - firstFrame + 1;
        const double ply = timeOf("play_ply/1000000") / frames;
        const double plyFrames = timeOf("frames:play_ply/1000000") / frames;
        const double bare = timeOf("host_frame/bare/1000000");
        if (ply > 0.0 && bare > 0.0)
            std::printf("\nplay --cache ply at 10^6 points (real time), bare frame %.2f ms:\n"
                        "  the whole run: %.1f ms a frame, ratio %.2f\n"
                        "  the frames alone: %.1f ms a frame, ratio %.2f\n",
                        1e3 * bare, 1e3 * ply, ply / bare, 1e3 * plyFrames, plyFrames / bare);
    }

private:
    double timeOf(const std::string &name) const {
        if (auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto s = sums_.find(name);
        return s == sums_.end() ? 0.0 : s->second / counts_.at(name);
    }

    std::map<std::string, double> medians_, sums_;
    std::map<std::string, int> counts_;
};

void registerAll() {
    for (int points : {100000, 1000000, 10000000}) {
        const std::string n = std::to_string(points);
        benchmark::RegisterBenchmark(("host_frame/sandbox/" + n).c_str(), sandboxFrame, points)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("host_frame/bare/" + n).c_str(), bareFrame, points)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("play_ply/1000000", playWithPlyCache, 1000000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("sandbox_play/default_scene", sandboxDefaultScene);
    for (int points : {1000000, 10000000})
        benchmark::RegisterBenchmark(("host_memory/" + std::to_string(points)).c_str(), hostMemory, points)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    HostRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
