/*
 * Works out how a scene is framed in the view plane, from the scene alone. emitterPaths samples
 * every emitter's position at up to 2,000 frames spread over the scene. frameScene puts every path
 * point into a view-plane fit, then plays a few sample frames through the effects. Each spark
 * shown in flight widens that same fit. box reads the fit back as a four-number rectangle.
 */
#include "player/scene_framing.h"
#include "player/frame_range.h"

#include <algorithm>
#include <cmath>

namespace plix::sandbox {
std::array<double, 4> SceneFraming::box() const {
    // A fit that took in no point has no low or high corner to read, so the box is all zeros.
    if (fit.empty()) return {0.0, 0.0, 0.0, 0.0};
    return {fit.low()[0], fit.low()[1], fit.high()[0], fit.high()[1]};
}

std::vector<std::vector<geometry::Vec3>> emitterPaths(const scene::Scene &scene) {
    std::vector<std::vector<geometry::Vec3>> paths;
    // Widened to long long so the subtraction cannot overflow an int; a scene from frame 1 to
    // frame 1 has 1 frame.
    const long long frames = static_cast<long long>(scene.lastFrame) - scene.firstFrame + 1;
    const long long pathPoints = std::min<long long>(frames, 2000);
    for (long long i = 0; i < pathPoints; ++i) {
        const std::vector<geometry::Vec3> at =
            emitterPositionsAt(scene, spreadFrame(scene.firstFrame, scene.lastFrame, i, pathPoints));
        // A new emitter appearing at a later sample adds a new path. That path holds points only
        // from the samples that saw the emitter, so it can be shorter than the others.
        if (paths.size() < at.size()) paths.resize(at.size());
        for (std::size_t e = 0; e < at.size(); ++e) paths[e].push_back(at[e]);
    }
    return paths;
}

SceneFraming frameScene(SceneEffects &effects, int sampleFrames,
                        const std::function<void(long long done, long long total)> &sampled) {
    SceneFraming framing;
    const scene::Scene &scene = effects.scene();
    const long long frames = static_cast<long long>(scene.lastFrame) - scene.firstFrame + 1;
    framing.paths = emitterPaths(scene);
    for (const auto &path : framing.paths)
        for (const geometry::Vec3 &point : path) framing.fit.include(preview::projectToView(point));
    // Example: asking for 24 samples of a 10-frame scene plays 10 frames; asking for 0 or fewer
    // still plays 1.
    const long long samples = std::min<long long>(frames, std::max(sampleFrames, 1));
    // Each spark fitted as it comes: a sample frame is never kept.
    struct Fitter final : geometry::SparkVisitor {
        explicit Fitter(preview::ViewFit &fit) : fit(fit) {}
        void effect(std::size_t) override {}
        void spark(const geometry::SparkSample &spark) override {
            // Only sparks shown in flight widen the fit, so hidden or parked sparks do not stretch
            // the framing.
            if (geometry::shownInFlight(spark)) fit.include(preview::projectToView(spark.position));
        }
        preview::ViewFit &fit;
    } fitter(framing.fit);
    for (long long i = 0; i < samples; ++i) {
        effects.playFrame(spreadFrame(scene.firstFrame, scene.lastFrame, i, samples), fitter);
        // Reports progress after each frame is played, counting from 1 up to `samples`.
        if (sampled) sampled(i + 1, samples);
    }
    return framing;
}

} // namespace plix::sandbox
