/*
 * Runs one play of a scene. The constructor checks the range, makes the effects, applies optional
 * edits, fills the summary's fixed fields and names the outputs. prepareOutputs checks every
 * output's place, readies the folder, frames the scene and creates the cache and preview sinks.
 * playFrames plays each frame in order and hands it to every sink. finish completes the sinks,
 * then writes the saved scene and the optional JSON summary. The calls must come in that order,
 * since the sinks and the velocity and emitter flags exist only after prepareOutputs.
 */
#include "player/play_run.h"

#include <exception>
#include <thread>
#include <cstdio>

#include "files/atomic_file.h"
#include "files/path_clash.h"
#include "player/cache_sink.h"
#include "player/output_folder.h"
#include "player/run_inputs.h"
#include "player/sandbox_error.h"
#include "player/scene_framing.h"
#include "text/number_text.h"
#include "plix/platform/build_info.h"
#include "plix/platform/sha256.h"
#include "scene/scene_file_writer.h"

#ifdef PLIX_HAVE_PREVIEW
#include "player/preview_sink.h"
#endif

namespace plix::sandbox {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// "both" counts for PNG and for GIF alike.
bool withPng(PreviewKind kind) { return kind == PreviewKind::png || kind == PreviewKind::both; }
bool withGif(PreviewKind kind) { return kind == PreviewKind::gif || kind == PreviewKind::both; }

// Block indices become one-based numbers: block 0 of object "A" is cached as A.1.
std::vector<cache::CachedEffect> cachedEffects(const SceneEffects &effects) {
    std::vector<cache::CachedEffect> out;
    for (const SceneEffects::Effect &effect : effects.effects())
        out.push_back({effects.scene().objects[effect.object].name, static_cast<int>(effect.block) + 1});
    return out;
}

// No folder (or anything but a file) where a frame file of the range goes:
// looks only at what is there, however long the range.
void checkFrameFiles(const fs::path &folder, const FrameRange &range) {
    // Frames outside the range belong to other slices and are ignored. is_regular_file follows
    // links, so a link to a file passes and a link to a folder is refused.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<int> frame = cache::plyCacheFrameOf(it->path().filename().string());
        if (frame && *frame >= range.first && *frame <= range.last && !it->is_regular_file(ec))
            throw SandboxError("cannot write the particle cache file " + it->path().string() +
                               ": something other than a file stands there; remove or rename it");
    }
}

// The framing of another scene, played on a thread of its own: the effect's
// random sequence is per thread, so this run's sparks come out as they would
// without it; its effects are gone before this run's are made.
preview::ViewFit framingOf(const SceneSource &other, const fs::path &modulePath) {
    std::optional<preview::ViewFit> fit;
    std::exception_ptr failed;
    // Joined before returning, so the captured references stay valid. An exception thrown on the
    // thread is carried back through the exception pointer and rethrown here.
    std::thread framing([&] {
        try {
            SceneEffects effects(other.scene, modulePath.string());
            fit = frameScene(effects).fit;
        } catch (...) {
            failed = std::current_exception();
        }
    });
    framing.join();
    if (failed) std::rethrow_exception(failed);
    // Holds a value whenever no exception was caught.
    return *fit;
}

} // namespace

FrameRange playedRange(const SceneSource &source, const std::optional<FrameRange> &frames) {
    const scene::Scene &scene = source.scene;
    // Without --frames the scene's own range is played. The error says whether --frames or the
    // scene file asked for too many frames.
    const FrameRange range = frames.value_or(FrameRange{scene.firstFrame, scene.lastFrame});
    if (range.count() > mostFramesPerRun)
        throw SandboxError((frames ? std::string("--frames asks for ")
                                   : sceneLinePrefix(source, scene.framesLine) + "the scene's frames are ") +
                           describeFrames(range) + "; one run plays at most " + withThousands(mostFramesPerRun) +
                           ": play the animation in slices with --frames A-B, which come out the same as one long run");
    return range;
}

bool previewAvailable() {
#ifdef PLIX_HAVE_PREVIEW
    return true;
#else
    return false;
#endif
}

