/*
 * Rebuilds the preview images from PLY frame files that earlier runs wrote into an output folder,
 * without playing the scene. It reads the scene saved in the folder, checks that every effect has
 * a file for every frame of the scene's range before drawing anything, and reads the framing from
 * the first file's header. It then reads each frame's files in order, feeding the sparks to the
 * recorder and per-effect in-flight counts to the chart series. At the end it writes the contact
 * sheet, the GIF and the count chart as the request asks.
 */
#include "player/cache_preview.h"

#include <algorithm>

#include "cache/particle_cache.h"
#include "cache/ply_cache_reader.h"
#include "files/atomic_file.h"
#include "player/frame_range.h"
#include "player/output_folder.h"
#include "player/output_names.h"
#include "player/sandbox_error.h"
#include "player/scene_effects.h"
#include "player/scene_framing.h"
#include "preview/count_chart.h"
#include "preview/preview_recorder.h"
#include "scene/scene_reader.h"

namespace plix::sandbox {
namespace {

namespace fs = std::filesystem;

// Numbers each object's effects from 1 in scene order, as the cache names its folders: an object
// with two effects yields number 1 and number 2.
std::vector<cache::CachedEffect> effectsOf(const scene::Scene &scene) {
    std::vector<cache::CachedEffect> effects;
    for (const scene::SceneObject &object : scene.objects)
        for (std::size_t block = 0; block < object.effects.size(); ++block)
            effects.push_back({object.name, static_cast<int>(block) + 1});
    return effects;
}

// "30-59, 75" of the frames in `missing` (ascending).
std::string rangesOf(const std::vector<int> &missing) {
    std::string text;
    int shown = 0;
    // Tracing {30, ..., 59, 75}: j runs from index 0 to 29, giving "30-59", then i is 30 and j
    // stays there, adding ", 75". Once five runs have been added the loop stops and ", ..." is
    // appended.
    for (std::size_t i = 0; i < missing.size() && shown < 5; ++shown) {
        std::size_t j = i;
        while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1) ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(missing[i]) +
                (j > i ? "-" + std::to_string(missing[j]) : std::string());
        i = j + 1;
    }
    return text + (shown == 5 ? ", ..." : "");
}

} // namespace

CachePreviewResult drawPreviewFromCache(const CachePreviewRequest &request,
                                        const std::function<void(long long, long long)> &progress) {
    const PlayedFolder played = readPlayedFolder(request.out);
    const scene::Scene scene = scene::readSceneFile(played.savedScene);
    const FrameRange range{scene.firstFrame, scene.lastFrame};
    // A range too long for one run is refused before any file is checked.
    if (range.count() > mostFramesPerRun)
        throw SandboxError(played.savedScene.string() + ": the scene's frames are " + describeFrames(range) +
                           "; a preview holds at most " + withThousands(mostFramesPerRun));
    const std::vector<cache::CachedEffect> effects = effectsOf(scene);
    const OutputNames names = outputNames(request.out, range, range, played.savedScene);

    // Every frame file of the range, before anything is drawn.
    std::vector<int> missing;
    // A frame counts as missing when any effect's file for it is absent; the error_code overload
    // does not throw, so an unreadable path also counts as missing, and sort with unique removes
    // the repeats several effects add.
    for (std::size_t e = 0; e < effects.size(); ++e)
        for (long long f = range.first; f <= range.last; ++f) {
            std::error_code ec;
            if (!fs::is_regular_file(cache::plyCacheFile(request.out, effects, e, static_cast<int>(f)), ec))
                missing.push_back(static_cast<int>(f));
        }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    if (effects.empty()) throw SandboxError(played.savedScene.string() + " applies no effect: there is nothing to draw");
    // All frames missing and some missing get different advice.
    if (static_cast<long long>(missing.size()) == range.count())
        throw SandboxError(names.cacheFolder.string() + " holds no PLY frame file of the scene's " +
                           describeFrames(range) + ": play with --cache ply first");
    if (!missing.empty())
        throw SandboxError(names.cacheFolder.string() + " lacks the frames " + rangesOf(missing) + " of the scene's " +
                           describeFrames(range) + ": play those slices first (--frames A-B)");

    std::vector<fs::path> outputs;
    if (request.preview == PreviewKind::png || request.preview == PreviewKind::both) {
        outputs.push_back(names.previewPng);
        outputs.push_back(names.countsPng);
    }
    if (request.preview == PreviewKind::gif || request.preview == PreviewKind::both) outputs.push_back(names.previewGif);
    // Its result lives until the function returns, across all the drawing and writing below.
    const PreparedFolder lock = addToOutputFolder(names, outputs, {});

    // The framing every slice's cache header records (the scene's own).
    preview::SceneView view;
    std::vector<preview::CountSeries> counts;
    for (const cache::CachedEffect &effect : effects) {
        view.effectLabels.push_back(effect.object + "." + std::to_string(effect.number));
        counts.push_back({view.effectLabels.back(), {}});
    }
    // Only this file's view comment is used here; the loop reads it again for its sparks.
    const cache::PlyCacheFrame first = cache::readPlyCacheFrame(cache::plyCacheFile(request.out, effects, 0, range.first));
    if (!first.viewBox)
        throw SandboxError(cache::plyCacheFile(request.out, effects, 0, range.first).string() +
                           ": its header names no view; play the scene again with this plix-sandbox");
    const std::array<double, 4> box = *first.viewBox;
    // An all-zero box is what a run records when nothing was there to frame.
    if (box != std::array<double, 4>{}) {
        // The box holds low x, low y, high x, high y, so the two corners span it.
        view.fit.include({box[0], box[1]});
        view.fit.include({box[2], box[3]});
    }
    view.paths = emitterPaths(scene);

    const bool withGif = request.preview == PreviewKind::gif || request.preview == PreviewKind::both;
    preview::PreviewRecorder recorder(range.first, range.last, scene.fps, std::move(view), withGif);
    // One slot per effect, each replaced by the next frame's sparks.
    geometry::FrameSparks sparks(effects.size());
    for (long long f = range.first; f <= range.last; ++f) {
        const int frame = static_cast<int>(f);
        for (std::size_t e = 0; e < effects.size(); ++e) {
            sparks[e] = cache::readPlyCacheFrame(cache::plyCacheFile(request.out, effects, e, frame)).sparks;
            // Parked and non-finite sparks are left out of the counts.
            counts[e].counts.push_back(geometry::inFlightCount(sparks[e]));
        }
        recorder.addFrame(frame, sparks, emitterPositionsAt(scene, frame));
        // Reports frames done and the total, e.g. (1, 100) after the first of 100 frames.
        if (progress) progress(f - range.first + 1, range.count());
    }

    // The written list starts empty, and each output's file name is appended as it is written.
    CachePreviewResult result{{}, range.count(), played.savedScene.filename().string()};
    if (request.preview == PreviewKind::png || request.preview == PreviewKind::both) {
        files::writeFileAtomically(names.previewPng, recorder.contactSheetPng());
        result.written.push_back(names.previewPng.filename().string());
    }
    if (withGif) {
        files::writeFileAtomically(names.previewGif, recorder.animatedGif());
        result.written.push_back(names.previewGif.filename().string());
    }
    if (request.preview == PreviewKind::png || request.preview == PreviewKind::both) {
        // Goes after recording because the chart marks the frames recorder.sheetFrames() put on
        // the contact sheet.
        files::writeFileAtomically(names.countsPng, preview::countChartPng(range.first, counts, recorder.sheetFrames()));
        result.written.push_back(names.countsPng.filename().string());
    }
    return result;
}

} // namespace plix::sandbox
