// What the studio shows and edits, as the server sees it: the scene, any
// frame computed on demand, each effect's settings panel, and saving. The
// program's implementation drives the module through the stand-in host; the
// server calls it only on its module thread, one call after another.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "plix/standin/panel_toolkit.h"
#include "plix/geometry.h"

namespace plix::studio {

struct StudioEffect {
    std::string object; // the scene object's name
    int number = 1;     // 1 for the object's first effect, 2 for its second, ...
    int points = 0;
};

// An object that carries effects, with its world position at frames spread
// evenly over the scene's range, first and last included: every frame of a
// short scene, at most mostPathPoints of a long one (a path the view can
// draw, and memory that does not grow with the scene's length).
struct EmitterPath {
    static constexpr std::size_t mostPathPoints = 2000;
    std::string object;
    std::vector<int> frames; // ascending
    std::vector<geometry::Vec3> positions; // one per frame
};

// The sparks in flight over the scene, for the page's chart: frames spread
// over the range, filled in as the module thread finds idle moments.
struct StudioCounts {
    std::vector<int> frames;                        // ascending
    std::vector<std::vector<long long>> inFlight;   // per effect, one per frame; -1: not counted yet
    long long edits = 0;                            // edits made so far: counts start again after one
    bool complete = false;
};

struct StudioScene {
    std::string name;   // the scene's file name, or the built-in scene's
    double fps = 30.0;
    int firstFrame = 0;
    int lastFrame = 0;
    std::vector<StudioEffect> effects;
    std::vector<EmitterPath> emitters;
    std::vector<std::string> notes; // remarks about the scene, for the user
    int openingFrame = 0;           // a frame with sparks in flight, where the page opens
    std::string saveTarget;         // where "Save scene" writes; empty: nowhere
};

class StudioModel {
public:
    virtual ~StudioModel() = default;

    virtual StudioScene scene() = 0;
    // The notes on the scene with the settings the effects hold now, each
    // "FILE:LINE: note: TEXT".
    virtual std::vector<std::string> notes() = 0;
    // The counts so far, and one more step of counting: true while frames
    // are left to count.
    virtual StudioCounts counts() = 0;
    virtual bool countStep() = 0;
    // Every effect's sparks at a frame, handed to `visitor` as they come
    // (effects in scene order), kept nowhere.
    virtual void frame(int frame, geometry::SparkVisitor &visitor) = 0;
    // The effect's panel: its controls in the module's order with the values
    // they show now. Throws std::out_of_range for an unknown effect.
    virtual std::vector<standin::PanelControl> panel(std::size_t effect) = 0;
    // Enters a value through the panel's set callback, as a user would.
    // Returns false when the toolkit made no call (a value that does not fit
    // the control's data type).
    virtual bool enter(std::size_t effect, unsigned int id, const standin::PanelValue &value) = 0;
    // Writes the scene, every block from the module's save entry, whole or
    // not at all. Returns the file written; throws std::runtime_error saying
    // why it could not.
    virtual std::string save() = 0;
};

} // namespace plix::studio