PlayRun::PlayRun(PlayRequest request, PlayReporter reporter)
    : request_(std::move(request)), reporter_(std::move(reporter)) {
    // Refused before any effect is loaded.
    if (request_.preview != PreviewKind::none && !previewAvailable())
        throw SandboxError("this plix-sandbox was built without the PNG/GIF preview (libgd); use --preview none");
    const SceneSource &source = request_.source;
    const scene::Scene &scene = source.scene;
    sceneRange_ = FrameRange{scene.firstFrame, scene.lastFrame};
    range_ = playedRange(source, request_.frames);

    // With edits, the notes are reported after them, below, instead of twice.
    if (!request_.editEffects) reportSceneNotes(scene::sceneNotes(scene, sceneDisplayName(source)));
    // Only a range reaching outside the scene is noted. Those frames are still played.
    if (request_.frames && (range_.first < sceneRange_.first || range_.last > sceneRange_.last))
        reportNote("--frames " + std::to_string(range_.first) + "-" + std::to_string(range_.last) +
                   " reaches beyond the scene's frames (" + std::to_string(sceneRange_.first) + "-" +
                   std::to_string(sceneRange_.last) + "): those frames are played all the same, the objects holding "
                   "their first or last keys");
    // Framing the other scene must come before this run's effects are made, for the reason given
    // above framingOf.
    if (request_.viewFrom) viewFrom_ = framingOf(*request_.viewFrom, request_.modulePath);
    effects_ = std::make_unique<SceneEffects>(scene, request_.modulePath.string());
    if (request_.editEffects) {
        request_.editEffects(*effects_);
        const scene::Scene edited = effects_->sceneWithSavedBlocks();
        reportSceneNotes(scene::sceneNotesAfterEdits(scene, edited, sceneDisplayName(source)));
        // source and scene refer into request_, so every later read sees the edited scene.
        request_.source.scene = edited; // what the run's identity and its saved scene hold
    }
    if (effects_->effects().empty()) reportNote("the scene applies no effect (add 'effect' to an object); nothing moves");

    summary_.modulePath = request_.modulePath.string();
    // A module that cannot be hashed gives an empty hash.
    summary_.moduleSha256 = platform::sha256OfFile(request_.modulePath).value_or("");
    summary_.sceneName = source.fileName;
    summary_.sceneFile = source.file;
    summary_.fps = scene.fps;
    summary_.sceneFrames = sceneRange_;
    summary_.played = range_;
    summary_.out = request_.out;
    for (const SceneEffects::Effect &effect : effects_->effects())
        summary_.effects.push_back({scene.objects[effect.object].name, static_cast<int>(effect.block) + 1,
                                    effect.pointCount});
    // The played range against the scene's range decides whether names carry a suffix.
    names_ = outputNames(request_.out, range_, sceneRange_, savedScenePath(source, request_.out));
    cached_ = cachedEffects(*effects_);
}

PlayRun::~PlayRun() = default;

// --force also replaces read-only files.
files::OutputRules PlayRun::writeRules() const {
    return {.replaceReadOnly = request_.force, .readOnlyAdvice = "make it writable, or add --force to replace it"};
}

void PlayRun::reportSceneNotes(const std::vector<scene::SceneNote> &notes) {
    if (reporter_.sceneNotes) reporter_.sceneNotes(notes);
    for (const scene::SceneNote &sceneNote : notes) summary_.notes.push_back(sceneNote.formatted());
}

void PlayRun::reportNote(const std::string &text) {
    if (reporter_.note) reporter_.note(text);
    summary_.notes.push_back(text);
}

// Every file the run will write, for the checks before the first frame.
std::vector<fs::path> PlayRun::plannedFiles() const {
    // Only the first frame's file per effect is listed for a PLY cache. The rest of the frame
    // files are checked in their folders after preparation.
    std::vector<fs::path> files{names_.savedScene};
    if (withPng(request_.preview)) files.push_back(names_.previewPng);
    if (withPng(request_.preview)) files.push_back(names_.countsPng);
    if (withGif(request_.preview)) files.push_back(names_.previewGif);
    if (request_.cache == cache::CacheFormat::csv) files.push_back(names_.csv);
    if (request_.cache == cache::CacheFormat::ply) // the other frames: checkFrameFiles
        for (std::size_t e = 0; e < cached_.size(); ++e)
            files.push_back(cache::plyCacheFile(names_.folder, cached_, e, range_.first));
    return files;
}

