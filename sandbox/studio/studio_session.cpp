#include "studio/studio_session.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "plix/host/service_abi.h"
#include "files/atomic_file.h"
#include "player/frame_range.h"
#include "scene/scene_notes.h"

namespace plix::sandbox {
namespace {

constexpr unsigned int parkingId = PLIX_ID4('a', 'v', 'o', 'i');
// Frames the chart counts, spread over the scene: a point a few pixels apart
// on any screen, and never memory in proportion to a long scene's frames.
constexpr long long countedFrames = 600;

// The sparks shown in flight of each effect at a frame, counted as they come.
std::vector<long long> inFlightPerEffect(SceneEffects &effects, int frame) {
    struct Counter final : geometry::SparkVisitor {
        void effect(std::size_t) override { counts.push_back(0); }
        void spark(const geometry::SparkSample &spark) override { counts.back() += geometry::shownInFlight(spark) ? 1 : 0; }
        std::vector<long long> counts;
    } counter;
    effects.playFrame(frame, counter);
    return std::move(counter.counts);
}

} // namespace

StudioSession::StudioSession(SceneSource source, const std::filesystem::path &modulePath,
                             std::optional<std::filesystem::path> saveTarget)
    : source_(std::move(source)), saveTarget_(std::move(saveTarget)), effects_(source_.scene, modulePath.string()),
      panels_(effects_.effects().size(), nullptr) {
    const scene::Scene &scene = effects_.scene();
    const long long frames = static_cast<long long>(scene.lastFrame) - scene.firstFrame + 1;
    const long long points = std::min(frames, countedFrames);
    for (long long i = 0; i < points; ++i)
        counts_.frames.push_back(points == 1 ? scene.firstFrame : spreadFrame(scene.firstFrame, scene.lastFrame, i, points));
    counts_.inFlight.assign(effects_.effects().size(), std::vector<long long>(counts_.frames.size(), -1));
}

studio::StudioScene StudioSession::scene() {
    const scene::Scene &scene = effects_.scene();
    studio::StudioScene out;
    out.name = source_.fileName;
    out.fps = scene.fps;
    out.firstFrame = scene.firstFrame;
    out.lastFrame = scene.lastFrame;
    for (const SceneEffects::Effect &effect : effects_.effects())
        out.effects.push_back({scene.objects[effect.object].name, static_cast<int>(effect.block) + 1, effect.pointCount});
    for (const scene::SceneObject &object : scene.objects) {
        if (object.effects.empty()) continue;
        studio::EmitterPath path{object.name, {}, {}};
        const long long count = static_cast<long long>(scene.lastFrame) - scene.firstFrame + 1;
        const long long points = std::min<long long>(count, studio::EmitterPath::mostPathPoints);
        for (long long i = 0; i < points; ++i) {
            const int f = points == 1 ? scene.firstFrame : spreadFrame(scene.firstFrame, scene.lastFrame, i, points);
            path.frames.push_back(f);
            path.positions.push_back(object.positionAt(effects_.timeOf(f), scene.fps));
        }
        out.emitters.push_back(std::move(path));
    }
    out.notes = notes();
    // Of a few frames spread over the scene, the first with at least half as
    // many sparks in flight as the busiest: the page opens on sparks, not on
    // an empty (or nearly empty) first frame.
    out.openingFrame = scene.firstFrame;
    const long long frames = static_cast<long long>(scene.lastFrame) - scene.firstFrame + 1;
    const long long tries = std::min<long long>(frames, 12);
    std::vector<std::pair<int, long long>> sampled;
    long long busiest = 0;
    for (long long i = 0; i < tries; ++i) {
        const int f = tries == 1 ? scene.firstFrame : spreadFrame(scene.firstFrame, scene.lastFrame, i, tries);
        const std::vector<long long> inFlight = inFlightPerEffect(effects_, f);
        long long total = 0;
        for (const long long n : inFlight) total += n;
        sampled.emplace_back(f, total);
        busiest = std::max(busiest, total);
    }
    for (const auto &[f, total] : sampled)
        if (busiest > 0 && 2 * total >= busiest) {
            out.openingFrame = f;
            break;
        }
    if (saveTarget_) out.saveTarget = saveTarget_->string();
    return out;
}

std::vector<std::string> StudioSession::notes() {
    // After an edit the notes say what the effect does with the settings it
    // now holds (an edit of the birth rate may end a drift, or start one).
    const scene::Scene &scene = effects_.scene();
    const std::vector<scene::SceneNote> notes =
        edited_ ? scene::sceneNotesAfterEdits(scene, effects_.sceneWithSavedBlocks(), sceneDisplayName(source_))
                : scene::sceneNotes(scene, sceneDisplayName(source_));
    std::vector<std::string> texts;
    for (const scene::SceneNote &note : notes) texts.push_back(note.formatted());
    return texts;
}

studio::StudioCounts StudioSession::counts() {
    studio::StudioCounts out = counts_;
    out.complete = counted_ == counts_.frames.size();
    return out;
}

bool StudioSession::countStep() {
    if (counted_ >= counts_.frames.size()) return false;
    const std::vector<long long> inFlight = inFlightPerEffect(effects_, counts_.frames[counted_]);
    for (std::size_t e = 0; e < inFlight.size() && e < counts_.inFlight.size(); ++e)
        counts_.inFlight[e][counted_] = inFlight[e];
    ++counted_;
    return counted_ < counts_.frames.size();
}

void StudioSession::frame(int frame, geometry::SparkVisitor &visitor) { effects_.playFrame(frame, visitor); }

void *StudioSession::panelOf(std::size_t effect) {
    void *&panel = panels_.at(effect);
    if (panel == nullptr) panel = effects_.buildPanel(effect);
    return panel;
}

std::vector<standin::PanelControl> StudioSession::panel(std::size_t effect) {
    return effects_.panels().listControls(panelOf(effect));
}

bool StudioSession::enter(std::size_t effect, unsigned int id, const standin::PanelValue &value) {
    const bool entered = effects_.panels().enterValue(panelOf(effect), id, value).has_value();
    edited_ = edited_ || entered;
    if (entered) { // the chart is counted again, for the settings the effect now holds
        ++counts_.edits;
        for (auto &effect : counts_.inFlight) std::fill(effect.begin(), effect.end(), -1);
        counted_ = 0;
    }
    // Parked sparks are told apart by the parking position.
    if (entered && id == parkingId) effects_.readParking(effect);
    return entered;
}

std::string StudioSession::save() {
    if (!saveTarget_) throw std::runtime_error("the studio was started without a scene file to save to");
    // Saving over the scene file would lose what someone else wrote into it
    // since the studio read it (an editor open beside the studio).
    std::error_code ec;
    if (source_.file && std::filesystem::equivalent(*saveTarget_, *source_.file, ec)) {
        std::ifstream in(*saveTarget_, std::ios::binary);
        const std::string onDisk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad() || onDisk != (lastSaved_ ? *lastSaved_ : source_.fileText))
            throw std::runtime_error(saveTarget_->string() +
                                     " changed on disk since the studio read it: not saved over it; restart the "
                                     "studio on the new file, or start it with --save FILE to save elsewhere");
    }
    std::string text = savedSceneText(source_, effects_.sceneWithSavedBlocks(), *saveTarget_);
    files::writeFileAtomically(*saveTarget_, text);
    lastSaved_ = std::move(text);
    return saveTarget_->string();
}

} // namespace plix::sandbox