void PlayRun::prepareOutputs() {
    const scene::Scene &scene = request_.source.scene;
    // A summary inside the output folder is checked once the folder is made.
    std::error_code ec;
    // A --json path without a folder part lives in the current folder.
    const fs::path jsonFolder = request_.json && request_.json->has_parent_path() ? request_.json->parent_path() : ".";
    // A --json whose folder does not exist yet and is the output folder cannot be checked until
    // prepareOutputFolder makes that folder. It is checked just after.
    const bool jsonInOut = request_.json && !fs::exists(jsonFolder, ec) && files::sameFile(jsonFolder, request_.out);
    if (request_.json && !jsonInOut) checkWritableFile(*request_.json, writeRules());
    // The float flag counts only when a cache is written, so --cache-precision alone never changes
    // the identity of a cacheless run.
    OutputIdentity identity{platform::programVersion(), summary_.moduleSha256, request_.source.fileName,
                            scene::writeSceneText(scene, request_.out), request_.keepParked,
                            request_.cache != cache::CacheFormat::none &&
                                request_.cachePrecision == cache::CachePrecision::floats};
    // Point counts and the borrowed view bounds are appended, so runs that differ only in them get
    // different digests and do not share a folder.
    for (const scene::SceneObject &object : scene.objects)
        identity.sceneText += "# " + object.name + ": " + std::to_string(object.pointCount) + " points\n";
    if (viewFrom_)
        identity.sceneText += "# framed as " + request_.viewFrom->fileName + ": " + text::shortestText(viewFrom_->low()[0]) +
                              " " + text::shortestText(viewFrom_->low()[1]) + " " +
                              text::shortestText(viewFrom_->high()[0]) + " " + text::shortestText(viewFrom_->high()[1]) +
                              "\n";
    std::vector<files::NamedPath> writes;
    // Every output and the module and scene inputs go to refuseOutputClashes, so no output
    // overwrites an input or another output.
    for (const fs::path &file : plannedFiles()) writes.push_back({file, "the output"});
    writes.push_back({names_.manifest, "the outputs manifest"});
    if (request_.cache == cache::CacheFormat::ply) writes.push_back({names_.cacheFolder, "the particle cache folder"});
    if (request_.json) writes.push_back({*request_.json, "--json"});
    std::vector<files::NamedPath> inputs = inputsOf(request_.source, request_.modulePath);
    if (request_.viewFrom && request_.viewFrom->file) inputs.push_back({*request_.viewFrom->file, "--view-from"});
    refuseOutputClashes(inputs, writes);
    prepared_ = prepareOutputFolder(names_, identity, plannedFiles(), inputs, writeRules());
    if (jsonInOut) checkWritableFile(*request_.json, writeRules());
    const PreparedFolder &prepared = prepared_;
    // Runs after the folder is prepared, since the cache folders may only now exist.
    if (request_.cache == cache::CacheFormat::ply)
        for (std::size_t e = 0; e < cached_.size(); ++e)
            checkFrameFiles(cache::plyCacheFolder(names_.folder, cached_, e), range_);
    if (!prepared.removed.empty())
        reportNote("--force: removed the earlier outputs " + prepared.removed + " from " + request_.out.string());
    if (!prepared.kept.empty())
        reportNote("--force: kept " + prepared.kept + " in " + request_.out.string() +
                   ", which no plix-outputs.json records as a run's; this run's files replace those of their names");

    // Framing is computed only when a preview or a PLY cache will use it. A CSV-only run passes
    // the empty framing's box to the cache.
    const bool framed = request_.preview != PreviewKind::none || request_.cache == cache::CacheFormat::ply;
    SceneFraming framing = framed ? frameScene(*effects_, 24, reporter_.framing) : SceneFraming{};
    // The viewFrom fit replaces only the fit; the emitters' paths still come from this scene.
    if (viewFrom_) framing.fit = *viewFrom_; // this scene's paths, the other's view
    if (reporter_.betweenFrames) reporter_.betweenFrames();

    if (request_.cache != cache::CacheFormat::none) {
        cache::CacheSettings settings;
        settings.format = request_.cache;
        settings.precision = request_.cachePrecision;
        settings.outputFolder = request_.out;
        settings.csvFile = names_.csv;
        settings.effects = cached_;
        settings.keepParked = request_.keepParked;
        settings.sceneName = request_.source.fileName;
        settings.fps = scene.fps;
        settings.viewBox = framing.box();
        settings.replaceReadOnly = request_.force;
        // The frame count feeds the file count in the cache sink's summary name.
        sinks_.push_back(std::make_unique<CacheSink>(std::move(settings), range_.count()));
    }
#ifdef PLIX_HAVE_PREVIEW
    if (request_.preview != PreviewKind::none) {
        std::vector<std::string> labels;
        for (const cache::CachedEffect &effect : cached_) labels.push_back(effect.object + "." + std::to_string(effect.number));
        auto preview = std::make_unique<PreviewSink>(
            range_, scene.fps, framing, std::move(labels),
            PreviewSink::Files{withPng(request_.preview) ? names_.previewPng : fs::path(),
                               withGif(request_.preview) ? names_.previewGif : fs::path(),
                               withPng(request_.preview) ? names_.countsPng : fs::path()},
            writeRules());
        if (const std::string sampled = preview->samplingNote(); !sampled.empty()) reportNote(sampled);
        sinks_.push_back(std::move(preview));
    }
#endif
    // One sink wanting velocities or emitters is enough to have them computed for every frame and
    // passed to all sinks.
    for (const std::unique_ptr<FrameSink> &sink : sinks_) {
        velocity_ = velocity_ || sink->wantsVelocity();
        emitters_ = emitters_ || sink->wantsEmitters();
    }
}

void PlayRun::playFrames() {
    // The buffers live outside the loop so their capacity is reused from frame to frame.
    geometry::FrameSparks sparks; // its memory serves every frame, as that of the velocities
    geometry::FrameVelocities velocities;
    std::vector<geometry::Vec3> emitters;
    // A long long counter keeps the loop from overflowing when the range ends at the largest int.
    // Each value still fits an int, since it lies within the range.
    for (long long f = range_.first; f <= range_.last; ++f) {
        if (reporter_.betweenFrames) reporter_.betweenFrames();
        const int frame = static_cast<int>(f);
        const auto before = Clock::now();
        // A null pointer skips velocity computation when no sink wants it.
        effects_->playFrame(frame, sparks, velocity_ ? &velocities : nullptr);
        // Counts start at zero and are summed below. The last field is the seconds spent computing
        // this frame alone.
        PlayedFrame played{frame, effects_->timeOf(frame), 0, 0,
                           std::chrono::duration<double>(Clock::now() - before).count()};
        for (const auto &effect : sparks)
            for (const geometry::SparkSample &spark : effect) {
                played.inFlight += geometry::shownInFlight(spark) ? 1 : 0;
                played.nonFinite += geometry::nonFinite(spark) ? 1 : 0;
            }
        summary_.frames.push_back(played);
        // When no sink wants emitters, the vector stays empty for every frame.
        if (emitters_) emitters = effects_->emitterPositions(frame);
        // The sink frame refers to the loop's buffers, which the next frame overwrites, so a sink
        // must copy what it keeps.
        const SinkFrame sinkFrame{frame, effects_->timeOf(frame), sparks, velocities, emitters};
        for (const std::unique_ptr<FrameSink> &sink : sinks_) sink->addFrame(sinkFrame);
        // Reports the number of frames played so far, not the frame number.
        if (reporter_.progress) reporter_.progress(static_cast<long long>(summary_.frames.size()));
    }
}

const PlaySummary &PlayRun::finish() {
    if (reporter_.betweenFrames) reporter_.betweenFrames();
    // Sinks finish in creation order, cache before preview. Their names go into the summary in
    // that order.
    for (const std::unique_ptr<FrameSink> &sink : sinks_)
        for (std::string &name : sink->finish()) summary_.written.push_back(std::move(name));
    // The scene is saved only after every sink has finished, so a run that fails earlier leaves no
    // saved scene of its own.
    files::writeFileAtomically(names_.savedScene,
                               scene::writeSceneText(effects_->sceneWithSavedBlocks(), request_.out), writeRules());
    summary_.written.push_back(names_.savedScene.filename().string());
    // Measured from the request's start, so preparation and framing are included.
    summary_.seconds = std::chrono::duration<double>(Clock::now() - request_.started).count();
    // Written last, so its list of written files is complete.
    if (request_.json) files::writeFileAtomically(*request_.json, summary_.json(), writeRules());
    return summary_;
}

} // namespace plix::sandbox
